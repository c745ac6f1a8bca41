/*
 * Looks up what was identified by the file's identity at the moment of the call, and hands out a
 * copy while the entry stays for later callers. keep needs an identity taken before the file was
 * identified, and leaves one entry at most for a device and inode.
 */
#include "processing/units/IdentifiedSources.h"

#include <algorithm>

bool isSameFileIdentity(const SFileIdentity& a, const SFileIdentity& b)
{
    return (a.mDevice == b.mDevice) && (a.mInode == b.mInode) && (a.mSize == b.mSize) &&
           (a.mModifiedSeconds == b.mModifiedSeconds) && (a.mModifiedNanoseconds == b.mModifiedNanoseconds) &&
           (a.mChangedSeconds == b.mChangedSeconds) && (a.mChangedNanoseconds == b.mChangedNanoseconds);
}

std::unique_ptr<CFileMediaInfo> CIdentifiedSources::find(const CFileX& file) const
{
    SFileIdentity now;
    if (!file.getOpenIdentity(now))
        return nullptr;
    for (const SKept& kept : mKept)
        if (isSameFileIdentity(kept.mIdentity, now)) {
            auto copy = std::make_unique<CFileMediaInfo>(nullptr);
            *copy = *kept.mIdentified;
            return copy;
        }
    return nullptr;
}

void CIdentifiedSources::keep(const CFileX& file, const SFileIdentity& identity,
                              const CFileMediaInfo& identified)
{
    SFileIdentity now;
    // Asked again after identifying: a file written to meanwhile no longer matches, and what was
    // found may belong to neither state.
    if (!file.getOpenIdentity(now) || !isSameFileIdentity(now, identity))
        return;
    // Device and inode alone decide here: a file grown in place from 100 to 120 bytes fails
    // isSameFileIdentity, yet its old entry must go.
    mKept.erase(std::remove_if(mKept.begin(), mKept.end(),
                               [&](const SKept& kept) {
                                   return (kept.mIdentity.mDevice == identity.mDevice) &&
                                          (kept.mIdentity.mInode == identity.mInode);
                               }),
                mKept.end());
    auto copy = std::make_unique<CFileMediaInfo>(nullptr);
    *copy = identified;
    mKept.push_back({identity, std::move(copy)});
}
