/*
 * Reads the multi-channel input once per slice and shares that slice among the outputs through one
 * queue each. The list owns the slices, while the queues hold plain pointers to them, so a slice
 * may leave the list only when no queue refers to it. A count in each slice tells when that point
 * is reached.
 */
#include "processing/channels/CAudioChannelSplitterAudioMPU.h"

#include "toolbox/Assertion.h"
#include "toolbox/CString.h"

CAudioChannelSplitterAudioMPU::CAudioChannelSplitterAudioMPU(UInt32 channelCount)
    : CAudioMPU(1, channelCount), mTracks(channelCount)
{
}

CAudioChannelSplitterAudioMPU::~CAudioChannelSplitterAudioMPU() = default;

ResultCode CAudioChannelSplitterAudioMPU::readAudioData(UInt32 track, CAudioDataArray* buffers,
                                                        STimeInfoAndCount* amount,
                                                        const SAudioReadPosition& request)
{
    if (AssertFailIf(track >= mTracks.size()) || AssertFailIfNil(buffers) ||
        AssertFailIf(buffers->getCount() != 1))
        return kParamError;

    UInt32 outputs = UInt32(mTracks.size());
    CAudioChannelSplitterAudioMPUTrack& queue = mTracks[track];
    if (queue.mPending.empty()) {
        auto slice = std::make_unique<CAudioChannelSplitterAudioMPUBuffer>();
        slice->mBuffers = newMPUAudioDataArray(outputs);
        // The read works on a copy of the amount, so a failed read leaves the caller's as it was.
        slice->mAmount = *amount;
        ResultCode result = readAudioDataFromSource(0, slice->mBuffers.get(), &slice->mAmount, request);
        // A failed read, end of data included, is queued for nobody; another output with an empty
        // queue asks the input itself.
        if (result != kNoError)
            return result;
        slice->mOutputsLeft = outputs;
        // The pointers are queued before the move below, which empties the local owner but leaves
        // the slice at its address.
        for (CAudioChannelSplitterAudioMPUTrack& output : mTracks)
            output.mPending.push_back(slice.get());
        mPendingBuffers.push_back(std::move(slice));
    }

    CAudioChannelSplitterAudioMPUBuffer* slice = queue.mPending.front();
    queue.mPending.pop_front();
    CAudioData& out = *buffers->getAudioData(0);
    const CAudioData& channel = *slice->mBuffers->getAudioData(track);
    out = channel;
    static_cast<CTimeInfo&>(out) = static_cast<const CTimeInfo&>(channel);
    static_cast<CTimeInfo&>(*buffers) = static_cast<const CTimeInfo&>(*slice->mBuffers);
    *amount = slice->mAmount;

    // With two outputs the count starts at 2: output 0 takes its channel and leaves 1, output 1
    // leaves 0 and the slice is freed. This must come last, as the copies above read from it.
    if (--slice->mOutputsLeft == 0)
        mPendingBuffers.remove_if([slice](const auto& pending) { return pending.get() == slice; });
    return kNoError;
}

void CAudioChannelSplitterAudioMPU::resetSelf()
{
    // Both sides are cleared together, since a pointer left in a queue would refer to a freed
    // slice.
    for (CAudioChannelSplitterAudioMPUTrack& output : mTracks)
        output.mPending.clear();
    mPendingBuffers.clear();
}

void CAudioChannelSplitterAudioMPU::logInstance(UInt32 /*trackKind*/, UInt32 /*track*/, UInt32 indent)
{
    logIndentedLine(indent, CString("Audio Channel Splitter (") + CString(UInt32(mTracks.size())) +
                                CString(" channels)"));
}
