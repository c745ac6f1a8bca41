# Read by ctest with each test executable's suites (tests/CMakeLists.txt, tests/AddTestSuites.cmake): adds the
# ctest tests of one GoogleTest suite, with their time limits and known costs. Read when ctest runs, so that a
# change of tests/test-costs.txt counts at the next run, without a build.
#
# Costs: the seconds each of the longest suites takes, from tests/test-costs.txt, as their COST. ctest starts
# the costliest tests first, but learns their costs only from a run before
# (Testing/Temporary/CTestCostData.txt): a fresh build tree started them in the order they were listed, and a
# suite of minutes that started last ran alone at the end of the run while the other processors idled. Once a
# run has measured the tests, its figures take the place of these.
#
# Shares: a suite listed at more than BRINDLEWOOD_TEST_SHARD_SECONDS runs as as many ctest tests
# (<executable>.<suite>.<n>of<count>) as that takes, each running every count-th of its tests through
# GoogleTest's sharding (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX). A table of minutes in one process held one
# processor for all of it and, on a loaded machine, ran past any limit that is fit for catching a hang; its
# shares run on several processors at once, each well inside its limit.
#
# Set by the including file: BRINDLEWOOD_TEST_TIMEOUT, BRINDLEWOOD_TEST_TIMEOUT_PER_TEST,
# BRINDLEWOOD_TEST_SHARD_SECONDS.
if(NOT DEFINED brindlewood_suite_costs_read)
    set(brindlewood_suite_costs_read TRUE)
    file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/test-costs.txt" brindlewood_listed_costs REGEX "^[^#]")
    foreach(brindlewood_listed IN LISTS brindlewood_listed_costs)
        if(brindlewood_listed MATCHES "^([^ ]+) +([0-9]+)$")
            set("brindlewood_cost_${CMAKE_MATCH_1}" ${CMAKE_MATCH_2})
        endif()
    endforeach()
endif()

# One ctest test of a suite: its share of the suite's tests (shard of shards) and of its cost.
function(brindlewood_suite_share name executable directory suite count shard shards cost disabled)
    # The tests of a suite run one after the other: the limit grows with their number, so that a test that
    # hangs still fails the run.
    math(EXPR timeout "${BRINDLEWOOD_TEST_TIMEOUT} + ${BRINDLEWOOD_TEST_TIMEOUT_PER_TEST} * (${count} - 1)")
    set(environment "LANG=C.UTF-8;LC_ALL=C.UTF-8")
    if(shards GREATER 1)
        list(APPEND environment "GTEST_TOTAL_SHARDS=${shards}" "GTEST_SHARD_INDEX=${shard}")
    endif()
    add_test("${name}" "${executable}" "--gtest_filter=${suite}.*")
    set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${directory}" ENVIRONMENT "${environment}"
                                              TIMEOUT ${timeout})
    if(cost GREATER 0)
        set_tests_properties("${name}" PROPERTIES COST ${cost})
    endif()
    # A suite whose every test is disabled shows as disabled, as each of its tests did.
    if(disabled)
        set_tests_properties("${name}" PROPERTIES DISABLED TRUE)
    endif()
endfunction()

function(brindlewood_suite_test prefix executable directory suite count disabled)
    set(name "${prefix}.${suite}")
    set(cost 0)
    if(DEFINED "brindlewood_cost_${name}")
        set(cost ${brindlewood_cost_${name}})
    endif()
    set(shards 1)
    if(cost GREATER BRINDLEWOOD_TEST_SHARD_SECONDS)
        math(EXPR shards "(${cost} + ${BRINDLEWOOD_TEST_SHARD_SECONDS} - 1) / ${BRINDLEWOOD_TEST_SHARD_SECONDS}")
        if(shards GREATER count)
            set(shards ${count})
        endif()
    endif()
    if(shards LESS_EQUAL 1)
        brindlewood_suite_share("${name}" "${executable}" "${directory}" "${suite}" ${count} 0 1 ${cost} ${disabled})
        return()
    endif()
    # GoogleTest deals the suite's tests out in turn: a share holds the count divided by the shares, or one
    # more.
    math(EXPR share_count "(${count} + ${shards} - 1) / ${shards}")
    math(EXPR share_cost "(${cost} + ${shards} - 1) / ${shards}")
    math(EXPR last "${shards} - 1")
    foreach(shard RANGE ${last})
        math(EXPR number "${shard} + 1")
        brindlewood_suite_share("${name}.${number}of${shards}" "${executable}" "${directory}" "${suite}"
                                ${share_count} ${shard} ${shards} ${share_cost} ${disabled})
    endforeach()
endfunction()
