// Entry point of every test executable. Death tests run in a freshly started copy of the executable
// ("threadsafe" style), so each child begins with no current log, no log procedures and no registrations
// left by earlier tests. Fatal reports go to standard output when no log is set; a child joins its
// standard output to its standard error, which is what the death-test matcher reads.
#include <gtest/gtest.h>

#include <cstring>

#include <unistd.h>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; i++)
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0)
            dup2(STDERR_FILENO, STDOUT_FILENO);

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
