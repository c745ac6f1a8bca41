// A source is converted as it is on disk, never as a library record that no longer describes it. A file
// replaced since its import under the same name (a 44.1 kHz take saved over a 48 kHz one, a 5.1 of side
// surrounds over one of rear surrounds) would otherwise be decoded at the recorded rate and named with the
// recorded speakers. A file whose size or times differ from those its library recorded is identified again;
// one whose format is still the recorded one is read as it is (a longer or shorter file is read to its own
// end), any other is refused with the reason, before anything is written for it.
#pragma once

#include "toolbox/CArray.h"
#include "toolbox/CString.h"

class CFileX;
class CMediaAsset;

struct SChangedSource
{
    // The first of the asset's files that changed since its import and reads in another format than the
    // recorded one; empty when there is none.
    CString mName;
    // Why that file can't be converted, as the failure alert's text takes it: a phrase without a final
    // full stop.
    CString mReason;
};

// Checks each of the asset's files (in files, the asset's files in their order) against its record. Each
// file that changed is logged, the log saying it changed since it was imported and whether it is read as
// it is or refused.
SChangedSource findSourceChangedSinceImport(const CMediaAsset& asset, const TPtrArray<CFileX*>& files);
