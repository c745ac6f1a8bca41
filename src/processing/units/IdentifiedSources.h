// What identifying a conversion's sources found, handed from the check of the sources against their
// records as the run is set up to the readers made for them, so that one conversion identifies each file
// once. What was found of a file is taken only while it is that file as it was identified (its device,
// inode, size, modification and change times the same): a file saved over or replaced since is identified
// again, and so still caught when it no longer holds its recorded audio. One run's: not shared between
// threads.
#pragma once

#include "framework/CFileX.h"
#include "library/CFileMediaInfo.h"

#include <memory>
#include <vector>

class CIdentifiedSources
{
public:
    // The file as it was identified while it was the one on disk now; none when it wasn't, or it changed.
    std::unique_ptr<CFileMediaInfo> find(const CFileX& file) const;
    // Keeps what identifying the file found, when it is the file it was before (identity, from before
    // it was identified) and still is.
    void keep(const CFileX& file, const SFileIdentity& identity, const CFileMediaInfo& identified);

private:
    struct SKept
    {
        SFileIdentity mIdentity;
        std::unique_ptr<CFileMediaInfo> mIdentified;
    };
    std::vector<SKept> mKept;
};

// Whether the two are one file as it was.
bool isSameFileIdentity(const SFileIdentity& a, const SFileIdentity& b);
