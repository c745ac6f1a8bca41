// The files a run reads, by their identity on disk, so that each output is held against all of them at
// once: a run of thousands of assets would otherwise compare every output with every source, which is
// minutes of work before the first file is written. A symbolic link to the folder, a hard link or another
// spelling of the path all lead to one identity (device and inode).
#pragma once

#include "toolbox/CString.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

class CFileX;

class CSourceFileIdentities
{
public:
    // Adds a source under its name; one added twice (two assets of one file) is found twice. A file the
    // system tells nothing of but that exists is held by its resolved path; a missing one is never found.
    void add(const CFileX& file);
    void clear();

    // The sources the file is, as their indexes in the order they were added, each once, into found (which
    // is added to, not cleared). A file that does not exist is none.
    void find(const CFileX& file, std::vector<size_t>& found) const;
    const CString& getName(size_t index) const { return mNames[index]; }

private:
    struct SIdentity
    {
        unsigned long long mDevice;
        unsigned long long mInode;
        bool operator==(const SIdentity&) const = default;
    };
    struct SIdentityHash
    {
        size_t operator()(const SIdentity& identity) const
        {
            return std::hash<unsigned long long>()(identity.mInode) ^
                   (std::hash<unsigned long long>()(identity.mDevice) << 1);
        }
    };

    std::vector<CString> mNames;
    std::unordered_multimap<SIdentity, size_t, SIdentityHash> mByIdentity;
    std::unordered_multimap<std::string, size_t> mByPath;
};
