# Run after a test executable is linked (tests/CMakeLists.txt, brindlewood_add_test_suites): lists its tests
# and writes, for each test suite, a call that ctest makes when it reads the tests (tests/SuiteTests.cmake):
# it adds the suite as one ctest test, named <executable>.<suite>, that runs the suite's tests in one process,
# or, for a suite that tests/test-costs.txt lists as long, as several that share them out. A process per test
# case would start the sanitizers, the dynamic linker and (for the interface's tests) an application object
# once for every case, which costs as much as the cases themselves.
#
# Arguments (-D): TEST_EXECUTABLE, TEST_PREFIX, TEST_WORKING_DIR, CTEST_FILE, DISCOVERY_TIMEOUT.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                WORKING_DIRECTORY "${TEST_WORKING_DIR}"
                TIMEOUT ${DISCOVERY_TIMEOUT}
                OUTPUT_VARIABLE output
                ERROR_VARIABLE errors
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${output}\n${errors}")
endif()

# The listing names each suite on a line of its own ("Suite." or "Prefix/Suite.  # TypeParam = …"), followed
# by its tests, indented. Brackets and semicolons can't appear in suite names, only in the value comments.
string(REPLACE ";" "," output "${output}")
string(REPLACE "\n" ";" lines "${output}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.( .*)?$")
        set(suite "${CMAKE_MATCH_1}")
        list(APPEND suites "${suite}")
        set(count_${suite} 0)
        set(disabled_${suite} 0)
    elseif(line MATCHES "^  ([A-Za-z0-9_/]+)" AND NOT suite STREQUAL "")
        math(EXPR count_${suite} "${count_${suite}} + 1")
        if(CMAKE_MATCH_1 MATCHES "^DISABLED_" OR suite MATCHES "(^|/)DISABLED_")
            math(EXPR disabled_${suite} "${disabled_${suite}} + 1")
        endif()
    endif()
endforeach()

set(script "")
foreach(suite IN LISTS suites)
    set(disabled FALSE)
    if(count_${suite} EQUAL disabled_${suite})
        set(disabled TRUE)
    endif()
    string(APPEND script "brindlewood_suite_test([==[${TEST_PREFIX}]==] [==[${TEST_EXECUTABLE}]==] "
                         "[==[${TEST_WORKING_DIR}]==] [==[${suite}]==] ${count_${suite}} ${disabled})\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
