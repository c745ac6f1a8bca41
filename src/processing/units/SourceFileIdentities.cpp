/*
 * Numbers each source by its position in mNames and files that number under device and inode where
 * stat answers, or under the resolved path where stat fails but the file exists. find searches by
 * the same keys and appends the numbers, which getName turns back into names. Numbers from before
 * a clear no longer hold.
 */
#include "processing/units/SourceFileIdentities.h"

#include "framework/CFileX.h"
#include "framework/CURLX.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace {

std::string sPOSIXPath(const CFileX& file)
{
    return file.getURL().getFilesystemPath().getUTF8String();
}

std::string sResolvedPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return (::realpath(path.c_str(), resolved) != nullptr) ? std::string(resolved) : std::string();
}

} // namespace

void CSourceFileIdentities::add(const CFileX& file)
{
    // Taken before the name is pushed, so it is the position the name gets; a file skipped below
    // uses up no number.
    const size_t index = mNames.size();
    const std::string path = sPOSIXPath(file);
    struct stat status;
    if (::stat(path.c_str(), &status) == 0) {
        mNames.push_back(file.getName());
        mByIdentity.emplace(SIdentity{static_cast<unsigned long long>(status.st_dev),
                                      static_cast<unsigned long long>(status.st_ino)},
                            index);
        return;
    }
    if (!file.exists())
        return;
    const std::string resolved = sResolvedPath(path);
    if (resolved.empty())
        return;
    mNames.push_back(file.getName());
    mByPath.emplace(resolved, index);
}

void CSourceFileIdentities::clear()
{
    mNames.clear();
    mByIdentity.clear();
    mByPath.clear();
}

void CSourceFileIdentities::find(const CFileX& file, std::vector<size_t>& found) const
{
    const std::string path = sPOSIXPath(file);
    struct stat status;
    if (::stat(path.c_str(), &status) == 0) {
        const auto [first, last] = mByIdentity.equal_range(SIdentity{
            static_cast<unsigned long long>(status.st_dev), static_cast<unsigned long long>(status.st_ino)});
        for (auto it = first; it != last; ++it)
            found.push_back(it->second);
    }
    // Searched even when stat answered, since it may have failed when the source was added. An
    // index is in one map only, so none is found twice.
    if (mByPath.empty() || !file.exists())
        return;
    const std::string resolved = sResolvedPath(path);
    const auto [first, last] = mByPath.equal_range(resolved);
    for (auto it = first; it != last; ++it)
        found.push_back(it->second);
}
