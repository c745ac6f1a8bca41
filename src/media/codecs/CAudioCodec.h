// The base of every decoder and encoder. A codec holds the track format it delivers (decoding) or accepts
// (encoding), reaches its stream only through the callbacks its media file installs, and, as an encoder,
// counts the sample frames handed to it so far.
//
// Decoding: the reader picks one of getDecodingAudioTrackMediaInfos, sets it, then calls decode until
// 'OSSt' -39. Encoding: the writer sets the input format and the settings record, calls encode per buffer
// and finish once. A codec belongs to its media file and is used by one thread at a time.
#pragma once

#include "library/CAudioTrackMediaInfo.h"
#include "media/AudioReadPosition.h"
#include "media/CAudioData.h"
#include "media/codecs/AudioCodecCallbacks.h"

#include <optional>

class CAudioCodec
{
public:
    // Flags of updateTrackMediaInfo.
    enum UpdateFlags : UInt32 {
        kUpdateDuration = 8,
        kUpdateBitRate = 16,
    };

    CAudioCodec();
    CAudioCodec(const CAudioCodec& other) = delete;
    CAudioCodec& operator=(const CAudioCodec& other) = delete;
    virtual ~CAudioCodec();

    // The codec ID when this decoder recognises the stream, else 0.
    virtual UInt32 canDecode();
    // The formats this decoder can deliver for the file's track. The entries are kept by the codec and
    // refilled on the next call: the caller copies what it keeps and deletes nothing.
    virtual TPtrArray<CAudioTrackMediaInfo*>
    getDecodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& fileTrack);
    // Copies the chosen format.
    virtual void setDecodingAudioTrackMediaInfo(const CAudioTrackMediaInfo& info);
    // Sets the info's duration (kUpdateDuration, as a sample count at its rate) and its bit rate
    // (kUpdateBitRate) from the stream. Base: 'Core' '!imp'.
    [[nodiscard]] virtual ResultCode updateTrackMediaInfo(CAudioTrackMediaInfo* info, UInt32 flags);
    // Fills the buffer with whole frames of the decoding format and sets its counts and time stamp; mode
    // seek moves to the position's sample count first. 'OSSt' -39 at the end of the stream. Base: 'Core'
    // '!imp'.
    [[nodiscard]] virtual ResultCode decode(CAudioData* data, const SAudioReadPosition& position);

    // The input formats this encoder accepts for the file's output track, kept like the decoding formats.
    // Base: none.
    virtual TPtrArray<CAudioTrackMediaInfo*>
    getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& fileTrack);
    // The codec's settings record (the track's codec settings). Base: ignored.
    virtual void setEncodingSettings(const CData& settings);
    // Packets produced so far; formats write it into their headers. Base: 0.
    virtual UInt32 getEncodedPacketCount();
    // Configuration the container stores with the encoded stream. Base: empty.
    virtual CData getMagicCookie();
    // Frames of priming the encoder put before the first input frame, which the container records so that
    // readers drop them (the stream's frames less these and the padding are the input's). Base: 0.
    virtual UInt32 getPrimingFrameCount();
    // Encodes the buffer and writes it through the write callbacks, adding the frames encoded to duration
    // (the output track's, owned by its file media info). The position already counts this buffer. Base:
    // 'Core' '!imp', for codecs that only decode.
    [[nodiscard]] virtual ResultCode performEncode(CAudioData* data, CTimeInfo* position,
                                                   CTimeInfo* duration);
    // Flushes what is pending and adds the frames flushed to duration. Base: 0.
    [[nodiscard]] virtual ResultCode finishEncode(CTimeInfo* position, CTimeInfo* duration);

    // Store copies.
    void setReadCallbacks(const SAudioCodecReadCallbacks& callbacks);
    void setWriteCallbacks(const SAudioCodecWriteCallbacks& callbacks);
    void setEncodingAudioTrackMediaInfo(const CAudioTrackMediaInfo& info);

    // Moves the encode position to the input format's rate, adds the buffer's frames and encodes it.
    [[nodiscard]] ResultCode encode(CAudioData* data, CTimeInfo* duration);
    [[nodiscard]] ResultCode finish(CTimeInfo* duration);

    const CAudioTrackMediaInfo& getTrackInfo() const { return mTrackInfo; }

protected:
    // Stream access through the installed callbacks: each answers what the callback answers. Without the
    // record or the entry, the getters answer 0, empty data or none and the others 'Core' '!imp', with an
    // error line. Positioning and reading go through the read callbacks when they are installed, else
    // through the write callbacks. On a job's worker whose stop was asked for, reads answer
    // kThreadStoppingError at once.
    UInt64 getStreamLength() const;
    CData getStreamMagicCookie() const;
    const TIArray<SAudioPacketLocationInfo>* getStreamPacketLocations() const;
    // The container's trim; an optional entry: without it the whole stream is audio, and nothing is logged.
    SAudioStreamTrim getStreamTrim() const;
    [[nodiscard]] ResultCode setStreamPosition(SInt32 whence, SInt64 offset) const;
    UInt64 getStreamPosition() const;
    [[nodiscard]] ResultCode readStreamData(CAudioData* data) const;
    // The size bytes at the offset, read in as many parts as the source answers; false when they are not
    // all there.
    [[nodiscard]] bool readStreamBytesAt(UInt64 offset, void* buffer, UInt32 size) const;
    [[nodiscard]] ResultCode writeStreamData(CAudioData* data) const;
    // The file the read stream is; none where the callbacks can't tell (an optional entry: nothing is
    // logged).
    std::optional<SAudioStreamIdentity> getStreamIdentity() const;
    CString getStreamMetadataText(UInt32 itemID) const;

    // The decoding format chosen by the reader, or the format the encoder is fed.
    CAudioTrackMediaInfo mTrackInfo;

private:
    struct SRecord;
    std::unique_ptr<SRecord> mRecord;
};
