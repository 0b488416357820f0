# The scenarios of the Wine and GUI layers as ctest tests, read from the
# header lines of each script in <folder>/*.sh:
#   "# wk-cases: a b c"      one test per case, <prefix>_<name>_<case>, run as
#                            "bash <script> <case>", so the cases run in
#                            parallel; without it one test, <prefix>_<name>;
#   "# wk-timeout: <s>"      the time limit instead of the layer's default;
#   "# wk-locales: yes"      the names go beyond ASCII: the test needs the
#                            compiled glibc locales of the fixture wine_locales
#                            and gets LOCPATH from its start;
#   "# wk-known-fault: <case or *>: <what>"
#                            the case exposes a fault of the uninstaller and
#                            gets the label <prefix>_known_fault too, so the
#                            faults can be re-run on their own.
# Every test needs the template prefix of the fixture wine_template, and gets
# the labels given and the environment given.
#
#   wk_add_scenarios(<prefix> <folder> <default timeout> LABELS <label>...
#                    ENVIRONMENT <VAR=value>...)
function(wk_add_scenarios prefix folder default_timeout)
    cmake_parse_arguments(PARSE_ARGV 3 WK "" "" "LABELS;ENVIRONMENT")
    file(GLOB scripts CONFIGURE_DEPENDS ${folder}/*.sh)
    foreach(script ${scripts})
        get_filename_component(name ${script} NAME_WE)
        file(STRINGS ${script} known_faults REGEX "^# wk-known-fault:")
        file(STRINGS ${script} uses_locales REGEX "^# wk-locales: yes")
        file(STRINGS ${script} timeout REGEX "^# wk-timeout:")
        string(REGEX REPLACE "^# wk-timeout:[ ]*" "" timeout "${timeout}")
        if(NOT timeout)
            set(timeout ${default_timeout})
        endif()
        set(fixtures wine_template)
        set(environment ${WK_ENVIRONMENT})
        if(uses_locales)
            list(APPEND fixtures wine_locales)
            list(APPEND environment LOCPATH=${WK_WINE_DIR}/locales)
        endif()
        file(STRINGS ${script} cases REGEX "^# wk-cases:")
        string(REGEX REPLACE "^# wk-cases:[ ]*" "" cases "${cases}")
        separate_arguments(cases)
        if(NOT cases)
            set(cases "-")
        endif()
        foreach(case ${cases})
            if(case STREQUAL "-")
                set(test ${prefix}_${name})
                set(arguments "")
            else()
                set(test ${prefix}_${name}_${case})
                set(arguments ${case})
            endif()
            set(labels ${WK_LABELS})
            foreach(fault ${known_faults})
                if(fault MATCHES "^# wk-known-fault: (\\*|${case}):")
                    list(APPEND labels ${prefix}_known_fault)
                endif()
            endforeach()
            add_test(NAME ${test} COMMAND bash ${script} ${arguments})
            set_tests_properties(${test} PROPERTIES
                FIXTURES_REQUIRED "${fixtures}" TIMEOUT ${timeout} LABELS "${labels}"
                ENVIRONMENT "${environment}")
        endforeach()
    endforeach()
endfunction()
