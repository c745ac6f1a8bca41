// Reads one multichannel track stored as a set of mono files (a split-file asset, one file per channel):
// one reader per file, read in lockstep, buffer i of each slice from file i. Integer and float PCM slices
// are cut to the shortest file's so the channels stay aligned; the first file that ends ends the read for
// all channels. The set is as long as its longest file, so one whose files differ in length ends short of
// its stated length, as a file cut short does.
#pragma once

#include "media/files/CMediaFile.h"
#include "processing/units/CMPU.h"

#include <memory>
#include <vector>

class CFileX;
class CMediaFile;
class CMultiFileMediaInfo;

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
    // failure stay and go with the unit.
    [[nodiscard]] ResultCode setup(const TPtrArray<CFileX*>& files);

    // Only track 0: the first format the first file's decoder offers, as many channels as files,
    // not interleaved.
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 track) override;
    // Every file's decoder gets a mono copy.
    void setAudioTrackOutFormat(UInt32 track, const CAudioTrackMediaInfo& format) override;
    // The array must hold one buffer per file. An end before the set's stated length that comes before
    // a single frame was delivered is 'MFil' 4, logged: there is nothing to convert.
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
    // The answer to the end of a file's data: the end, noted as a shortfall when it came before the set's
    // stated length; 'MFil' 4 when not one frame was delivered.
    [[nodiscard]] ResultCode noteEndOfData();

    std::unique_ptr<CMultiFileMediaInfo> mOwnedFiles;
    CMultiFileMediaInfo* mAsset;
    std::unique_ptr<CAudioTrackMediaInfo> mOutFormat;
    std::vector<std::unique_ptr<CMediaFile>> mMediaFiles;
    // The frame of the set the next read delivers, and the frames delivered so far.
    UInt64 mNextFrame = 0;
    UInt64 mDeliveredFrames = 0;
    bool mEndedShort = false;
    SAudioShortfall mShortfall;
};
