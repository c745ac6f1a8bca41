// Identification of one file for the importer: files whose names say they are no media are passed over
// without a word, every other file is offered to the media file registry and what it found is logged,
// and the file-system facts of an identified file are stored on its media info.
#pragma once

#include "framework/CFileX.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"

// Items the identification stores on the file's media info.
constexpr UInt32 kImportDataForkSizeItemID = 'FIda';     // UInt64
constexpr UInt32 kImportResourceForkSizeItemID = 'FIrs'; // UInt64, only when not 0
constexpr UInt32 kImportCreationDateItemID = 'FlCD';     // Float64, seconds since 2001-01-01 UTC
constexpr UInt32 kImportModificationDateItemID = 'FlMD'; // Float64
constexpr UInt32 kImportFinderCommentItemID = 'FlFC';    // text, only when not empty

// True when the registry identified the file: then the file info holds its name, type, tracks and the
// items above (and, with the decode option, the disc items), and the metadata its regions, markers,
// loops and fades. False leaves both for the caller to discard. options are the importer's.
bool identifyFileForImport(UInt8 options, CFileX& file, CFileMediaInfo& fileMediaInfo,
                           CMediaFileMetadata& metadata);

// Whether a file of that name is passed over before the registry is asked: a name starting with "." or
// ending (in any case) with one of the suffixes of files that are known to hold no media.
bool isFilenameSkippedForImport(const CString& name);

// The disc, track and index a name of the form disc_track_index carries: exactly three parts between "_",
// the second and third read as leading decimal digits, both in 1...99. False when the name is not of that
// form.
struct SImportDiscTrackIndex
{
    CString mDisc;
    UInt16 mTrack = 0;
    UInt16 mIndex = 0;
    // disc_TT_II, track and index as two digits.
    CString mDiscTrackIndex;
};
bool decodeDiscTrackIndexFromFilename(const CString& name, SImportDiscTrackIndex& decoded);
