/*
 * Applies fades to float samples in place, in the buffers the source has just filled. Each read
 * settles the sample position of the slice's first frame, from the source's stamp or else from
 * mNextPosition, and hands it to the fades of each channel. Fade times and positions are brought
 * to the out format's rate, so setAudioTrackOutFormat has to run with a real rate before the first
 * read.
 */
#include "processing/fades/CFadesAudioMPU.h"

#include "processing/OfferedFormats.h"
#include "toolbox/Assertion.h"
#include "toolbox/CString.h"

#include <algorithm>

namespace {

// Whether a producer has stamped the slice with its position. The array's time starts as 0 seconds
// without rates, which no stamped position ever is.
bool sHasPosition(const CTimeInfo& time)
{
    switch (time.getUnit()) {
    case CTimeInfo::kUnitSamples:
        return time.getSampleRate() > 0;
    case CTimeInfo::kUnitFrames:
        return time.getFrameRate() > 0;
    default:
        return (time.getSampleRate() > 0) || (time.getSecondCount() != 0);
    }
}

} // namespace

CFadesAudioMPU::CFadesAudioMPU(const TPtrArray<CFade*>& fades) : CAudioMPU(1, 1)
{
    mFades.reserve(fades.getCount());
    // The fades are copied because setAudioTrackOutFormat changes the rate of their times, which
    // must not reach the caller's objects.
    for (UInt32 i = 0; i < fades.getCount(); i++)
        mFades.push_back(*fades.getAt(i));
    setOfferedFormat(*getAudioTrackInFormat(0), CAudioTrackMediaInfo::kCodecTypeFloatPCM, 32,
                     CAudioTrackMediaInfo::kChannelMapAny, false);
    setOfferedFormat(*getAudioTrackOutFormat(0), CAudioTrackMediaInfo::kCodecTypeFloatPCM, 32,
                     CAudioTrackMediaInfo::kChannelMapAny, false);
}

CFadesAudioMPU::~CFadesAudioMPU() = default;

TPtrArray<CAudioTrackMediaInfo*> CFadesAudioMPU::getAudioTrackInFormats(UInt32 track)
{
    return {getAudioTrackInFormat(track)};
}

TPtrArray<CAudioTrackMediaInfo*> CFadesAudioMPU::getAudioTrackOutFormats(UInt32 track)
{
    return {getAudioTrackOutFormat(track)};
}

void CFadesAudioMPU::setAudioTrackOutFormat(UInt32 track, const CAudioTrackMediaInfo& format)
{
    // One format serves both sides: the samples are changed in the caller's own buffers, so
    // nothing could convert between two.
    CMPU::setAudioTrackOutFormat(track, format);
    CMPU::setAudioTrackInFormat(track, format);
    // A wildcard rate is no rate to count samples in.
    Float32 sampleRate = format.getSampleRate();
    if (sampleRate <= 0)
        return;
    for (CFade& fade : mFades) {
        fade.mStartTime.setSampleRate(sampleRate);
        fade.mDuration.setSampleRate(sampleRate);
    }
}

ResultCode CFadesAudioMPU::readAudioData(UInt32 /*track*/, CAudioDataArray* buffers,
                                         STimeInfoAndCount* amount, const SAudioReadPosition& request)
{
    if (AssertFailIfNil(buffers) || AssertFailIf(buffers->getCount() == 0))
        return kParamError;
    // A read that starts elsewhere on the time line moves the own count there, for sources that stamp
    // no position.
    if (request.mMode == SAudioReadPosition::kModeSeek) {
        Float32 sampleRate = getAudioTrackOutFormat(0)->getSampleRate();
        CTimeInfo start = request.mTime;
        if (sampleRate > 0) {
            // A time in samples is rescaled straight from its count: sample 96000 at 48000 Hz
            // becomes 96000 * 44100 / 48000 = 88200 at 44100 Hz. Adding 0.5 before the cast rounds
            // to the nearest sample.
            if ((start.getUnit() == CTimeInfo::kUnitSamples) && (start.getSampleRate() > 0))
                mNextPosition =
                    SInt64(Float64(start.getSampleCount()) * sampleRate / start.getSampleRate() + 0.5);
            else
                mNextPosition = SInt64(Float64(start.getSecondCount()) * sampleRate + 0.5);
        }
    }
    ResultCode result = readAudioDataFromSource(0, buffers, amount, request);
    // End of data leaves here too, before any gain is applied or the position moves on.
    if (result != kNoError)
        return result;

    SInt64 position = mNextPosition;
    if (sHasPosition(*buffers)) {
        // Works on a copy, so the stamp in the buffers stays as the source set it.
        CTimeInfo time = *buffers;
        Float32 sampleRate = getAudioTrackOutFormat(0)->getSampleRate();
        if (sampleRate > 0)
            time.setSampleRate(sampleRate);
        position = time.getSampleCount();
    }
    // Counts on from a stamped position as well, so a later slice without a stamp follows it: 1024
    // frames at 88200 put the next one at 89224.
    mNextPosition = position + buffers->getAudioData(0)->getFrameCount();

    for (const CFade& fade : mFades) {
        // The bitmap has 64 bits, and a shift by 64 or more would be undefined, so channels from
        // 64 on get no fade. A bitmap of 5 selects channels 0 and 2.
        for (UInt32 channel = 0; (channel < buffers->getCount()) && (channel < 64); channel++) {
            if ((fade.mChannelBitmap & (UInt64(1) << channel)) == 0)
                continue;
            CAudioData& buffer = *buffers->getAudioData(channel);
            // The smaller count keeps the gain within the bytes in use: 2048 used bytes hold 512
            // samples, even if the frame count says 1024.
            UInt32 frames =
                std::min(buffer.getFrameCount(), UInt32(buffer.getUsedByteCount() / sizeof(Float32)));
            fade.applyGain(static_cast<Float32*>(buffer.getBytes()), frames, position, 1);
        }
    }
    return kNoError;
}

void CFadesAudioMPU::resetSelf()
{
    // Sources that stamp no position are counted from the start again; the fades and their rates
    // stay.
    mNextPosition = 0;
}

void CFadesAudioMPU::logInstance(UInt32 /*trackKind*/, UInt32 /*track*/, UInt32 indent)
{
    logIndentedLine(indent, CString("Fades Audio MPU"));
}
