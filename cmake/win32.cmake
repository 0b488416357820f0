# The Windows tree: WKUNINSTALL.EXE without any C runtime, the way tiny
# installer stubs are built, plus the stand-ins and Win32 test programs.
enable_language(RC)

set(WK_TINY_FLAGS -Os -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
    -fno-unwind-tables -fno-stack-protector -fno-threadsafe-statics
    -ffunction-sections -fdata-sections -mno-stack-arg-probe -fno-ident -flto -ffat-lto-objects
    -mpreferred-stack-boundary=2)

add_library(wk_logic STATIC ${WK_LOGIC_SOURCES})
target_include_directories(wk_logic PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(wk_logic PRIVATE ${WK_WARNINGS} ${WK_TINY_FLAGS})

# Icon 100 is drawn by a script at build time.
set(WK_ICON ${CMAKE_BINARY_DIR}/resources/wkuninstall.ico)
add_custom_command(OUTPUT ${WK_ICON}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/resources
    COMMAND python3 ${CMAKE_SOURCE_DIR}/resources/make_icon.py ${WK_ICON}
    DEPENDS ${CMAKE_SOURCE_DIR}/resources/make_icon.py)
set_source_files_properties(resources/wkuninstall.rc PROPERTIES OBJECT_DEPENDS ${WK_ICON})
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -I${CMAKE_BINARY_DIR}/resources")
# The compiler must not turn our own memset and memcpy loops into calls to themselves.
set_source_files_properties(platform/crt.cpp PROPERTIES COMPILE_OPTIONS "-fno-tree-loop-distribute-patterns;-fno-builtin")

add_executable(wkuninstall WIN32 ${WK_EXE_SOURCES})
set_target_properties(wkuninstall PROPERTIES OUTPUT_NAME WKUNINSTALL SUFFIX .EXE)
target_compile_options(wkuninstall PRIVATE ${WK_WARNINGS} ${WK_TINY_FLAGS})
target_link_libraries(wkuninstall PRIVATE wk_logic)
# No C runtime: our own entry point, our own memset/memcpy, only the four
# system DLLs, stripped, 512-byte file alignment, and a subsystem version that
# Windows 98 still accepts.
set(WK_TINY_LINK -nostdlib -static -s -flto -Os -Wl,--disable-reloc-section
    -Wl,-T,${CMAKE_SOURCE_DIR}/cmake/wkuninstall.ld -Wl,-e,_WkStartup -Wl,--gc-sections
    -Wl,--file-alignment,512 -Wl,--subsystem,windows:4.0
    -Wl,--major-os-version,4 -Wl,--minor-os-version,0)
target_link_options(wkuninstall PRIVATE ${WK_TINY_LINK})
target_link_libraries(wkuninstall PRIVATE kernel32 user32 gdi32 advapi32)

# The product's stand-ins and the Win32 programs of the test bed.
add_subdirectory(tests/fixtures)
add_subdirectory(tests/wine/progs)
add_subdirectory(tests/wine/progs2)
add_subdirectory(tests/gui/driver)
# The benchmark programs are built by `make bench` alone (target bench_programs).
add_subdirectory(bench EXCLUDE_FROM_ALL)
