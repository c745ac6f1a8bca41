# Read by ctest with each test executable's suites (tests/CMakeLists.txt): the seconds each of the longest
# suites takes, from tests/test-costs.txt, as their COST. ctest starts the costliest tests first, but learns
# their costs only from a run before (Testing/Temporary/CTestCostData.txt): a fresh build tree started them
# in the order they were listed, and a suite of minutes that started last ran alone at the end of the run
# while the other processors idled. Once a run has measured the tests, its figures take the place of these.
# A name the file gives for a test not read yet, or no longer there, is passed over.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/test-costs.txt" brindlewood_test_costs REGEX "^[^#]")
foreach(brindlewood_test_cost IN LISTS brindlewood_test_costs)
    if(brindlewood_test_cost MATCHES "^([^ ]+) +([0-9]+)$")
        set_tests_properties("${CMAKE_MATCH_1}" PROPERTIES COST ${CMAKE_MATCH_2})
    endif()
endforeach()
