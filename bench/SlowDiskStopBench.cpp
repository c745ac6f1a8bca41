// How long a conversion onto a slow disk keeps the main thread from its event loop, and how long a Stop takes
// to end it: a 5.1 source split into six mono WAVE files, a 7.1 source split into eight (each file about
// 21.7 MB) and one stereo file for comparison, each written by the processor job with the main loop running,
// as the conversion window runs it.
//
//   slow_disk_stop_bench FOLDER [--seconds S] [--case five|seven|stereo]
//   slow_disk_stop_bench --full-disk FOLDER
//
// FOLDER is where the outputs go: a folder on the slow disk to be measured (a USB stick, a network share, or
// a throttled loop device). The sources are made by sox in a folder of the run's own under $TMPDIR. S is the
// sources' length (150 s of 24-bit 48 kHz audio: 21.6 MB a channel); --case measures one of the three alone.
// Nothing is asserted: the figures are
// printed, to be compared against what the window needs (a pass of the loop at least every quarter second,
// a Stop taken within half a second).
//
// The loop's gaps are the times between two firings of a timer that fires on every pass of the loop, each
// counted against the state the job was in when the gap began; the waits are the job's waits for the disk
// (each timed from its request of the system to its return) and how many of them fell in one gap. A Stop is
// a click that comes at a moment of its own (from another thread, as the window system's events do) and is
// handled when the loop next gets to it: it is timed from the click to the job's end.
//
// With --full-disk, FOLDER is on a small file system with less room than a 5.1 split set of 40 s (and a
// stereo file of 120 s) takes: each is converted in one batch with a short stereo source after it, and the
// program tells, as the short one begins, the room free against the room before the run and the partial
// files left in the folder, then what the batch wrote and the longest pass of the loop.
#include "BenchSandbox.h"

#include "ProcessorEndListener.h"
#include "framework/CEvent.h"
#include "framework/CFileX.h"
#include "framework/CFolderX.h"
#include "framework/CURLX.h"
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
#include "media/files/CMediaFileRegistry.h"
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
#include <string>
#include <thread>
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

// Every output 24-bit WAVE at the source's rate and speakers, in the folder, split into mono files or not.
void sSetWAVEOutput(CMediaAssetProcessSettings& settings, bool split, const std::string& folder)
{
    settings.mFileMediaInfo.setFileTypeID('WAVE');
    CAudioTrackMediaInfo* track = settings.mFileMediaInfo.addAudioTrackMediaInfo();
    track->setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
    track->setBits(24);
    track->setSampleRate(0);
    track->setChannelMap(0);
    settings.mSplitAudioFileOption =
        split ? CMediaAssetProcessSettings::kSplitAlways : CMediaAssetProcessSettings::kSplitInterleaved;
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
    // The Stop: from the click to the job's end, and the state the job was in at the click.
    double mStopSeconds = -1;
    const char* mStoppedIn = "";
};

// The disk waits of the gap under way. The pacer asks the system right after it tells the hook; the job's
// slice hooks are called right after the pacer returns.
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
}

void sSliceWaited(UInt64 bytes)
{
    if (!sWaiting || (bytes == 0))
        return;
    sWaiting = false;
    sWaitsInGap++;
    sLongestWaitInGap = std::max(sLongestWaitInGap, sSecondsSince(sWaitBegan));
}

enum class EStop { kNone, kWhileWriting, kInTheFlush };

struct SCase
{
    const char* mName;
    std::string mSource;
    bool mSplit;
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
        CFileX input(CURLX(CString(mSources + "/" + c.mSource), false, 0));
        auto* info = new CFileMediaInfo(nullptr);
        CMediaFileMetadata metadata;
        SRun result;
        if (!CMediaFileRegistry::canIDFile(&input, info, &metadata)) {
            delete info;
            std::fprintf(stderr, "%s was not identified\n", c.mSource.c_str());
            return result;
        }
        info->setFilename(CString(c.mSource));
        auto* asset = new CMediaAsset(library);
        asset->addFileMediaInfo(info);
        CMediaAssetArray assets;
        assets.add(asset);

        CMediaAssetProcessSettings settings;
        sSetWAVEOutput(settings, c.mSplit, mOutputs);

        CProcessorEndListener listener;
        SMediaAssetProcessorUIInfo uiInfo;
        CMediaAssetProcessor processor;
        processor.setup(&uiInfo, &listener, &settings, assets, nullptr);

        platform::setWritebackRangeHook(sRangeHook);
        CMediaAssetProcessorInternals::sPaceSliceHook = sSliceWaited;
        CMediaAssetProcessorInternals::sFlushSliceHook = sSliceWaited;
        sWaiting = false;
        sWaitsInGap = 0;
        sHandsInGap = 0;
        sLongestWaitInGap = 0;

        // The job's state as the loop last saw it, and when writing and the flush began, for the click.
        std::atomic<SInt32> state{CMediaAssetProcessor::kStateFinished};
        std::atomic<double> writingBegan{-1};
        std::atomic<double> flushBegan{-1};
        std::atomic<bool> cancelled{false};
        std::atomic<bool> over{false};
        const Clock::time_point start = Clock::now();

        // Every pass of the loop.
        SInt32 stateAtGapStart = CMediaAssetProcessor::kStateFinished;
        Clock::time_point lastPass = Clock::now();
        QTimer pass;
        pass.setInterval(0);
        QObject::connect(&pass, &QTimer::timeout, [&] {
            const double gap = sSecondsSince(lastPass);
            const bool inFlush = stateAtGapStart == CMediaAssetProcessor::kStateFlushOutputs;
            const bool inWriting = stateAtGapStart == CMediaAssetProcessor::kStateProcessSlice;
            if (inFlush || inWriting) {
                SPhase& phase = inFlush ? result.mFlush : result.mWriting;
                if (gap > phase.mLongestGap) {
                    phase.mLongestGap = gap;
                    phase.mLongestGapAt = std::chrono::duration<double>(lastPass - start).count();
                    phase.mLongestGapWaits = sWaitsInGap;
                    phase.mLongestGapHands = sHandsInGap;
                }
                phase.mLongestWait = std::max(phase.mLongestWait, sLongestWaitInGap);
                phase.mMostWaitsInAGap = std::max(phase.mMostWaitsInAGap, sWaitsInGap);
                phase.mGaps++;
                phase.mWaits += sWaitsInGap;
            }
            sWaitsInGap = 0;
            sHandsInGap = 0;
            sLongestWaitInGap = 0;
            const SInt32 now = processor.getState();
            state = now;
            if ((now == CMediaAssetProcessor::kStateProcessSlice) && (writingBegan < 0))
                writingBegan = sSecondsSince(start);
            if ((now == CMediaAssetProcessor::kStateFlushOutputs) && (flushBegan < 0))
                flushBegan = sSecondsSince(start);
            stateAtGapStart = now;
            lastPass = Clock::now();
        });
        pass.start();

        // The click, at its own moment: queued to the loop, which takes it when it next gets to it.
        struct SClick
        {
            CMediaAssetProcessor* mProcessor;
            SRun* mResult;
            Clock::time_point mAt;
            std::atomic<bool>* mCancelled;
        } click{&processor, &result, Clock::now(), &cancelled};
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
                const SInt32 at = state;
                result.mStoppedIn = (at == CMediaAssetProcessor::kStateFlushOutputs)   ? "the flush"
                                    : (at == CMediaAssetProcessor::kStateProcessSlice) ? "writing"
                                                                                       : "another state";
                click.mAt = Clock::now();
                platform::performOnMainLoop(
                    [](void* data) {
                        auto* c = static_cast<SClick*>(data);
                        if (c->mProcessor->getState() == CMediaAssetProcessor::kStateFinished)
                            return;
                        c->mProcessor->cancel();
                        c->mResult->mStopSeconds = sSecondsSince(c->mAt);
                        *c->mCancelled = true;
                    },
                    nullptr, &click);
            });

        if (processor.start() == kNoError)
            platform::runMainLoopUntil([&] { return listener.mEnded || cancelled; }, 900.0);
        result.mSeconds = sSecondsSince(start);
        over = true;
        if (clicker.joinable())
            clicker.join();
        pass.stop();
        if (!cancelled && !listener.mEnded)
            processor.cancel();
        result.mEnded = listener.mEnded;
        result.mWritten = listener.mWritten;
        platform::setWritebackRangeHook(nullptr);
        CMediaAssetProcessorInternals::sPaceSliceHook = nullptr;
        CMediaAssetProcessorInternals::sFlushSliceHook = nullptr;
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
        CFileX input(CURLX(CString(sources + "/" + name), false, 0));
        auto* info = new CFileMediaInfo(nullptr);
        CMediaFileMetadata metadata;
        if (!CMediaFileRegistry::canIDFile(&input, info, &metadata)) {
            delete info;
            std::fprintf(stderr, "%s was not identified\n", name.c_str());
            return;
        }
        info->setFilename(CString(name));
        auto* asset = new CMediaAsset(library);
        asset->addFileMediaInfo(info);
        assets.add(asset);
    }
    CMediaAssetProcessSettings settings;
    sSetWAVEOutput(settings, split, outputs);

    const UInt64 freeBefore = sFreeBytes(outputs);
    CProcessorEndListener listener;
    int items = 0;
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
    // The longest pass of the loop: the failed output's last close, which gives its space back, is made
    // aside while the short source's output waits for that room.
    double longestGap = 0;
    Clock::time_point lastPass = Clock::now();
    QTimer pass;
    pass.setInterval(0);
    QObject::connect(&pass, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sSecondsSince(lastPass));
        lastPass = Clock::now();
    });
    pass.start();
    if (processor.start() == kNoError)
        platform::runMainLoopUntil([&] { return listener.mEnded; }, 600.0);
    pass.stop();
    std::printf("  ended %s, %d output(s) told written, the loop held %.3f s at most; files in the folder: "
                "%s\n",
                listener.mEnded ? "yes" : "no", listener.mWritten, longestGap,
                sJoined(sFilesIn(outputs)).c_str());
    std::fflush(stdout);
    std::filesystem::remove_all(outputs);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if ((argc < 2) || ((std::string(argv[1]) == "--full-disk") && (argc < 3))) {
        std::fprintf(stderr,
                     "usage: %s FOLDER [--seconds S] [--case five|seven|stereo] | --full-disk FOLDER\n",
                     argv[0]);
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
        {"5.1 split into six mono files", "five.wav", true},
        {"7.1 split into eight mono files", "seven.wav", true},
        {"one stereo file", "stereo.wav", false},
    };
    if (!sSox(sandbox + "/five.wav", 6, seconds) || !sSox(sandbox + "/seven.wav", 8, seconds) ||
        !sSox(sandbox + "/stereo.wav", 2, seconds)) {
        std::fprintf(stderr, "sox could not make the sources\n");
        std::filesystem::remove_all(sandbox);
        return 1;
    }
    std::printf("%.0f s of 24-bit 48 kHz audio a source (%.1f MB a channel), written into %s\n", seconds,
                seconds * 48000 * 3 / 1e6, outputs.c_str());

    CBench bench(sandbox, outputs);
    for (const SCase& c : cases) {
        if (!only.empty() && (c.mSource != only + ".wav"))
            continue;
        std::printf("%s\n", c.mName);
        std::fflush(stdout);
        sPrintRun("whole run", bench.run(c, EStop::kNone, 0));
        for (double delay : {3.0, 6.1, 9.3})
            sPrintRun("stopped while writing", bench.run(c, EStop::kWhileWriting, delay));
        for (double delay : {0.3, 1.7})
            sPrintRun("stopped in the flush", bench.run(c, EStop::kInTheFlush, delay));
    }
    std::filesystem::remove_all(outputs);
    std::filesystem::remove_all(sandbox);
    return 0;
}
