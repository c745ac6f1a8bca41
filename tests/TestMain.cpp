// Entry point of every test executable. Death tests run in a freshly started copy of the executable
// ("threadsafe" style), so each child begins with no current log, no log procedures and no registrations
// left by earlier tests. Fatal reports go to standard output when no log is set; a child joins its
// standard output to its standard error, which is what the death-test matcher reads.
#include "ScratchHome.h"
#include "ThreadUse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include <unistd.h>

int main(int argc, char** argv)
{
    bool deathTestChild = false;
    for (int i = 1; i < argc; i++)
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0) {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            deathTestChild = true;
        }

    // The home and the user's folders of the run's own, before anything (the toolkit above all) looks for
    // them: a test that saves a setting must not change those of whoever runs the tests.
    std::optional<testenvironment::CScratchHome> home;
    if (!testenvironment::CScratchHome::isMade()) {
        const std::string program = argv[0];
        home.emplace("BRINDLEWOOD_TEST_HOME", program.substr(program.rfind('/') + 1).c_str());
    }

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    threaduse::installListener(deathTestChild);
    return RUN_ALL_TESTS();
}
