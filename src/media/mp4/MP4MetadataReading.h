// The iTunes-style metadata of an MPEG-4 file: the item atoms of 'ilst' stored as the 'MP4 ' family's
// items.
#pragma once

#include "toolbox/Types.h"

class CAtomContainer;
class CMetadataValueStorage;

// The item atom types the reader declares as containers (their 'data' children hold the values).
extern const UInt32 kMP4MetadataItemAtomTypes[];
extern const UInt32 kMP4MetadataItemAtomTypeCount;

// Stores the value of every item atom of the 'ilst' container that the reader knows; logs the ones it
// doesn't know what to do with. Where two atoms feed one item the later wins.
void readMP4Metadata(CAtomContainer& ilst, CMetadataValueStorage& storage);
