/*
 * Pulls one slice from each mono input in turn and gathers them in the caller's array. All inputs
 * go through the same one-buffer array, which either holds a copy or borrows the caller's block
 * for the length of one read. Whatever is needed from that array must therefore be taken before
 * the next input is read.
 */
#include "processing/channels/CAudioChannelJoinerAudioMPU.h"

#include "toolbox/Assertion.h"
#include "toolbox/CString.h"

CAudioChannelJoinerAudioMPU::CAudioChannelJoinerAudioMPU(UInt32 channelCount, bool copyBuffers)
    : CAudioMPU(channelCount, 1), mInputBuffers(newMPUAudioDataArray(1)), mCopyBuffers(copyBuffers)
{
}

CAudioChannelJoinerAudioMPU::~CAudioChannelJoinerAudioMPU() = default;

ResultCode CAudioChannelJoinerAudioMPU::readAudioData(UInt32 /*track*/, CAudioDataArray* buffers,
                                                      STimeInfoAndCount* amount,
                                                      const SAudioReadPosition& request)
{
    UInt32 channels = getAudioTrackInCount();
    // More buffers than inputs are accepted; the extra ones are left untouched.
    if (AssertFailIfNil(buffers) || AssertFailIf(buffers->getCount() < channels))
        return kParamError;

    bool ended = false;
    CAudioData& inputBuffer = *mInputBuffers->getAudioData(0);
    for (UInt32 channel = 0; channel < channels; channel++) {
        CAudioData& out = *buffers->getAudioData(channel);
        ResultCode result;
        if (mCopyBuffers) {
            inputBuffer.setCapacity(out.getCapacity(), true);
            result = readAudioDataFromSource(channel, mInputBuffers.get(), amount, request);
            if (result == kNoError) {
                out = inputBuffer;
                static_cast<CTimeInfo&>(out) = static_cast<const CTimeInfo&>(inputBuffer);
            }
        } else {
            // The input fills the caller's own block, growing it if it needs to; nothing is copied.
            out.swap(inputBuffer);
            result = readAudioDataFromSource(channel, mInputBuffers.get(), amount, request);
            // Swapping back comes before the result is looked at, so the caller gets its block
            // back even when the read failed.
            out.swap(inputBuffer);
        }
        // Taken while the shared array still describes input 0; the next pass reads input 1 into
        // it.
        if ((result == kNoError) && (channel == 0))
            static_cast<CTimeInfo&>(*buffers) = static_cast<const CTimeInfo&>(*mInputBuffers);
        // End of data doesn't leave the loop, so the remaining inputs are still read for this
        // slice.
        if (result == kEndOfDataError)
            ended = true;
        else if (result != kNoError)
            return result;
    }
    return ended ? kEndOfDataError : kNoError;
}

void CAudioChannelJoinerAudioMPU::logInstance(UInt32 /*trackKind*/, UInt32 /*track*/, UInt32 indent)
{
    logIndentedLine(indent, CString("Audio Channel Joiner (") +
                                CString(getAudioTrackOutFormat(0)->getChannels()) + CString(" channels)"));
}
