// What the audio converter knows about formats, without making a converter: their names, which ones it
// decodes and encodes, the packet sizes a format implies, and the bit rates an encoder offers.
#pragma once

#include "platform/AudioStreamFormat.h"

#include <string>
#include <vector>

namespace platform {

// "Linear PCM", "AAC Low Complexity", "Apple Lossless", ... ; the format ID as text (describeFormatID)
// for formats the converter doesn't know.
std::string getAudioFormatName(OSType formatID);

// The format ID in single quotes when its four bytes are printable ('aac '), else as a hexadecimal number.
std::string describeFormatID(OSType formatID);

// Formats the converter turns into linear PCM, and formats it makes from linear PCM. Linear PCM itself is
// in neither list; it converts to and from every linear PCM layout.
std::vector<OSType> getDecodableAudioFormats();
std::vector<OSType> getEncodableAudioFormats();
bool canDecodeAudioFormat(OSType formatID);
bool canEncodeAudioFormat(OSType formatID);

// Fills the fields a format fixes (bytes and frames per packet, bytes per frame, bits) from its ID,
// sample rate and channel count: A-law and µ-law 1 byte per channel per packet of 1 frame, IMA4 34 bytes
// per channel per 64 frames, AAC 1024 frames (960 and 480 kept when asked), AAC Low Delay 512, Apple
// Lossless 4096 unless other frames are asked, MP3 1152 frames (576 below 32 kHz); linear PCM gets its
// packed frame size when it has none. kAudioConverterFormatNotSupported for other format IDs.
[[nodiscard]] SInt32 completeAudioStreamFormat(SAudioStreamFormat& format);

// The channels the decoder of a format delivers for a stream of that cookie (AudioCodecCookies.h lists its
// forms), as the decoder reads the cookie: AAC's channel configuration or program configuration element,
// Apple Lossless's channel count. The count, and the speakers as a WAVE channel mask whose bits in rising
// order are the order of the decoded channels; mask 0 when the decoder names no speakers.
// kAudioConverterBadCookie when the decoder can't read the cookie, kAudioConverterFormatNotSupported for
// a format without a cookie (A-law, µ-law, IMA4, MP3).
[[nodiscard]] SInt32 getDecodedChannelLayout(OSType formatID, const void* cookie, UInt32 size,
                                             UInt32& channels, UInt32& channelMask);

// The speakers of an Apple Lossless stream of the count, as a WAVE channel mask whose bits in rising order
// are the order its encoder takes and its decoder gives the channels: the format has one layout per count
// (5.1 of a back pair for 6, 7.1 of a front-centre pair for 8), which a stream can't change. 0 for a count
// it has no layout of.
UInt32 getAppleLosslessChannelLayout(UInt32 channels);

// The frames the decoder of a format makes of a stream's first packet, by a decoder that begins the stream
// with it (opened with the cookie, as getDecodedChannelLayout opens one), and the rate it makes them at.
// Not always the frames the container counts for the packet: libavcodec's AAC decoder makes none of a
// packet without a channel element, nor of the first packet of a stream libfaac made, which it takes for
// the encoder's priming. kAudioConverterDecoderError when the decoder refuses the packet,
// kAudioConverterBadInput for an empty one; the failures of getDecodedChannelLayout for the cookie.
[[nodiscard]] SInt32 getFirstPacketDecodedFrames(OSType formatID, const void* cookie, UInt32 cookieSize,
                                                 const void* packet, UInt32 packetSize, UInt32& frames,
                                                 Float64& sampleRate);

// The bit rates (bits per second, rising) an encoder of the format takes at the rate and channel count;
// empty for formats whose bit rate follows from the sample format (A-law, µ-law, IMA4, Apple Lossless).
// kAudioConverterFormatNotSupported for a format without an encoder.
[[nodiscard]] SInt32 getAvailableEncodeBitRates(OSType formatID, Float64 sampleRate, UInt32 channels,
                                                std::vector<UInt32>& bitRates);

} // namespace platform
