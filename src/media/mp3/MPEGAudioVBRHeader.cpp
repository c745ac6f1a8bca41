// The headers an encoder writes into the first frame of an MPEG audio stream: the Xing or Info header (the
// frames and bytes of its part, and a table of contents for seeking), the LAME header after it (the
// encoder's delay and padding) and the Fraunhofer encoder's VBRI header. What they state is handed to the
// stream's timeline (media/StreamTimeline.h), which decides whether the stated count stands and what the
// part's ends trim.
#include "media/mp3/CMPEGAudioFrameScannerRecords.h"

#include "toolbox/CLogFile.h"

#include <cstring>
#include <limits>

using namespace mpegaudio;

namespace {

// [MPEG-1][single channel]
constexpr UInt32 kSideInformationSizes[2][2] = {{17, 9}, {32, 17}};
// The VBR header's fields and the LAME header after them, at most.
constexpr UInt32 kVBRHeaderReadSize = 8 + 4 + 4 + 100 + 4 + 36;
// The fixed fields of a VBRI header: identifier, version, delay, quality, bytes, frames, and the size and
// scale of its table.
constexpr UInt32 kVBRIHeaderSize = 4 + 2 + 2 + 2 + 4 + 4 + 2 + 2 + 2 + 2;
// The LAME header after the VBR header's fields: a 9-byte encoder version, then at offset 21 the encoder
// delay and padding, 12 bits each.
constexpr UInt32 kLAMEHeaderDelaysOffset = 21;
constexpr UInt32 kLAMEHeaderDelaysEnd = kLAMEHeaderDelaysOffset + 3;
// The frames by which an MPEG audio decoder's output lags its input (the synthesis filter bank's delay):
// decoders that trim by the LAME header drop them with the encoder's delay.
constexpr UInt32 kDecoderDelay = 528 + 1;

} // namespace

void CMPEGAudioFrameScanner::SInternals::readVBRHeader(UInt64 position)
{
    bool singleChannel = ((mHeader >> 6) & 3) == kChannelModeSingleChannel;
    UInt32 offset = 4 + kSideInformationSizes[isMPEG1(mVersionIndex) ? 1 : 0][singleChannel ? 1 : 0];
    if (seekTo(position + offset) != kNoError)
        return;
    CAudioData buffer(kVBRHeaderReadSize);
    if (read(&buffer) != kNoError)
        return;
    const UInt8* bytes = static_cast<const UInt8*>(buffer.getBytes());
    UInt32 size = buffer.getUsedByteCount();
    if (size < 8)
        return;
    OSType id = readBE32(bytes);
    if ((id != 'Xing') && (id != 'Info')) {
        readVBRIHeader(position);
        return;
    }
    UInt32 flags = readBE32(bytes + 4);
    UInt32 at = 8;
    UInt32 needed = at + (((flags & 1) != 0) ? 4 : 0) + (((flags & 2) != 0) ? 4 : 0) +
                    (((flags & 4) != 0) ? kTableOfContentsCount : 0);
    if (size < needed)
        return;
    mVBRHeaderID = id;
    mVBRHeaderPosition = position;
    mVBRHeaderLength = getFrameLength(mHeader);
    if ((flags & 1) != 0) {
        mFrameCount = readBE32(bytes + at);
        mFrameCountFromHeader = (mFrameCount != 0);
        at += 4;
    }
    if ((flags & 2) != 0) {
        mDataLength = readBE32(bytes + at);
        mDataLengthFromHeader = true;
        at += 4;
    }
    if ((flags & 4) != 0) {
        mTableOfContents.assign(kTableOfContentsCount, 0);
        for (UInt32 i = 0; i < kTableOfContentsCount; i++)
            mTableOfContents[i] = UInt64(bytes[at + i]) * mDataLength / 256;
        mTableOfContentsCount = kTableOfContentsCount;
    }
    readLAMEHeader(bytes, size, needed + (((flags & 8) != 0) ? 4 : 0), offset);
}

void CMPEGAudioFrameScanner::SInternals::readVBRIHeader(UInt64 position)
{
    constexpr UInt32 kOffset = 4 + 32;
    UInt32 length = getFrameLength(mHeader);
    if ((length < kOffset + kVBRIHeaderSize) || (seekTo(position + kOffset) != kNoError))
        return;
    UInt8 bytes[kVBRIHeaderSize] = {};
    CAudioData buffer(bytes, sizeof(bytes), 0, 0, 0);
    if ((read(&buffer) != kNoError) || (buffer.getUsedByteCount() < sizeof(bytes)) ||
        (readBE32(bytes) != 'VBRI') || (bytes[4] != 0) || (bytes[5] != 1))
        return;
    mVBRHeaderID = 'VBRI';
    mVBRHeaderPosition = position;
    mVBRHeaderLength = length;
}

void CMPEGAudioFrameScanner::SInternals::readLAMEHeader(const UInt8* bytes, UInt32 size, UInt32 at,
                                                        UInt32 frameOffset)
{
    UInt64 end = UInt64(frameOffset) + at + kLAMEHeaderDelaysEnd;
    if ((UInt64(at) + kLAMEHeaderDelaysEnd > size) || (end > mVBRHeaderLength))
        return;
    const UInt8* header = bytes + at;
    if ((std::memcmp(header, "LAME", 4) != 0) && (std::memcmp(header, "Lavf", 4) != 0) &&
        (std::memcmp(header, "Lavc", 4) != 0))
        return;
    const UInt8* delays = header + kLAMEHeaderDelaysOffset;
    mEncoderDelay = (UInt32(delays[0]) << 4) | (delays[1] >> 4);
    mEncoderPadding = (UInt32(delays[1] & 0x0F) << 8) | delays[2];
    mHasEncoderDelays = true;
}

bool CMPEGAudioFrameScanner::SInternals::holdsVBRHeader(UInt64 position, UInt32 header)
{
    takeHeader(header);
    if (mLayerIndex != 1)
        return false;
    readVBRHeader(position);
    return mVBRHeaderID != 0;
}

SStatedPartSize CMPEGAudioFrameScanner::SInternals::getStatedPartSize(UInt64 first)
{
    SStatedPartSize size;
    size.mSamplesStated = mFrameCountFromHeader;
    size.mBytesStated = mDataLengthFromHeader;
    if (!mFrameCountFromHeader || !mDataLengthFromHeader)
        return size;
    // The bytes are stated from the VBR header frame's first byte; those held are counted from the end of its
    // header word.
    size.mStatedBytes = mDataLength;
    const UInt64 length = getLength();
    size.mHeldBytes = (length > first + 4) ? length - first - 4 : 0;
    // Whether a frame that starts three consistent ones lies right where the stated bytes end, past the
    // frames they count, or right after tags there (the ID3v1 tag that ends the part, or the ID3v2 tag of one
    // appended): bytes that are no frame, which the walk reads on past. Frames of another rate start a part
    // too, which the walk meets and tells (findNextAudioFrame).
    if (mDataLength > std::numeric_limits<UInt64>::max() - first)
        return size;
    const UInt64 end = passTags(first + mDataLength);
    size.mUnitsAtStatedEnd = (end + 4 <= length) && (seekTo(end) == kNoError) && (readHeader() == kNoError) &&
                             isValidHeader(mHeader) && startsConsistentRun(end, mHeader);
    return size;
}

SPartEnds CMPEGAudioFrameScanner::SInternals::getPartEnds() const
{
    SPartEnds ends;
    ends.mPriming = mEncoderDelay;
    ends.mPadding = mEncoderPadding;
    ends.mDecoderLag = kDecoderDelay;
    ends.mCounted = mFrameCountFromHeader;
    ends.mSamples = mFramesFollowCount ? mStatedSamples : mTotalSamples;
    ends.mMoreFollow = mFramesFollowCount;
    return ends;
}

void CMPEGAudioFrameScanner::SInternals::warnOfTrimPassingSamples() const
{
    if (mHasEncoderDelays && !trimFits(getPartEnds()))
        LogWarning(CString("MP3 - the LAME header's encoder delay and padding (") + CString(mEncoderDelay) +
                       CString(" and ") + CString(mEncoderPadding) + CString(" samples) pass the ") +
                       CString(mTotalSamples) + CString(" samples of the stream: it is read whole"),
                   CString());
}
