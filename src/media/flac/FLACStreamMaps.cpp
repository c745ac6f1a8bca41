/*
 * Keeps and finds FLAC stream maps in the store shared with other formats, and measures the memory
 * each one holds so that the store can count it.
 */
#include "media/flac/FLACStreamMaps.h"

#include "media/KeptStreamMaps.h"

namespace {

// The kind is part of the lookup, so a file's native map and its Ogg map don't answer for each
// other.
EStreamMapKind sKind(bool ogg)
{
    return ogg ? EStreamMapKind::kOggFLAC : EStreamMapKind::kFLAC;
}

template <typename T> size_t sVectorBytes(const std::vector<T>& items)
{
    // Capacity, not size: room reserved but unfilled takes memory too.
    return items.capacity() * sizeof(T);
}

size_t sRepairBytes(const std::vector<SFLACRepair>& repairs)
{
    size_t bytes = sVectorBytes(repairs);
    for (const SFLACRepair& repair : repairs)
        bytes += repair.mBytes.capacity();
    return bytes;
}

size_t sLayoutBytes(const SFLACHeaderLayout& layout)
{
    size_t bytes =
        sVectorBytes(layout.mDamage) + sRepairBytes(layout.mRepairs) + sVectorBytes(layout.mFrameMarks);
    for (const std::string& damage : layout.mDamage)
        bytes += damage.capacity();
    if (layout.mComments)
        bytes += layout.mComments->capacity();
    return bytes;
}

} // namespace

size_t getFLACStreamMapBytes(const SFLACStreamMap& map)
{
    // This already covers the layout and sequence objects, which lie inside their optionals; only
    // what their vectors and strings allocate is added below.
    size_t bytes = sizeof(map);
    if (map.mLayout)
        bytes += sLayoutBytes(*map.mLayout);
    if (map.mSequence) {
        bytes += sVectorBytes(map.mSequence->mPages);
        if (map.mSequence->mParts) {
            const SOggFLACParts& parts = *map.mSequence->mParts;
            bytes += sVectorBytes(parts.mMarks) + parts.mDropped.capacity();
        }
    }
    return bytes;
}

std::shared_ptr<const SFLACStreamMap> findFLACStreamMap(const SAudioStreamIdentity& identity, bool ogg)
{
    return findKeptStreamMap<SFLACStreamMap>(identity, sKind(ogg));
}

void keepFLACStreamMap(const SAudioStreamIdentity& identity, bool ogg,
                       std::shared_ptr<const SFLACStreamMap> map)
{
    // Measured before the call, since the move may leave the pointer empty. The map must not be
    // null.
    const size_t bytes = getFLACStreamMapBytes(*map);
    keepStreamMap(identity, sKind(ogg), std::move(map), bytes);
}
