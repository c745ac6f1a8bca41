#include "media/KeptStreamMaps.h"

#include <algorithm>
#include <list>
#include <mutex>

namespace {

struct SKeptMap
{
    SAudioStreamIdentity mIdentity;
    EStreamMapKind mKind;
    std::shared_ptr<const void> mMap;
};

std::mutex sMapsLock;
// The most recently used first.
std::list<SKeptMap>& sMaps()
{
    static std::list<SKeptMap> maps;
    return maps;
}

} // namespace

std::shared_ptr<const void> findKeptStreamMap(const SAudioStreamIdentity& identity, EStreamMapKind kind)
{
    std::lock_guard<std::mutex> lock(sMapsLock);
    std::list<SKeptMap>& maps = sMaps();
    auto kept = std::find_if(maps.begin(), maps.end(), [&](const SKeptMap& map) {
        return (map.mIdentity == identity) && (map.mKind == kind);
    });
    if (kept == maps.end())
        return nullptr;
    maps.splice(maps.begin(), maps, kept);
    return maps.front().mMap;
}

void keepStreamMap(const SAudioStreamIdentity& identity, EStreamMapKind kind, std::shared_ptr<const void> map)
{
    // The map the list lets go of is freed outside the lock: a long walk's is large.
    std::shared_ptr<const void> forgotten;
    std::lock_guard<std::mutex> lock(sMapsLock);
    std::list<SKeptMap>& maps = sMaps();
    auto kept = std::find_if(maps.begin(), maps.end(), [&](const SKeptMap& old) {
        return (old.mIdentity == identity) && (old.mKind == kind);
    });
    if (kept != maps.end()) {
        forgotten = std::move(kept->mMap);
        maps.erase(kept);
    }
    maps.push_front({identity, kind, std::move(map)});
    if (maps.size() > kMostKeptStreamMaps) {
        forgotten = std::move(maps.back().mMap);
        maps.pop_back();
    }
}
