// What walking a FLAC stream (native or in Ogg) found, kept for the run by the file's identity: its header
// as the bytes lay it out, where its frames stand and play, and, in Ogg, where a read from the start ends
// and the last page's granule. Identification, the record check and every reader of one file ask the same
// questions of it; a walk that reads the whole file (a stream whose length isn't stated, parts joined one
// after another) is made once for them all, not at every open. The maps are kept with every format's
// (media/KeptStreamMaps.h).
#pragma once

#include "media/codecs/AudioCodecCallbacks.h"
#include "media/flac/FLACHeaderBlocks.h"
#include "media/flac/OggFLACHeaderPackets.h"

#include <memory>
#include <optional>

struct SFLACStreamMap
{
    // The header's layout and the frames' timeline; none where the bytes are no header the walk knows.
    std::optional<SFLACHeaderLayout> mLayout;
    // The stream is none of FLAC's (a native stream that doesn't begin as FLAC, an Ogg stream of another
    // codec): libFLAC is never handed it, as it would read it to its end to find nothing.
    bool mOtherStream = false;
    // In Ogg, found when first asked for: the last page's granule, and the walk of the pages as a read
    // from the start comes to them (where it ends, the pages frames begin on).
    std::optional<UInt64> mLastGranule;
    std::optional<SOggFLACSequence> mSequence;
};

// The map kept for the file, read natively or as Ogg; none when none is kept.
std::shared_ptr<const SFLACStreamMap> findFLACStreamMap(const SAudioStreamIdentity& identity, bool ogg);
// What the map holds, in bytes: what the kept maps' bound counts.
size_t getFLACStreamMapBytes(const SFLACStreamMap& map);
// Keeps the map for the file in place of any kept before.
void keepFLACStreamMap(const SAudioStreamIdentity& identity, bool ogg,
                       std::shared_ptr<const SFLACStreamMap> map);
