#include "processing/channels/CChannelRemapperAudioMPU.h"

#include "processing/OfferedFormats.h"
#include "processing/channels/SurroundChannelOrders.h"
#include "toolbox/Assertion.h"
#include "toolbox/CString.h"

#include <algorithm>
#include <cstring>

namespace {

// Shared by every remapper; callers never free them.
CAudioTrackMediaInfo* sIntegerOutFormat()
{
    static CAudioTrackMediaInfo format(nullptr);
    static bool made =
        (setOfferedFormat(format, CAudioTrackMediaInfo::kCodecTypeIntegerPCM, CAudioTrackMediaInfo::kBitsAny,
                          CAudioTrackMediaInfo::kChannelMapAny, false),
         true);
    (void)made;
    return &format;
}

CAudioTrackMediaInfo* sFloatOutFormat()
{
    static CAudioTrackMediaInfo format(nullptr);
    static bool made = (setOfferedFormat(format, CAudioTrackMediaInfo::kCodecTypeFloatPCM, 32,
                                         CAudioTrackMediaInfo::kChannelMapAny, false),
                        true);
    (void)made;
    return &format;
}

} // namespace

CChannelRemapperAudioMPU::CChannelRemapperAudioMPU() : CAudioMPU(1, 1) {}

CChannelRemapperAudioMPU::~CChannelRemapperAudioMPU() = default;

bool CChannelRemapperAudioMPU::sNeedsRemapping(UInt16 sourceChannelMap, UInt16 destinationChannelMap)
{
    SurroundChannelOrders::SourceChannels picked;
    return SurroundChannelOrders::needsRemapping(sourceChannelMap, destinationChannelMap) ||
           SurroundChannelOrders::getPickedChannels(sourceChannelMap, destinationChannelMap, picked);
}

void CChannelRemapperAudioMPU::setChannelLayouts(UInt16 sourceChannelMap, UInt16 destinationChannelMap)
{
    mLayoutsSet = true;
    getAudioTrackInFormat(0)->setChannelMap(sourceChannelMap);
    getAudioTrackOutFormat(0)->setChannelMap(destinationChannelMap);
}

void CChannelRemapperAudioMPU::setSourceChannels(const SurroundChannelOrders::SourceChannels& channels)
{
    mHasSourceChannels = true;
    mSourceChannels = channels;
}

TPtrArray<CAudioTrackMediaInfo*> CChannelRemapperAudioMPU::getAudioTrackInFormats(UInt32 track)
{
    return {getAudioTrackInFormat(track)};
}

TPtrArray<CAudioTrackMediaInfo*> CChannelRemapperAudioMPU::getAudioTrackOutFormats(UInt32 /*track*/)
{
    return {sIntegerOutFormat(), sFloatOutFormat()};
}

void CChannelRemapperAudioMPU::setAudioTrackOutFormat(UInt32 track, const CAudioTrackMediaInfo& format)
{
    // Once the layouts are named, a format set later must change neither of them: a plain channel count
    // from the unit below, say, would have the unit pass every channel through in the wrong order.
    UInt16 inChannelMap = getAudioTrackInFormat(track)->getChannelMap();
    UInt16 outChannelMap = getAudioTrackOutFormat(track)->getChannelMap();
    CMPU::setAudioTrackOutFormat(track, format);
    CMPU::setAudioTrackInFormat(track, format);
    if (mLayoutsSet) {
        getAudioTrackInFormat(track)->setChannelMap(inChannelMap);
        getAudioTrackOutFormat(track)->setChannelMap(outChannelMap);
    }
}

void CChannelRemapperAudioMPU::setAudioTrackInFormat(UInt32 track, const CAudioTrackMediaInfo& format)
{
    // The unit below may describe its channels by their count alone: a split-file reader knows only how
    // many files it reads, not which speaker each holds. The layout named for the source stands.
    UInt16 inChannelMap = getAudioTrackInFormat(track)->getChannelMap();
    CMPU::setAudioTrackInFormat(track, format);
    if (mLayoutsSet)
        getAudioTrackInFormat(track)->setChannelMap(inChannelMap);
}

ResultCode CChannelRemapperAudioMPU::readAudioData(UInt32 /*track*/, CAudioDataArray* buffers,
                                                   STimeInfoAndCount* amount,
                                                   const SAudioReadPosition& request)
{
    if (AssertFailIfNil(buffers))
        return kParamError;
    const CAudioTrackMediaInfo& inFormat = *getAudioTrackInFormat(0);
    if (!mBuffers)
        mBuffers = newMPUAudioDataArray(getMPUAudioDataBufferCount(inFormat));

    ResultCode result = readAudioDataFromSource(0, mBuffers.get(), amount, request);
    if (result != kNoError)
        return result;

    // The slice keeps its position for the units after this one (the fades place their curves by it).
    static_cast<CTimeInfo&>(*buffers) = static_cast<const CTimeInfo&>(*mBuffers);

    UInt32 channels = inFormat.getChannels();
    const UInt16 outChannelMap = getAudioTrackOutFormat(0)->getChannelMap();
    SurroundChannelOrders::SourceChannels picked = mSourceChannels;
    if ((mHasSourceChannels ||
         SurroundChannelOrders::getPickedChannels(inFormat.getChannelMap(), outChannelMap, picked)) &&
        (mBuffers->getCount() == channels) &&
        (buffers->getCount() == CAudioTrackMediaInfo::sGetChannelsFromChannelMap(outChannelMap))) {
        for (UInt32 out = 0; out < buffers->getCount(); out++) {
            CAudioData& buffer = *buffers->getAudioData(out);
            if (picked[out] < mBuffers->getCount()) {
                buffer = *mBuffers->getAudioData(picked[out]);
                continue;
            }
            // A speaker the source lacks: silence as long as the slice. Taking another speaker's channel
            // would put that speaker's sound where the file says this one is.
            buffer = *mBuffers->getAudioData(0);
            const bool offsetBinary = (inFormat.getBits() == 8) && inFormat.isDataOffsetBinary();
            std::memset(buffer.getBytes(), offsetBinary ? 0x80 : 0, buffer.getUsedByteCount());
        }
        return kNoError;
    }
    if ((channels <= SurroundChannelOrders::kMaxChannelCount) && (mBuffers->getCount() == channels) &&
        (buffers->getCount() == channels)) {
        SurroundChannelOrders::SourceChannels sources = SurroundChannelOrders::getSourceChannels(
            inFormat.getChannelMap(), getAudioTrackOutFormat(0)->getChannelMap());
        for (UInt32 out = 0; out < channels; out++)
            *buffers->getAudioData(out) = *mBuffers->getAudioData(sources[out]);
        return kNoError;
    }

    // Nothing to reorder: every channel goes through in place.
    UInt32 count = std::min(buffers->getCount(), mBuffers->getCount());
    for (UInt32 channel = 0; channel < count; channel++)
        *buffers->getAudioData(channel) = *mBuffers->getAudioData(channel);
    return kNoError;
}

void CChannelRemapperAudioMPU::logInstance(UInt32 /*trackKind*/, UInt32 /*track*/, UInt32 indent)
{
    logIndentedLine(indent, CString("ChannelRemapper Audio MPU (") +
                                getAudioTrackInFormat(0)->getChannelMapName() + CString(" to ") +
                                getAudioTrackOutFormat(0)->getChannelMapName() + CString(")"));
}
