#include "media/flac/FLACStreamMaps.h"

#include <algorithm>
#include <list>
#include <mutex>

namespace {

// A conversion identifies its sources a few times over, one after another, and a window shows a few files
// at once: a handful is enough, and a map of a long join holds every frame's place.
constexpr size_t kMostMaps = 8;

struct SKeptMap
{
    SAudioStreamIdentity mIdentity;
    bool mOgg = false;
    std::shared_ptr<const SFLACStreamMap> mMap;
};

// Files are identified and read on worker threads as well as the main one.
std::mutex sMapsLock;
// The most recently used first.
std::list<SKeptMap> sMaps;

} // namespace

std::shared_ptr<const SFLACStreamMap> findFLACStreamMap(const SAudioStreamIdentity& identity, bool ogg)
{
    std::lock_guard<std::mutex> lock(sMapsLock);
    auto kept = std::find_if(sMaps.begin(), sMaps.end(), [&](const SKeptMap& map) {
        return (map.mIdentity == identity) && (map.mOgg == ogg);
    });
    if (kept == sMaps.end())
        return nullptr;
    sMaps.splice(sMaps.begin(), sMaps, kept);
    return sMaps.front().mMap;
}

void keepFLACStreamMap(const SAudioStreamIdentity& identity, bool ogg,
                       std::shared_ptr<const SFLACStreamMap> map)
{
    std::lock_guard<std::mutex> lock(sMapsLock);
    sMaps.remove_if([&](const SKeptMap& kept) { return (kept.mIdentity == identity) && (kept.mOgg == ogg); });
    sMaps.push_front({identity, ogg, std::move(map)});
    if (sMaps.size() > kMostMaps)
        sMaps.pop_back();
}
