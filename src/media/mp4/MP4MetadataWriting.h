// The iTunes-style metadata a written MPEG-4 file carries: the 'MP4 ' family's values as the item atoms of
// 'ilst', in the order players and our reader expect.
#pragma once

#include "toolbox/Types.h"

class CMetadataAtomContainer;
class CMetadataValueProvider;

// Adds an item atom for every value the provider holds, and '©too' with the application's name and
// version always. Numbers ('trkn', 'disk') are 16-bit; a cover art without image bytes writes no 'covr'.
void addMP4MetadataItems(CMetadataAtomContainer& ilst, const CMetadataValueProvider& values);
