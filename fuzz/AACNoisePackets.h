// Which frames of an AAC track's decode come from packets that hold noise-substituted bands. A decoder draws
// the noise of such bands from a generator that runs on from packet to packet, so a read that starts at a
// later packet makes other noise there; every other band decodes the same from any start. A packet is
// decoded three times in a row by a decoder of its own: the second and the third decode make the same
// samples unless the packet draws noise (the decoder's state is then the same but for the generator).
// Where that can't be told (a packet that can't be read or decoded, a decode of no whole thirds), the packet
// counts as one that holds noise.
#pragma once

#include "library/CAudioTrackMediaInfo.h"
#include "media/AudioPacketInfo.h"
#include "media/AudioStreamTrim.h"
#include "media/CAudioData.h"
#include "media/codecs/CCoreAudioAudioCodec.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace fuzz {

class CAACNoisePackets
{
public:
    // The file's bytes (where the packets' offsets point), the track's codec and format as identified, its
    // cookie, its packets as the reader has them (the frames each decodes to) and the trim of its decode.
    CAACNoisePackets(const UInt8* file, size_t size, const CAudioTrackMediaInfo& track, const CData& cookie,
                     const TIArray<SAudioPacketLocationInfo>& packets, const SAudioStreamTrim& trim)
        : mFile(file), mSize(size), mTrack(track), mCookie(cookie), mPackets(packets), mTrim(trim)
    {
        UInt64 start = 0;
        for (UInt32 index = 0; index < packets.getCount(); index++) {
            mStarts.push_back(start);
            start += packets[index].mFramesPerPacket;
        }
    }

    // Whether the whole read's frames [first, first + count) come from a packet that holds noise or from
    // the packets beside one (whose transforms overlap it).
    bool noiseIn(UInt64 first, UInt64 count)
    {
        if (mStarts.empty())
            return true;
        const UInt64 from = first + mTrim.mLeadingFrames, to = from + count;
        auto packetOf = [&](UInt64 frame) {
            return size_t(std::upper_bound(mStarts.begin(), mStarts.end(), frame) - mStarts.begin()) - 1;
        };
        const size_t low = packetOf(from), high = packetOf((to > 0) ? to - 1 : 0);
        // Packets of a few frames each (damaged durations): too many to decode for one block.
        if (high - low > kMostPacketsPerBlock)
            return true;
        for (size_t index = (low > 0) ? low - 1 : 0; index <= std::min(high + 1, mStarts.size() - 1); index++)
            if (holdsNoise(UInt32(index)))
                return true;
        return false;
    }

private:
    static constexpr size_t kMostPacketsPerBlock = 16;
    // Decodes for one input at most, so that a run stays short.
    static constexpr size_t kMostPacketsDecoded = 96;

    struct SSource
    {
        const UInt8* mFile = nullptr;
        size_t mSize = 0;
        UInt64 mPosition = 0;
        CData mCookie;
        TIArray<SAudioPacketLocationInfo> mPackets;
    };

    bool holdsNoise(UInt32 index)
    {
        auto known = mKnown.find(index);
        if (known != mKnown.end())
            return known->second;
        const bool noise = (mKnown.size() >= kMostPacketsDecoded) || decodesWithNoise(index);
        mKnown[index] = noise;
        return noise;
    }

    bool decodesWithNoise(UInt32 index)
    {
        SSource source;
        source.mFile = mFile;
        source.mSize = mSize;
        source.mCookie = mCookie;
        for (int copy = 0; copy < 3; copy++)
            source.mPackets.add(new SAudioPacketLocationInfo(mPackets[index]));
        SAudioCodecReadCallbacks callbacks;
        callbacks.mGetMagicCookie = [](void* context) { return static_cast<SSource*>(context)->mCookie; };
        callbacks.mGetPacketLocations = [](void* context) -> const TIArray<SAudioPacketLocationInfo>* {
            return &static_cast<SSource*>(context)->mPackets;
        };
        callbacks.mSetPosition = [](void* context, SInt32 whence, SInt64 offset) -> ResultCode {
            auto& stream = *static_cast<SSource*>(context);
            if ((whence != 0) || (offset < 0))
                return kParamError;
            stream.mPosition = UInt64(offset);
            return kNoError;
        };
        // Exactly the buffer's capacity, as the file's reader reads.
        callbacks.mReadData = [](void* context, CAudioData* data) -> ResultCode {
            auto& stream = *static_cast<SSource*>(context);
            const UInt64 count = data->getCapacity();
            if ((stream.mPosition > stream.mSize) || (count > stream.mSize - stream.mPosition))
                return kEndOfDataError;
            std::memcpy(data->getBytes(), stream.mFile + stream.mPosition, count);
            data->setUsedByteCount(UInt32(count));
            stream.mPosition += count;
            return kNoError;
        };
        callbacks.mContext = &source;

        CCoreAudioAudioCodec codec(mTrack.getCodecTypeID());
        codec.setReadCallbacks(callbacks);
        TPtrArray<CAudioTrackMediaInfo*> formats = codec.getDecodingAudioTrackMediaInfos(mTrack);
        if (formats.getCount() == 0)
            return true;
        codec.setDecodingAudioTrackMediaInfo(*formats[0]);
        std::vector<UInt8> decoded;
        CAudioData data(16384);
        for (int calls = 0; calls < 64; calls++) {
            ResultCode result = codec.decode(&data, SAudioReadPosition());
            if (result == kEndOfDataError)
                break;
            if (result != kNoError)
                return true;
            const UInt8* bytes = static_cast<const UInt8*>(data.getBytes());
            decoded.insert(decoded.end(), bytes, bytes + data.getUsedByteCount());
        }
        const size_t third = decoded.size() / 3;
        if ((third == 0) || (decoded.size() % 3 != 0))
            return true;
        return std::memcmp(decoded.data() + third, decoded.data() + 2 * third, third) != 0;
    }

    const UInt8* mFile;
    size_t mSize;
    const CAudioTrackMediaInfo& mTrack;
    CData mCookie;
    const TIArray<SAudioPacketLocationInfo>& mPackets;
    SAudioStreamTrim mTrim;
    // The first decoded frame of each packet.
    std::vector<UInt64> mStarts;
    std::map<UInt32, bool> mKnown;
};

} // namespace fuzz
