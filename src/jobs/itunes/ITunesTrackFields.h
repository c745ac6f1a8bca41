// The fields of an iTunes library's track record that become iTunes metadata items of the asset made for
// the track's file.
#pragma once

#include "framework/CDictionaryX.h"

class CMetadataValueStorage;

enum class EITunesTrackFieldKind : UInt32 {
    kText,
    kUInt32,
    // "Yes" when the value is 1 (or true), else "No".
    kYesNo,
};

struct SITunesTrackField
{
    const char* mKey;
    UInt32 mItemID;
    EITunesTrackFieldKind mKind;
};

// The 31 fields in table order.
const SITunesTrackField* getITunesTrackFields(UInt32& count);

// Sets every field the track has on the storage; a key that is absent sets nothing.
void setITunesTrackFields(const CDictionaryX& track, CMetadataValueStorage& storage);
