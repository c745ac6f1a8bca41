// A conversion whose destination runs out of space tells the user the system's reason, "No space left on
// device", for every output type and wherever the space runs out: at a write of the audio, at the seek back
// that rewrites the header once the audio is written (the bytes the file still buffers go out there), or
// at the close (likewise). Nothing of the output is left behind.
#include "ProcessorRunSupport.h"

#include "../../HeldRemovedFileClose.h"
#include "../../LogCapture.h"
#include "../../PartialFiles.h"
#include "../../SmallFileSystem.h"

#include "media/aiff/AIFFMediaFileRegistration.h"
#include "media/lame/SLAMEAudioCodecSettings.h"
#include "media/mp3/CMP3MediaFile.h"
#include "media/mp4/CMP4MediaFile.h"
#include "media/ogg/COggMediaFile.h"
#include "platform/FileReplacement.h"
#include "platform/MainLoop.h"

#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

using namespace processortest;

namespace {

// What the log says the first write, seek or close that found no space was doing ("setting position for
// file ...").
std::string sActivityOfFirstFullDisk(const std::string& log)
{
    const std::string cause = "No space left on device\" when ";
    size_t at = log.find(cause);
    if (at == std::string::npos)
        return std::string();
    at += cause.size();
    return log.substr(at, log.find(" for file", at) - at);
}

class ProcessorFullDisk : public ProcessorRunFixture
{
protected:
    void SetUp() override
    {
        ProcessorRunFixture::SetUp();
        setPreference(kConverterSilentPref, 0);
    }

    // 176 kB of output, then 18 kB: the second fits in the disk's room only without the first.
    void addLargeAndSmallSources()
    {
        for (const auto& [name, seconds] :
             {std::pair<const char*, const char*>{"large.wav", "1"}, {"small.wav", "0.1"}}) {
            sRun("sox -R -D -n -r 44100 -e signed -b 16 -c 2 " + sQuoted(pathOf(std::string("lib/") + name)) +
                 " synth " + seconds + " whitenoise vol 0.5");
            addIdentifiedAsset(name);
        }
    }
};

} // namespace

TEST_F(ProcessorFullDisk, ARunOutOfSpaceTellsTheSystemsReasonForEveryOutputType)
{
    // Where the output first meets the full disk. A file written from start to end goes out through a
    // buffer of 256 KiB: audio beyond it meets the disk at a write; less of it stays in the buffer until
    // the header is rewritten, or, for a file written whole in one go, until the close. Ogg, which reads
    // back what it wrote, goes through the system's small default buffer.
    static const char* const kWrite = "writing data";
    static const char* const kSeek = "setting position";
    static const char* const kClose = "closing";
    struct SCase
    {
        const char* mName;
        UInt32 mFileType;
        UInt32 mCodec;
        Float64 mSeconds; // of white noise, stereo at 44.1 kHz: the lossless codecs halve it at most
        const char* mWhere;
    } cases[] = {
        {"FLAC, at a write", 'FLAC', 'FLAC', 8.0, kWrite},
        {"FLAC, at the seek back to its header", 'FLAC', 'FLAC', 0.5, kSeek},
        {"WAVE, at a write", 'WAVE', CAudioTrackMediaInfo::kCodecTypeIntegerPCM, 3.0, kWrite},
        {"WAVE, at the seek back to its header", 'WAVE', CAudioTrackMediaInfo::kCodecTypeIntegerPCM, 0.5,
         kSeek},
        {"AIFF, at a write", kAIFFFileType, CAudioTrackMediaInfo::kCodecTypeIntegerPCM, 3.0, kWrite},
        {"AIFF, at the seek back to its header", kAIFFFileType, CAudioTrackMediaInfo::kCodecTypeIntegerPCM,
         0.5, kSeek},
        {"MP3, at a write", CMP3MediaFile::kFileType, 'LAME', 8.0, kWrite},
        {"MP3, at the seek back to its first frame", CMP3MediaFile::kFileType, 'LAME', 1.0, kSeek},
        {"MPEG-4 Apple Lossless, at a write", kMP4FileType, 'alac', 8.0, kWrite},
        {"MPEG-4 AAC, at the close", kMP4FileType, 'mp4a', 1.0, kClose},
        {"Ogg Vorbis, at a write", kOggFileType, 'Vorb', 1.0, kWrite},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        mUI.answer("conversionFailed", [](CMediaAssetProcessor* p) { p->continueAfterConversionFailed(0); });
        sRun("sox -R -D -n -r 44100 -e signed -b 16 -c 2 " + sQuoted(pathOf("lib/noise.wav")) + " synth " +
             std::to_string(c.mSeconds) + " whitenoise vol 0.5");
        addIdentifiedAsset("noise.wav");
        CAudioTrackMediaInfo& track = setOutputAsThePopUpsDo(c.mFileType, c.mCodec);
        if (c.mCodec == 'LAME') {
            // A constant rate, so that the length alone says where the disk is met.
            SLAMEAudioCodecSettings lame;
            lame.mMethod = SLAMEAudioCodecSettings::kMethodConstantBitRate;
            lame.mBitRate = 320;
            track.setCodecSettings(lame.getData());
        }
        // One page: less than any of the outputs.
        CSmallFileSystem disk(pathOf("out"), 4096);
        ASSERT_TRUE(disk.isMounted());
        CLogCapture capture;
        run();
        std::string log = capture.take();

        EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished) << log;
        EXPECT_EQ(sActivityOfFirstFullDisk(log), c.mWhere) << log;
        ASSERT_EQ(mUI.countOf("conversionFailed"), 1) << log;
        for (const SHookCall& call : mUI.mCalls) {
            if (call.mHook == "conversionFailed") {
                EXPECT_EQ(call.mText, "noise.wav | No space left on device") << log;
            }
        }
        EXPECT_EQ(mListener.countOf(kProcessorItemWrittenEventKind), 0);
        EXPECT_TRUE(std::filesystem::is_empty(pathOf("out")));
    }
}

// The partial output of a conversion that ran out of space goes with its space at once: the next output of
// the batch fits where the failed one was. A disk still writing what it was handed of the failed output
// would otherwise keep that space for as long as its last close waits.
TEST_F(ProcessorFullDisk, AnOutputThatRanOutOfSpaceGivesItsSpaceBackBeforeTheNextOutput)
{
    mUI.answer("conversionFailed", [](CMediaAssetProcessor* p) { p->continueAfterConversionFailed(0); });
    addLargeAndSmallSources();
    setOutputAsThePopUpsDo('WAVE', CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
    CSmallFileSystem disk(pathOf("out"), 64 * 1024);
    ASSERT_TRUE(disk.isMounted());
    platform::setRemovedFileCloseHook([](const std::function<void()>& close) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        close();
    });
    CLogCapture capture;
    run();
    std::string log = capture.take();
    platform::setRemovedFileCloseHook(nullptr);

    std::vector<std::string> failures = mUI.textsOf("conversionFailed");
    EXPECT_EQ(failures, std::vector<std::string>{"large.wav | No space left on device"}) << log;
    EXPECT_EQ(sDecodedFrames(out("small.wav")), 4410) << log;
    EXPECT_FALSE(std::filesystem::exists(out("large.wav")));
}

// The last close of an output that ran out of space waits for what the disk is still writing of it, seconds
// on a slow disk: it is made aside, and the window goes on answering meanwhile. The batch's next output
// does not begin before that close is done, as it needs the room; a Stop meanwhile ends the run at once.
TEST_F(ProcessorFullDisk, AnOutputThatRanOutOfSpaceIsClosedAsideWhileTheNextWaitsForItsRoom)
{
    struct SCase
    {
        const char* mName;
        // Each output a set of mono files, one a channel: every file of the failed set holds room.
        bool mSplit;
        bool mStopped;
    } cases[] = {
        {"the next output goes on", false, false},
        {"stopped while the next output waits", false, true},
        {"split sets, the next goes on", true, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        const bool stopped = c.mStopped;
        TearDown();
        SetUp();
        mUI.answer("conversionFailed", [](CMediaAssetProcessor* p) { p->continueAfterConversionFailed(0); });
        addLargeAndSmallSources();
        setOutputAsThePopUpsDo('WAVE', CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
        std::vector<std::string> written = {"small.wav"};
        if (c.mSplit) {
            mSettings.mSplitAudioFileOption = CMediaAssetProcessSettings::kSplitAlways;
            setPreference(kConverterSplitNamingSchemePref, 1);
            written = {"small.L.wav", "small.R.wav"};
        }
        CSmallFileSystem disk(pathOf("out"), 64 * 1024);
        ASSERT_TRUE(disk.isMounted());
        CHeldRemovedFileClose slowDisk;
        ASSERT_EQ(processor().start(), kNoError);
        sCheckTheNextFileWaitsForTheFailedOnesClose(
            slowDisk,
            {[&] { return processor().getState() == CMediaAssetProcessor::kStateFinished; },
             [&] {
                 return (processor().getInternals().mIndex == 1) &&
                        (processor().getState() == CMediaAssetProcessor::kStateSetUpProcessing);
             },
             [&] { processor().cancel(); }, [&] { runOn(); }, [&] { return mUI.textsOf("conversionFailed"); },
             pathOf("out"), "large.wav | No space left on device", c.mSplit ? 2 : 1},
            stopped);
        if (stopped)
            EXPECT_TRUE(std::filesystem::is_empty(pathOf("out")));
        else
            for (const std::string& name : written)
                EXPECT_EQ(sDecodedFrames(out(name)), 4410) << name;
        for (const char* name : {"large.wav", "large.L.wav", "large.R.wav"})
            EXPECT_FALSE(std::filesystem::exists(out(name))) << name;
    }
}
