// How long a conversion or a copy onto a slow disk keeps the main thread from its event loop, and how long a
// Stop takes to end it, for outputs of every size and kind: large ones (a 5.1 source split into six mono
// WAVE files, a 7.1 source split into eight, each file about 21.7 MB, and one stereo WAVE file), ones
// smaller than the writers' 8 MiB lead (a 5.5 MiB stereo WAVE file, the same source as AIFF, FLAC and MP3
// and split into two mono WAVE files), and copies of a small and of a large file; each written by its job
// (the processor, the copier) with the main loop running, as the windows run them.
//
//   slow_disk_stop_bench FOLDER [--seconds S] [--case NAME]
//   slow_disk_stop_bench --full-disk FOLDER
//
// FOLDER is where the outputs go: a folder on the slow disk to be measured (a USB stick, a network share, or
// a loop device whose writes the block-I/O controller throttles). The sources are made by sox in a folder
// of the run's own under $TMPDIR. S is the large sources' length (150 s of 24-bit 48 kHz audio: 21.6 MB a
// channel); --case measures one case alone (five, seven, stereo, small, small-split, small-aiff,
// small-flac, small-mp3, copy-small, copy-large). Nothing is asserted: the figures are printed, each run's
// and then a summary of each case, to be compared against what the window needs (a pass of the loop at
// least every 0.2 s, a Stop taken within half a second).
//
// The loop's gaps are the times between two firings of a timer that fires on every pass of the loop, each
// counted against the phase the job was in when the gap began (writing, or the last flush: a conversion's
// flush state, a copy once its source is read whole); the waits are the job's waits for the disk (each
// timed from its request of the system to its return) and how many of them fell in one gap. A Stop is a
// click that comes at a moment of its own (from another thread, as the window system's events do) and is
// handled when the loop next gets to it: it is timed from the click to the job's end.
//
// With --full-disk, FOLDER is on a small file system with less room than a 5.1 split set of 40 s (and a
// stereo file of 120 s) takes: each is converted in one batch with a short stereo source after it, and the
// program tells, as the short one begins, the room free against the room before the run and the partial
// files left in the folder, then what the batch wrote and the longest pass of the loop.
#include "BenchSandbox.h"

#include "ProcessorEndListener.h"
#include "framework/CEvent.h"
#include "framework/CFileCopyX.h"
#include "framework/CFileX.h"
#include "framework/CFolderX.h"
#include "framework/CURLX.h"
#include "jobs/copier/CMediaAssetCopier.h"
#include "jobs/copier/CMediaAssetCopierInternals.h"
#include "jobs/copier/CMediaAssetCopierSettings.h"
#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/processor/CMediaAssetProcessorInternals.h"
#include "jobs/processor/CMediaAssetProcessorUI.h"
#include "jobs/processor/ProcessorPreferences.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaFileMetadata.h"
#include "media/MediaStartup.h"
#include "media/aiff/AIFFMediaFileRegistration.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/lame/CLAMEAudioCodec.h"
#include "media/mp3/CMP3MediaFile.h"
#include "platform/MainLoop.h"
#include "platform/WritebackPacing.h"
#include "toolbox/CPreferences.h"
#include "toolbox/CString.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double sSecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// What a case writes: a conversion into one of these, or a copy of its source.
enum class EOutput { kWAVE, kSplitWAVE, kAIFF, kFLAC, kMP3, kCopy };

// Every output at the source's rate and speakers, in the folder: 24-bit WAVE (one file, or a mono file a
// channel), 24-bit AIFF, 24-bit FLAC or MP3.
void sSetOutput(CMediaAssetProcessSettings& settings, EOutput output, const std::string& folder)
{
    struct SKind
    {
        UInt32 mFileType;
        UInt32 mCodec;
        UInt8 mBits;
    };
    const SKind kind =
        (output == EOutput::kAIFF)   ? SKind{kAIFFFileType, CAudioTrackMediaInfo::kCodecTypeIntegerPCM, 24}
        : (output == EOutput::kFLAC) ? SKind{'FLAC', 'FLAC', 24}
        : (output == EOutput::kMP3)  ? SKind{CMP3MediaFile::kFileType, CLAMEAudioCodec::kCodecID, 16}
                                     : SKind{'WAVE', CAudioTrackMediaInfo::kCodecTypeIntegerPCM, 24};
    settings.mFileMediaInfo.setFileTypeID(kind.mFileType);
    CAudioTrackMediaInfo* track = settings.mFileMediaInfo.addAudioTrackMediaInfo();
    track->setCodecTypeID(kind.mCodec);
    track->setBits(kind.mBits);
    track->setSampleRate(0);
    track->setChannelMap(0);
    settings.mSplitAudioFileOption = (output == EOutput::kSplitWAVE)
                                         ? CMediaAssetProcessSettings::kSplitAlways
                                         : CMediaAssetProcessSettings::kSplitInterleaved;
    settings.mDestFolderOption = CMediaAssetProcessSettings::kDestinationFolder;
    settings.mDestFolder = CFolderX(CURLX(CString(folder), true, 0));
}

// The figures of one run, for the part of it that was writing and for the final flush (with the putting in
// place that follows it).
struct SPhase
{
    double mLongestGap = 0;
    // When the longest gap began (seconds from the run's start), and the disk's requests in it.
    double mLongestGapAt = 0;
    int mLongestGapWaits = 0;
    int mLongestGapHands = 0;
    double mLongestWait = 0;
    int mMostWaitsInAGap = 0;
    int mGaps = 0;
    int mWaits = 0;
};

struct SRun
{
    SPhase mWriting;
    SPhase mFlush;
    double mSeconds = 0;
    int mWritten = 0;
    bool mEnded = false;
    // The Stop: from the click to the job's end, and the phase the job was in at the click.
    double mStopSeconds = -1;
    const char* mStoppedIn = "";
};

// The disk waits of the gap under way. The pacer asks the system right after it tells the hook; the jobs'
// slice hooks are called right after the pacer returns (a copy's once its slice is copied, which on a slow
// disk is the least of it).
Clock::time_point sWaitBegan;
bool sWaiting = false;
int sWaitsInGap = 0;
int sHandsInGap = 0;
double sLongestWaitInGap = 0;

void sRangeHook(int, uint64_t, uint64_t, unsigned int flags)
{
    if ((flags & SYNC_FILE_RANGE_WAIT_BEFORE) == 0) {
        sHandsInGap++;
        return;
    }
    sWaitBegan = Clock::now();
    sWaiting = true;
    sWaitsInGap++;
}

void sSliceWaited(UInt64 bytes)
{
    if (!sWaiting || (bytes == 0))
        return;
    sWaiting = false;
    sLongestWaitInGap = std::max(sLongestWaitInGap, sSecondsSince(sWaitBegan));
}

enum class EStop { kNone, kWhileWriting, kInTheFlush };
enum class EPhase { kOther, kWriting, kFlush };

struct SCase
{
    const char* mKey;
    const char* mName;
    std::string mSource;
    EOutput mOutput;
    // Larger than the writers' lead: stopped while writing too.
    bool mLarge;
};

// One job of a case, as the loop sees it.
class CJob
{
public:
    virtual ~CJob() = default;
    virtual bool start() = 0;
    virtual EPhase getPhase() const = 0;
    virtual bool isFinished() const = 0;
    virtual void stop() = 0;
    virtual bool hasEnded() const = 0;
    virtual int getWritten() const = 0;
};

// The source as an asset of a library over the sources' folder; null when it was not identified.
CMediaAsset* sMakeAsset(CMediaAssetLibrary& library, const std::string& sources, const std::string& name)
{
    CFileX input(CURLX(CString(sources + "/" + name), false, 0));
    auto* info = new CFileMediaInfo(nullptr);
    CMediaFileMetadata metadata;
    if (!CMediaFileRegistry::canIDFile(&input, info, &metadata)) {
        delete info;
        std::fprintf(stderr, "%s was not identified\n", name.c_str());
        return nullptr;
    }
    info->setFilename(CString(name));
    auto* asset = new CMediaAsset(library);
    asset->addFileMediaInfo(info);
    return asset;
}

class CConversion : public CJob
{
public:
    CConversion(const CMediaAssetArray& assets, EOutput output, const std::string& outputs)
    {
        sSetOutput(mSettings, output, outputs);
        mProcessor.setup(&mUIInfo, &mListener, &mSettings, assets, nullptr);
    }
    bool start() override { return mProcessor.start() == kNoError; }
    EPhase getPhase() const override
    {
        const SInt32 state = mProcessor.getState();
        return (state == CMediaAssetProcessor::kStateFlushOutputs)   ? EPhase::kFlush
               : (state == CMediaAssetProcessor::kStateProcessSlice) ? EPhase::kWriting
                                                                     : EPhase::kOther;
    }
    bool isFinished() const override { return mProcessor.getState() == CMediaAssetProcessor::kStateFinished; }
    void stop() override { mProcessor.cancel(); }
    bool hasEnded() const override { return mListener.mEnded; }
    int getWritten() const override { return mListener.mWritten; }

private:
    CMediaAssetProcessSettings mSettings;
    CProcessorEndListener mListener;
    SMediaAssetProcessorUIInfo mUIInfo;
    CMediaAssetProcessor mProcessor;
};

class CCopyEndListener : public CEventHandler
{
public:
    UInt64 handleEvent(const CEvent& event) override
    {
        if (event.getKind() == kCopierFinishedEventKind)
            mEnded = true;
        return 0;
    }
    bool mEnded = false;
};

class CCopy : public CJob
{
public:
    CCopy(const CMediaAssetArray& assets, const std::string& outputs)
    {
        mSettings.mDestination = CFolderX(CURLX(CString(outputs), true, 0));
        mCopier.setup(&mUIInfo, &mListener, &mSettings, assets);
    }
    bool start() override { return mCopier.start() == kNoError; }
    EPhase getPhase() const override
    {
        if (mCopier.getState() != CMediaAssetCopier::kStateCopyFile)
            return EPhase::kOther;
        const CFileCopyX* copy = mCopier.getInternals().mFileCopy.get();
        return ((copy != nullptr) && (copy->getBytesCopied() >= copy->getSourceSize())) ? EPhase::kFlush
                                                                                        : EPhase::kWriting;
    }
    bool isFinished() const override { return mCopier.getState() == CMediaAssetCopier::kStateFinished; }
    void stop() override { mCopier.stop(); }
    bool hasEnded() const override { return mListener.mEnded; }
    int getWritten() const override { return mListener.mEnded ? 1 : 0; }

private:
    CMediaAssetCopierSettings mSettings;
    CCopyEndListener mListener;
    SMediaAssetProcessorUIInfo mUIInfo;
    CMediaAssetCopier mCopier;
};

class CBench
{
public:
    CBench(const std::string& sources, const std::string& outputs) : mSources(sources), mOutputs(outputs) {}

    // One run of the case into the output folder, stopped (after delay seconds of writing, or of the flush)
    // or let run to its end.
    SRun run(const SCase& c, EStop stop, double delay)
    {
        std::filesystem::remove_all(mOutputs);
        std::filesystem::create_directories(mOutputs);

        CPreferences::set(kConverterSilentPref, 1);
        CPreferences::set(kConverterSplitNamingSchemePref, 1);
        CMediaAssetLibrary library(nullptr, CDictionaryX(), 0);
        library.setName(CString("Bench"));
        library.setLocation(CFolderX(CURLX(CString(mSources), true, 0)));
        SRun result;
        CMediaAsset* asset = sMakeAsset(library, mSources, c.mSource);
        if (asset == nullptr)
            return result;
        CMediaAssetArray assets;
        assets.add(asset);
        std::unique_ptr<CJob> job;
        if (c.mOutput == EOutput::kCopy)
            job = std::make_unique<CCopy>(assets, mOutputs);
        else
            job = std::make_unique<CConversion>(assets, c.mOutput, mOutputs);

        platform::setWritebackRangeHook(sRangeHook);
        CMediaAssetProcessorInternals::sPaceSliceHook = sSliceWaited;
        CMediaAssetProcessorInternals::sFlushSliceHook = sSliceWaited;
        CMediaAssetCopierInternals::sCopySliceHook = [](const CFileX&, UInt64) { sSliceWaited(1); };
        sWaiting = false;
        sWaitsInGap = 0;
        sHandsInGap = 0;
        sLongestWaitInGap = 0;

        // The job's phase as the loop last saw it, and when writing and the flush began, for the click.
        std::atomic<EPhase> phase{EPhase::kOther};
        std::atomic<double> writingBegan{-1};
        std::atomic<double> flushBegan{-1};
        std::atomic<bool> cancelled{false};
        std::atomic<bool> over{false};
        const Clock::time_point start = Clock::now();

        // Every pass of the loop.
        EPhase phaseAtGapStart = EPhase::kOther;
        Clock::time_point lastPass = Clock::now();
        QTimer pass;
        pass.setInterval(0);
        QObject::connect(&pass, &QTimer::timeout, [&] {
            const double gap = sSecondsSince(lastPass);
            if (phaseAtGapStart != EPhase::kOther) {
                SPhase& figures = (phaseAtGapStart == EPhase::kFlush) ? result.mFlush : result.mWriting;
                if (gap > figures.mLongestGap) {
                    figures.mLongestGap = gap;
                    figures.mLongestGapAt = std::chrono::duration<double>(lastPass - start).count();
                    figures.mLongestGapWaits = sWaitsInGap;
                    figures.mLongestGapHands = sHandsInGap;
                }
                figures.mLongestWait = std::max(figures.mLongestWait, sLongestWaitInGap);
                figures.mMostWaitsInAGap = std::max(figures.mMostWaitsInAGap, sWaitsInGap);
                figures.mGaps++;
                figures.mWaits += sWaitsInGap;
            }
            sWaitsInGap = 0;
            sHandsInGap = 0;
            sLongestWaitInGap = 0;
            const EPhase now = job->getPhase();
            phase = now;
            if ((now == EPhase::kWriting) && (writingBegan < 0))
                writingBegan = sSecondsSince(start);
            if ((now == EPhase::kFlush) && (flushBegan < 0))
                flushBegan = sSecondsSince(start);
            phaseAtGapStart = now;
            lastPass = Clock::now();
        });
        pass.start();

        // The click, at its own moment: queued to the loop, which takes it when it next gets to it.
        struct SClick
        {
            CJob* mJob;
            SRun* mResult;
            Clock::time_point mAt;
            std::atomic<bool>* mCancelled;
        } click{job.get(), &result, Clock::now(), &cancelled};
        std::thread clicker;
        if (stop != EStop::kNone)
            clicker = std::thread([&] {
                std::atomic<double>& began = (stop == EStop::kInTheFlush) ? flushBegan : writingBegan;
                while (!over && (began < 0))
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (over)
                    return;
                while (!over && (sSecondsSince(start) < began + delay))
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (over)
                    return;
                const EPhase at = phase;
                result.mStoppedIn = (at == EPhase::kFlush)     ? "the flush"
                                    : (at == EPhase::kWriting) ? "writing"
                                                               : "another state";
                click.mAt = Clock::now();
                platform::performOnMainLoop(
                    [](void* data) {
                        auto* c = static_cast<SClick*>(data);
                        if (c->mJob->isFinished())
                            return;
                        c->mJob->stop();
                        c->mResult->mStopSeconds = sSecondsSince(c->mAt);
                        *c->mCancelled = true;
                    },
                    nullptr, &click);
            });

        if (job->start())
            platform::runMainLoopUntil([&] { return job->hasEnded() || cancelled; }, 900.0);
        result.mSeconds = sSecondsSince(start);
        over = true;
        if (clicker.joinable())
            clicker.join();
        // A click queued as the job ended.
        platform::runMainLoopUntil([] { return false; }, 0.01);
        pass.stop();
        if (!cancelled && !job->hasEnded())
            job->stop();
        result.mEnded = job->hasEnded();
        result.mWritten = job->getWritten();
        job.reset();
        platform::setWritebackRangeHook(nullptr);
        CMediaAssetProcessorInternals::sPaceSliceHook = nullptr;
        CMediaAssetProcessorInternals::sFlushSliceHook = nullptr;
        CMediaAssetCopierInternals::sCopySliceHook = nullptr;
        // What a stopped run left to the disk is written before the next run, so that runs don't share it.
        drain();
        return result;
    }

    // Waits until the disk has written what it holds of the output folder's file system.
    void drain()
    {
        int descriptor = ::open(mOutputs.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor >= 0) {
            (void)::syncfs(descriptor);
            ::close(descriptor);
        }
    }

private:
    std::string mSources;
    std::string mOutputs;
};

void sPrintPhase(const char* name, const SPhase& phase)
{
    if (phase.mGaps == 0)
        return;
    std::printf(
        "    %-8s longest gap %.3f s (at %.1f s, %d wait(s) and %d range(s) handed in it), longest wait "
        "%.3f s, at most %d wait(s) in a gap (%d waits in %d gaps)\n",
        name, phase.mLongestGap, phase.mLongestGapAt, phase.mLongestGapWaits, phase.mLongestGapHands,
        phase.mLongestWait, phase.mMostWaitsInAGap, phase.mWaits, phase.mGaps);
}

void sPrintRun(const char* what, const SRun& run)
{
    std::printf("  %s: %.1f s", what, run.mSeconds);
    if (run.mStopSeconds >= 0)
        std::printf(", Stop clicked in %s taken after %.3f s", run.mStoppedIn, run.mStopSeconds);
    else
        std::printf(", ended %s, %d output(s) told written", run.mEnded ? "yes" : "no", run.mWritten);
    std::printf("\n");
    sPrintPhase("writing", run.mWriting);
    sPrintPhase("flush", run.mFlush);
    std::fflush(stdout);
}

// The worst of a case's runs.
struct SSummary
{
    double mLongestWritingGap = 0;
    double mLongestFlushGap = 0;
    double mLongestStop = 0;
    bool mAllEnded = true;

    void add(const SRun& run, bool stopped)
    {
        mLongestWritingGap = std::max(mLongestWritingGap, run.mWriting.mLongestGap);
        mLongestFlushGap = std::max(mLongestFlushGap, run.mFlush.mLongestGap);
        mLongestStop = std::max(mLongestStop, run.mStopSeconds);
        if (!stopped && (!run.mEnded || (run.mWritten == 0)))
            mAllEnded = false;
    }
};

bool sSox(const std::string& path, int channels, double seconds)
{
    // A tone on each channel, so that the outputs are audio of their own.
    std::string command = "sox -n -r 48000 -e signed -b 24 -c " + std::to_string(channels) + " '" + path +
                          "' synth " + std::to_string(seconds) + " sine 300 sine 500 vol 0.5 >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The free bytes of the file system the folder is on.
UInt64 sFreeBytes(const std::string& folder)
{
    struct statvfs status;
    return (::statvfs(folder.c_str(), &status) == 0) ? UInt64(status.f_bavail) * status.f_frsize : 0;
}

std::vector<std::string> sFilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string sJoined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? std::string("none") : text;
}

// A batch of the large source and a short one into the folder, on a file system too small for the large
// one's output.
void sFullDiskRun(const std::string& sources, const std::string& large, bool split,
                  const std::string& outputs)
{
    std::filesystem::remove_all(outputs);
    std::filesystem::create_directories(outputs);
    CPreferences::set(kConverterSilentPref, 1);
    CPreferences::set(kConverterSplitNamingSchemePref, 1);
    CMediaAssetLibrary library(nullptr, CDictionaryX(), 0);
    library.setName(CString("Bench"));
    library.setLocation(CFolderX(CURLX(CString(sources), true, 0)));
    CMediaAssetArray assets;
    for (const std::string& name : {large, std::string("short.wav")}) {
        CMediaAsset* asset = sMakeAsset(library, sources, name);
        if (asset == nullptr)
            return;
        assets.add(asset);
    }
    CMediaAssetProcessSettings settings;
    sSetOutput(settings, split ? EOutput::kSplitWAVE : EOutput::kWAVE, outputs);

    const UInt64 freeBefore = sFreeBytes(outputs);
    CProcessorEndListener listener;
    int items = 0;
    // The longest pass of the loop, and the longest since the short source began: the failed output's last
    // close, which gives its space back, is made aside while the short source's output waits for that
    // room, and that output is then one smaller than the writers' lead.
    double longestGap = 0;
    double longestGapOfTheShort = 0;
    listener.mItemBegun = [&] {
        if (++items != 2)
            return;
        const UInt64 freeNow = sFreeBytes(outputs);
        std::printf("  as the short source begins: %.2f MB free of %.2f MB before the run; files in the "
                    "folder: %s\n",
                    freeNow / 1e6, freeBefore / 1e6, sJoined(sFilesIn(outputs)).c_str());
    };
    SMediaAssetProcessorUIInfo uiInfo;
    CMediaAssetProcessor processor;
    processor.setup(&uiInfo, &listener, &settings, assets, nullptr);
    Clock::time_point lastPass = Clock::now();
    QTimer pass;
    pass.setInterval(0);
    QObject::connect(&pass, &QTimer::timeout, [&] {
        const double gap = sSecondsSince(lastPass);
        longestGap = std::max(longestGap, gap);
        if (items >= 2)
            longestGapOfTheShort = std::max(longestGapOfTheShort, gap);
        lastPass = Clock::now();
    });
    pass.start();
    if (processor.start() == kNoError)
        platform::runMainLoopUntil([&] { return listener.mEnded; }, 600.0);
    pass.stop();
    std::printf("  ended %s, %d output(s) told written, the loop held %.3f s at most (%.3f s from the short "
                "source's beginning); files in the folder: %s\n",
                listener.mEnded ? "yes" : "no", listener.mWritten, longestGap, longestGapOfTheShort,
                sJoined(sFilesIn(outputs)).c_str());
    std::fflush(stdout);
    std::filesystem::remove_all(outputs);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if ((argc < 2) || ((std::string(argv[1]) == "--full-disk") && (argc < 3))) {
        std::fprintf(stderr, "usage: %s FOLDER [--seconds S] [--case NAME] | --full-disk FOLDER\n", argv[0]);
        return 2;
    }
    const bool fullDisk = std::string(argv[1]) == "--full-disk";
    double seconds = 150;
    std::string only;
    for (int i = 2; i + 1 < argc; i++) {
        if (std::string(argv[i]) == "--seconds")
            seconds = std::atof(argv[i + 1]);
        if (std::string(argv[i]) == "--case")
            only = argv[i + 1];
    }
    const std::string sandbox = benchsandbox::makeSandbox("brindlewood-slow-disk-bench");
    if (sandbox.empty()) {
        std::fprintf(stderr, "no folder for the sources\n");
        return 1;
    }
    const std::string outputs = std::string(argv[fullDisk ? 2 : 1]) + "/slow-disk-bench-out";
    startupMediaLayer();

    if (fullDisk) {
        if (!sSox(sandbox + "/five.wav", 6, 40) || !sSox(sandbox + "/stereo.wav", 2, 120) ||
            !sSox(sandbox + "/short.wav", 2, 2)) {
            std::fprintf(stderr, "sox could not make the sources\n");
            std::filesystem::remove_all(sandbox);
            return 1;
        }
        std::printf("A 5.1 split set of 40 s (34.6 MB), then 2 s of stereo, into %s:\n", outputs.c_str());
        sFullDiskRun(sandbox, "five.wav", true, outputs);
        std::printf("120 s of stereo (34.6 MB), then 2 s of stereo, into %s:\n", outputs.c_str());
        sFullDiskRun(sandbox, "stereo.wav", false, outputs);
        std::filesystem::remove_all(sandbox);
        return 0;
    }

    const std::vector<SCase> cases = {
        {"five", "5.1 split into six mono WAVE files", "five.wav", EOutput::kSplitWAVE, true},
        {"seven", "7.1 split into eight mono WAVE files", "seven.wav", EOutput::kSplitWAVE, true},
        {"stereo", "one stereo WAVE file", "stereo.wav", EOutput::kWAVE, true},
        // 20 s of 24-bit 48 kHz stereo: 5.76 MB, 5.5 MiB.
        {"small", "one stereo WAVE file of 5.5 MiB", "small.wav", EOutput::kWAVE, false},
        {"small-split", "5.5 MiB of stereo split into two mono WAVE files", "small.wav", EOutput::kSplitWAVE,
         false},
        {"small-aiff", "one stereo AIFF file of 5.5 MiB", "small.wav", EOutput::kAIFF, false},
        {"small-flac", "5.5 MiB of stereo into one FLAC file", "small.wav", EOutput::kFLAC, false},
        {"small-mp3", "5.5 MiB of stereo into one MP3 file", "small.wav", EOutput::kMP3, false},
        {"copy-small", "a copy of a 5.5 MiB WAVE file", "small.wav", EOutput::kCopy, false},
        {"copy-large", "a copy of the stereo source", "stereo.wav", EOutput::kCopy, true},
    };
    auto isMeasured = [&](const std::string& source) {
        for (const SCase& c : cases)
            if ((only.empty() || (only == c.mKey)) && (c.mSource == source))
                return true;
        return false;
    };
    for (const auto& [source, channels, length] :
         {std::tuple<std::string, int, double>{"five.wav", 6, seconds},
          {"seven.wav", 8, seconds},
          {"stereo.wav", 2, seconds},
          {"small.wav", 2, 20.0}})
        if (isMeasured(source) && !sSox(sandbox + "/" + source, channels, length)) {
            std::fprintf(stderr, "sox could not make the sources\n");
            std::filesystem::remove_all(sandbox);
            return 1;
        }
    std::printf("%.0f s of 24-bit 48 kHz audio a large source (%.1f MB a channel), written into %s\n",
                seconds, seconds * 48000 * 3 / 1e6, outputs.c_str());

    CBench bench(sandbox, outputs);
    std::vector<std::pair<const SCase*, SSummary>> summaries;
    for (const SCase& c : cases) {
        if (!only.empty() && (only != c.mKey))
            continue;
        std::printf("%s\n", c.mName);
        std::fflush(stdout);
        SSummary summary;
        SRun whole = bench.run(c, EStop::kNone, 0);
        sPrintRun("whole run", whole);
        summary.add(whole, false);
        if (c.mLarge)
            for (double delay : {3.0, 6.1, 9.3}) {
                SRun stopped = bench.run(c, EStop::kWhileWriting, delay);
                sPrintRun("stopped while writing", stopped);
                summary.add(stopped, true);
            }
        for (double delay : {0.3, 1.7}) {
            SRun stopped = bench.run(c, EStop::kInTheFlush, delay);
            sPrintRun("stopped in the flush", stopped);
            summary.add(stopped, true);
        }
        summaries.emplace_back(&c, summary);
    }
    std::printf(
        "\nThe longest pass of the loop while writing and in the last flush, and the longest Stop:\n");
    for (const auto& [c, summary] : summaries)
        std::printf("  %-50s %.3f s  %.3f s  %.3f s%s\n", c->mName, summary.mLongestWritingGap,
                    summary.mLongestFlushGap, summary.mLongestStop,
                    summary.mAllEnded ? "" : "  (the whole run wrote nothing)");
    std::filesystem::remove_all(outputs);
    std::filesystem::remove_all(sandbox);
    return 0;
}
