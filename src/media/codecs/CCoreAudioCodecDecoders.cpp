/*
 * Supplies the converter with compressed packets, finding them by a frame scanner, by a fixed
 * packet size or by the container's packet table. The derived decoders reach the codec's stream
 * through the base class's static functions. A seek replaces the caller's sample position with the
 * first frame of the packet it chose, and readPacketData goes on from that packet. The scanner and
 * fixed-size decoders then depend on where the seek left the scanner or the stream, while the
 * table decoder keeps a packet index and sets the stream position itself before it reads.
 */
#include "media/codecs/CCoreAudioCodecDecoders.h"

#include "media/codecs/CCoreAudioAudioCodec.h"
#include "media/mp3/CMPEGAudioFrameScanner.h"
#include "toolbox/CLogFile.h"

#include <algorithm>
#include <limits>

CCoreAudioCodecDecoder::CCoreAudioCodecDecoder(CCoreAudioAudioCodec& codec,
                                               const platform::SAudioStreamFormat& sourceFormat)
    : mCodec(codec), mSourceFormat(sourceFormat)
{
}

CCoreAudioCodecDecoder::~CCoreAudioCodecDecoder() = default;

UInt32 CCoreAudioCodecDecoder::canDecode()
{
    return 0;
}

ResultCode CCoreAudioCodecDecoder::updateTrackMediaInfo(CAudioTrackMediaInfo*, UInt32)
{
    return kUnimplementedError;
}

CData CCoreAudioCodecDecoder::getMagicCookie()
{
    return CData();
}

SAudioStreamTrim CCoreAudioCodecDecoder::getTrim()
{
    return sGetTrim(mCodec);
}

// This and the functions below take the codec rather than a decoder, so that the scanner's
// callbacks, which are given nothing but a context pointer, can call them too.
SAudioStreamTrim CCoreAudioCodecDecoder::sGetTrim(CCoreAudioAudioCodec& codec)
{
    return codec.getStreamTrim();
}

UInt64 CCoreAudioCodecDecoder::sGetDataLength(CCoreAudioAudioCodec& codec)
{
    return codec.getStreamLength();
}

CData CCoreAudioCodecDecoder::sGetMagicCookie(CCoreAudioAudioCodec& codec)
{
    return codec.getStreamMagicCookie();
}

const TIArray<SAudioPacketLocationInfo>*
CCoreAudioCodecDecoder::sGetPacketLocations(CCoreAudioAudioCodec& codec)
{
    return codec.getStreamPacketLocations();
}

ResultCode CCoreAudioCodecDecoder::sSetPosition(CCoreAudioAudioCodec& codec, SInt32 whence, SInt64 offset)
{
    return codec.setStreamPosition(whence, offset);
}

UInt64 CCoreAudioCodecDecoder::sGetPosition(CCoreAudioAudioCodec& codec)
{
    return codec.getStreamPosition();
}

ResultCode CCoreAudioCodecDecoder::sReadData(CCoreAudioAudioCodec& codec, CAudioData* data)
{
    return codec.readStreamData(data);
}

std::optional<SAudioStreamIdentity> CCoreAudioCodecDecoder::sGetIdentity(CCoreAudioAudioCodec& codec)
{
    return codec.getStreamIdentity();
}

//----------------------------------------------------------------------------------------------------------------------
// MPEG frames

CCoreAudioCodecMPEGDecoder::CCoreAudioCodecMPEGDecoder(CCoreAudioAudioCodec& codec,
                                                       const platform::SAudioStreamFormat& sourceFormat)
    : CCoreAudioCodecDecoder(codec, sourceFormat)
{
    // The context is the codec, not this decoder, so the codec has to live as long as the scanner
    // uses these callbacks. They are complete before open is called, since it may read the stream
    // at once.
    SMPEGAudioFrameScannerCallbacks callbacks;
    callbacks.mGetLength = [](void* context) {
        return sGetDataLength(*static_cast<CCoreAudioAudioCodec*>(context));
    };
    callbacks.mSeek = [](void* context, SInt32 whence, SInt64 offset) {
        return sSetPosition(*static_cast<CCoreAudioAudioCodec*>(context), whence, offset);
    };
    callbacks.mGetPosition = [](void* context) {
        return sGetPosition(*static_cast<CCoreAudioAudioCodec*>(context));
    };
    callbacks.mRead = [](void* context, CAudioData* data) {
        return sReadData(*static_cast<CCoreAudioAudioCodec*>(context), data);
    };
    // An optional can't pass through the callback, so it becomes a bool and an out parameter; the
    // identity is left as it was when the stream has none.
    callbacks.mGetIdentity = [](void* context, SAudioStreamIdentity* identity) {
        std::optional<SAudioStreamIdentity> stream =
            sGetIdentity(*static_cast<CCoreAudioAudioCodec*>(context));
        if (stream)
            *identity = *stream;
        return stream.has_value();
    };
    callbacks.mContext = &codec;
    mScanner = CMPEGAudioFrameScanner::open(callbacks);
}

CCoreAudioCodecMPEGDecoder::~CCoreAudioCodecMPEGDecoder() = default;

UInt32 CCoreAudioCodecMPEGDecoder::canDecode()
{
    // A Xing header without a table of contents doesn't settle the matter here: such a stream
    // falls through to the frame test below and can still be taken as plain frames.
    if (mScanner->hasTableOfContents() && (mScanner->getVBRHeaderID() == 'Xing'))
        return CCoreAudioAudioCodec::kCodecIDMP3VBR;
    // The scanner takes the first four bytes anywhere that look like a frame header, and any data of a
    // few kilobytes has some: plain frames count as MPEG audio only when a second header follows the
    // first frame where its length says.
    if (mScanner->isHeaderValid() && (mScanner->getFrameCount() >= 2))
        return CCoreAudioAudioCodec::kCodecIDMP3CBR;
    return 0;
}

ResultCode CCoreAudioCodecMPEGDecoder::updateTrackMediaInfo(CAudioTrackMediaInfo* info, UInt32 flags)
{
    if ((flags & 1) != 0)
        info->setBits(16);
    // The rate goes in before the duration, which is counted at the rate the info holds. When the
    // duration is asked for alone, the info must already have its rate.
    if ((flags & 2) != 0)
        info->setSampleRate(mScanner->getSampleRate());
    if ((flags & 4) != 0)
        info->setChannelMap(
            (mScanner->getChannelMode() == CMPEGAudioFrameScanner::kChannelModeSingleChannel) ? 1 : 2);
    UInt64 samples = mScanner->getTotalSamples();
    if ((flags & CAudioCodec::kUpdateDuration) != 0) {
        SAudioStreamTrim trim = mScanner->getTrim();
        // The counts are unsigned, so each subtraction is bounded first. With 10000 samples, 1000
        // leading frames and a frame count of 8500, 9000 remain and are cut to 8500. A gap of 300
        // frames at 8000 then leaves 8200; a gap of 800 would take only the 500 frames that lie
        // past 8000.
        UInt64 audio = (samples > trim.mLeadingFrames) ? samples - trim.mLeadingFrames : 0;
        audio = std::min(audio, trim.mFrameCount);
        if (audio > trim.mGapPosition)
            audio -= std::min(audio - trim.mGapPosition, trim.mGapFrames);
        info->getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, SInt64(audio), info->getSampleRate());
    }
    if ((flags & CAudioCodec::kUpdateBitRate) != 0) {
        // A variable bit rate stream's first frame says little about the rest: its average is the bytes
        // of its audio over their duration.
        UInt32 bitRate = mScanner->getBitRate();
        Float32 rate = mScanner->getSampleRate();
        // For example, 4000000 bytes over 11025000 samples at 44100 Hz last 250 seconds, which
        // gives 128000 bits per second. Without samples or a rate the first frame's bit rate
        // stays.
        if ((mScanner->getVBRHeaderID() == 'Xing') && (samples > 0) && (rate > 0)) {
            double average = double(mScanner->getDataLength()) * 8.0 * rate / double(samples);
            // Converting a double too large for UInt32 is undefined, so such an average is
            // ignored.
            if (average < 4294967295.0)
                bitRate = UInt32(average);
        }
        info->setBitRate(bitRate);
    }
    return kNoError;
}

SAudioStreamTrim CCoreAudioCodecMPEGDecoder::getTrim()
{
    return mScanner->getTrim();
}

ResultCode CCoreAudioCodecMPEGDecoder::seek(SInt64& samplePosition)
{
    UInt64 first = 0;
    // A negative position would turn into a huge one as unsigned, so it counts as 0. The caller's
    // position is overwritten even when the scanner reports a failure.
    ResultCode result = mScanner->seekToSample(UInt64(std::max<SInt64>(samplePosition, 0)), first);
    samplePosition = SInt64(first);
    return result;
}

ResultCode CCoreAudioCodecMPEGDecoder::readPacketData(CAudioData* buffer)
{
    return mScanner->readFrame(buffer);
}

//----------------------------------------------------------------------------------------------------------------------
// Fixed-size packets

ResultCode CCoreAudioCodecCBRDecoder::seek(SInt64& samplePosition)
{
    UInt32 bytesPerPacket = mSourceFormat.mBytesPerPacket;
    UInt32 framesPerPacket = mSourceFormat.mFramesPerPacket;
    // The frames are a divisor below, and without a packet size there is no offset to compute.
    if ((bytesPerPacket == 0) || (framesPerPacket == 0)) {
        LogErrorCode(kParamError, CString("seeking packets of no fixed size"));
        return kParamError;
    }
    // With packets of 34 bytes and 64 frames, sample 1000 lies in packet 15: the position becomes
    // 960 and the offset 510, leaving the caller 40 frames to drop.
    SInt64 packet = std::max<SInt64>(samplePosition, 0) / framesPerPacket;
    samplePosition = packet * framesPerPacket;
    SInt64 offset;
    // The new sample position can't exceed the one asked for, but the byte offset can be larger
    // than both, so this product alone is checked.
    if (__builtin_mul_overflow(packet, SInt64(bytesPerPacket), &offset))
        return kParamError;
    return sSetPosition(mCodec, 0, offset);
}

ResultCode CCoreAudioCodecCBRDecoder::readPacketData(CAudioData* buffer)
{
    UInt32 bytesPerPacket = mSourceFormat.mBytesPerPacket;
    if (bytesPerPacket == 0) {
        LogErrorCode(kParamError, CString("reading packets of no fixed size"));
        return kParamError;
    }
    // At least one packet, whatever a cookie made the packets.
    UInt32 capacity = buffer->getCapacity() - (buffer->getCapacity() % bytesPerPacket);
    // A read that ended inside a packet would make the next one start there, so the capacity is
    // rounded down to whole packets: 16384 bytes become 16354 for packets of 34. A packet larger
    // than the buffer rounds to 0, and the buffer grows to hold one.
    buffer->setCapacity(std::max(capacity, bytesPerPacket), true);
    buffer->clear();
    ResultCode result = sReadData(mCodec, buffer);
    if (result != kNoError)
        return result;
    // If 100 bytes arrive for packets of 34, two packets and 68 bytes are kept.
    UInt32 packets = buffer->getUsedByteCount() / bytesPerPacket;
    // A partial packet at the end of the stream is no packet.
    buffer->setUsedByteCount(packets * bytesPerPacket);
    buffer->setPacketCount(packets);
    buffer->setFrameCount(packets * mSourceFormat.mFramesPerPacket);
    return kNoError;
}

CData CCoreAudioCodecCBRWithMagicCookieDecoder::getMagicCookie()
{
    return sGetMagicCookie(mCodec);
}

//----------------------------------------------------------------------------------------------------------------------
// Packet tables

CData CCoreAudioCodecVBRDecoder::getMagicCookie()
{
    return sGetMagicCookie(mCodec);
}

ResultCode CCoreAudioCodecVBRDecoder::seek(SInt64& samplePosition)
{
    SInt64 wanted = std::max<SInt64>(samplePosition, 0);
    // Without a packet table the seek succeeds at the start, and the next readPacketData answers
    // the end of the data.
    mPacketIndex = 0;
    samplePosition = 0;
    const TIArray<SAudioPacketLocationInfo>* packets = sGetPacketLocations(mCodec);
    if (packets == nullptr)
        return kNoError;
    // Packets may differ in frames (the last one mostly): their starts are counted.
    UInt32 count = packets->getCount();
    UInt32 index = 0;
    SInt64 start = 0;
    // Stops at the packet whose frames reach past the wanted one. With packets of 1024 frames,
    // 5000 stops at index 4, which starts at 4096. Packets of no frames are stepped over.
    while ((index < count) && (start + SInt64((*packets)[index].mFramesPerPacket) <= wanted)) {
        start += (*packets)[index].mFramesPerPacket;
        index++;
    }
    // A frame past the table's frames lies in the last packet: a decoder makes its every frame where the
    // table counts only the audio in it (an AAC stream's last packet, nothing saying where its audio ends).
    if ((index == count) && (count > 0)) {
        index--;
        start -= (*packets)[index].mFramesPerPacket;
    }
    // An AAC packet's transform overlaps the packet before: that one is decoded first, and dropped.
    bool overlaps = (mSourceFormat.mFormatID == platform::kAudioFormatAACLowComplexity) ||
                    (mSourceFormat.mFormatID == platform::kAudioFormatAACLowDelay);
    // In the same example decoding starts at index 3, frame 3072, and 1928 frames are to be
    // dropped. The first packet has none before it. A position past the table steps back twice,
    // once above and once here.
    if (overlaps && (index > 0) && (index <= count)) {
        index--;
        start -= (*packets)[index].mFramesPerPacket;
    }
    mPacketIndex = index;
    samplePosition = start;
    return kNoError;
}

ResultCode CCoreAudioCodecVBRDecoder::readPacketData(CAudioData* buffer)
{
    const TIArray<SAudioPacketLocationInfo>* packets = sGetPacketLocations(mCodec);
    if ((packets == nullptr) || (mPacketIndex >= packets->getCount()))
        return kEndOfDataError;
    const SAudioPacketLocationInfo& packet = (*packets)[mPacketIndex];
    // The table's values are checked before they are used: the size decides how much is allocated,
    // and a larger offset would turn negative as SInt64.
    if ((packet.mBytesPerPacket == 0) || (packet.mBytesPerPacket > kMaxPacketSize) ||
        (packet.mByteOffset > UInt64(std::numeric_limits<SInt64>::max()))) {
        LogErrorCode(kParamError, CString("reading packet ") + CString(mPacketIndex) + CString(" of ") +
                                      CString(packet.mBytesPerPacket) + CString(" bytes"));
        return kParamError;
    }
    // The read is given no length of its own, so the capacity is set to exactly this packet's size
    // to keep the following bytes out.
    buffer->setCapacity(packet.mBytesPerPacket, true);
    buffer->clear();
    ResultCode result = sSetPosition(mCodec, 0, SInt64(packet.mByteOffset));
    if (result == kNoError)
        result = sReadData(mCodec, buffer);
    if (result != kNoError)
        return result;
    buffer->setFrameCount(packet.mFramesPerPacket);
    buffer->setPacketCount(1);
    // The index moves only after a successful read, so a failed call leaves the same packet next.
    mPacketIndex++;
    return kNoError;
}
