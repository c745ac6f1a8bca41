// A library's record of a file (its type and, for each audio track, the codec, rate, depth and speakers)
// is what a conversion, a playback or an analysis is set up by; but the record may be damaged, or the file
// replaced since its import. Whatever reads the file takes its header as it is now: the record is a hint
// that the header confirms, and a file whose header says other audio is never decoded by the record.
//
// One place holds a record to its file and decides, for the processor, the player and the analyser alike:
// the file is as recorded; or it is, but the previous version named its speakers as the record does (read
// better now: the record is brought up to date); or it holds other audio, because it changed since its
// import (its size or times are not the recorded ones) or, the file as it was, because the record is
// damaged.
#pragma once

#include "library/CFileMediaInfo.h"
#include "toolbox/CArray.h"
#include "toolbox/CString.h"
#include "toolbox/ResultCodes.h"

#include <memory>
#include <vector>

class CFileX;
class CIdentifiedSources;
class CMediaAsset;

inline constexpr OSType kRecordedSourceErrorDomain = 'RcSr';
// The file's header states other audio than its library's record (another rate, count, depth or speakers,
// or audio where the record has none).
inline constexpr ResultCode kSourceNotAsRecordedError = makeResultCode(kRecordedSourceErrorDomain, 1);

struct SRecordedSource
{
    enum class EOutcome {
        // The file holds the recorded audio.
        kAsRecorded,
        // The file holds the recorded audio, whose speakers the previous version's readers named as the
        // record does (isEarlierReadingOfFile): it is read as it is now.
        kReadBetterNow,
        // The file holds other audio than its record says.
        kOtherAudio,
        // No reader identifies the file (any more).
        kUnreadable,
    };
    EOutcome mOutcome = EOutcome::kUnreadable;
    // The file as it was identified now; none when it is unreadable.
    std::unique_ptr<CFileMediaInfo> mFile;
    // What of the file's size and times differs from its record: "its size (… bytes at its import, … now)",
    // "its modification time", "its creation time", joined; empty when nothing the record holds differs
    // (an item the record lacks, as an older library's, is not compared).
    CString mChangesSinceImport;
};

// What of the file's size and times differs from its record (SRecordedSource::mChangesSinceImport), read
// without identifying the file.
CString describeChangesSinceImport(const CFileMediaInfo& record, const CFileX& file);

// Identifies the file again and holds it to the record. With identified, what an earlier check of the run
// found of the file is taken while it is the same file, and what this one finds is kept there.
SRecordedSource readRecordedSource(const CFileMediaInfo& record, const CFileX& file,
                                   CIdentifiedSources* identified = nullptr);

// Why the source can't be read by its record, as a failure alert's text takes it (a phrase without a final
// full stop): "the file changed since it was imported: it is now …, where its library recorded …; Update
// Library reads it again", "the library's record of the file is damaged: it records …, where the file holds
// …; Update Library reads it again", or, for a file changed since its import that no reader identifies any
// more, that it can't be read. Empty where the source is read (as recorded, read better now) and for a
// file as it was imported that no reader identifies: reading it fails and says so.
CString describeSourceRefusal(const CFileMediaInfo& record, const SRecordedSource& source);

// The asset's record of its file at the index takes the speakers the file is read with now (a source
// read better now), the log saying so; the library is marked modified, so that its next save keeps them.
void bringRecordUpToDate(CMediaAsset& asset, UInt32 index, const CFileMediaInfo& now);

// readRecordedSource for each of the asset's files (files: its files in their order, as many as both
// have); a record read better now is brought up to date. A refusal is logged with its reason (reason, when
// given, receives it) and answered: kSourceNotAsRecordedError for a file of other audio, the error of
// opening a file no reader identifies, or kMediaFileCouldNotReadAudioTrackError when it opens. Without a
// refusal, current (when given) receives the files as they were identified now, each with its record's
// lengths while it is as large as it was imported, except a length longer than the file states (a damaged
// record's), which the file's own replaces. identified as readRecordedSource's.
[[nodiscard]] ResultCode readRecordedSources(CMediaAsset& asset, const TPtrArray<CFileX*>& files,
                                             std::vector<std::unique_ptr<CFileMediaInfo>>* current,
                                             CString* reason = nullptr,
                                             CIdentifiedSources* identified = nullptr);
