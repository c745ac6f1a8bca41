# Run after a test executable is linked (tests/CMakeLists.txt, brindlewood_add_test_suites): lists its tests
# and writes one ctest test per test suite, named <executable>.<suite>, that runs the suite's tests in one
# process. A process per test case would start the sanitizers, the dynamic linker and (for the interface's
# tests) an application object once for every case, which costs as much as the cases themselves.
#
# Arguments (-D): TEST_EXECUTABLE, TEST_PREFIX, TEST_WORKING_DIR, CTEST_FILE, TEST_TIMEOUT_BASE,
# TEST_TIMEOUT_PER_TEST, DISCOVERY_TIMEOUT.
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
    set(name "${TEST_PREFIX}.${suite}")
    string(APPEND script "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n")
    # The tests of a suite run one after the other: the limit grows with their number, so that a test
    # that hangs still fails the run.
    math(EXPR timeout "${TEST_TIMEOUT_BASE} + ${TEST_TIMEOUT_PER_TEST} * (${count_${suite}} - 1)")
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==] "
                         "ENVIRONMENT [==[LANG=C.UTF-8;LC_ALL=C.UTF-8]==] TIMEOUT ${timeout})\n")
    # A suite whose every test is disabled shows as disabled, as each of its tests did.
    if(count_${suite} EQUAL disabled_${suite})
        string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
    endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
