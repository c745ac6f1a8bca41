/*
 * Converts between 16-bit interleaved PCM and blocks of 4-bit IMA ADPCM, holding one block at a
 * time so that callers may pass buffers of sizes unrelated to the block size. When reading, the
 * block layout is taken from the stream's cookie first; decode() then reads whole blocks, expands
 * them and copies out the frames that fit. When writing, performEncode() collects frames and puts
 * out a block whenever one fills up, and finishEncode() has to follow to write the rest. Both
 * directions use the same sample buffer and frame position in SRecord, so one codec object can
 * serve only one direction at a time.
 */
#include "media/codecs/CDVIIntelIMAADPCMAudioCodec.h"

#include "media/codecs/CAudioCodecRegistry.h"
#include "toolbox/CLogFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// These two sizes describe the blocks the encoder writes. SIMAADPCMBlockLayout repeats them as its
// defaults, and encoding uses both: the buffers and group count come from the layout, the frame
// counting from here. They have to change together.
constexpr UInt32 kBytesPerChannel = 256;
constexpr UInt32 kFramesPerBlock = 505;
constexpr UInt32 kHeaderBytesPerChannel = 4;
constexpr UInt32 kSamplesPerGroup = 8;
constexpr UInt32 kBytesPerGroupChannel = 4;
constexpr SInt16 kMaxStepIndex = 88;
// The lower bound is −32767, not −32768: the format's range is symmetric.
constexpr SInt32 kMinSample = -32767;
constexpr SInt32 kMaxSample = 32767;

// Indexed directly by a channel's step index, without a check, so whoever sets an index must keep
// it within 0 to 88.
constexpr SInt32 kStepTable[kMaxStepIndex + 1] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// How far a nibble moves the step index. The low three bits are the magnitude: 0 to 3 lower the
// step by one entry, 4 to 7 raise it by 2 to 8. Bit 3 is the sign and has no influence, so the
// second half repeats the first.
constexpr SInt16 kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// The channel count a block layout is made for, 0 when the track has none a block can hold.
UInt32 sChannels(const CAudioTrackMediaInfo& track)
{
    // More than 255 channels are refused because getBytesPerBlock() looks at the low byte only:
    // 256 channels would give a block of 0 bytes.
    UInt16 channels = track.getChannels();
    return ((channels == 0) || (channels > 0xFF)) ? 0 : channels;
}

// Callers add or subtract in 32 bits before clamping. The largest nibble at the largest step
// changes the predictor by 61436, which would not fit 16 bits.
SInt32 sClampSample(SInt32 value)
{
    return std::clamp(value, kMinSample, kMaxSample);
}

// Goes through UInt16 so that a negative sample is shifted as its plain bit pattern: −2 is 0xFFFE
// and is stored as FE FF.
void sPutLE16(UInt8* bytes, SInt16 value)
{
    bytes[0] = UInt8(UInt16(value));
    bytes[1] = UInt8(UInt16(value) >> 8);
}

SInt16 sGetLE16(const UInt8* bytes)
{
    return SInt16(UInt16(bytes[0] | (bytes[1] << 8)));
}

// The format of both lists: 16-bit integer PCM in host order at the track's rate and channel map.
TPtrArray<CAudioTrackMediaInfo*> sLinearFormat(CAudioTrackMediaInfo& entry,
                                               const CAudioTrackMediaInfo& fileTrack)
{
    // Starts from a fresh format so that nothing of an earlier call stays in the entry. The list
    // returned points at the entry, which therefore has to outlive it; both callers pass a member
    // of the codec's record.
    entry = CAudioTrackMediaInfo(nullptr);
    entry.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
    entry.setBits(16);
    entry.setSampleRate(fileTrack.getSampleRate());
    entry.setChannelMap(fileTrack.getChannelMap());
    entry.setDataIsBigEndian(false);
    entry.setDataIsOffsetBinary(false);
    return TPtrArray<CAudioTrackMediaInfo*>{&entry};
}

// The frames a block of this many bytes per channel holds: one from the header, two per byte after it.
UInt32 sFramesHeldPerBlock(UInt32 bytesPerChannel)
{
    // 256 bytes per channel give (256 − 4) × 2 + 1 = 505 frames. The subtraction is unsigned, so
    // fewer than 4 bytes would wrap to a huge count; readIMAADPCMBlockLayout() lets no such size
    // through.
    return (bytesPerChannel - kHeaderBytesPerChannel) * 2 + 1;
}

} // namespace

// Works on the raw bytes of the body and fills the layout step by step. When the result is false
// the layout may already hold part of the stated values, so a caller has to discard it, as
// sKnowLayout() does.
bool readIMAADPCMBlockLayout(const CData& formatBody, UInt16 channels, SIMAADPCMBlockLayout& layout,
                             CString* reason)
{
    // Offsets in the 'fmt ' body: block align, bits per sample, extra size, samples per block.
    constexpr UInt32 kBlockAlignOffset = 12;
    constexpr UInt32 kBitsOffset = 14;
    constexpr UInt32 kSamplesPerBlockOffset = 18;
    // Stores the reason if the caller wants one and gives back false, so that each check can end
    // the function in one statement.
    auto fail = [reason](const CString& why) {
        if (reason != nullptr)
            *reason = why;
        return false;
    };
    // The default layout is set before the body is looked at, which makes it the answer for an
    // empty body, whatever the channel count.
    layout = SIMAADPCMBlockLayout();
    if (formatBody.isEmpty())
        return true;
    if ((channels == 0) || (channels > 0xFF) || (formatBody.getLength() < kBitsOffset + 2))
        return fail(CString("IMA ADPCM format of ") + CString(UInt32(channels)) + CString(" channels"));
    const UInt8* bytes = static_cast<const UInt8*>(formatBody.getBytePtr());
    UInt32 blockAlign = UInt32(bytes[kBlockAlignOffset] | (bytes[kBlockAlignOffset + 1] << 8));
    UInt32 bits = UInt32(bytes[kBitsOffset] | (bytes[kBitsOffset + 1] << 8));
    if (bits != 4)
        return fail(CString("Unsupported IMA ADPCM bits per sample: ") + CString(bits));
    // Each channel's share holds its 4-byte header and whole 4-byte groups.
    UInt32 share = kHeaderBytesPerChannel * channels;
    // The first test refuses a block with headers and no samples, the second one whose channels
    // would not get equal shares of whole groups. For stereo the share is 8: 1024 passes, 1020
    // does not because 4 bytes are left over.
    if ((blockAlign <= share) || (blockAlign % share != 0))
        return fail(CString("Unsupported IMA ADPCM block size: ") + CString(blockAlign));
    // A stereo block of 1024 bytes gives 512 bytes per channel and 508 × 2 + 1 = 1017 frames.
    layout.mBytesPerChannel = blockAlign / channels;
    UInt32 held = sFramesHeldPerBlock(layout.mBytesPerChannel);
    layout.mFramesPerBlock = held;
    // A body that ends before this field is accepted and keeps the full count. A smaller stated
    // count means that the last frames of each block are decoded but not delivered; zero is
    // refused because decode() divides by the count.
    if (formatBody.getLength() >= kSamplesPerBlockOffset + 2) {
        UInt32 stated = UInt32(bytes[kSamplesPerBlockOffset] | (bytes[kSamplesPerBlockOffset + 1] << 8));
        if ((stated == 0) || (stated > held))
            return fail(CString("IMA ADPCM samples per block ") + CString(stated) +
                        CString(" don't fit a block of ") + CString(blockAlign) + CString(" bytes"));
        layout.mFramesPerBlock = stated;
    }
    return true;
}

// Rebuilds the difference from fractions of the step: an eighth is always there, and bits 2, 1 and
// 0 add the whole, half and quarter. With step index 8 (step 16), predictor 100 and nibble 13, the
// difference is 2 + 16 + 4 = 22; bit 3 makes it negative, so the sample is 78 and the index goes
// to 12.
SInt16 decodeIMAADPCMNibble(SIMAADPCMChannelState& state, UInt8 nibble)
{
    SInt32 step = kStepTable[state.mStepIndex];
    SInt32 diff = step >> 3;
    if ((nibble & 4) != 0)
        diff += step;
    if ((nibble & 2) != 0)
        diff += step >> 1;
    if ((nibble & 1) != 0)
        diff += step >> 2;
    state.mPredictor = sClampSample(((nibble & 8) != 0) ? state.mPredictor - diff : state.mPredictor + diff);
    // The step for the next nibble is chosen only after this one has been applied, and the clamp
    // keeps the index inside kStepTable.
    state.mStepIndex =
        std::clamp<SInt16>(SInt16(state.mStepIndex + kIndexTable[nibble & 15]), 0, kMaxStepIndex);
    return SInt16(state.mPredictor);
}

// Finds the magnitude bits by successive subtraction, then runs the decoder on the nibble so that
// the next difference is taken from what a decoder will have, not from the true sample. From a new
// state, sample 10 meets step 7: 10 − 7 leaves 3, 3 − 3 leaves 0, so the nibble is 6 and the
// predictor becomes exactly 10.
UInt8 encodeIMAADPCMSample(SIMAADPCMChannelState& state, SInt16 sample)
{
    // Taken in 32 bits, since two 16-bit samples can lie up to 65534 or more apart.
    SInt32 delta = SInt32(sample) - state.mPredictor;
    UInt8 nibble = (delta < 0) ? 8 : 0;
    delta = (delta < 0) ? -delta : delta;
    SInt32 step = kStepTable[state.mStepIndex];
    if (delta >= step) {
        nibble |= 4;
        delta -= step;
    }
    if (delta >= (step >> 1)) {
        nibble |= 2;
        delta -= step >> 1;
    }
    // What is left over is dropped. A jump too large for the step just gives magnitude 7, and the
    // following samples catch up as the step grows: sample 1000 from a new state reaches only 7 +
    // 3 + 1 = 11.
    if (delta >= (step >> 2))
        nibble |= 1;
    (void)decodeIMAADPCMNibble(state, nibble);
    return nibble;
}

struct CDVIIntelIMAADPCMAudioCodec::SRecord
{
    // A value no real position can reach. It has to be tested for before any arithmetic with
    // mFramePosition.
    static constexpr UInt32 kNoFrame = std::numeric_limits<UInt32>::max();

    // One block of interleaved frames: decoded (reading) or waiting to be encoded (writing).
    std::vector<SInt16> mSamples;
    // Decoding: frames of the buffered block already delivered; encoding: frames buffered. kNoFrame: no
    // block.
    UInt32 mFramePosition = kNoFrame;
    // Decoding: the block in the sample buffer, −1 for none, and the block the next read brings.
    SInt64 mBlockNumber = -1;
    // Used instead of mBlockNumber while no block is buffered, that is at the start and after a
    // seek into another block.
    SInt64 mNextBlockNumber = 0;
    // Decoding: the frame of the next block that a seek into it asked for (0: its first).
    UInt32 mFirstFrameOfNextBlock = 0;
    // Encoding: per channel, kept from block to block; made with the first block.
    std::vector<SIMAADPCMChannelState> mChannelStates;
    // Goes up only after a block was written successfully, so it can be used as the packet count.
    UInt32 mBlocksWritten = 0;
    // One block of the stream's bytes.
    std::vector<UInt8> mBlockBytes;
    // Decoding: the stream's blocks, read from its cookie once; encoding: always the default.
    SIMAADPCMBlockLayout mLayout;
    // Set only once a layout was read successfully; a cookie that fails is tried again on the next
    // call.
    bool mLayoutKnown = false;
    // The entries handed out by the format lists, refilled on each call.
    CAudioTrackMediaInfo mDecodingInfo{nullptr};
    // Separate from mDecodingInfo, so that asking for one list doesn't change the entry of the
    // other.
    CAudioTrackMediaInfo mEncodingInfo{nullptr};

    // Sizes the sample buffer by what a block holds, not by the frames delivered from it, because
    // decodeBlock() writes all of them. With an unchanged layout and channel count the sizes stay
    // the same and the buffered frames survive, which lets decode() and performEncode() call this
    // every time. The layout must be known by then.
    void prepareBuffers(UInt32 channels)
    {
        mSamples.resize(size_t(sFramesHeldPerBlock(mLayout.mBytesPerChannel)) * channels);
        mBlockBytes.resize(size_t(mLayout.mBytesPerChannel) * channels);
    }

    UInt32 getGroupCount() const
    {
        return (mLayout.mBytesPerChannel - kHeaderBytesPerChannel) / kBytesPerGroupChannel;
    }

    // Expands mBlockBytes into mSamples. The states are local and start from the block's own
    // headers, so a block needs nothing from the one before it, and a seek can go straight to any
    // block.
    void decodeBlock(UInt32 channels)
    {
        const UInt8* bytes = mBlockBytes.data();
        std::vector<SIMAADPCMChannelState> states(channels);
        for (UInt32 channel = 0; channel < channels; channel++) {
            const UInt8* header = bytes + channel * kHeaderBytesPerChannel;
            // A header that holds −32768 would put out the one value decoding never gives.
            states[channel].mPredictor = sClampSample(sGetLE16(header));
            // The byte could be up to 255; without the limit the first nibble would read past the
            // end of kStepTable.
            states[channel].mStepIndex = std::min<SInt16>(header[2], kMaxStepIndex);
            mSamples[channel] = SInt16(states[channel].mPredictor);
        }
        const UInt8* group = bytes + channels * kHeaderBytesPerChannel;
        for (UInt32 g = 0, groups = getGroupCount(); g < groups; g++) {
            for (UInt32 channel = 0; channel < channels; channel++) {
                // Each channel's 8 samples lie together in the group but a whole frame apart in
                // the output. For stereo, channel 1 of group 2 starts at (1 + 16) × 2 + 1 = 35 and
                // goes on with 37, 39 up to 49.
                SInt16* out = mSamples.data() + (1 + g * kSamplesPerGroup) * channels + channel;
                for (UInt32 k = 0; k < kBytesPerGroupChannel; k++) {
                    UInt8 byte = group[k];
                    out[(2 * k) * channels] = decodeIMAADPCMNibble(states[channel], byte & 0x0F);
                    out[(2 * k + 1) * channels] = decodeIMAADPCMNibble(states[channel], byte >> 4);
                }
                group += kBytesPerGroupChannel;
            }
        }
    }

    // Packs the whole of mSamples into mBlockBytes, so the buffer must be full or padded. Frame 0
    // goes into the headers at full precision, which ends any error built up in the previous
    // block; only the step index carries over.
    void encodeBlock(UInt32 channels)
    {
        // True for the first block, when there are no states yet. Later blocks must not get here,
        // or the step would start again at its smallest.
        if (mChannelStates.size() != channels)
            mChannelStates.assign(channels, SIMAADPCMChannelState());
        UInt8* bytes = mBlockBytes.data();
        for (UInt32 channel = 0; channel < channels; channel++) {
            SIMAADPCMChannelState& state = mChannelStates[channel];
            // The decoder clamps what it reads here; starting from the same value keeps both in step.
            state.mPredictor = sClampSample(mSamples[channel]);
            UInt8* header = bytes + channel * kHeaderBytesPerChannel;
            sPutLE16(header, SInt16(state.mPredictor));
            header[2] = UInt8(state.mStepIndex);
            header[3] = 0;
        }
        UInt8* group = bytes + channels * kHeaderBytesPerChannel;
        for (UInt32 g = 0, groups = getGroupCount(); g < groups; g++) {
            for (UInt32 channel = 0; channel < channels; channel++) {
                const SInt16* in = mSamples.data() + (1 + g * kSamplesPerGroup) * channels + channel;
                SIMAADPCMChannelState& state = mChannelStates[channel];
                // Both samples of a byte go through the same state, so they must be coded in order
                // of time. The two calls are separate statements because the order of calls inside
                // one expression isn't fixed.
                for (UInt32 k = 0; k < kBytesPerGroupChannel; k++) {
                    UInt8 low = encodeIMAADPCMSample(state, in[(2 * k) * channels]);
                    UInt8 high = encodeIMAADPCMSample(state, in[(2 * k + 1) * channels]);
                    group[k] = UInt8(low | (high << 4));
                }
                group += kBytesPerGroupChannel;
            }
        }
    }
};

CDVIIntelIMAADPCMAudioCodec::CDVIIntelIMAADPCMAudioCodec() : mRecord(std::make_unique<SRecord>()) {}

CDVIIntelIMAADPCMAudioCodec::~CDVIIntelIMAADPCMAudioCodec() = default;

UInt32 CDVIIntelIMAADPCMAudioCodec::getBytesPerBlock(UInt16 channels)
{
    return kBytesPerChannel * (channels & 0xFF);
}

UInt32 CDVIIntelIMAADPCMAudioCodec::getFramesPerBlock()
{
    return kFramesPerBlock;
}

TPtrArray<CAudioTrackMediaInfo*>
CDVIIntelIMAADPCMAudioCodec::getDecodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& fileTrack)
{
    return sLinearFormat(mRecord->mDecodingInfo, fileTrack);
}

namespace {

// Reads the stream's block layout from its cookie the first time; false (logged) for one that can't be.
bool sKnowLayout(SIMAADPCMBlockLayout& layout, bool& known, const CData& cookie, UInt16 channels)
{
    // Once known, the layout stays for the life of the codec object and the cookie isn't looked at
    // again.
    if (known)
        return true;
    CString reason;
    if (!readIMAADPCMBlockLayout(cookie, channels, layout, &reason)) {
        LogErrorCode(kParamError, reason);
        layout = SIMAADPCMBlockLayout();
        return false;
    }
    known = true;
    return true;
}

} // namespace

ResultCode CDVIIntelIMAADPCMAudioCodec::updateTrackMediaInfo(CAudioTrackMediaInfo* info, UInt32 flags)
{
    UInt32 channels = sChannels(*info);
    if (channels == 0) {
        LogErrorCode(kParamError, CString("measuring IMA ADPCM audio of ") +
                                      CString(UInt32(info->getChannels())) + CString(" channels"));
        return kParamError;
    }
    SRecord& record = *mRecord;
    if (!sKnowLayout(record.mLayout, record.mLayoutKnown, getStreamMagicCookie(), UInt16(channels)))
        return kParamError;
    UInt32 framesPerBlock = record.mLayout.mFramesPerBlock;
    UInt64 length = getStreamLength();
    // Rounds down, so a block cut short at the end adds nothing to the duration, just as decode()
    // doesn't deliver it.
    UInt64 blocks = length / (UInt64(record.mLayout.mBytesPerChannel) * channels);
    Float32 sampleRate = info->getSampleRate();
    if ((flags & kUpdateDuration) != 0)
        info->getDuration() =
            CTimeInfo(CTimeInfo::kFormatSamples, SInt64(blocks * framesPerBlock), sampleRate);
    if (((flags & kUpdateBitRate) != 0) && (blocks != 0)) {
        // For mono at 44100 Hz with blocks of 256 bytes, 2048 bits ÷ 505 frames is cut to 4, which
        // gives 176400. The test for blocks above keeps the divisor from being zero.
        Float32 bitRate = sampleRate * Float32((length * 8) / (blocks * framesPerBlock));
        // A reserved (negative) rate has no bit rate; one past the range is held at its top.
        if (!(bitRate > 0))
            bitRate = 0;
        // The limit is 2 to the power of 32; converting a float that large to UInt32 has no
        // defined result.
        info->setBitRate((bitRate >= 4294967296.0f) ? std::numeric_limits<UInt32>::max() : UInt32(bitRate));
    }
    return kNoError;
}

ResultCode CDVIIntelIMAADPCMAudioCodec::decode(CAudioData* data, const SAudioReadPosition& position)
{
    SRecord& record = *mRecord;
    UInt32 channels = sChannels(mTrackInfo);
    UInt32 frameSize = 2 * channels;
    // Room for at least one frame also means that the loop below runs at least once, so a call
    // that succeeds has delivered something.
    if ((channels == 0) || (data->getCapacity() < frameSize)) {
        LogErrorCode(kParamError, CString("decoding IMA ADPCM audio of ") +
                                      CString(UInt32(mTrackInfo.getChannels())) + CString(" channels into ") +
                                      CString(data->getCapacity()) + CString(" bytes"));
        data->clear();
        return kParamError;
    }
    if (!sKnowLayout(record.mLayout, record.mLayoutKnown, getStreamMagicCookie(), UInt16(channels))) {
        data->clear();
        return kParamError;
    }
    UInt32 framesPerBlock = record.mLayout.mFramesPerBlock;
    UInt32 blockSize = record.mLayout.mBytesPerChannel * channels;
    record.prepareBuffers(channels);

    if (position.mMode == SAudioReadPosition::kModeSeek) {
        // A time before the start is treated as frame 0. With 505 frames per block, sample 1200
        // lies in block 2 at frame 190.
        SInt64 sample = std::max<SInt64>(position.mTime.getSampleCount(), 0);
        SInt64 block = sample / framesPerBlock;
        // The stream already stands behind the buffered block, so moving the position within it is
        // enough and later reads go on correctly.
        if ((block == record.mBlockNumber) && (record.mFramePosition != SRecord::kNoFrame))
            record.mFramePosition = UInt32(sample % framesPerBlock);
        else {
            SInt64 offset;
            if (__builtin_mul_overflow(block, SInt64(blockSize), &offset)) {
                LogErrorCode(kParamError, CString("seeking IMA ADPCM audio"));
                data->clear();
                return kParamError;
            }
            ResultCode result = setStreamPosition(kAudioStreamFromStart, offset);
            if (result != kNoError) {
                data->clear();
                return result;
            }
            // Forgets the buffered block only after the stream has moved. The next pass of the
            // loop then reads the block and starts at the remembered frame.
            record.mBlockNumber = -1;
            record.mFramePosition = SRecord::kNoFrame;
            record.mNextBlockNumber = block;
            record.mFirstFrameOfNextBlock = UInt32(sample % framesPerBlock);
        }
    }

    // Worked out before the loop moves the position. A buffered block that is used up needs no
    // special case: its number × the frame count + the frame count is the first frame of the next
    // block.
    SInt64 firstSample = (record.mFramePosition != SRecord::kNoFrame)
                             ? record.mBlockNumber * framesPerBlock + record.mFramePosition
                             : record.mNextBlockNumber * framesPerBlock + record.mFirstFrameOfNextBlock;
    static_cast<CTimeInfo&>(*data) =
        CTimeInfo(CTimeInfo::kFormatSamples, firstSample, mTrackInfo.getSampleRate());

    UInt32 wanted = data->getCapacity() / frameSize;
    data->clear();
    UInt32 delivered = 0;
    SInt16* out = static_cast<SInt16*>(data->getBytes());
    while (delivered < wanted) {
        if ((record.mFramePosition == SRecord::kNoFrame) || (record.mFramePosition >= framesPerBlock)) {
            CAudioData block(record.mBlockBytes.data(), blockSize, 0, 0, 0);
            ResultCode result = readStreamData(&block);
            // Reaching the end after some frames were delivered counts as success; the next call
            // then reports the end. Any other error is passed on even if frames were delivered.
            if (result != kNoError)
                return ((result == kEndOfDataError) && (delivered > 0)) ? kNoError : result;
            if (block.getUsedByteCount() < blockSize) {
                // A last block cut short holds no frame that can be decoded; what this call delivered
                // before it still counts.
                return (delivered > 0) ? kNoError : kEndOfDataError;
            }
            record.decodeBlock(channels);
            // Without a buffered block the number comes from the seek or the start; otherwise this
            // block follows the last one.
            record.mBlockNumber = (record.mFramePosition == SRecord::kNoFrame) ? record.mNextBlockNumber
                                                                               : record.mBlockNumber + 1;
            record.mNextBlockNumber = record.mBlockNumber + 1;
            // The first block after a seek starts at the frame asked for.
            record.mFramePosition = record.mFirstFrameOfNextBlock;
            record.mFirstFrameOfNextBlock = 0;
        }
        // Limited both by what is left of the block and by what is left of the caller's buffer, so
        // one call can cross several blocks and one block can serve several calls.
        UInt32 count = std::min(framesPerBlock - record.mFramePosition, wanted - delivered);
        std::memcpy(out + size_t(delivered) * channels,
                    record.mSamples.data() + size_t(record.mFramePosition) * channels,
                    size_t(count) * frameSize);
        record.mFramePosition += count;
        delivered += count;
        // Kept up to date on every pass, because the returns inside the loop leave the counts as
        // they are here.
        data->setUsedByteCount(delivered * frameSize);
        data->setPacketCount(delivered);
        data->setFrameCount(delivered);
    }
    return kNoError;
}

TPtrArray<CAudioTrackMediaInfo*>
CDVIIntelIMAADPCMAudioCodec::getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& fileTrack)
{
    return sLinearFormat(mRecord->mEncodingInfo, fileTrack);
}

UInt32 CDVIIntelIMAADPCMAudioCodec::getEncodedPacketCount()
{
    return mRecord->mBlocksWritten;
}

namespace {

// A duration that has no rate yet counts at the track's, so that its samples have a time.
void sAddSamples(CTimeInfo* duration, UInt32 samples, Float32 sampleRate)
{
    // The caller may pass no duration; the samples then aren't counted.
    if (duration == nullptr)
        return;
    if (duration->getSampleRate() == 0)
        duration->setSampleRate(sampleRate);
    duration->addSamples(samples);
}

} // namespace

ResultCode CDVIIntelIMAADPCMAudioCodec::performEncode(CAudioData* data, CTimeInfo*, CTimeInfo* duration)
{
    SRecord& record = *mRecord;
    UInt32 channels = sChannels(mTrackInfo);
    if (channels == 0) {
        LogErrorCode(kParamError, CString("encoding IMA ADPCM audio of ") +
                                      CString(UInt32(mTrackInfo.getChannels())) + CString(" channels"));
        return kParamError;
    }
    UInt32 frameSize = 2 * channels;
    // Bytes at the end that don't make up a whole frame are ignored.
    UInt32 frames = data->getUsedByteCount() / frameSize;
    if (frames == 0)
        return kNoError;
    record.prepareBuffers(channels);
    // Must come before the loop, where subtracting kNoFrame from the block's frame count would
    // wrap.
    if (record.mFramePosition == SRecord::kNoFrame)
        record.mFramePosition = 0;

    UInt32 blockSize = getBytesPerBlock(UInt16(channels));
    const SInt16* in = static_cast<const SInt16*>(data->getBytes());
    UInt32 taken = 0;
    // Given 1200 frames and an empty buffer, writes two blocks of 505 and keeps 190 for the next
    // call or finishEncode().
    while (taken < frames) {
        UInt32 count = std::min(kFramesPerBlock - record.mFramePosition, frames - taken);
        std::memcpy(record.mSamples.data() + size_t(record.mFramePosition) * channels,
                    in + size_t(taken) * channels, size_t(count) * frameSize);
        record.mFramePosition += count;
        taken += count;
        if (record.mFramePosition < kFramesPerBlock)
            break;
        record.encodeBlock(channels);
        CAudioData block(record.mBlockBytes.data(), blockSize, blockSize, 1, kFramesPerBlock);
        ResultCode result = writeStreamData(&block);
        if (result != kNoError)
            return result;
        // The duration, the block count and the position change only after the write has
        // succeeded.
        sAddSamples(duration, kFramesPerBlock, mTrackInfo.getSampleRate());
        record.mBlocksWritten++;
        record.mFramePosition = 0;
    }
    return kNoError;
}

ResultCode CDVIIntelIMAADPCMAudioCodec::finishEncode(CTimeInfo*, CTimeInfo* duration)
{
    SRecord& record = *mRecord;
    UInt32 channels = sChannels(mTrackInfo);
    // Nothing is pending if no frame ever came in or if the last one exactly filled a block; no
    // block of pure padding is written.
    if ((record.mFramePosition == SRecord::kNoFrame) || (record.mFramePosition == 0) || (channels == 0))
        return kNoError;
    UInt32 real = record.mFramePosition;
    // Overwrites what the previous block left in the buffer. With 190 real frames, the other 315
    // become silence.
    std::fill(record.mSamples.begin() + size_t(real) * channels, record.mSamples.end(), SInt16(0));
    record.encodeBlock(channels);
    UInt32 blockSize = getBytesPerBlock(UInt16(channels));
    CAudioData block(record.mBlockBytes.data(), blockSize, blockSize, 1, kFramesPerBlock);
    ResultCode result = writeStreamData(&block);
    if (result != kNoError)
        return result;
    sAddSamples(duration, real, mTrackInfo.getSampleRate());
    record.mBlocksWritten++;
    // Emptying the buffer means that a second call writes nothing.
    record.mFramePosition = 0;
    return kNoError;
}

//----------------------------------------------------------------------------------------------------------------------
// Registration

void setUpIMAADPCMEncodingSettings(CAudioCodecEncodingSettings& settings)
{
    // Both codec IDs share all choices here except the two that depend on high sample rates.
    bool wave = settings.mCodecID == kDVIIntelIMAADPCMCodecID;
    if (!wave && (settings.mCodecID != 'ima4'))
        return;
    settings.mAllowUnchangedSampleRate = true;
    settings.mAllowOtherSampleRate = true;
    settings.mAllowPullUpPullDownSampleRates = true;
    // WAVE IMA ADPCM is offered up to 48 kHz; the default correction turns a higher rate into 48000 Hz.
    settings.mAllowHighSampleRates = !wave;
    // The coder takes 16-bit samples only, so a source of another depth can't keep its own.
    settings.mAllowUnchangedBits = false;
    settings.mAllowUnchangedChannels = true;
    settings.addStandardSampleRates(!wave);
    settings.addBits(16);
    settings.addMonoStereoChannelMaps();
    settings.addMultichannelChannelMaps();
}

static CAudioCodec* sCreateIMAADPCMAudioCodec(UInt32)
{
    // Nothing here keeps the pointer; the object belongs to whoever asked for it.
    return new CDVIIntelIMAADPCMAudioCodec;
}

void CDVIIntelIMAADPCMAudioCodec::registerCodec()
{
    // Only the WAVE ID is registered here, although the settings function also handles 'ima4'.
    CAudioCodecRegistry::registerCodec(kDVIIntelIMAADPCMCodecID, CString("DVI/Intel IMA ADPCM 4:1"),
                                       sCreateIMAADPCMAudioCodec, nullptr, setUpIMAADPCMEncodingSettings);
}
