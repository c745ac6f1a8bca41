#include "media/mp4/MP4PacketProbes.h"

#include "platform/AudioFormatInfo.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Far above the largest packet of either codec (an AAC packet holds 6,144 bits a channel, an Apple Lossless
// one a frame of every channel uncompressed): a larger one is damage.
constexpr UInt32 kLongest = 1 << 20;

bool sRead(CFileX& file, const SMP4PacketLocation& packet, UInt32 size, std::vector<UInt8>& bytes)
{
    if ((size == 0) || (size > kLongest) || (packet.mOffset > UInt64(std::numeric_limits<SInt64>::max())))
        return false;
    bytes.assign(size, 0);
    return (file.setPos(0, SInt64(packet.mOffset)) == kNoError) &&
           (file.readData(bytes.data(), size) == kNoError);
}

} // namespace

std::optional<UInt64> probeMP4AACPacket(CFileX& file, const CData& cookie, UInt32 codecID, UInt32 sampleRate,
                                        const SMP4PacketLocation& packet, UInt64 statedFrames)
{
    // Not even the 3 bits of the element that ends a packet.
    if (packet.mSize == 0)
        return statedFrames;
    std::vector<UInt8> bytes;
    if (cookie.isEmpty() || (sampleRate == 0) || !sRead(file, packet, packet.mSize, bytes))
        return std::nullopt;
    OSType format =
        (codecID == 'aacl') ? platform::kAudioFormatAACLowDelay : platform::kAudioFormatAACLowComplexity;
    UInt32 frames = 0;
    Float64 decodedRate = 0;
    if ((platform::getFirstPacketDecodedFrames(format, cookie.getBytePtr(), cookie.getLength(), bytes.data(),
                                               packet.mSize, frames, decodedRate) != 0) ||
        !(decodedRate > 0))
        return std::nullopt;
    // A stream whose configuration doesn't name its band replication decodes at twice the track's rate.
    return UInt64(std::llround(Float64(frames) * sampleRate / decodedRate));
}

std::optional<UInt64> probeMP4AppleLosslessPacket(CFileX& file, UInt32 frameLength,
                                                  const SMP4PacketLocation& packet, UInt64 statedFrames)
{
    // The element type (3 bits), its instance (4), 12 unused bits, whether the count follows (1), the
    // shift of uncompressed bits (2), whether the samples are stored as they are (1), then the count (32).
    // The bytes up to the bit that says whether the count follows, and the whole header.
    constexpr UInt32 kFlagBytes = 3;
    constexpr UInt32 kHeaderBytes = 7;
    if (frameLength == 0)
        return std::nullopt;
    if (packet.mSize < kFlagBytes)
        return statedFrames;
    std::vector<UInt8> bytes;
    if (!sRead(file, packet, std::min(packet.mSize, kHeaderBytes), bytes))
        return std::nullopt;
    UInt32 element = bytes[0] >> 5;
    // A single channel, a pair or the low-frequency channel: the decoder takes no other element.
    if ((element != 0) && (element != 1) && (element != 3))
        return std::nullopt;
    bool counted = ((bytes[2] >> 4) & 1) != 0;
    if (!counted)
        return frameLength;
    if (bytes.size() < kHeaderBytes)
        return statedFrames;
    UInt64 header = 0;
    for (UInt8 byte : bytes)
        header = (header << 8) | byte;
    // The count's 32 bits start 23 bits into the header's 56.
    UInt64 frames = (header >> 1) & 0xFFFFFFFF;
    if ((frames == 0) || (frames > frameLength))
        return std::nullopt;
    return frames;
}
