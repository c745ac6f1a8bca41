// What a run that writes beside its destinations left behind in a folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The names of the partial files in the folder (".Rain.wav.partial-…"), with their resource-fork sidecars:
// every output or copy that ended, well or not, leaves none.
inline std::vector<std::string> partialFilesIn(const std::string& folder)
{
    std::vector<std::string> partial;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.find(".partial-") != std::string::npos)
            partial.push_back(name);
    }
    return partial;
}

} // namespace testsupport
