// The base of every media processing unit (MPU). Units form a pull graph: each input track of a unit is
// connected to one output track of another unit (its source), and a sink at the end of the graph (a file
// writer, the analyser, the player output) asks its source for the next slice, which asks its own source,
// down to a file reader. Nothing pushes.
//
// Ownership: whoever builds a graph keeps only its sink and deletes it. A unit's destructor releases each
// of its connected sources once; a source whose every output has been released disposes of itself, so a
// reader feeding an audio and a video consumer lives until the second of them is gone.
//
// Track formats are CAudioTrackMediaInfo values with wildcards: bits 255 any, 253 unknown; sample rate
// -10 any, -11 "ask the unit" (getPreferredSampleRate), 0 "the default" in a chain builder rate argument;
// channel map 0xFFFF any, 0xFFFD unknown.
//
// Samples travel in CAudioDataArray values: one buffer when the format is interleaved or mono, one buffer
// per channel otherwise. End of data ('OSSt' -39, kEndOfDataError) is not an error: every unit passes it on
// unchanged, and after it the buffers' counts are stale. A graph is used by one thread at a time.
#pragma once

#include "library/CAudioTrackMediaInfo.h"
#include "library/CVideoTrackMediaInfo.h"
#include "media/AudioReadPosition.h"
#include "media/CAudioDataArray.h"
#include "toolbox/CArray.h"

#include <memory>

class CMPU;
class CString;

// One connection: the unit an input reads from (not owned, none while unconnected) and which of its
// output tracks.
struct CMPUSource
{
    CMPU* mSourceUnit = nullptr;
    UInt32 mSourceTrack = 0;
};

// How much a read delivered: the amount as a time value (the delivering unit's out rate and its frame
// count) and a count that units forward unchanged and never set themselves.
struct STimeInfoAndCount
{
    CTimeInfo mTimeInfo;
    SInt64 mCount = 0;
};

// One video slice: the frame record a media file fills and the number of frames it holds.
struct SMPUVideoData
{
    void* mFrame = nullptr;
    UInt32 mFrameCount = 0;
};

// Every buffer array a unit makes for itself holds this many bytes in total, shared equally by its
// buffers; code that fills a buffer grows it when it needs more room.
constexpr UInt32 kMPUAudioDataArrayByteCount = 16384;

// The request every sink passes down: go on where the last read ended. A request in seek mode (with a
// time) travels down to the media file unchanged.
extern const SAudioReadPosition kMPUContinueReadRequest;

// A unit's own buffer array for a format: one buffer for interleaved or mono data, else one per channel,
// kMPUAudioDataArrayByteCount bytes in total. A format without a channel count (0 or a wildcard) gets one
// buffer.
std::unique_ptr<CAudioDataArray> newMPUAudioDataArray(const CAudioTrackMediaInfo& format);
// The same with an explicit number of buffers (at least 1).
std::unique_ptr<CAudioDataArray> newMPUAudioDataArray(UInt32 bufferCount);
// How many buffers a format's data takes: 1 when interleaved or mono, else its channel count.
UInt32 getMPUAudioDataBufferCount(const CAudioTrackMediaInfo& format);
// Grows the buffer to hold at least byteCount bytes (its contents and counts are not kept when it grows).
void ensureMPUAudioDataCapacity(CAudioData& buffer, UInt32 byteCount);

class CMPU
{
public:
    // Track counts are fixed for the unit's life. Each input starts unconnected; each track's format is a
    // default track format (float PCM, 44100 Hz, stereo, interleaved).
    CMPU(UInt32 audioIns, UInt32 audioOuts, UInt32 videoIns, UInt32 videoOuts);
    CMPU(const CMPU&) = delete;
    CMPU& operator=(const CMPU&) = delete;
    // Releases every connected source once: the audio inputs in order, then the video inputs.
    virtual ~CMPU();

    // Stores the connection of an audio input. The unit does not take the source: it releases it when it
    // is destroyed.
    virtual void setAudioTrackInSource(UInt32 track, CMPU* source, UInt32 sourceTrack);
    // The formats an input or output accepts or offers: the array is the caller's, its items the unit's.
    // None in the base.
    virtual TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 track);
    // -10 (any); nothing calls it.
    virtual Float32 getAudioTrackInSampleRate(UInt32 track);
    virtual TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 track);
    // -10 (any) unless a unit has a rate it wants.
    virtual Float32 getPreferredSampleRate(UInt32 track);
    // Copy the format into the unit. Units that pass it on do so after calling these.
    virtual void setAudioTrackInFormat(UInt32 track, const CAudioTrackMediaInfo& format);
    virtual void setAudioTrackOutFormat(UInt32 track, const CAudioTrackMediaInfo& format);
    virtual TPtrArray<CVideoTrackMediaInfo*> getVideoTrackInFormats(UInt32 track);
    virtual TPtrArray<CVideoTrackMediaInfo*> getVideoTrackOutFormats(UInt32 track);
    virtual void setVideoTrackInFormat(UInt32 track, const CVideoTrackMediaInfo& format);
    virtual void setVideoTrackOutFormat(UInt32 track, const CVideoTrackMediaInfo& format);
    // Deletes the unit at once.
    virtual void dispose();
    // Log the pipeline upstream of an input, one line per unit from the reader down, at indent tabs;
    // "Unconnected" for an input without a source.
    virtual void logAudioSources(UInt32 track, UInt32 indent);
    virtual void logVideoSources(UInt32 track, UInt32 indent);
    // The unit's own line (trackKind 'CAMI' or 'CVMI', the consumer's input index); nothing in the base.
    virtual void logInstance(UInt32 trackKind, UInt32 track, UInt32 indent);
    // Fills the caller's buffers with the next samples of an output track, sets every buffer's counts and
    // the amount (the out format's rate, the frames delivered). 0, kEndOfDataError, or an error that ends
    // the run. 'Core' '!imp' in the base.
    [[nodiscard]] virtual ResultCode readAudioData(UInt32 track, CAudioDataArray* buffers,
                                                   STimeInfoAndCount* amount,
                                                   const SAudioReadPosition& request);
    [[nodiscard]] virtual ResultCode readVideoData(UInt32 track, SMPUVideoData* data,
                                                   STimeInfoAndCount* amount,
                                                   const SAudioReadPosition& request);
    // resetSelf, then reset of every connected audio source, then of every connected video source.
    virtual void reset();
    // Forget buffered state; nothing in the base.
    virtual void resetSelf();

    // The stored formats, by pointer (owned by the unit). An index beyond the counts is a programming
    // error naming the operation.
    CAudioTrackMediaInfo* getAudioTrackInFormat(UInt32 track) const;
    CAudioTrackMediaInfo* getAudioTrackOutFormat(UInt32 track) const;
    CVideoTrackMediaInfo* getVideoTrackInFormat(UInt32 track) const;
    CVideoTrackMediaInfo* getVideoTrackOutFormat(UInt32 track) const;

    UInt32 getAudioTrackInCount() const;
    UInt32 getAudioTrackOutCount() const;
    UInt32 getVideoTrackInCount() const;
    UInt32 getVideoTrackOutCount() const;

    void setVideoTrackInSource(UInt32 track, CMPU* source, UInt32 sourceTrack);
    // The connection of an input ({none, 0} while unconnected).
    const CMPUSource& getAudioTrackInSource(UInt32 track) const;
    const CMPUSource& getVideoTrackInSource(UInt32 track) const;

    // readAudioData of the unit connected to an audio input, with its output track. The input must exist
    // and be connected.
    [[nodiscard]] ResultCode readAudioDataFromSource(UInt32 track, CAudioDataArray* buffers,
                                                     STimeInfoAndCount* amount,
                                                     const SAudioReadPosition& request);
    [[nodiscard]] ResultCode readVideoDataFromSource(UInt32 track, SMPUVideoData* data,
                                                     STimeInfoAndCount* amount,
                                                     const SAudioReadPosition& request);

    // One consumer lets go of the unit; when every consumer has released it the unit is disposed of (and
    // may be gone when this returns).
    void release();
    // Whether every input connected to the unit has released it; a unit nobody connected to counts one
    // consumer per output.
    bool isReleasedByAllConsumers() const;

protected:
    // Writes one log line: indent tabs, then the text.
    static void logIndentedLine(UInt32 indent, const CString& text);

private:
    struct SInternals;
    std::unique_ptr<SInternals> mInternals;
};

// Audio-only units. Their video side is not implemented.
class CAudioMPU : public CMPU
{
public:
    CAudioMPU(UInt32 audioIns, UInt32 audioOuts) : CMPU(audioIns, audioOuts, 0, 0) {}

    [[nodiscard]] ResultCode readVideoData(UInt32 track, SMPUVideoData* data, STimeInfoAndCount* amount,
                                           const SAudioReadPosition& request) override;
};

// Sinks: the end of a graph, driven one slice at a time by a job. A sink has no outputs, so nothing reads
// from it.
class COutputUnitMPU : public CMPU
{
public:
    COutputUnitMPU(UInt32 audioIns, UInt32 videoIns) : CMPU(audioIns, 0, videoIns, 0) {}

    [[nodiscard]] ResultCode readAudioData(UInt32 track, CAudioDataArray* buffers, STimeInfoAndCount* amount,
                                           const SAudioReadPosition& request) override;
    [[nodiscard]] ResultCode readVideoData(UInt32 track, SMPUVideoData* data, STimeInfoAndCount* amount,
                                           const SAudioReadPosition& request) override;

    // For each audio input "\tAudio Pipeline <i + 1>:", its sources at indent 2 and the sink's own line;
    // then the same for each video input with "\tVideo Pipeline ".
    virtual void logPipeline();
    // One slice: 0 while work remains, kEndOfDataError once everything has been consumed and finished, or
    // an error. The job reads the audio amount afterwards for its progress.
    [[nodiscard]] virtual ResultCode processSlice(STimeInfoAndCount* audioAmount,
                                                  STimeInfoAndCount* videoAmount) = 0;
};

// Audio sinks: a slice is an audio slice.
class CAudioOutputUnitMPU : public COutputUnitMPU
{
public:
    explicit CAudioOutputUnitMPU(UInt32 audioIns) : COutputUnitMPU(audioIns, 0) {}

    // processAudioSlice with the audio amount.
    [[nodiscard]] ResultCode processSlice(STimeInfoAndCount* audioAmount,
                                          STimeInfoAndCount* videoAmount) override;
    [[nodiscard]] virtual ResultCode processAudioSlice(STimeInfoAndCount* amount) = 0;
};
