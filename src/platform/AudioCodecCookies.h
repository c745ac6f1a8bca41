// The configuration blocks ("magic cookies") that travel with compressed audio: read from what file
// readers hand over, and made for what file writers store. Every reader checks each size and count
// against the bytes it is given.
//
// - AAC: the MPEG-4 AudioSpecificConfig. A cookie may be an ES descriptor (tag 3, as an 'esds' atom's
//   contents hold it), an 'esds' atom (alone or among other atoms, as in a QuickTime 'wave' atom), or the
//   bare AudioSpecificConfig. Cookies we make are ES descriptors: tag 3, decoder configuration 4 (object
//   type 0x40, stream type 5), decoder-specific information 5, SL configuration 6, one-byte lengths.
// - Apple Lossless: the 24-byte configuration, inside a 36-byte 'alac' atom (size, "alac", 4 version
//   bytes, configuration). A cookie may be the atom, the atom among others ('frma', 'alac', terminator),
//   or the bare configuration. Cookies we make are 'frma' "alac", the atom, and an 8-byte terminator.
// - QDesign Music 2: the AIFF-C 'wave' body ('frma' "QDM2", then the 'QDCA' atom), handed on whole.
#pragma once

#include "platform/BitStreams.h"
#include "platform/Types.h"

#include <cstddef>
#include <vector>

namespace platform {

// What an AudioSpecificConfig says.
struct SAACConfiguration
{
    UInt32 mObjectType = 0;
    Float64 mSampleRate = 0;
    // 0 when the configuration doesn't say (channel configuration 0: a program element follows).
    UInt32 mChannels = 0;
    // 1024 or 960 for Low Complexity, 512 or 480 for Low Delay.
    UInt32 mFramesPerPacket = 0;
};

// The MPEG-4 audio sampling frequencies by index; indexes 13 and 14 are reserved, 15 means explicit.
Float64 getMPEG4SampleRate(UInt32 index);

bool parseAudioSpecificConfig(const UInt8* bytes, size_t size, SAACConfiguration& configuration);
// Reads an AudioSpecificConfig from the reader's position up to its GASpecificConfig: the object type (the
// core's under spectral band replication or parametric stereo), the rate and the channel configuration.
// False for an object type that has no GASpecificConfig; the reader's overrun flag tells of a short one.
bool takeGeneralAudioConfigHead(CBitReader& bits, UInt32& objectType, Float64& sampleRate,
                                UInt32& channelConfiguration);
// Where the parts of an ES descriptor (the contents of an 'esds' atom after its version and flags) lie in
// its bytes, read as ffmpeg reads them: the lengths of the ES descriptor and of the decoder configuration
// are not relied on, every other position is checked against the bytes. False when the decoder
// configuration or a decoder-specific information of at least one byte isn't there.
struct SESDescriptorParts
{
    // The decoder configuration's contents: object type indication, stream type, buffer size, maximum
    // and average bit rates.
    size_t mDecoderConfig = 0;
    // The decoder-specific information's contents (the AudioSpecificConfig) and their length.
    size_t mSpecific = 0;
    size_t mSpecificLength = 0;
};
bool findESDescriptorParts(const UInt8* bytes, size_t size, SESDescriptorParts& parts);
// The AudioSpecificConfig inside a cookie of any of the forms above; false when there is none.
bool findAudioSpecificConfig(const UInt8* cookie, size_t size, std::vector<UInt8>& configuration);
// A two-byte AudioSpecificConfig (five bytes for a rate outside the table) for an object type, rate and
// channel count up to 8; false for a channel count that has no channel configuration (7, above 8).
bool makeAudioSpecificConfig(UInt32 objectType, Float64 sampleRate, UInt32 channels,
                             std::vector<UInt8>& configuration);
std::vector<UInt8> makeESDescriptor(const std::vector<UInt8>& audioSpecificConfig, UInt32 bufferSize,
                                    UInt32 maxBitRate, UInt32 averageBitRate);

// What an Apple Lossless configuration says.
struct SAppleLosslessConfiguration
{
    UInt32 mFrameLength = 0;
    UInt32 mBitDepth = 0;
    UInt32 mChannels = 0;
    UInt32 mSampleRate = 0;
};

inline constexpr size_t kAppleLosslessAtomSize = 36;
// Frame lengths above this are refused: the decoder holds a frame of every channel.
inline constexpr UInt32 kAppleLosslessMaxFrameLength = 65536;

// The 36-byte 'alac' atom of a cookie of any of the forms above, checked; false when there is none or
// its configuration is not one a decoder can use.
bool findAppleLosslessAtom(const UInt8* cookie, size_t size, std::vector<UInt8>& atom,
                           SAppleLosslessConfiguration& configuration);
std::vector<UInt8> makeAppleLosslessAtom(const SAppleLosslessConfiguration& configuration);
// 'frma' "alac", the atom, the terminator.
std::vector<UInt8> makeAppleLosslessCookie(const std::vector<UInt8>& atom);

// The packet size and frames per packet of a QDesign Music 2 cookie; false when it holds no readable
// 'QDCA' atom after its 'frma' atom.
bool parseQDesign2Cookie(const UInt8* cookie, size_t size, UInt32& bytesPerPacket, UInt32& framesPerPacket,
                         UInt32& channels, UInt32& sampleRate);

} // namespace platform
