// An MP3 or Ogg Vorbis file is walked at most once a run: the identification of an import, the record
// check's identification before a conversion, the reader's whole read and another reader's read from a
// position take what the first walk of the file found, by the file's identity. The bytes read are counted as
// the system counts this thread's reads, not the time taken. A file saved over at its path, in place or by a
// rename, is another file: it is walked anew, never read by the old file's walk.
#include "conformance/ConformanceSupport.h"

#include "../CodecSourceFiles.h"
#include "ThreadBytesRead.h"

#include "media/KeptStreamMaps.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include <sys/stat.h>

using namespace conformance;

namespace {

// Waits until the file's times are older than the margin a map is kept after (KeptStreamMaps.h), as the
// files a user imports and reads were written before: a file read within a moment of its writing is walked
// again at each open.
void letSettle(const std::string& path)
{
    struct stat status = {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0) << path;
    const bool wholeSeconds = (status.st_mtim.tv_nsec == 0) && (status.st_ctim.tv_nsec == 0);
    const auto stamp = [](const struct timespec& time) {
        return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
    };
    const auto settled = std::max(stamp(status.st_mtim), stamp(status.st_ctim)) +
                         std::chrono::nanoseconds(wholeSeconds ? kWholeSecondTimesMargin : kFineTimesMargin) +
                         std::chrono::milliseconds(10);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    if (settled > now)
        std::this_thread::sleep_for(settled - now);
}

struct SWalkedFormat
{
    const char* mName;
    const char* mExtension;
    // The encoder's arguments after its name, "{in}" and "{out}" standing for the files.
    std::vector<std::string> mEncode;
    // The share of the file that everything but the whole read reads (the identifications, another
    // reader's read from a position): the one walk of the run, where a stream's frames or pages must all be
    // read to know where they lie, and a few buffers more.
    double mMostWalked;
};

const std::vector<SWalkedFormat>& sWalkedFormats()
{
    static const std::vector<SWalkedFormat> formats = {
        // The LAME header counts the frames: the walk finds the first, and the whole read the rest.
        {"MP3 whose LAME header counts its frames",
         "mp3",
         {"lame", "--quiet", "-b", "128", "{in}", "{out}"},
         0.1},
        // Identification counts the frames: the walk reads the file once.
        {"MP3 without a VBR header", "mp3", {"lame", "--quiet", "-t", "-b", "128", "{in}", "{out}"}, 1.1},
        // The walk reads every page whole as it finds it, to check it and count its packets' audio: the file
        // once, once for the run.
        {"Ogg Vorbis", "ogg", {"oggenc", "-Q", "-o", "{out}", "{in}"}, 1.1},
    };
    return formats;
}

class KeptStreamMaps : public CConformanceFolderTest
{
protected:
    // The source of the given seconds of a tone at the frequency over quiet noise, 16-bit stereo, encoded.
    std::string encode(const SWalkedFormat& format, const std::string& name, double seconds, int frequency)
    {
        const std::string wave = mFolder + "/" + name + ".wav";
        const std::string coded = mFolder + "/" + name + "." + format.mExtension;
        const SPeerRun made = runPeer({"sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", wave, "synth",
                                       std::to_string(seconds), "sine", std::to_string(frequency),
                                       "pinknoise", "remix", "1v0.5,2v0.05", "1v0.05,2v0.5"});
        EXPECT_EQ(made.mStatus, 0) << made.mOutput;
        std::vector<std::string> command{format.mEncode};
        for (std::string& argument : command)
            argument = (argument == "{in}") ? wave : (argument == "{out}") ? coded : argument;
        const SPeerRun encoded = runPeer(command);
        EXPECT_EQ(encoded.mStatus, 0) << describe(command) << "\n" << encoded.mOutput;
        return coded;
    }

    // One read of a few thousand frames from the position.
    static std::vector<double> readAt(SRegistryReader& reader, SInt64 frame, std::string& step)
    {
        step = "readAudioData at a position";
        CAudioData data(32768);
        SAudioReadPosition request;
        request.mMode = SAudioReadPosition::kModeSeek;
        request.mTime = CTimeInfo(CTimeInfo::kFormatSamples, frame, reader.mOutput.getSampleRate());
        if (reader.mReader->readAudioData(0, &data, request) != kNoError)
            return {};
        return unpack(static_cast<const UInt8*>(data.getBytes()), data.getUsedByteCount(), reader.mOutput);
    }
};

} // namespace

TEST_F(KeptStreamMaps, IdentificationsAndReadersOfAFileWalkItOnce)
{
    for (const SWalkedFormat& format : sWalkedFormats()) {
        SCOPED_TRACE(format.mName);
        const std::string path = encode(format, "walked", 60, 440);
        letSettle(path);
        const double size = double(std::filesystem::file_size(path));
        ASSERT_GT(size, 400000);

        UInt64 walked = 0;
        UInt64 before = bytesReadByThisThread();
        // The import's identification, then the check against the record as a conversion begins.
        CFileMediaInfo imported(nullptr), checked(nullptr);
        ASSERT_TRUE(identify(path, imported));
        ASSERT_TRUE(identify(path, checked));
        std::string step;
        std::unique_ptr<SRegistryReader> reader = openThroughRegistry(path, checked, step);
        ASSERT_NE(reader, nullptr) << step;
        walked += bytesReadByThisThread() - before;
        // The whole read reads the file whatever was walked before it: it is not counted.
        const std::vector<double> whole = readToEnd(*reader, step);
        ASSERT_FALSE(whole.empty()) << step;
        reader.reset();
        // Another reader (a preview, a region) reads from nine tenths in.
        const SInt64 length = SInt64(whole.size() / 2);
        const SInt64 position = length * 9 / 10;
        before = bytesReadByThisThread();
        reader = openThroughRegistry(path, checked, step);
        ASSERT_NE(reader, nullptr) << step;
        const std::vector<double> read = readAt(*reader, position, step);
        reader.reset();
        walked += bytesReadByThisThread() - before;

        EXPECT_LE(double(walked), format.mMostWalked * size) << walked << " bytes of " << size;
        EXPECT_EQ(checked.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount(), length);
        ASSERT_FALSE(read.empty()) << step;
        ASSERT_LE(SInt64(read.size() / 2), length - position);
        size_t worst = 0;
        EXPECT_LE(worstDifference(read.data(), whole.data() + size_t(position) * 2, read.size(), worst),
                  codecsources::kLossyTolerance)
            << "at frame " << worst / 2 << " after the position";
    }
}

TEST_F(KeptStreamMaps, AFileSavedOverAtItsPathIsWalkedAnew)
{
    for (const SWalkedFormat& format : sWalkedFormats()) {
        for (const bool renamed : {false, true}) {
            SCOPED_TRACE(std::string(format.mName) + (renamed ? ", renamed over" : ", written over"));
            const std::string first = encode(format, "first", 2, 440);
            const std::string second = encode(format, "second", 5, 660);
            const std::string path = mFolder + "/take." + format.mExtension;
            std::filesystem::copy_file(first, path, std::filesystem::copy_options::overwrite_existing);
            // Old enough for its walk to be kept: the second take must not be read by it.
            letSettle(path);

            // The first take walked whole, and read from a position.
            CFileMediaInfo info(nullptr);
            ASSERT_TRUE(identify(path, info));
            std::string step;
            std::unique_ptr<SRegistryReader> reader = openThroughRegistry(path, info, step);
            ASSERT_NE(reader, nullptr) << step;
            const SInt64 firstLength = SInt64(readToEnd(*reader, step).size() / 2);
            ASSERT_GT(firstLength, 0) << step;
            ASSERT_FALSE(readAt(*reader, firstLength / 2, step).empty()) << step;
            reader.reset();

            if (renamed) {
                const std::string beside = path + ".new";
                std::filesystem::copy_file(second, beside);
                std::filesystem::rename(beside, path);
            } else {
                const std::vector<UInt8> bytes = readFileBytes(second);
                writeFileBytes(path, bytes);
            }

            // The second take as its own copy reads it, never by the first one's walk.
            CFileMediaInfo expected(nullptr), now(nullptr);
            ASSERT_TRUE(identify(second, expected));
            ASSERT_TRUE(identify(path, now));
            const SInt64 length = expected.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount();
            EXPECT_EQ(now.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount(), length);
            reader = openThroughRegistry(path, now, step);
            ASSERT_NE(reader, nullptr) << step;
            const std::vector<double> whole = readToEnd(*reader, step);
            EXPECT_EQ(SInt64(whole.size() / 2), length) << step;
            // Past the first take's end, in the second take only.
            const SInt64 position = firstLength + 44100;
            ASSERT_LT(position, SInt64(whole.size() / 2));
            reader = openThroughRegistry(path, now, step);
            ASSERT_NE(reader, nullptr) << step;
            const std::vector<double> read = readAt(*reader, position, step);
            ASSERT_FALSE(read.empty()) << step;
            ASSERT_LE(read.size(), whole.size() - size_t(position) * 2);
            size_t worst = 0;
            EXPECT_LE(worstDifference(read.data(), whole.data() + size_t(position) * 2, read.size(), worst),
                      codecsources::kLossyTolerance)
                << "at frame " << worst / 2 << " after the position";
        }
    }
}
