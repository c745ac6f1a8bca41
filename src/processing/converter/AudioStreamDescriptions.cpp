/*
 * Turns a track's PCM format into the stream description that CAudioConverterAudioMPU creates its
 * converter from, and writes such a description to the log field by field.
 */
#include "processing/converter/AudioStreamDescriptions.h"

#include "library/CAudioTrackMediaInfo.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"

using namespace platform;

SAudioStreamFormat makeAudioStreamFormat(const CAudioTrackMediaInfo& format)
{
    UInt32 channels = format.getChannels();
    bool interleaved = (channels <= 1) || format.isDataInterleaved();
    // The codec type isn't checked here: whatever isn't float is described as signed integer, so a
    // caller has to make sure the format is PCM before it relies on the result.
    UInt32 flags =
        ((format.getCodecTypeID() == CAudioTrackMediaInfo::kCodecTypeFloatPCM) ? kAudioFlagFloat
                                                                               : kAudioFlagSignedInteger) |
        kAudioFlagPacked;
    if (format.isDataBigEndian())
        flags |= kAudioFlagBigEndian;
    if (!interleaved)
        flags |= kAudioFlagNonInterleaved;
    UInt32 bits = format.getBits();
    // The sizes count what one buffer holds per frame: 16-bit stereo gives 2 * 2 = 4 bytes
    // interleaved, but 1 * 2 = 2 when each channel has a buffer of its own.
    UInt32 bytesPerPacket = (interleaved ? channels : 1) * (bits / 8);

    SAudioStreamFormat description;
    description.mSampleRate = format.getSampleRate();
    description.mFormatID = kAudioFormatLinearPCM;
    description.mFormatFlags = flags;
    description.mBytesPerPacket = bytesPerPacket;
    description.mFramesPerPacket = 1;
    description.mBytesPerFrame = bytesPerPacket;
    description.mChannelsPerFrame = channels;
    description.mBitsPerChannel = bits;
    return description;
}

void logAudioStreamFormat(const CString& heading, const SAudioStreamFormat& format)
{
    logMessage(heading);
    // Ten significant digits show 44100 without trailing zeros and still keep the fraction of a
    // rate such as 22254.54545.
    logMessage(CString("\tSample Rate:        ") + CString::withFormat("%.10g", format.mSampleRate));
    logMessage(CString("\tFormat ID:          ") + CString::forOSType(format.mFormatID, false));
    logMessage(CString("\tFormat Flags:       0x") + CString::withFormat("%x", format.mFormatFlags));
    logMessage(CString("\tBytes per Packet:   ") + CString(format.mBytesPerPacket));
    logMessage(CString("\tFrames per Packet:  ") + CString(format.mFramesPerPacket));
    logMessage(CString("\tBytes per Frame:    ") + CString(format.mBytesPerFrame));
    logMessage(CString("\tChannels per Frame: ") + CString(format.mChannelsPerFrame));
    logMessage(CString("\tBits per Channel:   ") + CString(format.mBitsPerChannel));
}
