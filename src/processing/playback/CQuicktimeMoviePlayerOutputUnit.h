// The sink for assets that only a movie service could play (assets with video, or whose first audio
// track is protected): it steers a movie object instead of pulling audio. This system has no movie
// service, so no movie object is ever obtained and the player refuses such assets before this unit would
// be made; the unit keeps the interface, its checks and its pre-roll timer so that the player's code
// paths stay whole. Every query of the movie answers 0 and every movie command does nothing.
//
// Every operation needs a movie attached by setup: without one it is a programming error (reported as a
// missing object) and the operation answers 'Core' 'Parm'.
#pragma once

#include "processing/units/CMPU.h"

#include <memory>

class CQuicktimeMoviePlayerOutputUnit : public COutputUnitMPU
{
public:
    CQuicktimeMoviePlayerOutputUnit();
    ~CQuicktimeMoviePlayerOutputUnit() override;

    // Attaches the movie (null is the programming error above) and prepares its tracks unless the asset
    // is protected.
    [[nodiscard]] ResultCode setup(void* movie, bool isProtected);
    [[nodiscard]] ResultCode startPlaying(bool paused);
    // Gives the movie its time slice; outTime is the movie's current time. kEndOfDataError once the movie
    // is done.
    [[nodiscard]] ResultCode continuePlaying(CTimeInfo& outTime);
    void pause();
    void resume();
    // With preRoll the movie plays 0.1 s from the position (no later than 0.1 s before its end) and
    // pauses again when the pre-roll timer fires.
    [[nodiscard]] ResultCode setPlaybackHead(const CTimeInfo& position, bool preRoll);
    void setGain(Float32 gain);

    // Deleted by its owner, never through release.
    void dispose() override {}
    void logInstance(UInt32 trackKind, UInt32 track, UInt32 indent) override;
    void resetSelf() override {}
    void logPipeline() override;
    // Driven by continuePlaying, never by slices: 'Core' '!imp'.
    [[nodiscard]] ResultCode processSlice(STimeInfoAndCount* audioAmount,
                                          STimeInfoAndCount* videoAmount) override;

private:
    class CInternals;
    std::unique_ptr<CInternals> mInternals;
};
