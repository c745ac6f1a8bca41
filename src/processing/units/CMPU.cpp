/*
 * Holds the wiring shared by all processing units: the formats and source of each input, the
 * formats of each output, and the counts that decide when a unit goes away. Connecting an input
 * raises the consumer count of the source, and destroying the consumer releases it again, so
 * deleting the sink takes the graph down unit by unit. Reads, resets and logging travel the same
 * connections upstream, from a consumer to its sources. The reading functions here only forward to
 * the source or answer that they are not implemented; the real work belongs to derived units.
 */
#include "processing/units/CMPU.h"

#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"

#include <utility>
#include <vector>

const SAudioReadPosition kMPUContinueReadRequest{SAudioReadPosition::kModeContinue, CTimeInfo()};

UInt32 getMPUAudioDataBufferCount(const CAudioTrackMediaInfo& format)
{
    // Six channels that are not interleaved take 6 buffers, the same interleaved take 1. Anything
    // above 0xFF counts as a wildcard, so 255 gives 255 buffers and 256 gives 1.
    UInt16 channels = format.getChannels();
    // 0 and the wildcards 0xFFFE/0xFFFF are no channel counts.
    if (format.isDataInterleaved() || channels <= 1 || channels > 0xFF)
        return 1;
    return channels;
}

std::unique_ptr<CAudioDataArray> newMPUAudioDataArray(const CAudioTrackMediaInfo& format)
{
    return newMPUAudioDataArray(getMPUAudioDataBufferCount(format));
}

std::unique_ptr<CAudioDataArray> newMPUAudioDataArray(UInt32 bufferCount)
{
    // An array needs at least one buffer, so a process that survives the assertion goes on with 1.
    if (AssertFailIf(bufferCount == 0))
        bufferCount = 1;
    // The byte count is the total for the array, so more buffers mean smaller ones: 1 buffer holds
    // 16384 bytes, 2 hold 8192 each.
    return std::make_unique<CAudioDataArray>(bufferCount, kMPUAudioDataArrayByteCount);
}

void ensureMPUAudioDataCapacity(CAudioData& buffer, UInt32 byteCount)
{
    // Grows but never shrinks. As growing drops the contents, call this before filling the buffer,
    // not halfway through.
    if (buffer.getCapacity() < byteCount)
        buffer.setCapacity(byteCount, false);
}

// All vectors get their size in the constructor and keep it. Format i and source i describe the
// same input, and the pointers the format getters return stay valid as long as the unit.
struct CMPU::SInternals
{
    std::vector<std::unique_ptr<CAudioTrackMediaInfo>> mAudioInFormats;
    std::vector<std::unique_ptr<CAudioTrackMediaInfo>> mAudioOutFormats;
    std::vector<CMPUSource> mAudioSources;
    std::vector<std::unique_ptr<CVideoTrackMediaInfo>> mVideoInFormats;
    std::vector<std::unique_ptr<CVideoTrackMediaInfo>> mVideoOutFormats;
    std::vector<CMPUSource> mVideoSources;
    // Releases received so far, audio and video together; compared with mConsumerCount to find the
    // last one.
    UInt32 mReleaseCount = 0;
    // How many inputs of other units were connected to this unit's outputs.
    UInt32 mConsumerCount = 0;
};

namespace {

template <typename T> std::vector<std::unique_ptr<T>> sMakeFormats(UInt32 count)
{
    std::vector<std::unique_ptr<T>> formats;
    formats.reserve(count);
    // Each track needs an object of its own: a plain resize would leave null pointers, which the
    // format setters dereference.
    for (UInt32 i = 0; i < count; i++)
        formats.push_back(std::make_unique<T>(nullptr));
    return formats;
}

// The fall-back connection of a bad index, for a process that survives the assertion.
const CMPUSource sUnconnected;

} // namespace

// Only inputs get source entries. An output doesn't know who reads it; the unit just counts its
// consumers.
CMPU::CMPU(UInt32 audioIns, UInt32 audioOuts, UInt32 videoIns, UInt32 videoOuts)
    : mInternals(std::make_unique<SInternals>())
{
    mInternals->mAudioInFormats = sMakeFormats<CAudioTrackMediaInfo>(audioIns);
    mInternals->mAudioOutFormats = sMakeFormats<CAudioTrackMediaInfo>(audioOuts);
    mInternals->mAudioSources.resize(audioIns);
    mInternals->mVideoInFormats = sMakeFormats<CVideoTrackMediaInfo>(videoIns);
    mInternals->mVideoOutFormats = sMakeFormats<CVideoTrackMediaInfo>(videoOuts);
    mInternals->mVideoSources.resize(videoIns);
}

// Destruction runs upstream: releasing the last connection to a source disposes of it, and its own
// destructor then releases the units before it. Each entry is emptied before the release, so it
// never points at a unit that may already be gone.
CMPU::~CMPU()
{
    // A source may be released by this unit's inputs more than once (a splitter feeding two inputs of a
    // mixer): each connection counts as one consumer.
    for (CMPUSource& source : mInternals->mAudioSources)
        if (source.mSourceUnit != nullptr)
            std::exchange(source.mSourceUnit, nullptr)->release();
    for (CMPUSource& source : mInternals->mVideoSources)
        if (source.mSourceUnit != nullptr)
            std::exchange(source.mSourceUnit, nullptr)->release();
}

void CMPU::setAudioTrackInSource(UInt32 track, CMPU* source, UInt32 sourceTrack)
{
    if (AssertFailIf(track >= mInternals->mAudioSources.size()))
        return;
    // Connect an input only once: storing a new source neither releases the former one nor lowers
    // its consumer count.
    mInternals->mAudioSources[track] = CMPUSource{source, sourceTrack};
    // Pairs with the one release the destructor gives this connection. A null source leaves the
    // input unconnected and counts nothing.
    if (source != nullptr)
        source->mInternals->mConsumerCount++;
}

TPtrArray<CAudioTrackMediaInfo*> CMPU::getAudioTrackInFormats(UInt32 /*track*/)
{
    return {};
}

Float32 CMPU::getAudioTrackInSampleRate(UInt32 /*track*/)
{
    return CAudioTrackMediaInfo::kSampleRateAny;
}

TPtrArray<CAudioTrackMediaInfo*> CMPU::getAudioTrackOutFormats(UInt32 /*track*/)
{
    return {};
}

Float32 CMPU::getPreferredSampleRate(UInt32 /*track*/)
{
    return CAudioTrackMediaInfo::kSampleRateAny;
}

// Assigns into the existing object instead of replacing it, so pointers obtained earlier from
// getAudioTrackInFormat show the new format.
void CMPU::setAudioTrackInFormat(UInt32 track, const CAudioTrackMediaInfo& format)
{
    if (AssertFailIf(track >= mInternals->mAudioInFormats.size()))
        return;
    *mInternals->mAudioInFormats[track] = format;
}

void CMPU::setAudioTrackOutFormat(UInt32 track, const CAudioTrackMediaInfo& format)
{
    if (AssertFailIf(track >= mInternals->mAudioOutFormats.size()))
        return;
    *mInternals->mAudioOutFormats[track] = format;
}

TPtrArray<CVideoTrackMediaInfo*> CMPU::getVideoTrackInFormats(UInt32 /*track*/)
{
    return {};
}

TPtrArray<CVideoTrackMediaInfo*> CMPU::getVideoTrackOutFormats(UInt32 /*track*/)
{
    return {};
}

void CMPU::setVideoTrackInFormat(UInt32 track, const CVideoTrackMediaInfo& format)
{
    if (AssertFailIf(track >= mInternals->mVideoInFormats.size()))
        return;
    *mInternals->mVideoInFormats[track] = format;
}

void CMPU::setVideoTrackOutFormat(UInt32 track, const CVideoTrackMediaInfo& format)
{
    if (AssertFailIf(track >= mInternals->mVideoOutFormats.size()))
        return;
    *mInternals->mVideoOutFormats[track] = format;
}

// Units that are released by their consumers must be created with new, and nothing may touch the
// unit after this call.
void CMPU::dispose()
{
    delete this;
}

// Logs what lies before the input but not this unit itself; its own line is left to the caller.
// For a reader feeding a converter feeding a writer, the writer's call reaches the converter,
// which first recurses to the reader, so the reader's line comes first and the converter's second.
void CMPU::logAudioSources(UInt32 track, UInt32 indent)
{
    const CMPUSource& source = getAudioTrackInSource(track);
    if (source.mSourceUnit == nullptr) {
        logIndentedLine(indent, CString("Unconnected"));
        return;
    }
    CMPU* unit = source.mSourceUnit;
    // A unit without audio inputs, such as a reader, skips the loop, which ends the recursion. A
    // mixer logs each of its branches in turn, at the same indent.
    for (UInt32 input = 0; input < unit->getAudioTrackInCount(); input++)
        unit->logAudioSources(input, indent);
    // Passes the index of the consumer's input, not mSourceTrack.
    unit->logInstance('CAMI', track, indent);
}

void CMPU::logVideoSources(UInt32 track, UInt32 indent)
{
    const CMPUSource& source = getVideoTrackInSource(track);
    if (source.mSourceUnit == nullptr) {
        logIndentedLine(indent, CString("Unconnected"));
        return;
    }
    CMPU* unit = source.mSourceUnit;
    // Follows video inputs only, so audio inputs of the same unit don't appear in a video
    // pipeline.
    for (UInt32 input = 0; input < unit->getVideoTrackInCount(); input++)
        unit->logVideoSources(input, indent);
    unit->logInstance('CVMI', track, indent);
}

void CMPU::logInstance(UInt32 /*trackKind*/, UInt32 /*track*/, UInt32 /*indent*/) {}

ResultCode CMPU::readAudioData(UInt32 /*track*/, CAudioDataArray* /*buffers*/, STimeInfoAndCount* /*amount*/,
                               const SAudioReadPosition& /*request*/)
{
    return kUnimplementedError;
}

ResultCode CMPU::readVideoData(UInt32 /*track*/, SMPUVideoData* /*data*/, STimeInfoAndCount* /*amount*/,
                               const SAudioReadPosition& /*request*/)
{
    return kUnimplementedError;
}

// Goes through every connection, so a splitter feeding two inputs of a mixer is reset twice. A
// resetSelf must therefore stand being called repeatedly.
void CMPU::reset()
{
    resetSelf();
    for (const CMPUSource& source : mInternals->mAudioSources)
        if (source.mSourceUnit != nullptr)
            source.mSourceUnit->reset();
    for (const CMPUSource& source : mInternals->mVideoSources)
        if (source.mSourceUnit != nullptr)
            source.mSourceUnit->reset();
}

void CMPU::resetSelf() {}

// Gives out the stored object itself, so changes made through the pointer change the unit's
// format. The answer is null only for a bad index.
CAudioTrackMediaInfo* CMPU::getAudioTrackInFormat(UInt32 track) const
{
    if (AssertFailIf(track >= mInternals->mAudioInFormats.size()))
        return nullptr;
    return mInternals->mAudioInFormats[track].get();
}

CAudioTrackMediaInfo* CMPU::getAudioTrackOutFormat(UInt32 track) const
{
    if (AssertFailIf(track >= mInternals->mAudioOutFormats.size()))
        return nullptr;
    return mInternals->mAudioOutFormats[track].get();
}

CVideoTrackMediaInfo* CMPU::getVideoTrackInFormat(UInt32 track) const
{
    if (AssertFailIf(track >= mInternals->mVideoInFormats.size()))
        return nullptr;
    return mInternals->mVideoInFormats[track].get();
}

CVideoTrackMediaInfo* CMPU::getVideoTrackOutFormat(UInt32 track) const
{
    if (AssertFailIf(track >= mInternals->mVideoOutFormats.size()))
        return nullptr;
    return mInternals->mVideoOutFormats[track].get();
}

// Counts the formats; the constructor makes as many sources, so one count bounds both.
UInt32 CMPU::getAudioTrackInCount() const
{
    return UInt32(mInternals->mAudioInFormats.size());
}

UInt32 CMPU::getAudioTrackOutCount() const
{
    return UInt32(mInternals->mAudioOutFormats.size());
}

UInt32 CMPU::getVideoTrackInCount() const
{
    return UInt32(mInternals->mVideoInFormats.size());
}

UInt32 CMPU::getVideoTrackOutCount() const
{
    return UInt32(mInternals->mVideoOutFormats.size());
}

void CMPU::setVideoTrackInSource(UInt32 track, CMPU* source, UInt32 sourceTrack)
{
    if (AssertFailIf(track >= mInternals->mVideoSources.size()))
        return;
    mInternals->mVideoSources[track] = CMPUSource{source, sourceTrack};
    // Audio and video connections share one counter: a reader feeding one audio and one video
    // input has 2 consumers and needs 2 releases.
    if (source != nullptr)
        source->mInternals->mConsumerCount++;
}

const CMPUSource& CMPU::getAudioTrackInSource(UInt32 track) const
{
    // A bad index yields an entry without a unit, so logAudioSources, for one, then writes
    // "Unconnected" instead of reading past the vector.
    if (AssertFailIf(track >= mInternals->mAudioSources.size()))
        return sUnconnected;
    return mInternals->mAudioSources[track];
}

const CMPUSource& CMPU::getVideoTrackInSource(UInt32 track) const
{
    if (AssertFailIf(track >= mInternals->mVideoSources.size()))
        return sUnconnected;
    return mInternals->mVideoSources[track];
}

// Translates an input of this unit into an output of its source: if input 0 was connected to
// output 2 of a reader, reading track 0 here reads track 2 there. The result comes back unchanged,
// end of data included.
ResultCode CMPU::readAudioDataFromSource(UInt32 track, CAudioDataArray* buffers, STimeInfoAndCount* amount,
                                         const SAudioReadPosition& request)
{
    if (AssertFailIf(track >= mInternals->mAudioSources.size()))
        return kAssertFailedError;
    const CMPUSource& source = mInternals->mAudioSources[track];
    // An input nobody connected answers kNilValueError, a track that doesn't exist
    // kAssertFailedError, so the two mistakes can be told apart.
    if (AssertFailIfNil(source.mSourceUnit))
        return kNilValueError;
    return source.mSourceUnit->readAudioData(source.mSourceTrack, buffers, amount, request);
}

ResultCode CMPU::readVideoDataFromSource(UInt32 track, SMPUVideoData* data, STimeInfoAndCount* amount,
                                         const SAudioReadPosition& request)
{
    if (AssertFailIf(track >= mInternals->mVideoSources.size()))
        return kAssertFailedError;
    const CMPUSource& source = mInternals->mVideoSources[track];
    if (AssertFailIfNil(source.mSourceUnit))
        return kNilValueError;
    return source.mSourceUnit->readVideoData(source.mSourceTrack, data, amount, request);
}

// Connect all consumers before the first of them is destroyed: with just one connected so far, its
// release already matches the count and the unit disposes of itself.
void CMPU::release()
{
    mInternals->mReleaseCount++;
    // Must stay the last step, because dispose may delete this unit.
    if (isReleasedByAllConsumers())
        dispose();
}

bool CMPU::isReleasedByAllConsumers() const
{
    // A reader of a file with several tracks feeds only the tracks a job connects (the analyser one
    // audio track at a time): waiting for a release of every output would keep it, and its open file,
    // for ever. A unit nobody connected to counts one consumer per output.
    UInt32 consumers = mInternals->mConsumerCount;
    if (consumers == 0)
        consumers = getAudioTrackOutCount() + getVideoTrackOutCount();
    // With two consumers the first release compares 1 with 2 and the second 2 with 2. With three
    // outputs and one connection, a single release is enough; with no connection it takes three.
    return mInternals->mReleaseCount == consumers;
}

void CMPU::logIndentedLine(UInt32 indent, const CString& text)
{
    // Put together first and logged in one call, so the tabs and the text stay on one line: indent
    // 2 gives two tabs, then the text.
    CString line;
    for (UInt32 i = 0; i < indent; i++)
        line += CString("\t");
    logMessage(line + text);
}

ResultCode CAudioMPU::readVideoData(UInt32 /*track*/, SMPUVideoData* /*data*/, STimeInfoAndCount* /*amount*/,
                                    const SAudioReadPosition& /*request*/)
{
    return kUnimplementedError;
}

ResultCode COutputUnitMPU::readAudioData(UInt32 /*track*/, CAudioDataArray* /*buffers*/,
                                         STimeInfoAndCount* /*amount*/, const SAudioReadPosition& /*request*/)
{
    return kUnimplementedError;
}

ResultCode COutputUnitMPU::readVideoData(UInt32 /*track*/, SMPUVideoData* /*data*/,
                                         STimeInfoAndCount* /*amount*/, const SAudioReadPosition& /*request*/)
{
    return kUnimplementedError;
}

// Pipelines are numbered from 1 in the log, while the calls keep the index from 0.
void COutputUnitMPU::logPipeline()
{
    for (UInt32 input = 0; input < getAudioTrackInCount(); input++) {
        logMessage(CString("\tAudio Pipeline ") + CString(UInt32(input + 1)) + CString(":"));
        logAudioSources(input, 2);
        // logAudioSources stops short of the unit it is called on, so the sink adds its own line
        // last, at the end of its pipeline.
        logInstance('CAMI', input, 2);
    }
    for (UInt32 input = 0; input < getVideoTrackInCount(); input++) {
        logMessage(CString("\tVideo Pipeline ") + CString(UInt32(input + 1)) + CString(":"));
        logVideoSources(input, 2);
        logInstance('CVMI', input, 2);
    }
}

// The video amount is not touched, so after the call it still holds what the caller put there.
ResultCode CAudioOutputUnitMPU::processSlice(STimeInfoAndCount* audioAmount,
                                             STimeInfoAndCount* /*videoAmount*/)
{
    return processAudioSlice(audioAmount);
}
