// Captures what the log writes while a block runs: without a current log file, the log writes to
// standard output.
#pragma once

#include <gtest/gtest.h>

#include <string>

class CLogCapture
{
public:
    CLogCapture() { testing::internal::CaptureStdout(); }
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;
    ~CLogCapture()
    {
        if (!mTaken)
            testing::internal::GetCapturedStdout();
    }

    // What was written; the capture ends.
    std::string take()
    {
        mTaken = true;
        return testing::internal::GetCapturedStdout();
    }

private:
    bool mTaken = false;
};
