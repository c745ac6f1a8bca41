// One asset of the player's list. The item finds the asset's files, builds and owns the chain that plays
// the asset through the audio output (optionally previewing the output format and the plug-ins of a set
// of process settings), builds a second chain that measures the asset's peak and RMS level for
// normalisation, and forwards the player's transport operations to its output.
//
// An item that proved unplayable (missing files, a chain that cannot be built, an asset that only a movie
// service could play) becomes not valid and is skipped until the list is rebuilt. Main thread only.
#pragma once

#include "framework/CTimeInfo.h"
#include "toolbox/CString.h"

#include <memory>
#include <vector>

class CAudioAnalyzerOutputUnit;
class CAudioTrackMediaInfo;
class CCoreAudioPlayerOutputUnit;
class CFileMediaInfo;
class CFileX;
class CMediaAsset;
class CMediaAssetPlayer;
class CMediaAssetProcessSettings;
class CMPU;
class CQuicktimeMoviePlayerOutputUnit;
struct SMediaAssetPlayerUIInfo;

// Errors of the player, domain 'Plyr'.
constexpr OSType kPlayerErrorDomain = 'Plyr';
// The item is not valid, or has no output to drive.
constexpr ResultCode kPlayerItemNotValidError = makeResultCode(kPlayerErrorDomain, 1);
// The asset has video or protected audio: only a movie service could play it, and there is none.
constexpr ResultCode kPlayerNeedsMovieError = makeResultCode(kPlayerErrorDomain, 2);

class CPlayerItem
{
public:
    // The item plays the range (see setPlayRange).
    CPlayerItem(CMediaAsset* asset, const CTimeInfo& rangeStart, const CTimeInfo& rangeDuration);
    CPlayerItem(const CPlayerItem&) = delete;
    CPlayerItem& operator=(const CPlayerItem&) = delete;
    // Resets (stops and deletes the chains).
    ~CPlayerItem();

    // Finds the asset's files in its library's folder, once. A missing folder or file makes the item not
    // valid, parks the player, sets the state to the player's waiting state and asks the can't-find-file
    // hook: 'Plyr' 1. Found before, or not valid: 0.
    [[nodiscard]] ResultCode checkFiles(SMediaAssetPlayerUIInfo* uiInfo, CMediaAssetPlayer* player,
                                        SInt32* outState);
    // The playback chain: reader → (converters) → optional mixer → plug-ins → optional converter from the
    // previewed output format to the device format → audio output. Already set up: 0.
    [[nodiscard]] ResultCode setupForPlay(CString* outName, void** outMovie,
                                          const CMediaAssetProcessSettings* settings);
    // The analysis chain (reader → plug-ins → analyser), in place of any chain the item had.
    [[nodiscard]] ResultCode setupForAnalysis(const CMediaAssetProcessSettings* settings, CString* outName);
    // Stops and deletes every chain.
    void reset();

    // Starts the output (or resumes it when started before).
    [[nodiscard]] ResultCode start();
    void resume();
    void pause();
    [[nodiscard]] ResultCode startScrub();
    [[nodiscard]] ResultCode endScrub();
    [[nodiscard]] ResultCode setPlaybackHead(const CTimeInfo& time, bool preRoll);
    // A duration above 0 s plays (start, duration); any other the whole asset.
    [[nodiscard]] ResultCode setPlayRange(const CTimeInfo& start, const CTimeInfo& duration, bool preRoll);
    void setLooping(bool looping);
    // The playback head into outTime; end of data once the range has been played. Any other error makes
    // the item not valid.
    [[nodiscard]] ResultCode continuePlaying(CTimeInfo& outTime);
    // Each channel of the device gets volume × the gain factor.
    void applyVolume(Float32 volume);

    CMediaAsset* getAsset() const { return mAsset; }
    const CString& getName() const { return mName; }
    // Why the asset's files can't be played by its record (readRecordedSources' reason), from the last
    // chain that failed for it; empty otherwise.
    const CString& getRefusalReason() const { return mRefusalReason; }
    bool isValid() const { return mValid; }
    bool isStarted() const { return mStarted; }
    CCoreAudioPlayerOutputUnit* getAudioOutput() const { return mAudioOutput.get(); }
    CAudioAnalyzerOutputUnit* getAnalyser() const { return mAnalyser.get(); }
    const CTimeInfo& getRangeStart() const { return mRangeStart; }
    const CTimeInfo& getRangeDuration() const { return mRangeDuration; }

    // Normalisation gain on top of the volume, and the levels it comes from (linear, -1 unknown).
    Float32 mGainFactor = 1.0f;
    Float32 mPeak = -1.0f;
    Float32 mRMS = -1.0f;

private:
    // The chain of setupForPlay from the output up to the reader. Only the preview's own failures leave
    // the item valid.
    [[nodiscard]] ResultCode buildPlaybackChain(const CMediaAssetProcessSettings* settings);
    // The reader of the asset's files, connected to the head at the processing format; on failure the
    // reader is gone and the error returned.
    [[nodiscard]] ResultCode connectReader(CMPU* head, UInt8 bits, UInt16 channels, Float32 rate);
    // What the previewed output would really be written as: the format of a writer prepared for it on a
    // temporary file, which is removed at once. Its three failures leave the item valid.
    [[nodiscard]] ResultCode previewOutputFormat(const CFileMediaInfo& output, CAudioTrackMediaInfo& track);

    bool mValid = true;
    bool mStarted = false;
    std::unique_ptr<CAudioAnalyzerOutputUnit> mAnalyser;
    std::unique_ptr<CCoreAudioPlayerOutputUnit> mAudioOutput;
    CMediaAsset* mAsset;
    std::unique_ptr<CQuicktimeMoviePlayerOutputUnit> mMovieOutput;
    CString mName;
    CString mRefusalReason;
    CTimeInfo mRangeStart;
    CTimeInfo mRangeDuration;
    void* mMovie = nullptr;
    std::vector<std::unique_ptr<CFileX>> mFiles;
};
