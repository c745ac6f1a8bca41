/*
 * Turns the player's operations into commands and queries on one opaque movie pointer, which setup
 * stores in CInternals and the other operations check before use. The helpers below have no effect
 * and answer 0, null or false, so what remains observable is the checks, the paused flag, the
 * pre-roll timer and the log lines. The paused flag links the operations to the timer:
 * startPlaying, pause and resume set it, and the timer's handler reads it when a snippet begun by
 * setPlaybackHead runs out.
 */
#include "processing/playback/CQuicktimeMoviePlayerOutputUnit.h"

#include "framework/CEventLoopTimer.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"

#include <cmath>

namespace {

// Length of the snippet after a pre-rolled seek, and also the distance from the movie's end that a
// seek keeps.
constexpr Float32 kPreRollSeconds = 0.1f;

// The movie service this system lacks: every query answers 0, every command does nothing.
SInt64 sMovieDuration(void*)
{
    return 0;
}
SInt32 sMovieTimeScale(void*)
{
    // A scale of 0 makes setup take its branch without a division and leave the duration at 0.
    return 0;
}
void* sMovieTrack(void*, UInt32)
{
    // Null for the first index already ends the track loop in setup.
    return nullptr;
}
SInt64 sMovieCurrentTime(void*)
{
    return 0;
}
bool sMovieIsDone(void*)
{
    return false;
}
SInt32 sMovieLastError(void*)
{
    return 0;
}
void sMovieCommand(void*, SInt32 = 0) {}

} // namespace

// State behind the unit and the receiver of its timer's events: the timer is given this object as
// its handler.
class CQuicktimeMoviePlayerOutputUnit::CInternals : public CEventHandler
{
public:
    CInternals() : mPreRollTimer(this, nullptr, false) {}
    // The timer calls back into this object, so it is stopped before the members go away.
    ~CInternals() override { mPreRollTimer.stop(); }

    // Takes only the timer event and reports any other as not handled. The paused flag is read
    // when the timer fires, not when the snippet began, so a resume in between lets the movie play
    // on.
    UInt64 handleEvent(const CEvent& event) override
    {
        if (event.getClassAndKind() != makeEventClassAndKind(kEventClassCustom, kEventLoopTimerEventKind))
            return kEventNotHandledResult;
        // The pre-roll snippet ends: a paused movie stops again.
        if (mPaused)
            sMovieCommand(mMovie);
        mPreRollTimer.stop();
        return 0;
    }

    bool mPaused = false;
    void* mMovie = nullptr;
    CEventLoopTimer mPreRollTimer;
    // In seconds: setup divides the movie's own units by its time scale.
    Float32 mDuration = 0;
};

CQuicktimeMoviePlayerOutputUnit::CQuicktimeMoviePlayerOutputUnit()
    : COutputUnitMPU(0, 0), mInternals(std::make_unique<CInternals>())
{
}

CQuicktimeMoviePlayerOutputUnit::~CQuicktimeMoviePlayerOutputUnit() = default;

ResultCode CQuicktimeMoviePlayerOutputUnit::setup(void* movie, bool isProtected)
{
    if (AssertFailIfNil(movie))
        return kParamError;
    CInternals& internals = *mInternals;
    internals.mMovie = movie;
    SInt32 timeScale = sMovieTimeScale(movie);
    // A movie without a time scale has no time to speak of.
    internals.mDuration = (timeScale != 0) ? Float32(sMovieDuration(movie)) / Float32(timeScale) : 0.0f;
    sMovieCommand(movie);
    if (!isProtected) {
        // Track indices start at 1 and the first null ends the walk, so no track count is needed.
        for (UInt32 index = 1;; ++index) {
            void* track = sMovieTrack(movie, index);
            if (track == nullptr)
                break;
            sMovieCommand(movie);
        }
    }
    return kNoError;
}

ResultCode CQuicktimeMoviePlayerOutputUnit::startPlaying(bool paused)
{
    CInternals& internals = *mInternals;
    if (AssertFailIfNil(internals.mMovie))
        return kParamError;
    // Recorded before the commands, so it holds the requested state even when an error is returned
    // below.
    internals.mPaused = paused;
    sMovieCommand(internals.mMovie);
    if (paused)
        sMovieCommand(internals.mMovie);
    // Asked once, after the last command, so one check covers the whole start.
    SInt32 error = sMovieLastError(internals.mMovie);
    if (error != 0) {
        ResultCode result = makeOSStatusResultCode(error);
        LogErrorCode(result, CString("starting movie"));
        return result;
    }
    return kNoError;
}

// The time is filled in before the end is tested, so the caller gets a position together with
// kEndOfDataError too.
ResultCode CQuicktimeMoviePlayerOutputUnit::continuePlaying(CTimeInfo& outTime)
{
    CInternals& internals = *mInternals;
    if (AssertFailIfNil(internals.mMovie))
        return kParamError;
    sMovieCommand(internals.mMovie);
    outTime = CTimeInfo(CTimeInfo::kFormatFrames, sMovieCurrentTime(internals.mMovie),
                        Float32(sMovieTimeScale(internals.mMovie)));
    return sMovieIsDone(internals.mMovie) ? kEndOfDataError : kNoError;
}

void CQuicktimeMoviePlayerOutputUnit::pause()
{
    CInternals& internals = *mInternals;
    if (AssertFailIfNil(internals.mMovie))
        return;
    sMovieCommand(internals.mMovie);
    internals.mPaused = true;
}

void CQuicktimeMoviePlayerOutputUnit::resume()
{
    CInternals& internals = *mInternals;
    if (AssertFailIfNil(internals.mMovie))
        return;
    sMovieCommand(internals.mMovie);
    internals.mPaused = false;
}

ResultCode CQuicktimeMoviePlayerOutputUnit::setPlaybackHead(const CTimeInfo& position, bool preRoll)
{
    CInternals& internals = *mInternals;
    if (AssertFailIfNil(internals.mMovie))
        return kParamError;
    Float32 seconds = position.getSecondCount();
    // The limit holds with and without pre-roll: in a movie of 10 s a seek to 9.95 s goes to about
    // 9.9 s, which leaves room for a whole snippet.
    if (seconds + kPreRollSeconds > internals.mDuration)
        seconds = internals.mDuration - kPreRollSeconds;
    // Seconds become movie units, with the fraction dropped: at a time scale of 600, 2.5 s is unit
    // 1500.
    sMovieCommand(internals.mMovie, SInt32(std::trunc(Float32(sMovieTimeScale(internals.mMovie)) * seconds)));
    if (!preRoll)
        return kNoError;
    sMovieCommand(internals.mMovie, 1);
    sMovieCommand(internals.mMovie);
    // The delay is set before the start, so that the timer runs for the length of the snippet.
    internals.mPreRollTimer.setFireDelay(kPreRollSeconds);
    internals.mPreRollTimer.start();
    return sMovieIsDone(internals.mMovie) ? kEndOfDataError : kNoError;
}

// The gain is accepted but not used; only the check for a movie remains.
void CQuicktimeMoviePlayerOutputUnit::setGain(Float32 gain)
{
    CInternals& internals = *mInternals;
    if (AssertFailIfNil(internals.mMovie))
        return;
    (void)gain;
    sMovieCommand(internals.mMovie);
}

void CQuicktimeMoviePlayerOutputUnit::logInstance(UInt32, UInt32, UInt32 indent)
{
    logIndentedLine(indent, CString("Quicktime Movie Player Output Unit"));
}

void CQuicktimeMoviePlayerOutputUnit::logPipeline()
{
    // Without inputs there are no sources to list, so the unit's own line stands alone, one level
    // less indented.
    if (getAudioTrackInCount() == 0 && getVideoTrackInCount() == 0) {
        logInstance('CAMI', 0, 1);
        return;
    }
    for (UInt32 input = 0; input < getAudioTrackInCount(); ++input) {
        // Inputs count from 0, their labels from 1.
        logMessage(CString("\tAudio Pipeline ") + CString(input + 1) + CString(":"));
        logAudioSources(input, 2);
        logInstance('CAMI', input, 2);
    }
    for (UInt32 input = 0; input < getVideoTrackInCount(); ++input) {
        logMessage(CString("\tVideo Pipeline ") + CString(input + 1) + CString(":"));
        logVideoSources(input, 2);
        logInstance('CVMI', input, 2);
    }
}

ResultCode CQuicktimeMoviePlayerOutputUnit::processSlice(STimeInfoAndCount*, STimeInfoAndCount*)
{
    return kUnimplementedError;
}
