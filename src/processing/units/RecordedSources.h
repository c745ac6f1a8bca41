// A library's record of a file (its type and, for each audio track, the codec, rate, depth and speakers)
// is what a conversion, a playback or an analysis is set up by; but the record may be damaged, or the file
// replaced since its import. Whatever reads the file takes its header as it is now: the record is a hint
// that the header confirms, and a file whose header says other audio is never decoded by the record.
#pragma once

#include "library/CFileMediaInfo.h"
#include "toolbox/CArray.h"
#include "toolbox/ResultCodes.h"

#include <memory>
#include <vector>

class CFileX;
class CMultiFileMediaInfo;

inline constexpr OSType kRecordedSourceErrorDomain = 'RcSr';
// The file's header states other audio than its library's record (another rate, count, depth or speakers,
// or audio where the record has none).
inline constexpr ResultCode kSourceNotAsRecordedError = makeResultCode(kRecordedSourceErrorDomain, 1);

struct SRecordedSource
{
    enum class EOutcome {
        // The file holds the recorded audio.
        kAsRecorded,
        // The file holds other audio than its record says.
        kOtherAudio,
        // No reader identifies the file (any more).
        kUnreadable,
    };
    EOutcome mOutcome = EOutcome::kUnreadable;
    // The file as it was identified now; none when it is unreadable.
    std::unique_ptr<CFileMediaInfo> mFile;
};

// Identifies the file again and holds it to the record.
SRecordedSource readRecordedSource(const CFileMediaInfo& record, const CFileX& file);

// The same for each of the media's files (files: its files in their order, as many as both have), each
// refusal logged: kSourceNotAsRecordedError for a file of other audio, the error of opening a file no
// reader identifies, or kMediaFileCouldNotReadAudioTrackError when it opens. Without a refusal, current
// (when given) receives the files as they were identified now, each with its record's lengths while it is
// as large as it was imported.
[[nodiscard]] ResultCode readRecordedSources(const CMultiFileMediaInfo& media,
                                             const TPtrArray<CFileX*>& files,
                                             std::vector<std::unique_ptr<CFileMediaInfo>>* current);
