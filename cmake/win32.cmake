# The Windows tree: WKUNINSTALL.EXE without any C runtime, the way tiny
# installer stubs are built, plus the stand-ins and Win32 test programs.
enable_language(RC)

#
# Every function with a buffer on its stack carries the stack protector's
# guard (-fstack-protector-strong); the guard and its failure routine are our
# own (platform/stack_guard.cpp). No build folder reaches the output: the
# source and build paths are mapped to "." wherever the compiler would record
# them.
# -march=i486: Windows 98 runs on a 486, and the i686 default would use the
# Pentium Pro's conditional moves (tests/static rejects every later
# instruction). -fomit-frame-pointer and -fno-optimize-sibling-calls: this
# target keeps EBP as a frame pointer by default, and a sibling call of a
# stdcall function moves its arguments; without both the code is 1 KB
# smaller, and nothing here walks the stack (no SEH, no unwinding).
# -malign-data=abi: each constant and variable keeps the alignment its type
# needs, where GCC would start every array of 32 bytes or more (the log's
# words, the registry keys) on a 32-byte boundary, with up to 31 bytes of
# zeroes before it: 156 bytes of read-only data less.
set(WK_TINY_FLAGS -march=i486 -Os -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
    -fno-unwind-tables -fstack-protector-strong -fno-threadsafe-statics
    -ffunction-sections -fdata-sections -mno-stack-arg-probe -fno-ident -flto -ffat-lto-objects
    -mpreferred-stack-boundary=2 -malign-data=abi -fomit-frame-pointer -fno-optimize-sibling-calls
    -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)

# Build variants of the size accounting in the bench (bench/size.py) only:
# WK_LEAVE_OUT lists what such a build leaves out, of "relocations",
# "stack-protector", "folder-hold", "folder-judge", "log" (the log of every
# run), "progress" (the progress window, its template and the pump: also
# the bench's removal without the window) and "utf8" (the manifest's UTF-8
# code page: the EXE takes the legacy manifest). A feature's file is swapped
# for its stand-in (WK_STAND_INS, cmake/sources.cmake). The shipped EXE leaves out
# nothing.
set(WK_LEAVE_OUT "" CACHE STRING "bench only: features a size variant leaves out")
if("stack-protector" IN_LIST WK_LEAVE_OUT)
    list(TRANSFORM WK_TINY_FLAGS REPLACE "^-fstack-protector-strong$" "-fno-stack-protector")
endif()
# The progress window's template and texts in the resource script.
if("progress" IN_LIST WK_LEAVE_OUT)
    set_source_files_properties(resources/wkuninstall.rc PROPERTIES COMPILE_DEFINITIONS
        WK_WITHOUT_PROGRESS_WINDOW)
endif()

# The stack protector's guard, for every program that links the logic: an
# object of its own, outside link-time optimisation. The references to the
# guard appear only when that optimisation generates the code, so as an
# archive member or as LTO code the guard would be dropped as unused first.
# Without data sections, since mingw-w64 would then place the zero guard in
# .data (a section of 512 bytes in the file for 4 bytes) instead of .bss.
wk_sources_without(WK_STACK_GUARD_SOURCES platform/stack_guard.cpp ${WK_LEAVE_OUT})
add_library(wk_stack_guard OBJECT ${WK_STACK_GUARD_SOURCES})
target_include_directories(wk_stack_guard PUBLIC ${CMAKE_SOURCE_DIR})
# The seed runs before anything else; like all the code it uses nothing newer
# than the 486 (no CMOV, no RDTSC).
target_compile_options(wk_stack_guard PRIVATE ${WK_WARNINGS} ${WK_TINY_FLAGS} -fno-lto
    -fno-data-sections)
set(WK_STACK_GUARD $<TARGET_OBJECTS:wk_stack_guard>)

wk_sources_without(WK_SHIPPED_SOURCES "${WK_LOGIC_SOURCES}" ${WK_LEAVE_OUT})
add_library(wk_logic STATIC ${WK_SHIPPED_SOURCES})
target_include_directories(wk_logic PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(wk_logic PRIVATE ${WK_WARNINGS} ${WK_TINY_FLAGS})

# Icon 100 is drawn by a script at build time.
set(WK_ICON ${CMAKE_BINARY_DIR}/resources/wkuninstall.ico)
add_custom_command(OUTPUT ${WK_ICON}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/resources
    COMMAND python3 ${CMAKE_SOURCE_DIR}/resources/make_icon.py ${WK_ICON}
    DEPENDS ${CMAKE_SOURCE_DIR}/resources/make_icon.py)
# One target draws it: every uninstaller variant compiles the resource script,
# and in a parallel build each would otherwise run the script itself and one
# could read the icon while another still writes it.
add_custom_target(wk_icon DEPENDS ${WK_ICON})
set_source_files_properties(resources/wkuninstall.rc PROPERTIES OBJECT_DEPENDS
    "${WK_ICON};${CMAKE_SOURCE_DIR}/resources/wkuninstall.manifest;${CMAKE_SOURCE_DIR}/base/version.h")
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -I${CMAKE_BINARY_DIR}/resources -I${CMAKE_SOURCE_DIR}")
# The manifest of the legacy code page test build: the shipped one without
# its activeCodePage element, as Windows before 10 version 1903 read it.
set(WK_MANIFEST ${CMAKE_SOURCE_DIR}/resources/wkuninstall.manifest)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${WK_MANIFEST})
file(READ ${WK_MANIFEST} WK_MANIFEST_TEXT)
string(REGEX REPLACE "[ ]*<activeCodePage[^\n]*</activeCodePage>\n" "" WK_MANIFEST_TEXT
    "${WK_MANIFEST_TEXT}")
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/resources)
file(WRITE ${CMAKE_BINARY_DIR}/resources/wkuninstall-legacy.manifest "${WK_MANIFEST_TEXT}")
# The compiler must not turn our own memset and memcpy loops into calls to themselves.
set_source_files_properties(platform/crt.cpp PROPERTIES COMPILE_OPTIONS "-fno-tree-loop-distribute-patterns;-fno-builtin")

# No C runtime: our own entry point, our own memset/memcpy, only the four
# system DLLs, stripped, 512-byte file alignment, and a subsystem version that
# Windows 98 still accepts.
#
# The header asks for what the system can give: a relocation section and
# DYNAMIC_BASE (the loader may place the EXE anywhere; Windows 98 ignores the
# flag and loads it at its preferred base), NX_COMPAT, NO_SEH (there is no
# structured exception handler anywhere in the code: tests/static proves it)
# and TERMINAL_SERVER_AWARE. No time stamp, so that the same sources give the
# same bytes; the checksum is computed from the file once it is linked.
set(WK_HARDENED_LINK -Wl,--dynamicbase -Wl,--enable-reloc-section -Wl,--nxcompat -Wl,--no-seh
    -Wl,--tsaware -Wl,--no-insert-timestamp)
if("relocations" IN_LIST WK_LEAVE_OUT)
    list(REMOVE_ITEM WK_HARDENED_LINK -Wl,--dynamicbase -Wl,--enable-reloc-section)
    list(APPEND WK_HARDENED_LINK -Wl,--disable-dynamicbase -Wl,--disable-reloc-section)
endif()
set(WK_TINY_LINK -nostdlib -static -s -flto -Os -march=i486 -malign-data=abi -fomit-frame-pointer
    -fno-optimize-sibling-calls -fstack-protector-strong ${WK_HARDENED_LINK}
    -Wl,-T,${CMAKE_SOURCE_DIR}/cmake/wkuninstall.ld -Wl,-e,_WkStartup -Wl,--gc-sections
    -Wl,--file-alignment,512 -Wl,--subsystem,windows:4.0
    -Wl,--major-os-version,4 -Wl,--minor-os-version,0)
if("stack-protector" IN_LIST WK_LEAVE_OUT)
    list(TRANSFORM WK_TINY_LINK REPLACE "^-fstack-protector-strong$" "-fno-stack-protector")
endif()

# wk_add_uninstaller(<target> <logic library> <folder> <file name>): an
# uninstaller EXE from the one list of sources, with every flag above, its
# link map beside it (the static check reads it) and its checksum computed.
# The shipped WKUNINSTALL.EXE and the test bed's variants, which differ only
# in their logic library, are all made here, so they cannot drift apart.
function(wk_add_uninstaller target logic folder name)
    add_executable(${target} WIN32 ${WK_EXE_SOURCES} ${WK_STACK_GUARD})
    add_dependencies(${target} wk_icon)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} SUFFIX .EXE
        RUNTIME_OUTPUT_DIRECTORY ${folder})
    target_compile_options(${target} PRIVATE ${WK_WARNINGS} ${WK_TINY_FLAGS})
    target_link_libraries(${target} PRIVATE ${logic})
    target_link_options(${target} PRIVATE ${WK_TINY_LINK} -Wl,-Map,${folder}/${name}.map)
    target_link_libraries(${target} PRIVATE kernel32 user32 gdi32 advapi32)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND python3 ${CMAKE_SOURCE_DIR}/cmake/pe_checksum.py $<TARGET_FILE:${target}>
        VERBATIM)
endfunction()

# wk_add_logic_variant(<target> <definitions> <feature>...): the logic of a
# test bed variant, with its compile definitions (a list, may be empty) and
# the features it leaves out swapped for their stand-ins.
function(wk_add_logic_variant target definitions)
    wk_sources_without(sources "${WK_LOGIC_SOURCES}" ${ARGN})
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_compile_options(${target} PRIVATE ${WK_WARNINGS} ${WK_TINY_FLAGS})
    target_compile_definitions(${target} PRIVATE ${definitions})
endfunction()

wk_add_uninstaller(wkuninstall wk_logic ${CMAKE_BINARY_DIR} WKUNINSTALL)
if("utf8" IN_LIST WK_LEAVE_OUT)
    target_compile_definitions(wkuninstall PRIVATE WK_LEGACY_CODE_PAGE)
endif()
# Never shipped: the same EXE whose manifest does not ask for UTF-8, so that
# the Wine scenarios of code pages 1252 and 932 run what Windows before 10
# version 1903 runs.
wk_add_uninstaller(wkuninstall_legacy_code_page wk_logic ${CMAKE_BINARY_DIR}/legacy-code-page
    WKUNINSTALL)
target_compile_definitions(wkuninstall_legacy_code_page PRIVATE WK_LEGACY_CODE_PAGE)

# Never shipped: the quiet mode's wait limit lowered to 15 s, for the one
# scenario that waits for a program that never ends; and the uninstaller
# without the holds of the folders it empties (WKUNHELD.EXE, named so by the
# Wine scenario that runs it), only to show the race that those holds close.
wk_add_logic_variant(wk_logic_short_wait WK_QUIET_WAIT_LIMIT_MS=15000)
wk_add_uninstaller(wkuninstall_short_wait wk_logic_short_wait ${CMAKE_BINARY_DIR}/short-wait
    WKUNINSTALL)
wk_add_logic_variant(wk_logic_unheld "" folder-hold)
wk_add_uninstaller(wkunheld wk_logic_unheld ${CMAKE_BINARY_DIR}/tests/wine/race WKUNHELD)
# Built by `make bench` alone (bench_programs): the uninstaller without the
# log of its runs, against which the bench measures what the log costs.
wk_add_logic_variant(wk_logic_nolog "" log)
wk_add_uninstaller(wkuninstall_nolog wk_logic_nolog ${CMAKE_BINARY_DIR}/bench/nolog WKUNINSTALL)
set_target_properties(wk_logic_nolog wkuninstall_nolog PROPERTIES EXCLUDE_FROM_ALL TRUE)

# The product's stand-ins and the Win32 programs of the test bed.
add_subdirectory(tests/fixtures)
add_subdirectory(tests/wine/progs)
add_subdirectory(tests/wine/progs2)
add_subdirectory(tests/wine/race)
add_subdirectory(tests/gui/driver)
# The benchmark programs are built by `make bench` alone (target bench_programs).
add_subdirectory(bench EXCLUDE_FROM_ALL)
