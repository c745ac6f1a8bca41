#include "media/flac/FLACStreamMaps.h"

#include "media/KeptStreamMaps.h"

namespace {

EStreamMapKind sKind(bool ogg)
{
    return ogg ? EStreamMapKind::kOggFLAC : EStreamMapKind::kFLAC;
}

} // namespace

std::shared_ptr<const SFLACStreamMap> findFLACStreamMap(const SAudioStreamIdentity& identity, bool ogg)
{
    return findKeptStreamMap<SFLACStreamMap>(identity, sKind(ogg));
}

void keepFLACStreamMap(const SAudioStreamIdentity& identity, bool ogg,
                       std::shared_ptr<const SFLACStreamMap> map)
{
    keepStreamMap(identity, sKind(ogg), std::move(map));
}
