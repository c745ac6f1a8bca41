// The bytes the system has read for the calling thread (any file, any pipe), as /proc counts them: what a
// step reads is the difference before and after it, whatever the time it takes.
#pragma once

#include "toolbox/Types.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

inline UInt64 bytesReadByThisThread()
{
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    UInt64 value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    ADD_FAILURE() << "no rchar in /proc/thread-self/io";
    return 0;
}
