// The system calls this process's main thread makes while a piece of work runs, as strace sees them: an
// independent witness of what reaches the kernel (flushes, renames) where the files alone can't show it.
#pragma once

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

// Traces the system calls of the list (strace's "-e trace=" syntax) from its construction until stop();
// a call's file descriptors are shown with the paths they are open on ("fsync(7</tmp/out>) = 0").
class CSyscallTrace
{
public:
    CSyscallTrace(const std::string& calls, const std::string& logPath) : mLogPath(logPath)
    {
        // Yama lets a process be traced only by its ancestors unless it says otherwise: strace is a child.
        ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
        // The jobs run on the main thread, whose id is the process's.
        std::vector<std::string> arguments = {
            "strace", "-qq", "-y", "-e", "trace=" + calls, "-o", logPath, "-p", std::to_string(::getpid())};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (::posix_spawnp(&mTracer, "strace", nullptr, nullptr, argv.data(), environ) != 0) {
            mTracer = -1;
            ADD_FAILURE() << "strace could not be started; scripts/install-deps installs it";
            return;
        }
        if (!waitForTracer(true))
            ADD_FAILURE() << "strace did not attach to the test's process";
    }
    CSyscallTrace(const CSyscallTrace&) = delete;
    CSyscallTrace& operator=(const CSyscallTrace&) = delete;
    ~CSyscallTrace() { stop(); }

    // Ends the trace; answers its lines.
    std::vector<std::string> stop()
    {
        if (mTracer > 0) {
            // strace detaches on SIGINT before it ends.
            ::kill(mTracer, SIGINT);
            int status = 0;
            ::waitpid(mTracer, &status, 0);
            mTracer = -1;
            (void)waitForTracer(false);
            ::prctl(PR_SET_PTRACER, 0, 0, 0, 0);
        }
        std::vector<std::string> lines;
        std::ifstream log(mLogPath);
        for (std::string line; std::getline(log, line);)
            lines.push_back(line);
        return lines;
    }

private:
    static bool isTraced()
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("TracerPid:", 0) == 0)
                return std::stol(line.substr(10)) != 0;
        return false;
    }
    // Sleeps between looks rather than running the main loop: no work of the test may run before the trace
    // has begun.
    static bool waitForTracer(bool traced)
    {
        auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration<double>(testwait::kDefaultTimeoutSeconds);
        while (isTraced() != traced) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    std::string mLogPath;
    pid_t mTracer = -1;
};

} // namespace testsupport
