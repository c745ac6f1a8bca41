// A source is converted as it is on disk, never as a library record that does not describe it. A file
// replaced since its import under the same name (a 44.1 kHz take saved over a 48 kHz one, a 5.1 of side
// surrounds over one of rear surrounds), or a record damaged in the database (a stored rate of 1 Hz, 255
// channels for a stereo file, a track set aside as it was read), would otherwise be decoded at the recorded
// rate and named with the recorded speakers. Every file is identified again: one whose audio is still the
// recorded one is read as it is (a longer or shorter file is read to its own end), any other is refused
// with the reason, before anything is written for it: as the run is set up, and again as each of its
// outputs is begun, for a file may be replaced while a question of the run is up.
#pragma once

#include "toolbox/CArray.h"
#include "toolbox/CString.h"

class CFileX;
class CIdentifiedSources;
class CMediaAsset;

struct SChangedSource
{
    // The first of the asset's files whose audio is not the recorded one; empty when there is none.
    CString mName;
    // Why that file can't be converted, as the failure alert's text takes it: a phrase without a final
    // full stop.
    CString mReason;
    // Whether its size or times changed since its import (the file was replaced); otherwise the record is
    // what is wrong.
    bool mChangedSinceImport = false;
};

// Checks each of the asset's files (in files, the asset's files in their order) against its record
// (readRecordedSource); a record the file is read better than is brought up to date. Each file refused is
// logged, and, with logReadAsItIs, each that changed since its import but is read as it is. What is
// identified is kept in identified (when given) for the run's readers, and taken from there while a file is
// the same file.
SChangedSource findSourceNotAsRecorded(CMediaAsset& asset, const TPtrArray<CFileX*>& files,
                                       bool logReadAsItIs, CIdentifiedSources* identified = nullptr);
