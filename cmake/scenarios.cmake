# The scenarios of the Wine and GUI layers as ctest tests, read from the
# header lines of each script in <folder>/*.sh:
#   "# wk-prefixes: win32 win64"
#                            the Windows of the prefixes it runs in: a 32-bit
#                            one (test <prefix>32_...) and a 64-bit one, where
#                            the EXE runs under WOW64 (<prefix>64_...); the
#                            test gets WK_ARCH, which tests/wine/lib.sh reads,
#                            the label win32 or win64, and the template
#                            fixture of its Windows. Without it: win32 alone;
#   "# wk-cases-win64: a b"  the cases that also run in the 64-bit prefix
#                            (without it, all of them): a subset keeps the
#                            time of the whole run in bounds;
#   "# wk-cases: a b c"      one test per case, <prefix><bits>_<name>_<case>,
#                            run as "bash <script> <case>", so the cases run in
#                            parallel; without it one test, <prefix><bits>_<name>;
#   "# wk-timeout: <s>"      the time limit instead of the layer's default;
#   "# wk-locales: yes"      the names go beyond ASCII: the test needs the
#                            compiled glibc locales of the fixture wine_locales
#                            and gets LOCPATH from its start;
#   "# wk-known-fault: <case or *>: <what>"
#                            the case exposes a fault of the uninstaller and
#                            gets the label <prefix>_known_fault too, so the
#                            faults can be re-run on their own.
# Every test needs the template prefix of its Windows (the fixture
# wine_template or wine_template64), and gets the labels given and the
# environment given, and WK_TEST, its own name (for the re-run line).
#
#   wk_add_scenarios(<prefix> <folder> <default timeout> LABELS <label>...
#                    ENVIRONMENT <VAR=value>...)
function(wk_add_scenarios prefix folder default_timeout)
    cmake_parse_arguments(PARSE_ARGV 3 WK "" "" "LABELS;ENVIRONMENT")
    file(GLOB scripts CONFIGURE_DEPENDS ${folder}/*.sh)
    foreach(script ${scripts})
        # Its header lines make the tests: a changed header configures anew.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
        get_filename_component(name ${script} NAME_WE)
        file(STRINGS ${script} known_faults REGEX "^# wk-known-fault:")
        file(STRINGS ${script} uses_locales REGEX "^# wk-locales: yes")
        file(STRINGS ${script} timeout REGEX "^# wk-timeout:")
        string(REGEX REPLACE "^# wk-timeout:[ ]*" "" timeout "${timeout}")
        if(NOT timeout)
            set(timeout ${default_timeout})
        endif()
        file(STRINGS ${script} arches REGEX "^# wk-prefixes:")
        string(REGEX REPLACE "^# wk-prefixes:[ ]*" "" arches "${arches}")
        separate_arguments(arches)
        if(NOT arches)
            set(arches win32)
        endif()
        file(STRINGS ${script} cases REGEX "^# wk-cases:")
        string(REGEX REPLACE "^# wk-cases:[ ]*" "" cases "${cases}")
        separate_arguments(cases)
        if(NOT cases)
            set(cases "-")
        endif()
        file(STRINGS ${script} cases64 REGEX "^# wk-cases-win64:")
        string(REGEX REPLACE "^# wk-cases-win64:[ ]*" "" cases64 "${cases64}")
        separate_arguments(cases64)
        foreach(arch ${arches})
            set(arch_cases ${cases})
            if(arch STREQUAL "win64" AND cases64)
                set(arch_cases ${cases64})
            endif()
            if(arch STREQUAL "win32")
                set(fixtures wine_template)
                set(bits 32)
            elseif(arch STREQUAL "win64")
                set(fixtures wine_template64)
                set(bits 64)
            else()
                message(FATAL_ERROR "${script}: unknown prefix ${arch} in wk-prefixes")
            endif()
            set(environment ${WK_ENVIRONMENT} WK_ARCH=${arch})
            if(uses_locales)
                list(APPEND fixtures wine_locales)
                list(APPEND environment LOCPATH=${WK_WINE_DIR}/locales)
            endif()
            foreach(case ${arch_cases})
                if(case STREQUAL "-")
                    set(test ${prefix}${bits}_${name})
                    set(arguments "")
                else()
                    set(test ${prefix}${bits}_${name}_${case})
                    set(arguments ${case})
                endif()
                set(labels ${WK_LABELS} ${arch})
                foreach(fault ${known_faults})
                    if(fault MATCHES "^# wk-known-fault: (\\*|${case}):")
                        list(APPEND labels ${prefix}_known_fault)
                    endif()
                endforeach()
                add_test(NAME ${test} COMMAND bash ${script} ${arguments})
                set_tests_properties(${test} PROPERTIES
                    FIXTURES_REQUIRED "${fixtures}" TIMEOUT ${timeout} LABELS "${labels}"
                    ENVIRONMENT "${environment};WK_TEST=${test}")
            endforeach()
        endforeach()
    endforeach()
endfunction()
