// Every jobs test runs with an application object and a scratch home folder.
#include "../ScratchHomeEnvironment.h"

namespace {

const testenvironment::CScratchHome sScratchHome("BRINDLEWOOD_JOBS_TEST_HOME", "jobs");

testing::Environment* const sEnvironment =
    testing::AddGlobalTestEnvironment(new testenvironment::CMainLoopEnvironment("jobs_tests"));

} // namespace
