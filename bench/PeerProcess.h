// Peers that benchmarks measure themselves against run as a process in the same run (a Python script over
// the same input); each line they print is one measurement.
#pragma once

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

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
