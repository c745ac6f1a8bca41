// Peers that benchmarks measure themselves against run as a process in the same run (a Python script over
// the same input); each line they print is one measurement.
#pragma once

#include <csignal>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs the command and hands each line of its output to the handler as a stream of fields. Answers whether
// the peer ran and ended well.
inline bool runPeerProcess(const std::string& command,
                           const std::function<void(std::istringstream&)>& handleLine)
{
    FILE* output = ::popen(command.c_str(), "r");
    if (output == nullptr)
        return false;
    char line[256];
    while (std::fgets(line, sizeof(line), output) != nullptr) {
        std::istringstream fields(line);
        handleLine(fields);
    }
    return ::pclose(output) == 0;
}

// A peer that stays running for the whole benchmark, asked one line at a time, so that its runs can go
// between ours without paying its start-up (a table built, a file parsed) on every one: each question is a
// line to its standard input, each answer the line it prints back.
class CPeerConversation
{
public:
    explicit CPeerConversation(const std::string& command)
    {
        // A peer that has died must fail the question, not end the benchmark.
        std::signal(SIGPIPE, SIG_IGN);
        int toPeer[2];
        int fromPeer[2];
        if (::pipe(toPeer) != 0)
            return;
        if (::pipe(fromPeer) != 0) {
            ::close(toPeer[0]);
            ::close(toPeer[1]);
            return;
        }
        mChild = ::fork();
        if (mChild == 0) {
            ::dup2(toPeer[0], 0);
            ::dup2(fromPeer[1], 1);
            ::close(toPeer[1]);
            ::close(fromPeer[0]);
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(toPeer[0]);
        ::close(fromPeer[1]);
        if (mChild < 0) {
            ::close(toPeer[1]);
            ::close(fromPeer[0]);
            return;
        }
        mToPeer = ::fdopen(toPeer[1], "w");
        mFromPeer = ::fdopen(fromPeer[0], "r");
    }
    CPeerConversation(const CPeerConversation&) = delete;
    CPeerConversation& operator=(const CPeerConversation&) = delete;
    ~CPeerConversation()
    {
        // Closing its input tells the peer to end.
        if (mToPeer != nullptr)
            std::fclose(mToPeer);
        if (mFromPeer != nullptr)
            std::fclose(mFromPeer);
        if (mChild > 0)
            ::waitpid(mChild, nullptr, 0);
    }

    // Sends the question and hands the answer to the handler as a stream of fields; false when the peer
    // has gone.
    bool ask(const std::string& question, const std::function<void(std::istringstream&)>& handleAnswer)
    {
        if ((mToPeer == nullptr) || (mFromPeer == nullptr))
            return false;
        if ((std::fputs((question + "\n").c_str(), mToPeer) < 0) || (std::fflush(mToPeer) != 0))
            return false;
        char line[256];
        if (std::fgets(line, sizeof(line), mFromPeer) == nullptr)
            return false;
        std::istringstream fields(line);
        handleAnswer(fields);
        return true;
    }

private:
    pid_t mChild = -1;
    std::FILE* mToPeer = nullptr;
    std::FILE* mFromPeer = nullptr;
};
