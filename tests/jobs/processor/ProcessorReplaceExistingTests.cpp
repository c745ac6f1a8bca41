// Outputs that replace existing files: the old file stays as it was, byte for byte, until its replacement
// is whole and on the disk, and then the new file takes its name with the old file's mode. A run stopped
// midway (also while the last of an output goes to the disk), a disk that fills, a source that can't be
// read and a split set that breaks down all leave the old files and no partial file; a run that succeeds
// leaves only new files that a reader of their own finds whole.
#include "ProcessorRunSupport.h"

#include "../../LogCapture.h"
#include "../../PartialFiles.h"
#include "../../SmallFileSystem.h"

#include "media/aiff/AIFFMediaFileRegistration.h"
#include "media/au/CAUMediaFile.h"
#include "media/mp3/CMP3MediaFile.h"
#include "media/mp4/CMP4MediaFile.h"
#include "media/ogg/COggMediaFile.h"
#include "media/sd2/CSD2MediaFile.h"
#include "platform/WritebackPacing.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace processortest;

namespace {

// Bytes no conversion writes: the old file as it was.
std::string sOldContents(const std::string& name)
{
    std::string contents = "old output " + name + " ";
    while (contents.size() < 8000)
        contents += contents;
    return contents;
}

class ProcessorReplaceExisting : public ProcessorRunFixture
{
protected:
    void SetUp() override
    {
        ProcessorRunFixture::SetUp();
        // The existing-file question is asked only when the run is not silent.
        setPreference(kConverterSilentPref, 0);
        for (const char* hook : {"fileAlreadyExists", "filesAlreadyExist", "fileIsLocked", "filesAreLocked"})
            mUI.answer(hook, [](CMediaAssetProcessor* p) {
                p->continueAfterFileExists(kProcessorFileExistsReplace, true);
            });
    }

    // lib/take NN.wav: seconds of 16-bit 44.1 kHz stereo made by sox, added as identified assets.
    void addTakes(int count, double seconds = 1.0)
    {
        for (int index = 1; index <= count; index++) {
            std::string name = takeName(index, "wav");
            sRun("sox -D -n -r 44100 -e signed -b 16 -c 2 " + sQuoted(pathOf("lib/" + name)) + " synth " +
                 std::to_string(seconds) + " sine 300 sine 500 vol 0.5");
            addIdentifiedAsset(name);
        }
    }
    static std::string takeName(int index, const std::string& extension)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "take %02d.%s", index, extension.c_str());
        return name;
    }
    // The extension the settings' output is written with.
    std::string outputExtension()
    {
        TArray<CString> extensions = CMediaFileRegistry::getWriteExtensions(
            CMediaFileRegistry::getWriteFileInfoForType(mSettings.mFileMediaInfo.getFileTypeID()),
            &mSettings.mFileMediaInfo);
        return (extensions.getCount() > 0) ? sUTF8(extensions[0]) : std::string("?");
    }

    // An older output out/<name> with its own bytes and the access bits given.
    void makeOldOutput(const std::string& name, mode_t mode = 0640)
    {
        makeFile("out/" + name, sOldContents(name));
        ASSERT_EQ(::chmod(out(name).c_str(), mode), 0);
    }
    void expectOldOutput(const std::string& name)
    {
        EXPECT_TRUE(contentsOf("out/" + name) == sOldContents(name)) << name << " is not the old file";
    }
    static mode_t modeOf(const std::string& path)
    {
        struct stat status;
        return (::stat(path.c_str(), &status) == 0) ? (status.st_mode & 07777) : mode_t(0);
    }

    // Steps the run by hand, its timer parked, answering the existing-file question with Replace for all
    // as the person would, until done holds; false when the run ended or asked something else first.
    // A step at a time, or with wholeTicks a tick at a time, as the main loop runs it between two passes.
    bool stepReplacingUntil(const std::function<bool()>& done, bool wholeTicks = false)
    {
        // Answered here, not later from the main loop.
        for (const char* hook : {"fileAlreadyExists", "filesAlreadyExist", "fileIsLocked", "filesAreLocked"})
            mUI.mAnswers.erase(hook);
        if (processor().getState() == CMediaAssetProcessor::kStateFinished) {
            if (processor().start() != kNoError)
                return false;
            processor().pause();
        }
        for (int step = 0; step < 100000; step++) {
            if (done())
                return true;
            SInt32 state = processor().getState();
            if (state == CMediaAssetProcessor::kStateFinished)
                return false;
            if (state == CMediaAssetProcessor::kStateWaiting) {
                std::string hook = mUI.mCalls.empty() ? std::string() : mUI.mCalls.back().mHook;
                if ((hook != "fileAlreadyExists") && (hook != "filesAlreadyExist"))
                    return false;
                mUI.mCalls.push_back({"answered", std::string()});
                processor().continueAfterFileExists(kProcessorFileExistsReplace, true);
                continue;
            }
            // One step, one slice at most: a tick's budget could write a short item whole.
            if (wholeTicks)
                processor().doWork();
            else
                processor().getInternals().performStep();
        }
        return false;
    }
};

} // namespace

TEST_F(ProcessorReplaceExisting, AStopMidwayLeavesTheOldFilesOfTheItemsNotDone)
{
    struct SCase
    {
        const char* mName;
        UInt32 mFileType;
        UInt32 mCodec;
        // Stopped once the second take's output is whole, while its last bytes go to the disk; else
        // while its audio is being written.
        bool mWhileOnTheWayToTheDisk;
    } cases[] = {
        {"WAVE", 'WAVE', CAudioTrackMediaInfo::kCodecTypeIntegerPCM, false},
        {"MPEG-4 AAC", kMP4FileType, 'mp4a', false},
        {"WAVE, its last bytes on the way to the disk", 'WAVE', CAudioTrackMediaInfo::kCodecTypeIntegerPCM,
         true},
        {"MPEG-4 AAC, its last bytes on the way to the disk", kMP4FileType, 'mp4a', true},
    };
    const UInt64 flushSliceBytes = CMediaAssetProcessorInternals::sFlushSliceBytes;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        addTakes(4, 2.0);
        setOutputAsThePopUpsDo(c.mFileType, c.mCodec);
        std::string extension = outputExtension();
        for (int index = 1; index <= 4; index++)
            makeOldOutput(takeName(index, extension));
        // A slow disk: the last of an output reaches it over several steps of the run, a few kB each.
        const CMediaAssetProcessorInternals& internals = processor().getInternals();
        int flushSlices = 0;
        CMediaAssetProcessorInternals::sFlushSliceBytes = 4096;
        CMediaAssetProcessorInternals::sFlushSliceHook = [&flushSlices, &internals](UInt64) {
            flushSlices += (internals.mIndex == 1) ? 1 : 0;
        };

        const bool reached = stepReplacingUntil([&] {
            if (internals.mIndex != 1)
                return false;
            if (c.mWhileOnTheWayToTheDisk)
                return (flushSlices > 0) &&
                       (processor().getState() == CMediaAssetProcessor::kStateFlushOutputs);
            return (processor().getState() == CMediaAssetProcessor::kStateProcessSlice) &&
                   (internals.mPosition.getSecondCount() > 0.2f);
        });
        CMediaAssetProcessorInternals::sFlushSliceHook = nullptr;
        CMediaAssetProcessorInternals::sFlushSliceBytes = flushSliceBytes;
        ASSERT_TRUE(reached);
        EXPECT_EQ(testsupport::partialFilesIn(pathOf("out")).size(), 1u)
            << "the second take is being written";
        processor().cancel();

        // The first take was done: its new file replaced the old one.
        std::string first = out(takeName(1, extension));
        EXPECT_FALSE(contentsOf("out/" + takeName(1, extension)) == sOldContents(takeName(1, extension)));
        EXPECT_NEAR(Float64(sDecodedFrames(first)), 2.0 * 44100, 0.08 * 44100);
        for (int index = 2; index <= 4; index++)
            expectOldOutput(takeName(index, extension));
        EXPECT_EQ(testsupport::partialFilesIn(pathOf("out")), std::vector<std::string>());
    }
}

// A large output goes to the disk as it is written, kept a few MiB ahead of it at most: the last flush
// before it takes the old file's place finds only those few MiB, not the whole output, which on a slow
// disk would hold the run (and the window) up for as long as the disk takes to write all of it.
TEST_F(ProcessorReplaceExisting, ALargeOutputLeavesOnlyItsLastFewMiBForTheFlushBeforeItsRename)
{
    // Two minutes of 16-bit stereo: 21 MB of WAVE.
    addTakes(1, 120.0);
    setOutputAsThePopUpsDo('WAVE', CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
    makeOldOutput(takeName(1, "wav"));
    UInt64 flushedAtTheEnd = 0;
    CMediaAssetProcessorInternals::sFlushSliceHook = [&flushedAtTheEnd](UInt64 bytes) {
        flushedAtTheEnd += bytes;
    };
    CLogCapture capture;
    run();
    std::string log = capture.take();
    CMediaAssetProcessorInternals::sFlushSliceHook = nullptr;

    EXPECT_EQ(mUI.countOf("conversionFailed"), 0) << log;
    EXPECT_NEAR(Float64(sDecodedFrames(out(takeName(1, "wav")))), 120.0 * 44100, 1.0);
    EXPECT_GT(flushedAtTheEnd, 0u);
    // The window, and what the writer may have been handed since it last kept to the disk's pace.
    EXPECT_LE(flushedAtTheEnd, platform::WritebackPacer::kWindow + UInt64(2 << 20));
}

namespace {

// A slow disk writes what it is handed in about the order it was handed, whichever file it belongs to: a
// wait for a range of one file lasts until everything handed before it is written too. This one writes
// only while the run waits for it, so what it wrote in a tick is how long the tick kept the window waiting.
// As the system does, it takes a page written again after it was handed (a header rewritten once the file
// is whole) as one to write again: asked to write the range that holds it, it hands that page anew, behind
// everything handed before, and a wait for the range then lasts until all of that is written.
// A disk behind the system's block layer, as a slow one was found to be, writes each request it was handed
// whole (the layer makes one transfer of a request's adjacent pages, of megabytes, done when the last of it
// is): a wait for its first page lasts until all of it is written; and, busy, it takes a new request only
// once it has written the oldest of the few it holds, so that handing it a range waits as well.
struct SQueuedDisk
{
    bool mBehindTheBlockLayer = false;
    static constexpr size_t kRequestsHeld = 4;
    static constexpr uint64_t kPageBytes = 4096;

    struct SRange
    {
        int mDescriptor;
        uint64_t mFrom;
        uint64_t mTo;
    };
    std::deque<SRange> mQueue;
    // Each file's bytes as they were when last handed to the disk.
    std::map<int, std::string> mHanded;
    uint64_t mWrittenInTick = 0;

    // One request, as sync_file_range takes it.
    void request(int descriptor, uint64_t from, uint64_t to, unsigned int flags)
    {
        if ((flags & SYNC_FILE_RANGE_WAIT_BEFORE) != 0)
            waitFor(descriptor, from, to);
        if ((flags & SYNC_FILE_RANGE_WRITE) != 0)
            hand(descriptor, from, to);
        if ((flags & SYNC_FILE_RANGE_WAIT_AFTER) != 0)
            waitFor(descriptor, from, to);
    }

    // The range's pages not handed yet, or written again since they were, go to the disk.
    void hand(int descriptor, uint64_t from, uint64_t to)
    {
        from -= from % kPageBytes;
        std::string now(to - from, '\0');
        const ssize_t read = ::pread(descriptor, now.data(), now.size(), off_t(from));
        now.resize((read > 0) ? size_t(read) : 0);
        std::string& handed = mHanded[descriptor];
        uint64_t dirtyFrom = 0;
        bool dirty = false;
        for (uint64_t page = 0; page < now.size(); page += kPageBytes) {
            const uint64_t at = from + page;
            const size_t length = size_t(std::min<uint64_t>(kPageBytes, now.size() - page));
            const bool changed =
                (at + length > handed.size()) || (now.compare(page, length, handed, size_t(at), length) != 0);
            if (changed && !dirty)
                dirtyFrom = at;
            if (!changed && dirty)
                queue(descriptor, dirtyFrom, at);
            dirty = changed;
        }
        if (dirty)
            queue(descriptor, dirtyFrom, from + now.size());
        if (handed.size() < from + now.size())
            handed.resize(from + now.size());
        handed.replace(size_t(from), now.size(), now);
    }
    void queue(int descriptor, uint64_t from, uint64_t to)
    {
        while (mBehindTheBlockLayer && (mQueue.size() >= kRequestsHeld)) {
            mWrittenInTick += mQueue.front().mTo - mQueue.front().mFrom;
            mQueue.pop_front();
        }
        mQueue.push_back({descriptor, from, to});
    }

    // Waits until no page of the range handed to the disk is still to be written.
    void waitFor(int descriptor, uint64_t from, uint64_t to)
    {
        auto isWaitedFor = [&](const SRange& range) {
            return (range.mDescriptor == descriptor) && (range.mFrom < to) && (range.mTo > from);
        };
        while (std::any_of(mQueue.begin(), mQueue.end(), isWaitedFor)) {
            SRange& front = mQueue.front();
            // The disk goes on with the rest of the file's range once the bytes waited for are written.
            const uint64_t end =
                (isWaitedFor(front) && !mBehindTheBlockLayer) ? std::min(front.mTo, to) : front.mTo;
            mWrittenInTick += end - front.mFrom;
            front.mFrom = end;
            if (front.mFrom >= front.mTo)
                mQueue.pop_front();
        }
    }
};
SQueuedDisk* sQueuedDisk = nullptr;

void sQueuedDiskHook(int descriptor, uint64_t offset, uint64_t count, unsigned int flags)
{
    sQueuedDisk->request(descriptor, offset, offset + count, flags);
}

} // namespace

// On a slow disk a wait for the disk holds the window up for as long as the disk takes to write what is
// waited for. An output goes to the disk a range at a time, as a copy does: a tick of the run (one pass of
// the main loop) waits for the disk to write one range at most, while the output is written and in the last
// flush before it takes its name, so that the window paints and hears Stop between any two waits; also on a
// disk behind the block layer, where handing a range waits too and the bytes handed in one request are
// written as one, and for an output smaller than the window, all of it handed before its header is
// written again: the last flush's wait for its first range is not for the whole file. The files
// of a split set go to the disk as one output: together no further ahead of it than one file may be, and
// a tick's wait is not for a range of each. A Stop between two waits of the last flush leaves the files a
// set was to replace as they were.
TEST_F(ProcessorReplaceExisting, AnOutputWaitsForTheDiskOneRangeATickAtMost)
{
    struct SCase
    {
        const char* mName;
        double mSeconds;
        int mChannels;
        bool mSplit;
        // Stopped once the last flush has waited for more than the set's first file holds.
        bool mStoppedInTheLastFlush;
        bool mDiskBehindTheBlockLayer = false;
        // 32-bit WAVE, else 24-bit FLAC.
        bool mFLAC = false;
    } cases[] = {
        // 32-bit stereo: 10.6 MB, more than the writer may run ahead of the disk.
        {"one file larger than the window", 30.0, 2, false, false},
        {"one file smaller than the window", 3.0, 2, false, false},
        {"one FLAC file smaller than the window", 20.0, 2, false, false, false, true},
        {"a split set", 3.0, 2, true, false},
        {"a split set stopped in its last flush, its first file on the disk", 3.0, 2, true, true},
        // Six files of 2.1 MB: each within the window, together beyond it.
        {"a 5.1 split set larger than the window", 12.0, 6, true, false},
        {"one file larger than the window, on a disk behind the block layer", 30.0, 2, false, false, true},
        {"a 5.1 split set larger than the window, on a disk behind the block layer", 12.0, 6, true, false,
         true},
    };
    constexpr UInt64 kRangeBytes = 64 * 1024;
    struct SRestore
    {
        UInt64 mBytes = CMediaAssetProcessorInternals::sFlushSliceBytes;
        ~SRestore()
        {
            CMediaAssetProcessorInternals::sFlushSliceBytes = mBytes;
            CMediaAssetProcessorInternals::sPaceSliceHook = nullptr;
            CMediaAssetProcessorInternals::sFlushSliceHook = nullptr;
            platform::setWritebackRangeHook(nullptr);
            sQueuedDisk = nullptr;
        }
    } restore;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        const std::string source = takeName(1, "wav");
        sRun("sox -D -n -r 44100 -e signed -b 16 -c " + std::to_string(c.mChannels) + " " +
             sQuoted(pathOf("lib/" + source)) + " synth " + std::to_string(c.mSeconds) +
             " sine 300 sine 500 vol 0.5");
        addIdentifiedAsset(source);
        if (c.mFLAC)
            setOutput('FLAC', 'FLAC', 24);
        else
            setOutput('WAVE', CAudioTrackMediaInfo::kCodecTypeIntegerPCM, 32);
        std::vector<std::string> names = {c.mFLAC ? "take 01.flac" : "take 01.wav"};
        if (c.mSplit) {
            mSettings.mSplitAudioFileOption = CMediaAssetProcessSettings::kSplitAlways;
            setPreference(kConverterSplitNamingSchemePref, 1);
            names = (c.mChannels == 2)
                        ? std::vector<std::string>{"take 01.L.wav", "take 01.R.wav"}
                        : std::vector<std::string>{"take 01.L.wav",  "take 01.C.wav",  "take 01.R.wav",
                                                   "take 01.Ls.wav", "take 01.Rs.wav", "take 01.Lf.wav"};
        }
        for (const std::string& name : names)
            makeOldOutput(name);

        // The waits of the tick under way, and of the run.
        SQueuedDisk disk;
        disk.mBehindTheBlockLayer = c.mDiskBehindTheBlockLayer;
        sQueuedDisk = &disk;
        platform::setWritebackRangeHook(sQueuedDiskHook);
        std::vector<UInt64> tickWaits;
        UInt64 paced = 0;
        UInt64 flushed = 0;
        CMediaAssetProcessorInternals::sFlushSliceBytes = kRangeBytes;
        CMediaAssetProcessorInternals::sPaceSliceHook = [&](UInt64 bytes) {
            tickWaits.push_back(bytes);
            paced += bytes;
        };
        CMediaAssetProcessorInternals::sFlushSliceHook = [&](UInt64 bytes) {
            if (bytes > 0)
                tickWaits.push_back(bytes);
            flushed += bytes;
        };
        int crowdedTicks = 0;
        UInt64 largestWait = 0;
        UInt64 longestTick = 0;
        UInt64 firstFileBytes = 0;
        const bool reached = stepReplacingUntil(
            [&] {
                crowdedTicks += (tickWaits.size() > 1) ? 1 : 0;
                for (UInt64 bytes : tickWaits)
                    largestWait = std::max(largestWait, bytes);
                tickWaits.clear();
                longestTick = std::max(longestTick, disk.mWrittenInTick);
                disk.mWrittenInTick = 0;
                if (!c.mStoppedInTheLastFlush ||
                    (processor().getState() != CMediaAssetProcessor::kStateFlushOutputs))
                    return false;
                // The set's files are as large as each other: flushed past one of them, the first is all
                // on the disk and the second is on its way.
                if (firstFileBytes == 0)
                    for (const std::string& partial : testsupport::partialFilesIn(pathOf("out")))
                        firstFileBytes = std::filesystem::file_size(pathOf("out/" + partial));
                return flushed > firstFileBytes;
            },
            true);
        platform::setWritebackRangeHook(nullptr);
        sQueuedDisk = nullptr;

        EXPECT_EQ(crowdedTicks, 0) << "ticks that waited for the disk more than once";
        EXPECT_LE(largestWait, kRangeBytes);
        EXPECT_LE(longestTick, kRangeBytes) << "the disk wrote more than a range for one tick's wait";
        EXPECT_GT(flushed, 0u);
        if (UInt64(c.mSeconds * 44100) * UInt64(c.mChannels) * 4 > platform::WritebackPacer::kWindow) {
            EXPECT_GT(paced, 0u) << "kept to the disk's pace while it was written";
            // The window, and what the writers may have been handed since they last kept to the disk's pace.
            EXPECT_LE(flushed, platform::WritebackPacer::kWindow + UInt64(2 << 20));
        }
        if (c.mStoppedInTheLastFlush) {
            ASSERT_TRUE(reached) << "the run ended before the set's second file was on its way to the disk";
            processor().cancel();
            for (const std::string& name : names)
                expectOldOutput(name);
        } else {
            EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished);
            EXPECT_EQ(mUI.countOf("conversionFailed"), 0);
            for (const std::string& name : names)
                EXPECT_EQ(sDecodedFrames(out(name)), SInt64(c.mSeconds * 44100)) << name;
        }
        EXPECT_EQ(testsupport::partialFilesIn(pathOf("out")), std::vector<std::string>());
    }
}

TEST_F(ProcessorReplaceExisting, AFullDiskLeavesTheOldFileAsItWas)
{
    struct SCase
    {
        const char* mName;
        UInt32 mFileType;
        UInt32 mCodec;
    } cases[] = {
        {"WAVE", 'WAVE', CAudioTrackMediaInfo::kCodecTypeIntegerPCM},
        {"FLAC", 'FLAC', 'FLAC'},
        {"MP3", CMP3MediaFile::kFileType, 'LAME'},
        {"MPEG-4 AAC, full at the close", kMP4FileType, 'mp4a'},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        mUI.answer("conversionFailed", [](CMediaAssetProcessor* p) { p->continueAfterConversionFailed(0); });
        addTakes(1, 3.0);
        setOutputAsThePopUpsDo(c.mFileType, c.mCodec);
        std::string name = takeName(1, outputExtension());
        // A disk that holds the old output and nothing more: not even the room the old file takes would
        // hold the new one.
        CSmallFileSystem disk(pathOf("out"), 256 * 1024);
        ASSERT_TRUE(disk.isMounted());
        makeOldOutput(name);
        disk.fillUp(".filling");
        CLogCapture capture;
        run();
        std::string log = capture.take();

        EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished) << log;
        ASSERT_EQ(mUI.countOf("conversionFailed"), 1) << log;
        for (const SHookCall& call : mUI.mCalls)
            if (call.mHook == "conversionFailed") {
                EXPECT_EQ(call.mText, "take 01.wav | No space left on device") << log;
            }
        expectOldOutput(name);
        EXPECT_EQ(modeOf(out(name)), mode_t(0640));
        EXPECT_EQ(testsupport::partialFilesIn(pathOf("out")), std::vector<std::string>()) << log;
        EXPECT_EQ(mListener.countOf(kProcessorItemWrittenEventKind), 0);
    }
}

TEST_F(ProcessorReplaceExisting, ASourceThatCantBeReadToItsEndLeavesTheOldFile)
{
    enum EFault { kCutAfterItsHeader, kDamaged, kGone };
    struct SCase
    {
        const char* mName;
        EFault mFault;
    } cases[] = {
        {"a source cut after its header", kCutAfterItsHeader},
        {"a source whose bytes are no audio", kDamaged},
        {"a source gone", kGone},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        mUI.answer("conversionFailed", [](CMediaAssetProcessor* p) { p->continueAfterConversionFailed(0); });
        addTakes(2);
        makeOldOutput("take 01.wav");
        makeOldOutput("take 02.wav");
        // Found whole when the run was set up; what is on the disk when it is read is another matter.
        ASSERT_TRUE(stepReplacingUntil(
            [&] { return processor().getState() == CMediaAssetProcessor::kStateBeginItems; }));
        std::string source = pathOf("lib/take 01.wav");
        if (c.mFault == kCutAfterItsHeader)
            std::filesystem::resize_file(source, 44);
        else if (c.mFault == kDamaged)
            makeFile("lib/take 01.wav", std::string(4096, 'x'));
        else
            std::filesystem::remove(source);
        CLogCapture capture;
        processor().resume();
        runOn();
        std::string log = capture.take();

        EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished) << log;
        EXPECT_EQ(mUI.countOf("conversionFailed"), 1) << log;
        expectOldOutput("take 01.wav");
        // The other take was converted and took its old file's place.
        EXPECT_NEAR(Float64(sDecodedFrames(out("take 02.wav"))), 44100.0, 1.0);
        EXPECT_EQ(testsupport::partialFilesIn(pathOf("out")), std::vector<std::string>()) << log;
    }
}

TEST_F(ProcessorReplaceExisting, ANewOutputTakesTheOldOnesPlaceWholeWithItsMode)
{
    struct SCase
    {
        const char* mName;
        UInt32 mFileType;
        UInt32 mCodec;
        const char* mProbedCodec; // by ffprobe; none: a file it can't read
        mode_t mOldMode;          // 0: no old file
        mode_t mNewMode;
    } cases[] = {
        {"WAVE", 'WAVE', CAudioTrackMediaInfo::kCodecTypeIntegerPCM, "pcm_s16le", 0640, 0640},
        {"AIFF", kAIFFFileType, CAudioTrackMediaInfo::kCodecTypeIntegerPCM, "pcm_s16be", 0604, 0604},
        {"FLAC", 'FLAC', 'FLAC', "flac", 0640, 0640},
        {"MP3", CMP3MediaFile::kFileType, 'LAME', "mp3", 0640, 0640},
        {"MPEG-4 AAC", kMP4FileType, 'mp4a', "aac", 0640, 0640},
        {"MPEG-4 Apple Lossless", kMP4FileType, 'alac', "alac", 0640, 0640},
        {"Ogg Vorbis", kOggFileType, 'Vorb', "vorbis", 0640, 0640},
        {"Ogg FLAC", kOggFileType, 'FLAC', "flac", 0640, 0640},
        {"AU", kAUFileType, CAudioTrackMediaInfo::kCodecTypeIntegerPCM, "pcm_s16be", 0640, 0640},
        {"Sound Designer II", kSD2FileType, CAudioTrackMediaInfo::kCodecTypeIntegerPCM, nullptr, 0640, 0640},
        {"Sound Designer II where there was none", kSD2FileType, CAudioTrackMediaInfo::kCodecTypeIntegerPCM,
         nullptr, 0, 0},
        // Replacing a locked file was agreed to: the new one is not locked.
        {"WAVE over a locked file", 'WAVE', CAudioTrackMediaInfo::kCodecTypeIntegerPCM, "pcm_s16le", 0440,
         0640},
        {"WAVE where there was none", 'WAVE', CAudioTrackMediaInfo::kCodecTypeIntegerPCM, "pcm_s16le", 0, 0},
    };
    mode_t mask = ::umask(022);
    ::umask(mask);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        addTakes(1);
        setOutputAsThePopUpsDo(c.mFileType, c.mCodec);
        std::string name = takeName(1, outputExtension());
        if (c.mOldMode != 0)
            makeOldOutput(name, c.mOldMode);
        CLogCapture capture;
        run();
        std::string log = capture.take();

        EXPECT_EQ(mUI.countOf("conversionFailed"), 0) << log;
        std::string path = out(name);
        ASSERT_TRUE(std::filesystem::exists(path)) << log;
        EXPECT_FALSE(contentsOf("out/" + name) == sOldContents(name));
        EXPECT_EQ(modeOf(path), (c.mOldMode != 0) ? c.mNewMode : (0644 & ~mask)) << log;
        if (c.mProbedCodec != nullptr) {
            EXPECT_EQ(sRun("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of "
                           "default=nw=1:nk=1 " +
                           sQuoted(path)),
                      std::string(c.mProbedCodec) + "\n");
            EXPECT_NEAR(Float64(sDecodedFrames(path)), 44100.0, 0.08 * 44100);
        } else {
            // The data fork holds the samples alone; the resource fork beside it says what they are.
            EXPECT_EQ(std::filesystem::file_size(path), 44100u * 2 * 2);
            EXPECT_TRUE(std::filesystem::exists(out("._" + name)));
            // Whoever may read the samples may read what they are.
            EXPECT_EQ(modeOf(out("._" + name)), modeOf(path));
        }
        // The name that reached the listener is the output's.
        EXPECT_EQ(mListener.countOf(kProcessorItemWrittenEventKind), 1);
        EXPECT_EQ(testsupport::partialFilesIn(pathOf("out")), std::vector<std::string>()) << log;
    }
}

TEST_F(ProcessorReplaceExisting, ASplitSetIsReplacedWholeOrNotAtAll)
{
    struct SCase
    {
        const char* mName;
        bool mBreaksDown;
    } cases[] = {
        {"breaking down midway", true},
        {"written to its end", false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        mUI.answer("conversionFailed", [](CMediaAssetProcessor* p) { p->continueAfterConversionFailed(0); });
        addTakes(1);
        mSettings.mSplitAudioFileOption = CMediaAssetProcessSettings::kSplitAlways;
        setPreference(kConverterSplitNamingSchemePref, 1);
        if (c.mBreaksDown)
            mSettings.mAudioPipeline.add(new CPassThroughPlugin(4));
        CWrittenFilesListener listener;
        mProcessor = std::make_unique<CMediaAssetProcessor>();
        mProcessor->setup(&mUIInfo, &listener, &mSettings, mAssets, nullptr);
        const std::vector<std::string> names = {"take 01.L.wav", "take 01.R.wav"};
        for (const std::string& name : names)
            makeOldOutput(name);
        CLogCapture capture;
        run();
        std::string log = capture.take();

        EXPECT_EQ(mUI.countOf("conversionFailed"), c.mBreaksDown ? 1 : 0) << log;
        for (const std::string& name : names) {
            if (c.mBreaksDown)
                expectOldOutput(name);
            else {
                EXPECT_EQ(sRun("ffprobe -v error -show_entries stream=channels -of default=nw=1:nk=1 " +
                               sQuoted(out(name))),
                          "1\n")
                    << name;
                EXPECT_EQ(sDecodedFrames(out(name)), 44100) << name;
                EXPECT_EQ(modeOf(out(name)), mode_t(0640)) << name;
            }
        }
        EXPECT_EQ(listener.allNames(), c.mBreaksDown ? std::vector<std::string>() : names);
        EXPECT_EQ(testsupport::partialFilesIn(pathOf("out")), std::vector<std::string>()) << log;
    }
}
