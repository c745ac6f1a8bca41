#include "platform/AudioCodecCookies.h"

#include "platform/BitStreams.h"

#include <cstring>

namespace platform {

namespace {

constexpr Float64 kMPEG4SampleRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                           22050, 16000, 12000, 11025, 8000,  7350};

UInt32 sReadBE32(const UInt8* bytes)
{
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | UInt32(bytes[3]);
}

void sAppendBE32(std::vector<UInt8>& bytes, UInt32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(UInt8(value >> shift));
}

UInt32 sTakeObjectType(CBitReader& bits)
{
    UInt32 type = bits.take(5);
    return (type == 31) ? 32 + bits.take(6) : type;
}

Float64 sTakeSampleRate(CBitReader& bits)
{
    UInt32 index = bits.take(4);
    return (index == 15) ? Float64(bits.take(24)) : getMPEG4SampleRate(index);
}

// One descriptor header of ISO/IEC 14496-1: a tag and a length of up to four 7-bit groups, the length not
// checked against the bytes.
bool sTakeDescriptorHeader(const UInt8*& position, const UInt8* end, UInt8& tag, size_t& length)
{
    if (position >= end)
        return false;
    tag = *position++;
    length = 0;
    for (int i = 0; i < 4; i++) {
        if (position >= end)
            return false;
        UInt8 byte = *position++;
        length = (length << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0)
            return true;
    }
    return false;
}

// A descriptor header whose body lies inside [position, end).
bool sTakeDescriptor(const UInt8*& position, const UInt8* end, UInt8& tag, size_t& length)
{
    return sTakeDescriptorHeader(position, end, tag, length) && (length <= size_t(end - position));
}

// The body of the first sub-descriptor with the tag among those in [position, end).
bool sFindDescriptor(const UInt8* position, const UInt8* end, UInt8 wanted, const UInt8*& body,
                     size_t& length)
{
    while (position < end) {
        UInt8 tag = 0;
        if (!sTakeDescriptor(position, end, tag, length))
            return false;
        if (tag == wanted) {
            body = position;
            return true;
        }
        position += length;
    }
    return false;
}

bool sConfigFromESDescriptor(const UInt8* bytes, size_t size, std::vector<UInt8>& configuration)
{
    SESDescriptorParts parts;
    if (!findESDescriptorParts(bytes, size, parts))
        return false;
    configuration.assign(bytes + parts.mSpecific, bytes + parts.mSpecific + parts.mSpecificLength);
    return true;
}

// The body of the first atom of the type among the atoms that fill [bytes, bytes + size) exactly; false
// when the bytes are not such a run of atoms or hold none of the type.
bool sFindAtom(const UInt8* bytes, size_t size, OSType type, const UInt8*& atom, size_t& atomSize)
{
    size_t position = 0;
    while (size - position >= 8) {
        size_t length = sReadBE32(bytes + position);
        // A zero-filled terminator ends the run.
        if ((length == 0) && (sReadBE32(bytes + position + 4) == 0))
            return false;
        if ((length < 8) || (length > size - position))
            return false;
        if (sReadBE32(bytes + position + 4) == type) {
            atom = bytes + position;
            atomSize = length;
            return true;
        }
        position += length;
    }
    return false;
}

bool sCheckAppleLosslessConfig(const UInt8* config, SAppleLosslessConfiguration& result)
{
    result.mFrameLength = sReadBE32(config);
    UInt8 compatibleVersion = config[4];
    result.mBitDepth = config[5];
    result.mChannels = config[9];
    result.mSampleRate = sReadBE32(config + 20);
    return (compatibleVersion == 0) && (result.mFrameLength > 0) &&
           (result.mFrameLength <= kAppleLosslessMaxFrameLength) &&
           ((result.mBitDepth == 16) || (result.mBitDepth == 20) || (result.mBitDepth == 24) ||
            (result.mBitDepth == 32)) &&
           (result.mChannels >= 1) && (result.mChannels <= 8);
}

} // namespace

Float64 getMPEG4SampleRate(UInt32 index)
{
    return (index < 13) ? kMPEG4SampleRates[index] : 0;
}

bool findESDescriptorParts(const UInt8* bytes, size_t size, SESDescriptorParts& parts)
{
    if (bytes == nullptr)
        return false;
    const UInt8* position = bytes;
    const UInt8* end = bytes + size;
    UInt8 tag = 0;
    size_t length = 0;
    // The ES descriptor's length and the decoder configuration's are not trusted: writers leave them 0, one
    // short or past the atom around contents that are whole, and ffmpeg reads through them to the
    // decoder-specific information. Their contents are read up to the end of the bytes instead.
    if (!sTakeDescriptorHeader(position, end, tag, length) || (tag != 3) || (end - position < 3))
        return false;
    UInt8 flags = position[2];
    position += 3;
    // ISO 14496-1 orders the optional fields dependsOn_ES_ID, the URL (its length first), OCR_ES_Id: the
    // URL's length is found only past the dependence.
    size_t skip = (flags & 0x80) ? 2 : 0;
    if (flags & 0x40) {
        if (skip >= size_t(end - position))
            return false;
        skip += 1 + size_t(position[skip]);
    }
    skip += (flags & 0x20) ? 2 : 0;
    if (skip > size_t(end - position))
        return false;
    position += skip;
    // The decoder configuration, after any other descriptor whose body is there.
    for (;;) {
        if (!sTakeDescriptorHeader(position, end, tag, length))
            return false;
        if (tag == 4)
            break;
        if (length > size_t(end - position))
            return false;
        position += length;
    }
    // Object type indication, stream type, buffer size and the two bit rates, then its sub-descriptors:
    // the decoder-specific information, which a profile-level indication may follow before the SL
    // configuration.
    constexpr size_t kDecoderConfigFields = 13;
    if (size_t(end - position) < kDecoderConfigFields)
        return false;
    const UInt8* specific = nullptr;
    size_t specificLength = 0;
    if (!sFindDescriptor(position + kDecoderConfigFields, end, 5, specific, specificLength) ||
        (specificLength == 0))
        return false;
    parts.mDecoderConfig = size_t(position - bytes);
    parts.mSpecific = size_t(specific - bytes);
    parts.mSpecificLength = specificLength;
    return true;
}

bool takeGeneralAudioConfigHead(CBitReader& bits, UInt32& objectType, Float64& sampleRate,
                                UInt32& channelConfiguration)
{
    objectType = sTakeObjectType(bits);
    sampleRate = sTakeSampleRate(bits);
    channelConfiguration = bits.take(4);
    // Spectral band replication and parametric stereo carry the core's object type after the rate of
    // the extension; the core is what the packets' frame counts follow.
    if ((objectType == 5) || (objectType == 29)) {
        sTakeSampleRate(bits);
        objectType = sTakeObjectType(bits);
    }
    switch (objectType) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
    case 17:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
        return true;
    default:
        return false;
    }
}

bool parseAudioSpecificConfig(const UInt8* bytes, size_t size, SAACConfiguration& configuration)
{
    CBitReader bits(bytes, size);
    SAACConfiguration result;
    UInt32 channelConfiguration = 0;
    if (!takeGeneralAudioConfigHead(bits, result.mObjectType, result.mSampleRate, channelConfiguration))
        return false;
    bool shortFrames = bits.take(1) != 0;
    if (result.mObjectType == 23)
        result.mFramesPerPacket = shortFrames ? 480 : 512;
    else
        result.mFramesPerPacket = shortFrames ? 960 : 1024;
    static constexpr UInt32 kChannels[16] = {0, 1, 2, 3, 4, 5, 6, 8, 0, 0, 0, 7, 8, 0, 8, 0};
    result.mChannels = kChannels[channelConfiguration];
    if (bits.overran() || !(result.mSampleRate > 0) ||
        ((result.mChannels == 0) && (channelConfiguration != 0)))
        return false;
    configuration = result;
    return true;
}

bool findAudioSpecificConfig(const UInt8* cookie, size_t size, std::vector<UInt8>& configuration)
{
    if ((cookie == nullptr) || (size < 2))
        return false;
    if (cookie[0] == 3)
        return sConfigFromESDescriptor(cookie, size, configuration);
    const UInt8* atom = nullptr;
    size_t atomSize = 0;
    if (sFindAtom(cookie, size, 'esds', atom, atomSize))
        return (atomSize > 12) && sConfigFromESDescriptor(atom + 12, atomSize - 12, configuration);
    // An 'esds' atom's contents: version and flags, then the descriptor.
    if ((size > 5) && (sReadBE32(cookie) == 0) && (cookie[4] == 3))
        return sConfigFromESDescriptor(cookie + 4, size - 4, configuration);
    configuration.assign(cookie, cookie + size);
    return true;
}

bool makeAudioSpecificConfig(UInt32 objectType, Float64 sampleRate, UInt32 channels,
                             std::vector<UInt8>& configuration)
{
    UInt32 channelConfiguration = ((channels >= 1) && (channels <= 6)) ? channels : ((channels == 8) ? 7 : 0);
    if ((channelConfiguration == 0) || (objectType == 0) || (objectType > 30) || !(sampleRate > 0) ||
        !(sampleRate < 16777216))
        return false;
    UInt32 index = 15;
    for (UInt32 i = 0; i < 13; i++)
        if (kMPEG4SampleRates[i] == sampleRate)
            index = i;
    // object type (5 bits), frequency index (4), [explicit rate (24)], channel configuration (4), then
    // the GA-specific flags (frame length, core coder, extension) all 0.
    UInt64 bits = objectType;
    unsigned count = 5;
    bits = (bits << 4) | index;
    count += 4;
    if (index == 15) {
        bits = (bits << 24) | UInt32(sampleRate);
        count += 24;
    }
    bits = (bits << 4) | channelConfiguration;
    count += 4;
    bits <<= 3;
    count += 3;
    // Error-resilient object types add an error-protection configuration, 0.
    if (objectType >= 17) {
        bits <<= 2;
        count += 2;
    }
    unsigned bytes = (count + 7) / 8;
    bits <<= (bytes * 8 - count);
    configuration.clear();
    for (unsigned i = 0; i < bytes; i++)
        configuration.push_back(UInt8(bits >> (8 * (bytes - 1 - i))));
    return true;
}

std::vector<UInt8> makeESDescriptor(const std::vector<UInt8>& audioSpecificConfig, UInt32 bufferSize,
                                    UInt32 maxBitRate, UInt32 averageBitRate)
{
    // Lengths are one byte: an AudioSpecificConfig is a few bytes.
    size_t specificLength = audioSpecificConfig.size();
    size_t decoderLength = 13 + 2 + specificLength;
    size_t esLength = 3 + 2 + decoderLength + 3;
    std::vector<UInt8> descriptor;
    descriptor.reserve(2 + esLength);
    descriptor.insert(descriptor.end(), {3, UInt8(esLength), 0, 0, 0});
    descriptor.insert(descriptor.end(), {4, UInt8(decoderLength), 0x40, 0x15, UInt8(bufferSize >> 16),
                                         UInt8(bufferSize >> 8), UInt8(bufferSize)});
    sAppendBE32(descriptor, maxBitRate);
    sAppendBE32(descriptor, averageBitRate);
    descriptor.insert(descriptor.end(), {5, UInt8(specificLength)});
    descriptor.insert(descriptor.end(), audioSpecificConfig.begin(), audioSpecificConfig.end());
    descriptor.insert(descriptor.end(), {6, 1, 2});
    return descriptor;
}

bool findAppleLosslessAtom(const UInt8* cookie, size_t size, std::vector<UInt8>& atom,
                           SAppleLosslessConfiguration& configuration)
{
    if (cookie == nullptr)
        return false;
    const UInt8* config = nullptr;
    const UInt8* found = nullptr;
    size_t foundSize = 0;
    if (sFindAtom(cookie, size, 'alac', found, foundSize)) {
        if (foundSize < kAppleLosslessAtomSize)
            return false;
        config = found + 12;
    } else if (size >= 24) {
        config = cookie;
    } else {
        return false;
    }
    SAppleLosslessConfiguration result;
    if (!sCheckAppleLosslessConfig(config, result))
        return false;
    atom.clear();
    sAppendBE32(atom, UInt32(kAppleLosslessAtomSize));
    sAppendBE32(atom, 'alac');
    sAppendBE32(atom, 0);
    atom.insert(atom.end(), config, config + 24);
    configuration = result;
    return true;
}

std::vector<UInt8> makeAppleLosslessAtom(const SAppleLosslessConfiguration& configuration)
{
    std::vector<UInt8> atom;
    sAppendBE32(atom, UInt32(kAppleLosslessAtomSize));
    sAppendBE32(atom, 'alac');
    sAppendBE32(atom, 0);
    sAppendBE32(atom, configuration.mFrameLength);
    // Compatible version, bit depth, then the rice parameters the format's reference sets (history
    // multiplier 40, initial history 10, rice limit 14).
    atom.insert(atom.end(), {0, UInt8(configuration.mBitDepth), 40, 10, 14, UInt8(configuration.mChannels)});
    atom.insert(atom.end(), {0, 255}); // maximum run
    sAppendBE32(atom, 0);              // maximum frame bytes: unknown
    sAppendBE32(atom, 0);              // average bit rate: unknown
    sAppendBE32(atom, configuration.mSampleRate);
    return atom;
}

std::vector<UInt8> makeAppleLosslessCookie(const std::vector<UInt8>& atom)
{
    std::vector<UInt8> cookie;
    sAppendBE32(cookie, 12);
    sAppendBE32(cookie, 'frma');
    sAppendBE32(cookie, 'alac');
    cookie.insert(cookie.end(), atom.begin(), atom.end());
    sAppendBE32(cookie, 8);
    sAppendBE32(cookie, 0);
    return cookie;
}

bool parseQDesign2Cookie(const UInt8* cookie, size_t size, UInt32& bytesPerPacket, UInt32& framesPerPacket,
                         UInt32& channels, UInt32& sampleRate)
{
    if (cookie == nullptr)
        return false;
    // The 'QDCA' atom follows the "frma" "QDM2" pair: size, "QDCA", 4 bytes, then channels, rate, bit
    // rate, block size (frames per packet), transform size and packet size, 32 bits each.
    for (size_t at = 0; size >= 8 && at <= size - 8; at++) {
        if (std::memcmp(cookie + at, "frmaQDM2", 8) != 0)
            continue;
        size_t atom = at + 8;
        if ((size - atom < 36) || (sReadBE32(cookie + atom + 4) != 'QDCA') || (sReadBE32(cookie + atom) < 36))
            return false;
        channels = sReadBE32(cookie + atom + 12);
        sampleRate = sReadBE32(cookie + atom + 16);
        framesPerPacket = sReadBE32(cookie + atom + 24);
        bytesPerPacket = sReadBE32(cookie + atom + 32);
        return (channels >= 1) && (channels <= 2) && (sampleRate > 0) && (framesPerPacket > 0) &&
               (framesPerPacket <= 65536) && (bytesPerPacket > 0) && (bytesPerPacket <= 65536);
    }
    return false;
}

} // namespace platform
