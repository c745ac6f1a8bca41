/*
 * Converts between the body of a common chunk and a track's settings. Reading checks every field
 * before it changes the track, and writing builds the bytes in file order with a frame count of 0.
 * Both directions share the 80-bit rate format, handled as a 16-bit integer mantissa and a power
 * of two.
 */
#include "media/aiff/AIFFCommonChunk.h"

#include "library/CAudioTrackMediaInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The format's exponent bias of 16383 plus 15, because the top 16 mantissa bits are taken as an
// integer. 44100 has exponent 0x400E, which is 16398, so its mantissa 0xAC44 is scaled by 2^0.
constexpr SInt32 kExponentBias = 16398;

UInt16 sUInt16BE(const UInt8* bytes)
{
    return UInt16((bytes[0] << 8) | bytes[1]);
}

UInt32 sUInt32BE(const UInt8* bytes)
{
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | UInt32(bytes[3]);
}

void sPutUInt16BE(std::vector<UInt8>& bytes, UInt16 value)
{
    bytes.push_back(UInt8(value >> 8));
    bytes.push_back(UInt8(value));
}

void sPutUInt32BE(std::vector<UInt8>& bytes, UInt32 value)
{
    sPutUInt16BE(bytes, UInt16(value >> 16));
    sPutUInt16BE(bytes, UInt16(value));
}

} // namespace

Float32 readAIFFExtendedRate(const UInt8* bytes)
{
    SInt32 exponent = SInt32(sUInt16BE(bytes) & 0x7FFF) - kExponentBias;
    // With exponent 0x400D the scale is 2^-1, so 0xAC44 gives 22050. The lower 48 mantissa bits
    // are not read.
    Float64 rate = std::ldexp(Float64(sUInt16BE(bytes + 2)), exponent);
    return (rate > Float64(std::numeric_limits<Float32>::max())) ? std::numeric_limits<Float32>::infinity()
                                                                 : Float32(rate);
}

void writeAIFFExtendedRate(Float32 rate, UInt8* bytes)
{
    std::fill(bytes, bytes + kAIFFExtendedRateSize, 0);
    Float32 rounded = rate + 0.5f;
    // Written as a negated test so that NaN is caught too. The ten bytes then stay zero, which
    // reads back as a rate of 0.
    if (!(rounded >= 1.0f) || !std::isfinite(rounded))
        return;
    SInt32 exponent = kExponentBias;
    // 96000.5 is halved once to 48000.25, giving mantissa 0xBB80 and exponent 0x400F.
    while (rounded > 65535.0f) {
        rounded /= 2;
        exponent++;
    }
    UInt32 mantissa = UInt32(rounded);
    // Rates below 32768 Hz would leave the top bit clear: an unnormalised value that strict readers refuse.
    while ((mantissa & 0x8000) == 0) {
        // Ends because the mantissa is at least 1. 8000 is doubled three times to 64000 (0xFA00),
        // and the exponent drops by 3 to 0x400B.
        mantissa <<= 1;
        exponent--;
    }
    bytes[0] = UInt8(exponent >> 8);
    bytes[1] = UInt8(exponent);
    bytes[2] = UInt8(mantissa >> 8);
    bytes[3] = UInt8(mantissa);
}

bool readAIFFCommonChunk(const CData& body, CAudioTrackMediaInfo& track)
{
    UInt32 size = body.getLength();
    if (size < kAIFFCommonChunkSize)
        return false;
    const UInt8* bytes = static_cast<const UInt8*>(body.getBytePtr());
    SInt16 channels = SInt16(sUInt16BE(bytes));
    SInt16 sampleSize = SInt16(sUInt16BE(bytes + 6));
    Float32 rate = readAIFFExtendedRate(bytes + 8);
    // The limit of 255 keeps the count within the low byte of a channel map. The negated rate test
    // also refuses NaN.
    if ((channels <= 0) || (channels > 0xFF) || !(rate > 0) || !std::isfinite(rate))
        return false;

    // A plain AIFF body ends before this field and is treated as uncompressed.
    UInt32 compressionType = (size >= kAIFFCCommonChunkMinimumSize) ? sUInt32BE(bytes + 18) : 'NONE';
    UInt32 codecID = 'NONE';
    bool bigEndian = true;
    bool offsetBinary = false;
    switch (compressionType) {
    case 'NONE':
    case 'twos':
        break;
    case 'sowt':
        bigEndian = false;
        break;
    case 'raw ':
        offsetBinary = true;
        break;
    case 'alaw':
    case 'ulaw':
    case 'ima4':
    case 'Qclp':
    case 'QDM2':
        codecID = compressionType;
        break;
    default:
        return false;
    }

    UInt8 bits = UInt8(sampleSize);
    if (codecID == 'NONE') {
        // Integer samples take whole bytes each, left-justified in their container.
        if ((sampleSize <= 0) || (sampleSize > 32))
            return false;
        // Rounds up to whole bytes: 12 gives 19 / 8 * 8 = 16, and 20 gives 24.
        bits = UInt8((sampleSize + 7) / 8 * 8);
    }
    // Nothing above has touched the track, so a refused body leaves it unchanged.
    track.setCodecTypeID(codecID);
    track.setBits(bits);
    track.setSampleRate(rate);
    track.setChannelMap(UInt16(channels));
    track.setDataIsBigEndian(bigEndian);
    track.setDataIsOffsetBinary(offsetBinary);
    return true;
}

CData buildAIFFCommonChunk(const CAudioTrackMediaInfo& track, bool compressed, UInt32 compressionType,
                           const CString& compressionName)
{
    std::vector<UInt8> bytes;
    sPutUInt16BE(bytes, track.getChannels());
    // Holds the place of the frame count, at kAIFFCommonFrameCountOffset once the 8-byte chunk
    // header is in front.
    sPutUInt32BE(bytes, 0);
    sPutUInt16BE(bytes, track.getBits());
    bytes.resize(bytes.size() + kAIFFExtendedRateSize);
    writeAIFFExtendedRate(track.getSampleRate(), bytes.data() + 8);
    if (compressed) {
        sPutUInt32BE(bytes, compressionType);
        CData name = compressionName.getData(CString::kEncodingMacRoman, '_');
        UInt32 count = std::min<UInt32>(name.getLength(), 0xFF);
        bytes.push_back(UInt8(count));
        const UInt8* text = static_cast<const UInt8*>(name.getBytePtr());
        bytes.insert(bytes.end(), text, text + count);
        // A 14-byte name and its count byte make 15, so one zero is added; 255 bytes make 256 and
        // need none.
        if (((1 + count) & 1) != 0)
            bytes.push_back(0);
    }
    return CData(bytes.data(), UInt32(bytes.size()));
}
