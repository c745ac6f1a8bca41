/*
 * Carries audio from the caller's buffers into blocks of the scratch file and from segments back
 * into buffers. prepareForWrite opens the first block, writeAudioData appends frames and fills
 * mWritingBlocks, and insertWrittenAudio turns those blocks into segments and moves them to
 * mPlacedBlocks, where segments and saved edit states can go on pointing at them. Reading follows
 * mSegments from mReadPosition, which seeks, new ranges, restored states and the reads themselves
 * move. The document's length exists twice, as the sum of the segments and as the track's
 * duration, so an edit has to change both.
 */
#include "media/editable/CEditMediaFile.h"

#include "framework/CFolderX.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CUUID.h"
#include "toolbox/SystemInfo.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

namespace {

// The scratch file's object: a hidden name in the user's private temporary folder. The clock part keeps
// names in order of creation for whoever looks; the random part makes the name impossible to foresee, so
// nobody can put a file or link there first.
CFileX sScratchFile()
{
    auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    std::string name = "." + std::to_string(nanoseconds.count()) + "-" + CUUID().getString().getUTF8String();
    return CFileX(CFolderX::getTemporaryFolder(), CString(name));
}

UInt64 sAllChannelsMask(UInt16 channels)
{
    // Shifting a 64-bit value by 64 is undefined, so 64 channels or more take the full mask
    // directly. Bit n selects channel n counted from 0: 2 channels give 3.
    return (channels >= 64) ? ~UInt64(0) : ((UInt64(1) << channels) - 1);
}

// A samples value at the rate (0 rates read as 44100, as the track's do).
CTimeInfo sSamplesTime(UInt64 count, Float32 rate)
{
    CTimeInfo time;
    time.setSampleRate((rate > 0) ? rate : 44100);
    time.setSampleCount(SInt64(count));
    return time;
}

} // namespace

CEditMediaFile::CEditMediaFile(const CFileMediaInfo& info) : CMediaFile(sScratchFile(), info)
{
    // getTrack takes the track at index 0 without a check, so one has to exist before anything
    // below runs.
    if (mFileMediaInfo.getNumAudioTrackMediaInfos() == 0)
        (void)mFileMediaInfo.addAudioTrackMediaInfo();
    CAudioTrackMediaInfo& track = getTrack();
    // Frame sizes and overviews treat the file as 4-byte floats with the channels side by side, so
    // whatever format the info came with is overwritten.
    track.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeFloatPCM);
    track.setBits(32);
    track.setDataIsBigEndian(false);
    track.setDataIsInterleaved(true);
    // The info may bring a duration of its own, but the edit list starts empty and the two must
    // agree.
    setLength(0);
    mReadChannelCount = getChannelCount();
    mReadChannelMask = sAllChannelsMask(mReadChannelCount);

    ResultCode result = open(kOpenModeScratchTemporary);
    if (result != kNoError)
        LogFileErrorCode(*this, result, CString("opening file"));
    else
        mMadeScratchFile = true;
}

CEditMediaFile::~CEditMediaFile()
{
    // Only a file this object made is removed: a failed exclusive open means the name was someone else's.
    // A close that fails has removed the temporary file already.
    if (mMadeScratchFile && (close() == kNoError))
        (void)remove();
}

// The reference is writable although the method is const: what is changed through it changes the
// document's own track.
CAudioTrackMediaInfo& CEditMediaFile::getTrack() const
{
    return *mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
}

void CEditMediaFile::setLength(UInt64 length)
{
    getTrack().getDuration() = sSamplesTime(length, getSampleRate());
}

UInt64 CEditMediaFile::getSampleCount() const
{
    // A negative count would turn into a huge unsigned length.
    SInt64 count = getTrack().getDuration().getSampleCount();
    return (count > 0) ? UInt64(count) : 0;
}

Float32 CEditMediaFile::getSampleRate() const
{
    return getTrack().getSampleRate(true);
}

UInt16 CEditMediaFile::getChannelCount() const
{
    return getTrack().getChannels();
}

//----------------------------------------------------------------------------------------------------------------------
// The media file protocol

ResultCode CEditMediaFile::prepareForRead()
{
    return kNoError;
}

ResultCode CEditMediaFile::completeWriting(UInt32&)
{
    return kNoError;
}

TPtrArray<CAudioTrackMediaInfo*> CEditMediaFile::getDecodingAudioTrackMediaInfos(UInt32 track)
{
    if (AssertFailIf(track != 0))
        return TPtrArray<CAudioTrackMediaInfo*>();
    if (!mDecodingTrackInfo)
        mDecodingTrackInfo = std::make_unique<CAudioTrackMediaInfo>(nullptr);
    *mDecodingTrackInfo = getTrack();
    // Only the copy is narrowed; the document's track keeps all its channels.
    if (mReadChannelCount < getChannelCount())
        mDecodingTrackInfo->setChannelMap(mReadChannelCount);
    return TPtrArray<CAudioTrackMediaInfo*>{mDecodingTrackInfo.get()};
}

TPtrArray<CAudioTrackMediaInfo*> CEditMediaFile::getEncodingAudioTrackMediaInfos(UInt32 track)
{
    if (AssertFailIf(track != 0))
        return TPtrArray<CAudioTrackMediaInfo*>();
    return TPtrArray<CAudioTrackMediaInfo*>{&getTrack()};
}

void CEditMediaFile::setDecodingAudioTrackMediaInfo(UInt32 track, const CAudioTrackMediaInfo&)
{
    (void)AssertFailIf(track != 0);
}

void CEditMediaFile::setEncodingAudioTrackMediaInfo(UInt32 track, const CAudioTrackMediaInfo&)
{
    (void)AssertFailIf(track != 0);
}

//----------------------------------------------------------------------------------------------------------------------
// Writing

void CEditMediaFile::startBlock(UInt64 fileOffset)
{
    auto block = std::make_unique<SEditMediaFileBlock>();
    block->mFileOffset = fileOffset;
    // The overviews are stored in channel order because writeAudioData finds them by channel
    // number.
    for (UInt16 channel = 0; channel < getChannelCount(); channel++)
        block->mOverviews.push_back(std::make_unique<CChannelOverview>());
    mWritingBlocks.push_back(std::move(block));
}

ResultCode CEditMediaFile::prepareForWrite()
{
    // Runs start on a page so that sample access maps whole pages of one run.
    UInt64 pageSize = getPageSize();
    // Rounds up to a page, leaving an exact multiple alone: with pages of 4096 bytes, 5000 becomes
    // 8192 and 8192 stays.
    mWriteOffset = (mWriteOffset + pageSize - 1) / pageSize * pageSize;
    // No segment points at these blocks yet, so they can be freed. Their bytes stay in the file,
    // as mWriteOffset does not go back.
    mWritingBlocks.clear();
    // writeAudioData takes an empty list as a missing prepareForWrite, so the first block must
    // exist before the first buffer.
    startBlock(mWriteOffset);
    return kNoError;
}

ResultCode CEditMediaFile::writeAudioData(UInt32 track, CAudioData* data)
{
    UInt64 frameSize = getFrameSize();
    if (AssertFailIf((track != 0) || (data == nullptr) || mWritingBlocks.empty() || (frameSize == 0)))
        return kParamError;

    // Bytes after the last whole frame are ignored: 20 bytes of stereo, at 8 bytes a frame, count
    // as 2 frames.
    UInt64 frames = data->getUsedByteCount() / frameSize;
    if (frames == 0)
        return kNoError;
    // Reads move the position of the same file, so it is set again before each write.
    ResultCode result = setPos(kFilePositionModeFromStart, SInt64(mWriteOffset));
    if (result == kNoError)
        result = write(data->getBytes(), frames * frameSize);
    if (result != kNoError)
        return result;
    // Offset and overviews change only once the bytes are written; after an error, the next
    // attempt writes over the same place.
    mWriteOffset += frames * frameSize;

    // A borrowed buffer need not be aligned for floats: the samples are copied out one by one.
    const UInt8* bytes = static_cast<const UInt8*>(data->getBytes());
    UInt16 channels = getChannelCount();
    for (UInt64 frame = 0; frame < frames; frame++) {
        SEditMediaFileBlock* block = mWritingBlocks.back().get();
        // A full block gets a successor only when another frame arrives, so no empty block trails
        // the run: 65536 frames leave one block, 65537 leave two.
        if (block->mFrameCount == SEditMediaFileBlock::kFrameCapacity) {
            // The blocks of a run lie back to back in the file, 524288 bytes apart for stereo.
            startBlock(block->mFileOffset + SEditMediaFileBlock::kFrameCapacity * frameSize);
            block = mWritingBlocks.back().get();
        }
        for (UInt16 channel = 0; channel < channels; channel++) {
            Float32 sample;
            std::memcpy(&sample, bytes + frame * frameSize + channel * sizeof(Float32), sizeof(sample));
            block->mOverviews[channel]->addSample(sample);
        }
        block->mFrameCount++;
    }
    return kNoError;
}

//----------------------------------------------------------------------------------------------------------------------
// Editing

ResultCode CEditMediaFile::insertWrittenAudio(UInt64 position)
{
    // Each block becomes one segment from its frame 0: 100000 written frames give segments of
    // 65536 and 34464 frames.
    TEditMediaFileSegments newSegments;
    for (const auto& block : mWritingBlocks)
        newSegments.push_back({SEditMediaFileSegment::kKindAudio, block.get(), 0, block->mFrameCount});
    // A refused position leaves the written audio waiting for another.
    ResultCode result = sInsertSamples(mSegments, newSegments, position, getTrack().getDuration());
    if (result != kNoError)
        return result;
    // Moving a unique_ptr leaves the block at its address, so the pointers in the new segments
    // stay valid. Blocks are kept even when their segments are deleted later, because a saved edit
    // state may bring those back.
    for (auto& block : mWritingBlocks)
        mPlacedBlocks.push_back(std::move(block));
    // The list now holds only null pointers; emptying it also makes writeAudioData refuse buffers
    // until the next prepareForWrite.
    mWritingBlocks.clear();
    return kNoError;
}

ResultCode CEditMediaFile::insertSilence(UInt64 position, UInt64 count)
{
    // A silent segment has no block, so its kind must be checked before mBlock is used.
    TEditMediaFileSegments newSegments{{SEditMediaFileSegment::kKindSilence, nullptr, 0, count}};
    return sInsertSamples(mSegments, newSegments, position, getTrack().getDuration());
}

ResultCode CEditMediaFile::deleteSamples(UInt64 start, UInt64 count)
{
    UInt64 deleted = 0;
    ResultCode result = deleteEditSegments(mSegments, start, count, deleted);
    // The duration shrinks by what was really removed, which can be less than count: in a document
    // of 1000 frames, deleting 500 from 900 removes 100.
    if (result == kNoError)
        getTrack().getDuration().addSamples(-SInt64(deleted));
    return result;
}

void CEditMediaFile::setChannels(UInt16 channelMap)
{
    // The overviews and the frames written have the old channel count.
    if (AssertFailIf(!mWritingBlocks.empty() || !mPlacedBlocks.empty()))
        return;
    // The map is tried on a throwaway track first, so one that gives no channels leaves the
    // document as it was. Zero channels would make the frame size 0, which reading and writing
    // refuse.
    CAudioTrackMediaInfo probe(nullptr);
    probe.setChannelMap(channelMap);
    if (AssertFailIf(probe.getChannels() == 0))
        return;
    getTrack().setChannelMap(channelMap);
    mReadChannelCount = getChannelCount();
    mReadChannelMask = sAllChannelsMask(mReadChannelCount);
}

void CEditMediaFile::setSampleRate(Float32 sampleRate)
{
    // The length is taken before the rate changes and set again afterwards, so the frames stay and
    // their time changes: 44100 frames last 1 second at 44100 Hz and 2 seconds at 22050 Hz.
    UInt64 length = getSampleCount();
    getTrack().setSampleRate(sampleRate);
    setLength(length);
}

std::unique_ptr<SEditMediaFileState> CEditMediaFile::newEditState()
{
    return std::make_unique<SEditMediaFileState>();
}

void CEditMediaFile::saveEditState(SEditMediaFileState& state) const
{
    // The duration is not saved, as restoreEditState works it out from the segments.
    state.mSegments = mSegments;
    state.mSampleRate = getTrack().getSampleRate();
    state.mReadRangeStart = mReadRangeStart;
    state.mReadRangeLength = mReadRangeLength;
    state.mReadPosition = mReadPosition;
}

void CEditMediaFile::restoreEditState(const SEditMediaFileState& state)
{
    mSegments = state.mSegments;
    // The rate goes first, because setLength stamps the duration with the rate the track has at
    // that moment.
    getTrack().setSampleRate(state.mSampleRate);
    setLength(getEditSegmentsLength(mSegments));
    mReadRangeStart = state.mReadRangeStart;
    mReadRangeLength = state.mReadRangeLength;
    mReadPosition = state.mReadPosition;
}

//----------------------------------------------------------------------------------------------------------------------
// Reading

UInt64 CEditMediaFile::setReadRange(UInt64 start, UInt64 length)
{
    UInt64 documentLength = getEditSegmentsLength(mSegments);
    mReadRangeStart = std::min(start, documentLength);
    // Limiting start first keeps this subtraction from wrapping. In a document of 1000 frames,
    // start 900 and length 500 give 100 frames, and start 2000 gives an empty range at 1000.
    mReadRangeLength = std::min(length, documentLength - mReadRangeStart);
    mReadPosition = mReadRangeStart;
    return mReadRangeLength * getFrameSize();
}

void CEditMediaFile::getReadRange(UInt64& start, UInt64& length) const
{
    start = mReadRangeStart;
    length = mReadRangeLength;
}

void CEditMediaFile::setReadChannels(UInt16 count, UInt64 mask)
{
    // A count equal to the channel count also reads every channel, since readAudioData looks at
    // the mask only for a smaller count.
    if (count > getChannelCount()) {
        count = getChannelCount();
        mask = sAllChannelsMask(count);
    }
    mReadChannelCount = count;
    mReadChannelMask = mask;
}

ResultCode CEditMediaFile::readAudioData(UInt32 track, CAudioData* data, const SAudioReadPosition& position)
{
    UInt64 frameSize = getFrameSize();
    if (AssertFailIf((track != 0) || (data == nullptr) || (frameSize == 0)))
        return kParamError;

    // Going back to the range's start means that the next read without a seek plays the range
    // again.
    auto endOfData = [this, data] {
        data->clear();
        mReadPosition = mReadRangeStart;
        return kEndOfDataError;
    };
    UInt64 rangeEnd = mReadRangeStart + mReadRangeLength;
    if (position.mMode == SAudioReadPosition::kModeSeek) {
        CTimeInfo time = position.mTime;
        time.setSampleRate(getSampleRate());
        // Seek times count from the range's start, and negative ones mean that start: in a range
        // from frame 1000, a time of 50 frames leads to 1050.
        UInt64 offset = UInt64(std::max<SInt64>(time.getSampleCount(), 0));
        if (offset > mReadRangeLength)
            return endOfData();
        mReadPosition = mReadRangeStart + offset;
    }
    // The capacity is counted in frames of all channels even when fewer are delivered, because
    // whole frames are read into the buffer and narrowed there afterwards.
    UInt64 wanted = data->getCapacity() / frameSize;
    wanted = std::min(wanted, (rangeEnd > mReadPosition) ? rangeEnd - mReadPosition : 0);
    size_t index = 0;
    UInt64 segmentStart = 0;
    if ((wanted == 0) || !findEditSegment(mSegments, mReadPosition, index, segmentStart))
        return endOfData();

    // One segment per read: a read ends where its segment ends.
    const SEditMediaFileSegment& segment = mSegments[index];
    // A segment of 1000 frames starting at document frame 500, read from position 1400, is entered
    // at its frame 900 and gives at most 100 frames.
    UInt64 inSegment = mReadPosition - segmentStart;
    UInt64 frames = std::min(wanted, segment.mLength - inSegment);
    UInt8* bytes = static_cast<UInt8*>(data->getBytes());
    if (segment.mKind == SEditMediaFileSegment::kKindSilence)
        std::memset(bytes, 0, size_t(frames * frameSize));
    else {
        // The segment's start within its block and the position within the segment add up in
        // frames, then become bytes: for stereo, 8192 + (100 + 20) × 8 = 9152.
        UInt64 offset = segment.mBlock->mFileOffset + (segment.mOffset + inSegment) * frameSize;
        UInt64 bytesRead = 0;
        ResultCode result = setPos(kFilePositionModeFromStart, SInt64(offset));
        if (result == kNoError)
            result = readAvailableData(bytes, frames * frameSize, bytesRead);
        if ((result == kNoError) && (bytesRead < frames * frameSize)) {
            // The frames were written there: a shorter file lost them.
            result = kFileUnableToReadError;
            LogFileErrorCode(*this, result, CString("reading data"));
        }
        // The read position has not advanced, so the same frames can be asked for again.
        if (result != kNoError) {
            data->clear();
            return result;
        }
    }

    // Fewer read channels keep those of the mask, in channel order; each frame moves down in place.
    UInt16 channels = getChannelCount();
    UInt64 outputFrameSize = frameSize;
    // Working in place is possible because a sample's target never lies after its source. With 2
    // of 4 channels read and mask 10 (channels 1 and 3), frame 1 moves its floats 5 and 7 to 2 and
    // 3.
    if (mReadChannelCount < channels) {
        for (UInt64 frame = 0; frame < frames; frame++) {
            UInt16 kept = 0;
            for (UInt16 channel = 0; (channel < channels) && (kept < mReadChannelCount); channel++) {
                // Channels from 64 up have no bit in the mask and cannot be picked; testing that
                // first also avoids an undefined shift.
                if ((channel >= 64) || ((mReadChannelMask & (UInt64(1) << channel)) == 0))
                    continue;
                std::memmove(bytes + (frame * mReadChannelCount + kept) * sizeof(Float32),
                             bytes + frame * frameSize + channel * sizeof(Float32), sizeof(Float32));
                kept++;
            }
            // A mask naming fewer channels than the count leaves silent ones at the end of the frame.
            std::memset(bytes + (frame * mReadChannelCount + kept) * sizeof(Float32), 0,
                        (mReadChannelCount - kept) * sizeof(Float32));
        }
        outputFrameSize = UInt64(mReadChannelCount) * sizeof(Float32);
    }

    data->setUsedByteCount(UInt32(frames * outputFrameSize));
    data->setPacketCount(UInt32(frames));
    data->setFrameCount(UInt32(frames));
    // Only the buffer's time part is assigned, before the position advances, so it names the first
    // frame delivered. It counts from the document's start, unlike seek times.
    static_cast<CTimeInfo&>(*data) = sSamplesTime(mReadPosition, getSampleRate());
    mReadPosition += frames;
    return kNoError;
}
