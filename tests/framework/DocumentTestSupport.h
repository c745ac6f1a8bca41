// Support for the tests of document values: running an operation whose precondition fails so that its
// fallback can be checked, and capturing the log's report lines.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <string>

// Captures what is reported on standard output and standard error while it lives.
class COutputCapture
{
public:
    COutputCapture()
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
    }
    std::string finish()
    {
        std::string output = testing::internal::GetCapturedStdout();
        return output + testing::internal::GetCapturedStderr();
    }
};

// Runs an operation with the abort signal ignored, so that a failed assertion reports and then returns to
// the operation's fallback; gives what was reported.
template <typename TOperation> std::string sRunSurvivingAssertions(TOperation operation)
{
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGABRT, &ignore, &previous);
    COutputCapture capture;
    operation();
    std::string output = capture.finish();
    sigaction(SIGABRT, &previous, nullptr);
    return output;
}

// The report of an assertion with that code in that function.
inline testing::AssertionResult sReportsAssertion(const std::string& output, const char* code,
                                                  const char* function)
{
    std::string codeText = std::string("'") + code + "'";
    std::string functionText = std::string("in ") + function + "()";
    if ((output.find(codeText) != std::string::npos) && (output.find(functionText) != std::string::npos))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "expected " << codeText << " " << functionText << " in: " << output;
}
