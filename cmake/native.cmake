# The native tree: the same logic, against the simulated machine, under
# AddressSanitizer and UndefinedBehaviorSanitizer; every test layer is
# registered here with ctest.
enable_testing()

set(WK_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

add_library(wk_sim STATIC ${WK_SIM_SOURCES})
target_include_directories(wk_sim PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(wk_sim PRIVATE ${WK_WARNINGS} ${WK_SANITIZERS} -g -O1)
target_link_options(wk_sim PUBLIC ${WK_SANITIZERS})

# The start-up code too: the simulated ExitProcess ends a "process" by throwing.
add_library(wk_logic STATIC ${WK_LOGIC_SOURCES} ${WK_STARTUP_SOURCES})
target_include_directories(wk_logic PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(wk_logic PRIVATE ${WK_WARNINGS} ${WK_SANITIZERS} -g -O1)
target_link_libraries(wk_logic PUBLIC wk_sim)

set(WK_WIN32_DIR "${CMAKE_SOURCE_DIR}/build/win32" CACHE PATH "The Windows build tree")

add_subdirectory(tests/native)
add_subdirectory(tests/static)
add_subdirectory(tests/wine)
add_subdirectory(tests/gui)
add_subdirectory(tests/property)
add_subdirectory(tests/release)
