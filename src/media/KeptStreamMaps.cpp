#include "media/KeptStreamMaps.h"

#include "framework/CThreadX.h"

#include <algorithm>
#include <functional>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct SKey
{
    SAudioStreamIdentity mIdentity;
    EStreamMapKind mKind;

    bool operator==(const SKey&) const = default;
};

struct SKeyHash
{
    size_t operator()(const SKey& key) const
    {
        const SAudioStreamIdentity& identity = key.mIdentity;
        size_t hash = std::hash<UInt32>()(UInt32(key.mKind));
        for (UInt64 field :
             {identity.mDevice, identity.mInode, identity.mSize, UInt64(identity.mModifiedSeconds),
              UInt64(identity.mModifiedNanoseconds), identity.mStreamStart, identity.mStreamLength,
              UInt64(identity.mChangedSeconds), UInt64(identity.mChangedNanoseconds)})
            hash = (hash * 1000003) ^ std::hash<UInt64>()(field);
        return hash;
    }
};

struct SKeptMap
{
    SKey mKey;
    std::shared_ptr<const void> mMap;
    size_t mBytes = 0;
};

using MapList = std::list<SKeptMap>;

struct SKeptMaps
{
    // The most recently used first, with an index by key: an import keeps thousands of small maps, and
    // every open of a file looks its map up.
    MapList mMaps;
    std::unordered_map<SKey, MapList::iterator, SKeyHash> mIndex;
    size_t mBytes = 0;
};

std::mutex sMapsLock;
SKeptMaps& sKept()
{
    static SKeptMaps kept;
    return kept;
}

SInt64 sNanoseconds(SInt64 seconds, SInt64 nanoseconds)
{
    return seconds * 1'000'000'000 + nanoseconds;
}

} // namespace

bool isSettledStreamIdentity(const SAudioStreamIdentity& identity)
{
    const bool wholeSeconds = (identity.mModifiedNanoseconds == 0) && (identity.mChangedNanoseconds == 0);
    const SInt64 margin = wholeSeconds ? kWholeSecondTimesMargin : kFineTimesMargin;
    const SInt64 latest = std::max(sNanoseconds(identity.mModifiedSeconds, identity.mModifiedNanoseconds),
                                   sNanoseconds(identity.mChangedSeconds, identity.mChangedNanoseconds));
    return sNanoseconds(identity.mTakenSeconds, identity.mTakenNanoseconds) - latest > margin;
}

std::shared_ptr<const void> findKeptStreamMap(const SAudioStreamIdentity& identity, EStreamMapKind kind)
{
    std::lock_guard<std::mutex> lock(sMapsLock);
    SKeptMaps& kept = sKept();
    auto found = kept.mIndex.find(SKey{identity, kind});
    if (found == kept.mIndex.end())
        return nullptr;
    kept.mMaps.splice(kept.mMaps.begin(), kept.mMaps, found->second);
    return kept.mMaps.front().mMap;
}

void keepStreamMap(const SAudioStreamIdentity& identity, EStreamMapKind kind, std::shared_ptr<const void> map,
                   size_t mapBytes)
{
    // The maps the list lets go of are freed outside the lock (declared before it): a long walk's is large.
    std::vector<std::shared_ptr<const void>> forgotten;
    if (!isSettledStreamIdentity(identity))
        return;
    // A walk on a job's worker whose stop was asked for ended at its next read, short of the file's end
    // (CAudioCodec::readStreamData): what it saw is not the file's map.
    if (CThreadX::isCurrentJobStopping())
        return;
    std::lock_guard<std::mutex> lock(sMapsLock);
    SKeptMaps& kept = sKept();
    const SKey key{identity, kind};
    auto old = kept.mIndex.find(key);
    if (old != kept.mIndex.end()) {
        kept.mBytes -= old->second->mBytes;
        forgotten.push_back(std::move(old->second->mMap));
        kept.mMaps.erase(old->second);
        kept.mIndex.erase(old);
    }
    const size_t bytes = mapBytes + kKeptStreamMapEntryBytes;
    kept.mMaps.push_front({key, std::move(map), bytes});
    kept.mIndex.emplace(key, kept.mMaps.begin());
    kept.mBytes += bytes;
    while ((kept.mBytes > kMostKeptStreamMapBytes) && (kept.mMaps.size() > 1)) {
        SKeptMap& last = kept.mMaps.back();
        kept.mBytes -= last.mBytes;
        forgotten.push_back(std::move(last.mMap));
        kept.mIndex.erase(last.mKey);
        kept.mMaps.pop_back();
    }
}

size_t getKeptStreamMapBytes()
{
    std::lock_guard<std::mutex> lock(sMapsLock);
    return sKept().mBytes;
}
