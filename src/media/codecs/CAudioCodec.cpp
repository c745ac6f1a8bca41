/*
 * Supplies the default answers a codec inherits, and the plumbing between a codec and its stream.
 * Callbacks and the track format are stored first; encode then advances a running position and
 * hands the buffer to the virtual performEncode, and finish passes the same position to
 * finishEncode. Derived codecs reach the stream through the protected helpers, which look up the
 * matching callback at each call and have a fallback answer when it is absent.
 */
#include "media/codecs/CAudioCodec.h"

#include "framework/CThreadX.h"

#include "toolbox/CLogFile.h"

#include <algorithm>
#include <limits>
#include <optional>

// The optionals tell a set that was never installed from one installed with null entries. The
// positioning and reading helpers depend on that difference when they choose between the two sets.
struct CAudioCodec::SRecord
{
    std::optional<SAudioCodecReadCallbacks> mReadCallbacks;
    std::optional<SAudioCodecWriteCallbacks> mWriteCallbacks;
    // Sample frames handed to the encoder so far.
    CTimeInfo mEncodePosition;
};

// The record is created here and not replaced in this class, so the other methods dereference
// mRecord without a check.
CAudioCodec::CAudioCodec() : mTrackInfo(nullptr), mRecord(std::make_unique<SRecord>()) {}

// Defined here, where SRecord is complete, because unique_ptr needs the full type to delete it.
CAudioCodec::~CAudioCodec() = default;

UInt32 CAudioCodec::canDecode()
{
    return 0;
}

TPtrArray<CAudioTrackMediaInfo*> CAudioCodec::getDecodingAudioTrackMediaInfos(const CAudioTrackMediaInfo&)
{
    return TPtrArray<CAudioTrackMediaInfo*>();
}

void CAudioCodec::setDecodingAudioTrackMediaInfo(const CAudioTrackMediaInfo& info)
{
    mTrackInfo = info;
}

ResultCode CAudioCodec::updateTrackMediaInfo(CAudioTrackMediaInfo*, UInt32)
{
    return kUnimplementedError;
}

ResultCode CAudioCodec::decode(CAudioData*, const SAudioReadPosition&)
{
    return kUnimplementedError;
}

TPtrArray<CAudioTrackMediaInfo*> CAudioCodec::getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo&)
{
    return TPtrArray<CAudioTrackMediaInfo*>();
}

void CAudioCodec::setEncodingSettings(const CData&) {}

UInt32 CAudioCodec::getEncodedPacketCount()
{
    return 0;
}

CData CAudioCodec::getMagicCookie()
{
    return CData();
}

UInt32 CAudioCodec::getPrimingFrameCount()
{
    return 0;
}

ResultCode CAudioCodec::performEncode(CAudioData*, CTimeInfo*, CTimeInfo*)
{
    return kUnimplementedError;
}

// Succeeds, unlike performEncode, so an encoder that holds nothing back between buffers needs no
// override.
ResultCode CAudioCodec::finishEncode(CTimeInfo*, CTimeInfo*)
{
    return kNoError;
}

// Replaces the whole set: an entry left null in the new one is not filled from the old.
void CAudioCodec::setReadCallbacks(const SAudioCodecReadCallbacks& callbacks)
{
    mRecord->mReadCallbacks = callbacks;
}

void CAudioCodec::setWriteCallbacks(const SAudioCodecWriteCallbacks& callbacks)
{
    mRecord->mWriteCallbacks = callbacks;
}

void CAudioCodec::setEncodingAudioTrackMediaInfo(const CAudioTrackMediaInfo& info)
{
    // The same member that holds the decoding format, so one codec object has a single format and
    // the last setter wins.
    mTrackInfo = info;
}

// The input format must be set first, since the position takes its rate from it. The position is
// the stored one, not a copy, so what performEncode does to it carries into the next call.
ResultCode CAudioCodec::encode(CAudioData* data, CTimeInfo* duration)
{
    CTimeInfo& position = mRecord->mEncodePosition;
    position.setSampleRate(mTrackInfo.getSampleRate());
    // Counted before encoding, so performEncode sees the end of its buffer: with two buffers of
    // 1024 frames the second call sees 2048, and the buffer starts at 2048 - 1024. The count stays
    // advanced if encoding fails.
    position.addSamples(data->getFrameCount());
    return performEncode(data, &position, duration);
}

ResultCode CAudioCodec::finish(CTimeInfo* duration)
{
    return finishEncode(&mRecord->mEncodePosition, duration);
}

//----------------------------------------------------------------------------------------------------------------------
// Stream access

// A codec asking for an entry its format did not install is a wrong pairing of codec and format: say
// which entry, where the codec asked.
#define LogMissingCallback(entry)                                                                            \
    LogErrorCode(kUnimplementedError, CString("calling the stream callback " entry))

UInt64 CAudioCodec::getStreamLength() const
{
    const auto& callbacks = mRecord->mReadCallbacks;
    if (!callbacks || (callbacks->mGetDataLength == nullptr)) {
        LogMissingCallback("getDataLength");
        // An empty stream may also answer 0; only the log line tells the two apart.
        return 0;
    }
    return callbacks->mGetDataLength(callbacks->mContext);
}

CData CAudioCodec::getStreamMagicCookie() const
{
    const auto& callbacks = mRecord->mReadCallbacks;
    if (!callbacks || (callbacks->mGetMagicCookie == nullptr)) {
        LogMissingCallback("getMagicCookie");
        return CData();
    }
    return callbacks->mGetMagicCookie(callbacks->mContext);
}

// Null stands for a missing entry, so callers must test the pointer before using the array.
const TIArray<SAudioPacketLocationInfo>* CAudioCodec::getStreamPacketLocations() const
{
    const auto& callbacks = mRecord->mReadCallbacks;
    if (!callbacks || (callbacks->mGetPacketLocations == nullptr)) {
        LogMissingCallback("getPacketLocations");
        return nullptr;
    }
    return callbacks->mGetPacketLocations(callbacks->mContext);
}

SAudioStreamTrim CAudioCodec::getStreamTrim() const
{
    const auto& callbacks = mRecord->mReadCallbacks;
    if (!callbacks || (callbacks->mGetTrim == nullptr))
        return SAudioStreamTrim();
    return callbacks->mGetTrim(callbacks->mContext);
}

std::optional<SAudioStreamIdentity> CAudioCodec::getStreamIdentity() const
{
    const auto& callbacks = mRecord->mReadCallbacks;
    SAudioStreamIdentity identity;
    // The order matters: the callback runs only once it is known to exist, and its false result
    // discards whatever it left in identity.
    if (!callbacks || (callbacks->mGetIdentity == nullptr) ||
        !callbacks->mGetIdentity(callbacks->mContext, &identity))
        return std::nullopt;
    return identity;
}

ResultCode CAudioCodec::setStreamPosition(SInt32 whence, SInt64 offset) const
{
    // The choice is by set, not by entry. When read callbacks are installed without this entry,
    // the call fails rather than moving the stream behind the write callbacks.
    if (mRecord->mReadCallbacks) {
        if (mRecord->mReadCallbacks->mSetPosition != nullptr)
            return mRecord->mReadCallbacks->mSetPosition(mRecord->mReadCallbacks->mContext, whence, offset);
    } else if (mRecord->mWriteCallbacks && (mRecord->mWriteCallbacks->mSetPosition != nullptr))
        return mRecord->mWriteCallbacks->mSetPosition(mRecord->mWriteCallbacks->mContext, whence, offset);
    LogMissingCallback("setPosition");
    return kUnimplementedError;
}

UInt64 CAudioCodec::getStreamPosition() const
{
    if (mRecord->mReadCallbacks) {
        if (mRecord->mReadCallbacks->mGetPosition != nullptr)
            return mRecord->mReadCallbacks->mGetPosition(mRecord->mReadCallbacks->mContext);
    } else if (mRecord->mWriteCallbacks && (mRecord->mWriteCallbacks->mGetPosition != nullptr))
        return mRecord->mWriteCallbacks->mGetPosition(mRecord->mWriteCallbacks->mContext);
    LogMissingCallback("getPosition");
    return 0;
}

ResultCode CAudioCodec::readStreamData(CAudioData* data) const
{
    // A job's stop waits for the step it is in, and one read from a position may walk a whole file first:
    // the walk ends at its next read instead.
    if (CThreadX::isCurrentJobStopping()) {
        // Clears the count so that a caller looking at it doesn't take bytes from an earlier read
        // for new ones.
        data->setUsedByteCount(0);
        return kThreadStoppingError;
    }
    if (mRecord->mReadCallbacks) {
        if (mRecord->mReadCallbacks->mReadData != nullptr)
            return mRecord->mReadCallbacks->mReadData(mRecord->mReadCallbacks->mContext, data);
    } else if (mRecord->mWriteCallbacks && (mRecord->mWriteCallbacks->mReadData != nullptr))
        return mRecord->mWriteCallbacks->mReadData(mRecord->mWriteCallbacks->mContext, data);
    LogMissingCallback("readData");
    return kUnimplementedError;
}

bool CAudioCodec::readStreamBytesAt(UInt64 offset, void* buffer, UInt32 size) const
{
    // Callbacks take a signed offset, and one above the SInt64 maximum would turn negative in the
    // cast.
    if ((offset > UInt64(std::numeric_limits<SInt64>::max())) ||
        (setStreamPosition(kAudioStreamFromStart, SInt64(offset)) != kNoError))
        return false;
    auto* bytes = static_cast<UInt8*>(buffer);
    // Each pass asks for what is still lacking, placed right after what has arrived: for 10 bytes,
    // a first answer of 4 leads to a request for 6 at bytes + 4. A size of 0 only moves the stream
    // and succeeds.
    for (UInt32 done = 0; done < size;) {
        CAudioData data(bytes + done, size - done, 0, 0, 0);
        // A read of no bytes counts as the end; without this test the loop would never finish. On
        // failure the buffer may already be partly filled.
        if ((readStreamData(&data) != kNoError) || (data.getUsedByteCount() == 0))
            return false;
        // The clamp keeps done from passing size, which would make the unsigned size - done wrap
        // to a huge request.
        done += std::min(data.getUsedByteCount(), size - done);
    }
    return true;
}

ResultCode CAudioCodec::writeStreamData(CAudioData* data) const
{
    const auto& callbacks = mRecord->mWriteCallbacks;
    if (!callbacks || (callbacks->mWriteData == nullptr)) {
        LogMissingCallback("writeData");
        return kUnimplementedError;
    }
    return callbacks->mWriteData(callbacks->mContext, data);
}

CString CAudioCodec::getStreamMetadataText(UInt32 itemID) const
{
    const auto& callbacks = mRecord->mWriteCallbacks;
    if (!callbacks || (callbacks->mGetMetadataText == nullptr)) {
        LogMissingCallback("getMetadataText");
        return CString();
    }
    return callbacks->mGetMetadataText(callbacks->mContext, itemID);
}
