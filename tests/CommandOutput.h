// Runs a command line for a test and gives back what it printed: the tests check what the code writes with
// independent tools, so a tool that is missing or that fails must fail the test, never pass it silently.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// The command's output (standard error included); a command that fails, or a tool that is missing, fails the
// test.
namespace testcommand {

inline std::string sRun(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "could not run " << command;
        return output;
    }
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, count);
    EXPECT_EQ(::pclose(pipe), 0) << command << "\n" << output;
    return output;
}

} // namespace testcommand
