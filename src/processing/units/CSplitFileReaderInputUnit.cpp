/*
 * Joins several mono files into one non-interleaved multichannel track, handing out slices in
 * which every buffer has the same length. The order of calls matters: setup opens the files and
 * notes the format each one decodes to, setting the out format builds one member per file from
 * those notes, and only then can reads run. A PCM read goes from file, through a converter where
 * formats differ, into a member's pending bytes and from there to the caller's buffers; other
 * formats go straight from file to buffer. The running frame position and the count of delivered
 * frames are shared by both paths and decide what the end of data means.
 */
#include "processing/units/CSplitFileReaderInputUnit.h"

#include "framework/CFileX.h"
#include "library/CFileMediaInfo.h"
#include "library/CMultiFileMediaInfo.h"
#include "media/files/CMediaFile.h"
#include "media/files/CMediaFileRegistry.h"
#include "processing/converter/AudioStreamDescriptions.h"
#include "processing/converter/CAudioConverterAudioMPU.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Integer and float PCM both count. The checks and conversions that work in bytes per frame or bit
// depth apply only where this holds.
bool sIsPCM(const CAudioTrackMediaInfo& format)
{
    return (format.getCodecTypeID() == CAudioTrackMediaInfo::kCodecTypeIntegerPCM) ||
           (format.getCodecTypeID() == CAudioTrackMediaInfo::kCodecTypeFloatPCM);
}

// Whether every sample of the file's format has its value in the set's: a file of fewer bits does, and an
// integer file in a float set as far as the float's mantissa reaches.
bool sSetHoldsFile(const CAudioTrackMediaInfo& file, const CAudioTrackMediaInfo& set)
{
    const bool fileIsFloat = file.getCodecTypeID() == CAudioTrackMediaInfo::kCodecTypeFloatPCM;
    const bool setIsFloat = set.getCodecTypeID() == CAudioTrackMediaInfo::kCodecTypeFloatPCM;
    // No integer depth is accepted for a float file, however few bits the file has.
    if (fileIsFloat && !setIsFloat)
        return false;
    // Integers survive up to the float's precision: a 24-bit file fits a 32-bit float set (24 <=
    // 24), while a 32-bit file does not (32 > 24) but fits a 64-bit float set (32 <= 53).
    if (!fileIsFloat && setIsFloat)
        return file.getBits() <= ((set.getBits() >= 64) ? 53 : 24);
    return file.getBits() <= set.getBits();
}

// One file of the set read as a mono source, so that a converter can pull it. The file is the set's.
class CSplitMemberSource : public CAudioMPU
{
public:
    // The rate is the file's own, not the set's, since the frames handed out here have not been
    // resampled yet.
    CSplitMemberSource(CMediaFile* file, Float32 rate) : CAudioMPU(0, 1), mFile(file), mRate(rate) {}

    ResultCode readAudioData(UInt32 /*track*/, CAudioDataArray* buffers, STimeInfoAndCount* amount,
                             const SAudioReadPosition& request) override
    {
        CAudioData* buffer = buffers->getAudioData(0);
        // The file's result, end of data included, goes back unchanged and leaves the amount
        // unwritten, so the end reaches the converter as an end.
        if (ResultCode result = mFile->readAudioData(0, buffer, request); result != 0)
            return result;
        amount->mTimeInfo = CTimeInfo(CTimeInfo::kFormatSamples, buffer->getFrameCount(), mRate);
        return 0;
    }

private:
    CMediaFile* mFile;
    Float32 mRate;
};

} // namespace

// What one file needs between reads. Pending bytes let files that return different amounts per
// read stay aligned: the surplus waits here until the others catch up.
struct CSplitFileReaderInputUnit::SMember
{
    // None: the file's decoder gives the set's format itself.
    std::unique_ptr<CAudioConverterAudioMPU> mConverter;
    // Receives one read, converted or not, before its bytes are appended to the pending ones.
    std::unique_ptr<CAudioDataArray> mScratch;
    // Frames of the set's format read and not yet delivered.
    std::vector<UInt8> mPending;
    // Counted after conversion, so the files compare in the set's frames whatever their own rates.
    // A seek starts the count again.
    UInt64 mFramesRead = 0;
    // Set when a read reports the end of data; the file is then left alone until a seek clears it.
    bool mEnded = false;
};

CSplitFileReaderInputUnit::CSplitFileReaderInputUnit(CMultiFileMediaInfo* asset)
    : CAudioMPU(0, 1), mAsset(asset), mOutFormat(std::make_unique<CAudioTrackMediaInfo>(nullptr))
{
}

// The pointer is taken before the move. Moving a unique_ptr leaves the object where it is, so
// mAsset stays valid for as long as mOwnedFiles holds it.
CSplitFileReaderInputUnit::CSplitFileReaderInputUnit(std::unique_ptr<CMultiFileMediaInfo> files)
    : CSplitFileReaderInputUnit(files.get())
{
    mOwnedFiles = std::move(files);
}

// Defined here because destroying the members needs the full SMember and converter types, which
// the header only declares.
CSplitFileReaderInputUnit::~CSplitFileReaderInputUnit() = default;

ResultCode CSplitFileReaderInputUnit::setup(const TPtrArray<CFileX*>& files)
{
    // The smaller count keeps index i valid in both lists.
    UInt32 count = std::min(files.getCount(), mAsset->getNumFileMediaInfos());
    for (UInt32 i = 0; i < count; i++) {
        std::unique_ptr<CMediaFile> mediaFile =
            CMediaFileRegistry::createReadMediaFile(files[i], mAsset->getFileMediaInfoAtIndex(i));
        if (!mediaFile)
            return kMediaFileCouldNotCreateError;
        // The plain pointer is taken first, as mediaFile is null once it has been moved into the
        // list.
        CMediaFile* prepared = mediaFile.get();
        mMediaFiles.push_back(std::move(mediaFile));
        if (ResultCode result = prepared->prepareForRead(); result != 0)
            return result;
        TPtrArray<CAudioTrackMediaInfo*> offered = prepared->getDecodingAudioTrackMediaInfos(0);
        auto native = std::make_unique<CAudioTrackMediaInfo>(nullptr);
        if (offered.getCount() > 0) {
            *native = *offered[0];
            native->setChannelMap(CAudioTrackMediaInfo::kChannelMapMono);
        }
        // Pushed even when the decoder offered nothing, so that index i means the same file here
        // and in mMediaFiles.
        mNativeFormats.push_back(std::move(native));
    }

    static std::once_flag sRegistered;
    // Runs once per process however many units are set up, also from several threads, and ahead of
    // the return that uses the code.
    std::call_once(sRegistered, [] {
        registerErrorDescription(kSplitSetFileWiderThanSetError,
                                 CString("Split Set File Holds More Than The Set"));
    });
    // With no files there is no first format to compare with, and front() on an empty vector is
    // undefined.
    if (mNativeFormats.empty())
        return 0;
    // The set reads as its first file: a file holding more would lose it unseen.
    const CAudioTrackMediaInfo& set = *mNativeFormats.front();
    for (size_t i = 1; i < mNativeFormats.size(); i++) {
        const CAudioTrackMediaInfo& file = *mNativeFormats[i];
        // Only PCM pairs are compared. With a 24-bit first file a 16-bit one passes; with a 16-bit
        // first file a 24-bit one stops the setup.
        if (!sIsPCM(set) || !sIsPCM(file) || sSetHoldsFile(file, set))
            continue;
        LogErrorCode(kSplitSetFileWiderThanSetError,
                     CString("reading ") + mMediaFiles[i]->getName() + CString(" (") +
                         file.getFormatDescription(true, true, false, false, false, false) +
                         CString(") as a channel of the split set of ") + mMediaFiles[0]->getName() +
                         CString(" (") + set.getFormatDescription(true, true, false, false, false, false) +
                         CString(")"));
        return kSplitSetFileWiderThanSetError;
    }
    return 0;
}

TPtrArray<CAudioTrackMediaInfo*> CSplitFileReaderInputUnit::getAudioTrackOutFormats(UInt32 track)
{
    if (AssertFailIf(track != 0) || AssertFailIfNil(mMediaFiles.empty() ? nullptr : mMediaFiles[0].get()))
        return {};
    TPtrArray<CAudioTrackMediaInfo*> offered = mMediaFiles[0]->getDecodingAudioTrackMediaInfos(0);
    if (offered.getCount() == 0)
        return {};
    *mOutFormat = *offered[0];
    mOutFormat->setChannelMap(UInt16(mMediaFiles.size()));
    mOutFormat->setDataIsInterleaved(false);
    // The returned pointer refers to the unit's own format object, which the next call overwrites.
    return TPtrArray<CAudioTrackMediaInfo*>{mOutFormat.get()};
}

// Needs the readers that setup made. Each call rebuilds all members, so pending frames and
// converters from an earlier format are gone afterwards.
void CSplitFileReaderInputUnit::setAudioTrackOutFormat(UInt32 track, const CAudioTrackMediaInfo& format)
{
    CMPU::setAudioTrackOutFormat(track, format);
    if (AssertFailIfNil(mMediaFiles.empty() ? nullptr : mMediaFiles[0].get()))
        return;
    CAudioTrackMediaInfo mono(nullptr);
    mono = format;
    mono.setChannelMap(CAudioTrackMediaInfo::kChannelMapMono);
    mono.setDataIsInterleaved(false);
    // Cleared first because resize alone would keep existing members with their old converters and
    // pending bytes.
    mMembers.clear();
    mMembers.resize(mMediaFiles.size());
    mFormatResult = 0;
    mToldShorterFiles = false;
    // Taken from the mono copy, so it is the size of one channel's sample. Zero marks a format
    // that is not PCM and sends reads to readInLockstep.
    mBytesPerFrame = sIsPCM(mono) ? makeAudioStreamFormat(mono).mBytesPerFrame : 0;
    // Offset-binary 8-bit samples rest at the middle of their range, 0x80; in the other formats
    // zero bytes are silence.
    mSilenceByte = (mono.isDataOffsetBinary() && (mono.getBits() == 8)) ? 0x80 : 0;
    for (size_t i = 0; i < mMediaFiles.size(); i++) {
        SMember& member = mMembers[i];
        const CAudioTrackMediaInfo* native = (i < mNativeFormats.size()) ? mNativeFormats[i].get() : nullptr;
        // Without PCM on both sides the decoder is asked for the set's format directly, as it is
        // when the two formats already match. Only a PCM file that differs gets a converter.
        if ((mBytesPerFrame == 0) || (native == nullptr) || !sIsPCM(*native) ||
            native->isSameDataFormat(mono)) {
            mMediaFiles[i]->setDecodingAudioTrackMediaInfo(0, mono);
            member.mScratch = newMPUAudioDataArray(1);
            continue;
        }
        // A file of another depth or rate is decoded as it is and converted to the set's format.
        mMediaFiles[i]->setDecodingAudioTrackMediaInfo(0, *native);
        auto* source = new CSplitMemberSource(mMediaFiles[i].get(), native->getSampleRate());
        member.mConverter = std::make_unique<CAudioConverterAudioMPU>();
        member.mConverter->setAudioTrackInSource(0, source, 0);
        member.mScratch = newMPUAudioDataArray(1);
        // This method returns nothing, so the first failure is kept for readAudioData to return.
        // Later ones neither replace it nor are logged.
        if (ResultCode result = member.mConverter->setup(*native, mono);
            (result != 0) && (mFormatResult == 0)) {
            LogErrorCode(result, CString("converting ") + mMediaFiles[i]->getName() +
                                     CString(" to the format of its split set"));
            mFormatResult = result;
        }
    }
}

ResultCode CSplitFileReaderInputUnit::readAudioData(UInt32 track, CAudioDataArray* buffers,
                                                    STimeInfoAndCount* amount,
                                                    const SAudioReadPosition& request)
{
    if (AssertFailIfNil(mMediaFiles.empty() ? nullptr : mMediaFiles[0].get()))
        return kNilValueError;
    if (AssertFailIf(buffers->getCount() != mMediaFiles.size()))
        return kAssertFailedError;
    const CAudioTrackMediaInfo* outFormat = getAudioTrackOutFormat(0);
    // The position is kept in frames at the out format's rate, the unit noteEndOfData compares in.
    // A time before the start counts as frame 0.
    if (request.mMode == SAudioReadPosition::kModeSeek) {
        CTimeInfo time = request.mTime;
        time.setSampleRate(outFormat->getSampleRate());
        mNextFrame = UInt64(std::max<SInt64>(time.getSampleCount(), 0));
    }
    if (mFormatResult != 0)
        return mFormatResult;
    ResultCode result = ((mBytesPerFrame > 0) && (mMembers.size() == mMediaFiles.size()))
                            ? readAlignedPCM(buffers, request)
                            : readInLockstep(track, buffers, request);
    if (result != 0)
        return result;
    // Both paths leave equal counts in all buffers, so the first one speaks for the slice.
    UInt32 frames = buffers->getAudioData(0)->getFrameCount();
    mNextFrame += frames;
    // Unlike the position, this is not touched by a seek: it tells noteEndOfData whether anything
    // has been delivered at all.
    mDeliveredFrames += frames;
    amount->mTimeInfo = CTimeInfo(CTimeInfo::kFormatSamples, frames, outFormat->getSampleRate());
    return 0;
}

ResultCode CSplitFileReaderInputUnit::readAlignedPCM(CAudioDataArray* buffers,
                                                     const SAudioReadPosition& request)
{
    // Pending frames and converter state belong to the old position, and a file that had ended may
    // have audio at the new one. Emptying every member also makes each file read below, so none
    // misses the seek request.
    if (request.mMode == SAudioReadPosition::kModeSeek)
        for (SMember& member : mMembers) {
            member.mPending.clear();
            member.mEnded = false;
            member.mFramesRead = 0;
            if (member.mConverter)
                member.mConverter->reset();
        }

    // Each file still reading that has nothing pending reads once: a read of no frames leaves the slice
    // empty rather than waiting on it here.
    for (size_t i = 0; i < mMembers.size(); i++) {
        SMember& member = mMembers[i];
        // Reading only when nothing is pending keeps a member from holding more than one read's
        // worth.
        if (member.mEnded || !member.mPending.empty())
            continue;
        CAudioData* scratch = member.mScratch->getAudioData(0);
        ResultCode result = 0;
        if (member.mConverter) {
            STimeInfoAndCount amount;
            result = member.mConverter->readAudioData(0, member.mScratch.get(), &amount, request);
        } else
            result = mMediaFiles[i]->readAudioData(0, scratch, request);
        if (result == kEndOfDataError) {
            member.mEnded = true;
            continue;
        }
        if (result != 0)
            return result;
        // The smaller of the two sizes, so that neither bytes beyond those used nor bytes beyond
        // the stated frames are copied.
        const UInt32 bytes = std::min(scratch->getUsedByteCount(), scratch->getFrameCount() * mBytesPerFrame);
        const auto* data = static_cast<const UInt8*>(scratch->getBytes());
        member.mPending.insert(member.mPending.end(), data, data + bytes);
        member.mFramesRead += bytes / mBytesPerFrame;
    }

    // As many frames as every file still reading has; once all have ended, what is left of the longest.
    bool anyReading = false;
    // Starts at the maximum so that the first file still reading sets it. With 1024 and 1000
    // frames pending and a third file ended, 1000 are delivered; 24 stay with the first file, and
    // on the next call only the second one reads.
    size_t frames = SIZE_MAX;
    size_t left = 0;
    for (const SMember& member : mMembers) {
        const size_t pending = member.mPending.size() / mBytesPerFrame;
        left = std::max(left, pending);
        if (!member.mEnded) {
            anyReading = true;
            frames = std::min(frames, pending);
        }
    }
    if (!anyReading) {
        if (left == 0) {
            // The end is reported only when every file has ended, which is when the read counts
            // are final and can be compared.
            tellShorterFiles();
            return noteEndOfData();
        }
        frames = left;
    }

    const UInt32 bytes = UInt32(frames * mBytesPerFrame);
    for (size_t i = 0; i < mMembers.size(); i++) {
        SMember& member = mMembers[i];
        CAudioData* buffer = buffers->getAudioData(UInt32(i));
        // Asks for at least one byte, so an empty slice never requests a capacity of zero.
        ensureMPUAudioDataCapacity(*buffer, std::max<UInt32>(bytes, 1));
        auto* out = static_cast<UInt8*>(buffer->getBytes());
        const size_t taken = std::min<size_t>(bytes, member.mPending.size());
        // An empty vector's data may be null, which memcpy does not allow even for zero bytes.
        if (taken > 0)
            std::memcpy(out, member.mPending.data(), taken);
        // A file that has ended is silent while the others go on.
        if (taken < bytes)
            std::memset(out + taken, mSilenceByte, bytes - taken);
        // What was not taken moves to the front and opens this channel's next slice.
        member.mPending.erase(member.mPending.begin(), member.mPending.begin() + std::ptrdiff_t(taken));
        buffer->setUsedByteCount(bytes);
        buffer->setFrameCount(UInt32(frames));
        // In PCM a packet is a single frame, so both counts are equal.
        buffer->setPacketCount(UInt32(frames));
    }
    return 0;
}

ResultCode CSplitFileReaderInputUnit::readInLockstep(UInt32 track, CAudioDataArray* buffers,
                                                     const SAudioReadPosition& request)
{
    for (UInt32 i = 0; i < mMediaFiles.size(); i++) {
        ResultCode result = mMediaFiles[i]->readAudioData(track, buffers->getAudioData(i), request);
        // One file's end ends the whole set here. Buffers already filled in this pass are not
        // counted as delivered, since the caller of this method returns before adding them.
        if (result == kEndOfDataError)
            return noteEndOfData();
        if (result != 0)
            return result;
    }
    CAudioData* first = buffers->getAudioData(0);
    UInt32 packets = first->getPacketCount(), frames = first->getFrameCount(),
           bytes = first->getUsedByteCount();
    bool differ = false;
    for (UInt32 i = 1; i < buffers->getCount(); i++) {
        CAudioData* buffer = buffers->getAudioData(i);
        differ = differ || (buffer->getPacketCount() != packets) || (buffer->getFrameCount() != frames) ||
                 (buffer->getUsedByteCount() != bytes);
        // Each measure gets its own minimum: packet counts of 10, 10 and 8 give 8 for every
        // buffer. The data stays in place; only the stated sizes shrink.
        packets = std::min(packets, buffer->getPacketCount());
        frames = std::min(frames, buffer->getFrameCount());
        bytes = std::min(bytes, buffer->getUsedByteCount());
    }
    if (differ) {
        logMessage(CString("CSplitFileReaderInputUnit - Reading buffers that are not identical in size."));
        for (UInt32 i = 0; i < buffers->getCount(); i++) {
            CAudioData* buffer = buffers->getAudioData(i);
            buffer->setPacketCount(packets);
            buffer->setFrameCount(frames);
            buffer->setUsedByteCount(bytes);
        }
    }
    return 0;
}

void CSplitFileReaderInputUnit::tellShorterFiles()
{
    // A caller may read again after the end; the warnings appear once until the out format is set
    // anew.
    if (mToldShorterFiles)
        return;
    mToldShorterFiles = true;
    UInt64 longest = 0;
    for (const SMember& member : mMembers)
        longest = std::max(longest, member.mFramesRead);
    for (size_t i = 0; i < mMembers.size(); i++) {
        const SMember& member = mMembers[i];
        // A resampled file may come out a frame apart from the others by rounding alone.
        const UInt64 tolerance = member.mConverter ? 1 : 0;
        // The tolerance is added on this side because subtracting it from an unsigned longest of 0
        // would wrap. Against 48000 frames, a converted file with 47999 passes and one with 47998
        // is named; an unconverted file is named at 47999.
        if (member.mFramesRead + tolerance >= longest)
            continue;
        LogWarning(CString("The audio of ") + mMediaFiles[i]->getName() + CString(" ends after ") +
                       CString(member.mFramesRead) + CString(" of the ") + CString(longest) +
                       CString(" sample frames of its split set's longest file: its channel is silent "
                               "after it"),
                   CString("reading the split set ") + getFileNames());
    }
}

ResultCode CSplitFileReaderInputUnit::noteEndOfData()
{
    Float32 rate = getAudioTrackOutFormat(0)->getSampleRate();
    // Written as a negation so that a rate that is not a number also ends here.
    if (!(rate > 0))
        return kEndOfDataError;
    CTimeInfo duration = mAsset->getDuration();
    duration.setSampleRate(rate);
    SInt64 stated = duration.getSampleCount();
    // The sign is tested before the cast, as a negative length would turn into a huge unsigned
    // one. With 48000 frames stated, an end at 48000 is an ordinary end, while one at 40000 goes
    // on to be treated as short.
    if ((stated <= 0) || (mNextFrame >= UInt64(stated)))
        return kEndOfDataError;
    if (mDeliveredFrames == 0) {
        // The shortest file ends before the stretch asked for begins: a file of no audio made from the
        // set would pass for a conversion.
        LogErrorCode(kMediaFileCouldNotReadAudioTrackError,
                     CString("The audio of ") + getFileNames() + CString(" ends before sample frame ") +
                         CString(mNextFrame) + CString(" of its stated ") + CString(stated) +
                         CString(" sample frames"));
        return kMediaFileCouldNotReadAudioTrackError;
    }
    // A file that ends before the others leaves every channel as long as it is: that much is delivered,
    // and the loss is the caller's to tell (the reader can only end).
    mEndedShort = true;
    // Holds where the audio stopped, where it should have stopped and the rate both are counted
    // in, such as 40000 and 48000.
    mShortfall = {mNextFrame, UInt64(stated), rate};
    return kEndOfDataError;
}

bool CSplitFileReaderInputUnit::getAudioShortfall(SAudioShortfall* shortfall) const
{
    // The argument may be null when only the answer matters, and it is left untouched when the set
    // did not end short.
    if (mEndedShort && (shortfall != nullptr))
        *shortfall = mShortfall;
    return mEndedShort;
}

CString CSplitFileReaderInputUnit::getFileNames() const
{
    CString names;
    for (size_t i = 0; i < mMediaFiles.size(); i++) {
        if (i > 0)
            names += CString(", ");
        names += mMediaFiles[i]->getName();
    }
    return names;
}

void CSplitFileReaderInputUnit::logInstance(UInt32 /*trackKind*/, UInt32 /*track*/, UInt32 indent)
{
    // The sample count is at the asset's own rate, not converted to the out format's as in
    // noteEndOfData.
    logIndentedLine(indent, CString("Split File Reader Input Unit (") + CString(UInt32(mMediaFiles.size())) +
                                CString(" files): \"") + getFileNames() + CString("\", ") +
                                CString(SInt64(mAsset->getDuration().getSampleCount())) +
                                CString(" samples"));
}

// Keeps all state: pending frames and converters are reset by a read in seek mode, and members are
// rebuilt when the out format is set.
void CSplitFileReaderInputUnit::resetSelf() {}
