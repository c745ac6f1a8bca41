// Reads one multichannel track stored as a set of mono files (a split-file asset, one file per channel):
// one reader per file, read in lockstep, buffer i of each slice from file i.
//
// The set's format is its first file's: the files of one set may have been made apart, and each is read as
// what it is. A file of fewer bits or another rate is converted to the set's depth and resampled to its
// rate; one that holds more than the set's depth could keep (more bits, or float where the set is integer)
// is refused at setup with its name in the log, as converting it would drop what it holds. Of PCM sets, the
// set is as long as its longest file: a file that ends before it leaves its channel silent from there, and
// the log names it once the set has ended. Sets of a compressed format are read slice for slice, cut to the
// shortest file.
#pragma once

#include "media/files/CMediaFile.h"
#include "processing/units/CMPU.h"
#include "toolbox/ResultCodes.h"

#include <memory>
#include <vector>

class CAudioConverterAudioMPU;
class CFileX;
class CMediaFile;
class CMultiFileMediaInfo;

inline constexpr OSType kSplitSetErrorDomain = 'SpSt';
// A file of a split set holds more than the set's format (its first file's) keeps.
inline constexpr ResultCode kSplitSetFileWiderThanSetError = makeResultCode(kSplitSetErrorDomain, 1);

class CSplitFileReaderInputUnit : public CAudioMPU
{
public:
    // One audio output. The asset (not owned) must outlive the unit.
    explicit CSplitFileReaderInputUnit(CMultiFileMediaInfo* asset);
    // The same with files the unit keeps: the set as its files were identified when it was to be read.
    explicit CSplitFileReaderInputUnit(std::unique_ptr<CMultiFileMediaInfo> files);
    ~CSplitFileReaderInputUnit() override;

    // For each file i (as many as the asset has), a reader made with the asset's file media info i, then
    // prepared: 'MFil' 2 when none can be made, else the first failing preparation. Readers made before a
    // failure stay and go with the unit. A file that the set's format can't hold without loss:
    // kSplitSetFileWiderThanSetError, logged with both files' names and formats.
    [[nodiscard]] ResultCode setup(const TPtrArray<CFileX*>& files);

    // Only track 0: the first format the first file's decoder offers, as many channels as files,
    // not interleaved.
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 track) override;
    // Every file's decoder gets a mono copy, or, for a file of another format, its own format, converted
    // to the mono copy.
    void setAudioTrackOutFormat(UInt32 track, const CAudioTrackMediaInfo& format) override;
    // The array must hold one buffer per file. An end before the set's stated length that comes before
    // a single frame was delivered is 'MFil' 4, logged: there is nothing to convert. A failed converter of
    // a file of another format: its error, at the first read.
    [[nodiscard]] ResultCode readAudioData(UInt32 track, CAudioDataArray* buffers, STimeInfoAndCount* amount,
                                           const SAudioReadPosition& request) override;

    // "Split File Reader Input Unit (<n> files): "<names>", <duration> samples".
    void logInstance(UInt32 trackKind, UInt32 track, UInt32 indent) override;
    void resetSelf() override;

    // Whether the set's audio has ended short of its stated length, and by how much (frames at the out
    // format's rate); the reader passes that end on as the end of its data.
    bool getAudioShortfall(SAudioShortfall* shortfall) const;
    // The files' names, joined by ", ".
    CString getFileNames() const;

    UInt32 getMediaFileCount() const { return UInt32(mMediaFiles.size()); }
    // The reader of file i; none past the count.
    CMediaFile* getMediaFile(UInt32 index) const
    {
        return (index < mMediaFiles.size()) ? mMediaFiles[index].get() : nullptr;
    }

private:
    struct SMember;

    // PCM sets: each file's pending frames topped up, then as many frames of every channel as every file
    // still reading has, those that ended padded with silence.
    [[nodiscard]] ResultCode readAlignedPCM(CAudioDataArray* buffers, const SAudioReadPosition& request);
    // Compressed sets: one read of each file, the slice cut to the shortest.
    [[nodiscard]] ResultCode readInLockstep(UInt32 track, CAudioDataArray* buffers,
                                            const SAudioReadPosition& request);
    // Once every file has ended: a warning naming each file that ended before the set did.
    void tellShorterFiles();
    // The answer to the end of a file's data: the end, noted as a shortfall when it came before the set's
    // stated length; 'MFil' 4 when not one frame was delivered.
    [[nodiscard]] ResultCode noteEndOfData();

    std::unique_ptr<CMultiFileMediaInfo> mOwnedFiles;
    CMultiFileMediaInfo* mAsset;
    std::unique_ptr<CAudioTrackMediaInfo> mOutFormat;
    std::vector<std::unique_ptr<CMediaFile>> mMediaFiles;
    // One per media file once the format is set.
    std::vector<SMember> mMembers;
    // Each file's own decoded format as its decoder first offers it, mono; found by setup.
    std::vector<std::unique_ptr<CAudioTrackMediaInfo>> mNativeFormats;
    UInt32 mBytesPerFrame = 0;
    UInt8 mSilenceByte = 0;
    ResultCode mFormatResult = 0;
    bool mToldShorterFiles = false;
    // The frame of the set the next read delivers, and the frames delivered so far.
    UInt64 mNextFrame = 0;
    UInt64 mDeliveredFrames = 0;
    bool mEndedShort = false;
    SAudioShortfall mShortfall;
};
