#include "jobs/processor/SameNamedOutputs.h"

#include "platform/FileSystemNames.h"

#include <algorithm>
#include <map>
#include <utility>

#include <sys/stat.h>

namespace {

// The nearest existing folder's identity, and whether its disk ignores case.
std::pair<std::string, bool> sFolderIdentity(const std::string& folder)
{
    struct stat status;
    if (::stat(folder.c_str(), &status) != 0)
        return {folder, platform::ignoresNameCase(folder)};
    return {std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino),
            platform::ignoresNameCase(folder)};
}

} // namespace

std::vector<std::vector<size_t>> findSameNamedOutputs(const std::vector<CString>& places)
{
    std::vector<size_t> order;
    for (size_t i = 0; i < places.size(); i++)
        if (!places[i].isEmpty())
            order.push_back(i);
    // Stable: equal places keep the run's order within their group.
    std::stable_sort(order.begin(), order.end(), [&places](size_t a, size_t b) {
        return places[a].compareTo(places[b], CString::kCompareFlagsNone) < 0;
    });
    std::vector<std::vector<size_t>> groups;
    for (size_t i = 1; i < order.size(); i++) {
        if (places[order[i - 1]] != places[order[i]])
            continue;
        if (groups.empty() || (groups.back().back() != order[i - 1]))
            groups.push_back({order[i - 1]});
        groups.back().push_back(order[i]);
    }
    return groups;
}

std::vector<CString> getOutputPlaces(const std::vector<std::string>& paths)
{
    // The outputs of a run share few folders: each is looked at once.
    std::map<std::string, std::pair<std::string, bool>> folders;
    std::vector<CString> places;
    places.reserve(paths.size());
    for (const std::string& path : paths) {
        if (path.empty()) {
            places.emplace_back();
            continue;
        }
        // The folder and the rest of the path (from its "/"), the folder walked up while it doesn't exist:
        // an output's folder may be made only when it is written.
        std::string folder = path;
        std::string rest;
        struct stat status;
        do {
            size_t slash = folder.rfind('/');
            if (slash == std::string::npos) {
                rest = "/" + folder + rest;
                folder = ".";
                break;
            }
            rest = folder.substr(slash) + rest;
            folder = (slash == 0) ? std::string("/") : folder.substr(0, slash);
        } while ((folder != "/") && (::stat(folder.c_str(), &status) != 0));
        auto found = folders.find(folder);
        if (found == folders.end())
            found = folders.emplace(folder, sFolderIdentity(folder)).first;
        const auto& [identity, ignoresCase] = found->second;
        places.emplace_back((identity + (ignoresCase ? platform::foldNameCase(rest) : rest)).c_str());
    }
    return places;
}
