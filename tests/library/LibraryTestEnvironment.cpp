// Every library test runs with an application object and a scratch home folder.
#include "../ScratchHomeEnvironment.h"

namespace {

const testenvironment::CScratchHome sScratchHome("BRINDLEWOOD_LIBRARY_TEST_HOME", "library");

testing::Environment* const sEnvironment =
    testing::AddGlobalTestEnvironment(new testenvironment::CMainLoopEnvironment("library_tests"));

} // namespace
