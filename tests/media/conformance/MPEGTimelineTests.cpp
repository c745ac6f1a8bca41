// MP3 and MPEG-4 files as ffmpeg leaves them when it cuts, joins, remuxes or damages them, and as a copy that
// stopped leaves them: each is identified at the length its whole read holds, and that whole read is what
// ffmpeg decodes of it, every packet once; every read from a position holds the whole read's audio from
// there. Audio lost at the end is told: the whole read holds what is intact, and the reader says that the
// audio ended short of its stated length.
#include "ConformanceSupport.h"
#include "TimelineSources.h"

#include "../../AACFirstPacketFixtures.h"
#include "../../CodecSourceFiles.h"

namespace {

using namespace conformance;

// How the file a row starts from is made from the source.
enum class EMPEGTimelineCodec {
    kMP3,
    kMP3WithoutHeader,
    kAAC,
    kAppleLossless,
};

// What is then done to it.
enum class EMPEGTimelineChange {
    kNothing,
    // -ss and -t with -c copy, before the input's name, and after it.
    kCutBeforeInput,
    kCutAfterInput,
    // The file and a file made the same way from another source, joined by the concat demuxer (-c copy).
    kJoined,
    // Through MPEG-TS and back, -c copy both ways (MPEG-TS carries no Apple Lossless).
    kThroughMPEGTS,
    // One packet of the middle left out (-bsf:a noise=drop=...).
    kPacketDropped,
    // The header of a frame made zeros: the row's frame, counted from the first after the VBR header frame;
    // the middle one by default.
    kFrameHeaderZeroed,
    // The file and a file made the same way from another source, or one made without a VBR header, joined
    // by appending one to the other's bytes (`cat`).
    kCatJoined,
    // The same with a fraction of a second of the other source, much shorter than the file.
    kCatJoinedShort,
    kCatJoinedWithoutHeader,
    kCatJoinedAfterWithoutHeader,
    // The same with less of the other source, under a sixteenth of the file's bytes, its ID3v2 tag between
    // the two; and the file ending in an ID3v1 tag, the other without an ID3v2 tag, the ID3v1 tag between.
    kCatJoinedShortest,
    kCatJoinedShortestAfterID3v1,
    // The file and the other source encoded in one channel, or at 48 kHz, joined by `cat`; and the other
    // source in one channel first.
    kCatJoinedMono,
    kCatJoinedOtherRate,
    kCatJoinedAfterMono,
    // Less of the other source at 48 kHz, under a sixteenth of the file's bytes.
    kCatJoinedShortestOtherRate,
    // 80 KiB of bytes that are no frame between the end the ID3v2 tag states and the first frame (a tag
    // whose size leaves out a picture, say).
    kJunkAfterTag,
    // The first half of the file's bytes: a copy or download that stopped.
    kCutShort,
};

struct SMPEGTimelineRow
{
    const char* mName;
    EMPEGTimelineCodec mCodec;
    EMPEGTimelineChange mChange;
    // The frame a change damages; -1 for the middle one.
    int mFrame = -1;
    // Whether the file states more audio than it holds (a VBR header counts the frames lost to damage): the
    // whole read holds what ffmpeg decodes and then tells that the audio ended short.
    bool mEndsShort = false;
    // Whether the read ends where a part ffmpeg plays begins (in a rate or channels the file's reader can't
    // play): it holds what ffmpeg decodes up to there, and tells that the audio ended short.
    bool mEndsAtPart = false;
    // The channels the file is read in: its first frame's.
    UInt16 mChannels = 2;
};

const char* sMPEGTimelineExtension(EMPEGTimelineCodec codec)
{
    return ((codec == EMPEGTimelineCodec::kMP3) || (codec == EMPEGTimelineCodec::kMP3WithoutHeader)) ? "mp3"
                                                                                                     : "m4a";
}

std::vector<std::string> sMPEGTimelineEncoding(EMPEGTimelineCodec codec)
{
    switch (codec) {
    case EMPEGTimelineCodec::kMP3:
        return {"-c:a", "libmp3lame", "-q:a", "4"};
    case EMPEGTimelineCodec::kMP3WithoutHeader:
        return {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0"};
    case EMPEGTimelineCodec::kAAC:
        // Without noise substitution, whose noise a read from a position makes anew. The movie first, as
        // files made for progressive download have it: a copy cut short still has its tables.
        return {"-c:a", "aac", "-b:a", "128k", "-aac_pns", "0", "-movflags", "+faststart"};
    case EMPEGTimelineCodec::kAppleLossless:
        return {"-c:a", "alac", "-movflags", "+faststart"};
    }
    return {};
}

bool sMPEGTimelineRun(const std::vector<std::string>& command)
{
    SPeerRun run = runPeer(command);
    EXPECT_EQ(run.mStatus, 0) << describe(command) << "\n" << run.mOutput;
    return run.mStatus == 0;
}

// Where the frames of an MPEG audio stream start, from its first frame header on (after an ID3v2 tag).
std::vector<size_t> sMPEGTimelineFrameStarts(const std::vector<UInt8>& bytes)
{
    static const UInt32 kBitRates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    size_t at = 0;
    if ((bytes.size() >= 10) && (std::memcmp(bytes.data(), "ID3", 3) == 0))
        at = 10 + ((size_t(bytes[6]) << 21) | (size_t(bytes[7]) << 14) | (size_t(bytes[8]) << 7) | bytes[9]);
    std::vector<size_t> starts;
    // MPEG-1 Layer III at 44.1 kHz, as the rows make it.
    while ((at + 4 <= bytes.size()) && (bytes[at] == 0xFF) && ((bytes[at + 1] & 0xFE) == 0xFA)) {
        starts.push_back(at);
        at += 144000 * kBitRates[bytes[at + 2] >> 4] / 44100 + ((bytes[at + 2] >> 1) & 1);
    }
    return starts;
}

// Makes the row's file from the sources (WAVE); false when a step failed.
bool sMakeMPEGTimelineFile(const SMPEGTimelineRow& row, const std::string& folder, const std::string& source,
                           const std::string& otherSource, const std::string& path)
{
    const std::string extension = sMPEGTimelineExtension(row.mCodec);
    auto encode = [&](const std::string& from, const std::string& to) {
        std::vector<std::string> command = {"ffmpeg", "-v", "error", "-y", "-i", from};
        for (const std::string& option : sMPEGTimelineEncoding(row.mCodec))
            command.push_back(option);
        command.push_back(to);
        return sMPEGTimelineRun(command);
    };
    const std::string made = folder + "/made." + extension;
    if (!encode(source, made))
        return false;
    // ffmpeg writes the movie at the end unless told otherwise; a file it remuxes is laid out as the
    // encoded one was.
    std::vector<std::string> layout;
    if (extension == "m4a")
        layout = {"-movflags", "+faststart"};
    auto copy = [&](std::vector<std::string> before, const std::string& from, std::vector<std::string> after,
                    const std::string& to) {
        std::vector<std::string> command = {"ffmpeg", "-v", "error", "-y"};
        command.insert(command.end(), before.begin(), before.end());
        command.insert(command.end(), {"-i", from});
        command.insert(command.end(), after.begin(), after.end());
        command.insert(command.end(), {"-c", "copy"});
        command.insert(command.end(), layout.begin(), layout.end());
        command.push_back(to);
        return sMPEGTimelineRun(command);
    };
    switch (row.mChange) {
    case EMPEGTimelineChange::kNothing:
        std::filesystem::rename(made, path);
        return true;
    case EMPEGTimelineChange::kCutBeforeInput:
        return copy({"-ss", "1.3", "-t", "2.1"}, made, {}, path);
    case EMPEGTimelineChange::kCutAfterInput:
        return copy({}, made, {"-ss", "1.3", "-t", "2.1"}, path);
    case EMPEGTimelineChange::kJoined: {
        const std::string other = folder + "/other." + extension, list = folder + "/list.txt";
        if (!encode(otherSource, other))
            return false;
        std::ofstream(list) << "file '" << made << "'\nfile '" << other << "'\n";
        return copy({"-f", "concat", "-safe", "0"}, list, {}, path);
    }
    case EMPEGTimelineChange::kThroughMPEGTS: {
        const std::string ts = folder + "/remux.ts";
        return copy({}, made, {}, ts) && copy({}, ts, {}, path);
    }
    case EMPEGTimelineChange::kPacketDropped:
        return copy({}, made, {"-bsf:a", "noise=drop=eq(n\\,60)"}, path);
    case EMPEGTimelineChange::kFrameHeaderZeroed: {
        std::vector<UInt8> bytes = readFileBytes(made);
        const std::vector<size_t> starts = sMPEGTimelineFrameStarts(bytes);
        EXPECT_GT(starts.size(), 100u);
        if (starts.size() <= 100)
            return false;
        // The first frame of a file with a VBR header is that header's.
        const size_t first = (row.mCodec == EMPEGTimelineCodec::kMP3) ? 1 : 0;
        const size_t frame = (row.mFrame < 0) ? starts.size() / 2 : first + size_t(row.mFrame);
        std::fill_n(bytes.begin() + ptrdiff_t(starts[frame]), 4, UInt8(0));
        writeFileBytes(path, bytes);
        return true;
    }
    case EMPEGTimelineChange::kCatJoined:
    case EMPEGTimelineChange::kCatJoinedShort:
    case EMPEGTimelineChange::kCatJoinedWithoutHeader:
    case EMPEGTimelineChange::kCatJoinedAfterWithoutHeader:
    case EMPEGTimelineChange::kCatJoinedShortest:
    case EMPEGTimelineChange::kCatJoinedShortestAfterID3v1:
    case EMPEGTimelineChange::kCatJoinedMono:
    case EMPEGTimelineChange::kCatJoinedOtherRate:
    case EMPEGTimelineChange::kCatJoinedShortestOtherRate:
    case EMPEGTimelineChange::kCatJoinedAfterMono: {
        using enum EMPEGTimelineChange;
        const std::string other = folder + "/other." + extension;
        std::vector<std::string> command = {"ffmpeg", "-v", "error", "-y", "-i", otherSource};
        if (row.mChange == kCatJoinedShort)
            command.insert(command.end(), {"-t", "0.15"});
        else if ((row.mChange == kCatJoinedShortest) || (row.mChange == kCatJoinedShortestAfterID3v1) ||
                 (row.mChange == kCatJoinedShortestOtherRate))
            command.insert(command.end(), {"-t", "0.08"});
        if (row.mChange == kCatJoinedShortestAfterID3v1)
            command.insert(command.end(), {"-id3v2_version", "0"});
        else if ((row.mChange == kCatJoinedMono) || (row.mChange == kCatJoinedAfterMono))
            command.insert(command.end(), {"-ac", "1"});
        else if ((row.mChange == kCatJoinedOtherRate) || (row.mChange == kCatJoinedShortestOtherRate))
            command.insert(command.end(), {"-ar", "48000"});
        const bool withHeader =
            (row.mChange != kCatJoinedWithoutHeader) && (row.mChange != kCatJoinedAfterWithoutHeader);
        for (const std::string& option :
             sMPEGTimelineEncoding(withHeader ? row.mCodec : EMPEGTimelineCodec::kMP3WithoutHeader))
            command.push_back(option);
        command.push_back(other);
        if (!sMPEGTimelineRun(command))
            return false;
        std::vector<UInt8> bytes = readFileBytes(made), after = readFileBytes(other);
        if (row.mChange == kCatJoinedShortestAfterID3v1) {
            // "TAG", then the title, artist, album, year, comment and genre: 128 bytes.
            std::vector<UInt8> tag(128, 0);
            std::memcpy(tag.data(), "TAGNoise", 8);
            tag[127] = 255;
            bytes.insert(bytes.end(), tag.begin(), tag.end());
        }
        if ((row.mChange == kCatJoinedAfterWithoutHeader) || (row.mChange == kCatJoinedAfterMono))
            std::swap(bytes, after);
        bytes.insert(bytes.end(), after.begin(), after.end());
        writeFileBytes(path, bytes);
        return true;
    }
    case EMPEGTimelineChange::kJunkAfterTag: {
        std::vector<UInt8> bytes = readFileBytes(made);
        const std::vector<size_t> starts = sMPEGTimelineFrameStarts(bytes);
        EXPECT_FALSE(starts.empty());
        if (starts.empty())
            return false;
        std::vector<UInt8> junk(80 * 1024);
        UInt32 state = 2026;
        for (UInt8& byte : junk) {
            state = state * 1664525u + 1013904223u;
            byte = UInt8(state >> 24);
        }
        bytes.insert(bytes.begin() + ptrdiff_t(starts.front()), junk.begin(), junk.end());
        writeFileBytes(path, bytes);
        return true;
    }
    case EMPEGTimelineChange::kCutShort: {
        std::vector<UInt8> bytes = readFileBytes(made);
        bytes.resize(bytes.size() / 2);
        writeFileBytes(path, bytes);
        return true;
    }
    }
    return false;
}

// A read to the end from the frame (from the start when none is given): the samples, and the result that
// ended it.
struct SMPEGTimelineRead
{
    std::vector<double> mSamples;
    ResultCode mEnd = kNoError;
};

SMPEGTimelineRead sMPEGTimelineReadFrom(SRegistryReader& reader, SInt64 frame)
{
    SMPEGTimelineRead read;
    SAudioReadPosition position;
    position.mMode = SAudioReadPosition::kModeSeek;
    position.mTime = CTimeInfo(CTimeInfo::kFormatSamples, frame, reader.mOutput.getSampleRate());
    for (int reads = 0; reads < 100000; reads++) {
        CAudioData data(32768);
        read.mEnd = reader.mReader->readAudioData(0, &data, position);
        position = SAudioReadPosition();
        if (read.mEnd != kNoError)
            return read;
        std::vector<double> more =
            unpack(static_cast<const UInt8*>(data.getBytes()), data.getUsedByteCount(), reader.mOutput);
        read.mSamples.insert(read.mSamples.end(), more.begin(), more.end());
    }
    return read;
}

class MPEGTimeline : public CConformanceFolderTest
{
protected:
    // Makes the row's file, decodes it with ffmpeg and with our reader, and holds the two against each
    // other, whole and from positions.
    void check(const SMPEGTimelineRow& row);
};

// A row of the tables a test, so that the test runner deals them out over its processes.
class MPEGTimelineRow : public MPEGTimeline, public ::testing::WithParamInterface<SMPEGTimelineRow>
{
};

// MPEG-4 damaged otherwise than the rows are.
class MPEG4Timeline : public MPEGTimeline
{
};

void MPEGTimeline::check(const SMPEGTimelineRow& row)
{
    // Four seconds of noise that never repeats, and other noise for the second part of a join: made once a
    // process.
    const std::string source = timeline::timelineSource("source.wav"),
                      other = timeline::timelineSource("other.wav");
    ASSERT_FALSE(source.empty() || other.empty());
    const std::string path = mFolder + "/file." + sMPEGTimelineExtension(row.mCodec);
    ASSERT_TRUE(sMakeMPEGTimelineFile(row, mFolder, source, other, path));
    const bool lossless = (row.mCodec == EMPEGTimelineCodec::kAppleLossless);
    const double tolerance = lossless ? 0.0 : kLossyTolerance;
    const bool cutShort = (row.mChange == EMPEGTimelineChange::kCutShort);
    const bool endsShort = cutShort || row.mEndsShort || row.mEndsAtPart;
    const bool mpeg4 = (std::string(sMPEGTimelineExtension(row.mCodec)) == "m4a");

    const std::vector<double> theirs = peerDecodeFloat(path);
    CFileMediaInfo info(nullptr);
    ASSERT_TRUE(identify(path, info)) << "not identified";
    std::string step;
    std::unique_ptr<SRegistryReader> reader = openThroughRegistry(path, info, step);
    ASSERT_NE(reader, nullptr) << step;
    const UInt16 channels = reader->mOutput.getChannels();
    ASSERT_EQ(channels, row.mChannels);
    const SInt64 identified = info.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount();

    CLogCapture log;
    const SMPEGTimelineRead whole = sMPEGTimelineReadFrom(*reader, 0);
    const std::string logged = log.take();
    SAudioShortfall shortfall;
    const bool endedShort = reader->mReader->getAudioShortfall(0, &shortfall);
    EXPECT_EQ(whole.mEnd, kEndOfDataError);
    const SInt64 length = SInt64(whole.mSamples.size() / channels);
    const SInt64 theirLength = SInt64(theirs.size() / channels);
    ASSERT_GT(length, 44100);
    if (endsShort) {
        // The intact audio is read, and the loss is told.
        EXPECT_GT(identified, length);
        EXPECT_TRUE(endedShort) << logged;
        EXPECT_EQ(SInt64(shortfall.mReadFrames), length);
        EXPECT_EQ(SInt64(shortfall.mStatedFrames), identified);
    } else {
        EXPECT_EQ(identified, length);
        EXPECT_FALSE(endedShort) << logged;
    }
    if (row.mEndsAtPart) {
        // The part that can't be read is named in the log, and ffmpeg's decode holds it after the read's.
        EXPECT_NE(logged.find("MP3 - "), std::string::npos) << logged;
        EXPECT_GT(theirLength, length + 1152);
    } else if ((row.mCodec == EMPEGTimelineCodec::kAAC) && !cutShort) {
        // ffmpeg decodes the rest of the last packet after the end of the edit as well.
        EXPECT_GE(theirLength, length);
        EXPECT_LT(theirLength, length + 1024);
    } else if (cutShort && !mpeg4) {
        // The frame cut in two is no frame; ffmpeg decodes it as if the bytes it lacks were zeros.
        EXPECT_EQ(theirLength, length + 1152);
    } else {
        EXPECT_EQ(theirLength, length);
    }
    ASSERT_LE(length, theirLength);
    size_t worst = 0;
    EXPECT_LE(worstDifference(whole.mSamples.data(), theirs.data(), whole.mSamples.size(), worst), tolerance)
        << "the whole read differs from ffmpeg's decode from frame " << worst / channels;

    std::vector<SInt64> positions = {1, 1151, 1153, 4097, length / 4, length * 2 / 3};
    for (SInt64 position : positionsToReadFrom(length))
        positions.push_back(position);
    for (SInt64 position : positions) {
        SCOPED_TRACE("from frame " + std::to_string(position) + " of " + std::to_string(length));
        const SMPEGTimelineRead read = sMPEGTimelineReadFrom(*reader, position);
        EXPECT_EQ(read.mEnd, kEndOfDataError);
        ASSERT_EQ(SInt64(read.mSamples.size() / channels), length - position);
        EXPECT_LE(worstDifference(read.mSamples.data(), theirs.data() + position * channels,
                                  read.mSamples.size(), worst),
                  tolerance)
            << "the read differs from ffmpeg's decode from frame " << position + SInt64(worst / channels);
    }
}

std::vector<SMPEGTimelineRow> sMP3TimelineRows()
{
    using enum EMPEGTimelineCodec;
    using enum EMPEGTimelineChange;
    return {
        {"MP3 with a Xing and LAME header", kMP3, kNothing},
        {"MP3 cut before the input", kMP3, kCutBeforeInput},
        {"MP3 cut after the input", kMP3, kCutAfterInput},
        {"MP3 joined", kMP3, kJoined},
        {"MP3 through MPEG-TS", kMP3, kThroughMPEGTS},
        {"MP3 with a packet dropped", kMP3, kPacketDropped},
        {"MP3 cut short", kMP3, kCutShort},
        {"constant bit rate MP3 without a header", kMP3WithoutHeader, kNothing},
        {"constant bit rate MP3 without a header, a frame header zeroed", kMP3WithoutHeader,
         kFrameHeaderZeroed},
        {"constant bit rate MP3 without a header, a packet dropped", kMP3WithoutHeader, kPacketDropped},
        {"constant bit rate MP3 without a header, cut short", kMP3WithoutHeader, kCutShort},
        // Files appended to one another, whose first VBR header speaks of the first part alone, and files
        // damaged in the frames the LAME header's encoder delay drops.
        {"MP3 joined by cat", kMP3, kCatJoined},
        {"MP3 joined by cat to a much shorter one", kMP3, kCatJoinedShort},
        {"MP3 joined by cat to one without a header", kMP3, kCatJoinedWithoutHeader},
        {"MP3 without a header joined by cat to one with", kMP3, kCatJoinedAfterWithoutHeader},
        {"MP3, the first frame's header zeroed", kMP3, kFrameHeaderZeroed, 0, true},
        {"MP3, the second frame's header zeroed", kMP3, kFrameHeaderZeroed, 1, true},
        {"MP3, the third frame's header zeroed", kMP3, kFrameHeaderZeroed, 2, true},
        {"constant bit rate MP3 without a header, the third frame's header zeroed", kMP3WithoutHeader,
         kFrameHeaderZeroed, 2},
        // A tag between parts ends neither, and a first frame far after the ID3v2 tag is found.
        {"MP3 joined by cat to one under a sixteenth of its size, its ID3v2 tag between", kMP3,
         kCatJoinedShortest},
        {"MP3 joined by cat to one under a sixteenth of its size after an ID3v1 tag", kMP3,
         kCatJoinedShortestAfterID3v1},
        {"MP3 whose first frame lies far after its ID3v2 tag", kMP3, kJunkAfterTag},
        {"constant bit rate MP3 without a header whose first frame lies far after its ID3v2 tag",
         kMP3WithoutHeader, kJunkAfterTag},
        // A part of one channel after two plays on both, and one of two after one mixed into it, as ffmpeg
        // plays them; a part of another rate ends the read, told.
        {"MP3 joined by cat to one of one channel", kMP3, kCatJoinedMono},
        {"MP3 of one channel joined by cat to one of two", kMP3, kCatJoinedAfterMono, -1, false, false, 1},
        {"MP3 joined by cat to one at 48 kHz", kMP3, kCatJoinedOtherRate, -1, false, true},
        {"MP3 joined by cat to one at 48 kHz under a sixteenth of its size", kMP3,
         kCatJoinedShortestOtherRate, -1, false, true},
    };
}

std::vector<SMPEGTimelineRow> sMPEG4TimelineRows()
{
    using enum EMPEGTimelineCodec;
    using enum EMPEGTimelineChange;
    return {
        {"AAC", kAAC, kNothing},
        {"AAC cut before the input", kAAC, kCutBeforeInput},
        {"AAC cut after the input", kAAC, kCutAfterInput},
        {"AAC joined", kAAC, kJoined},
        {"AAC through MPEG-TS", kAAC, kThroughMPEGTS},
        {"AAC with a packet dropped", kAAC, kPacketDropped},
        {"AAC cut short", kAAC, kCutShort},
        {"Apple Lossless", kAppleLossless, kNothing},
        {"Apple Lossless cut before the input", kAppleLossless, kCutBeforeInput},
        {"Apple Lossless cut after the input", kAppleLossless, kCutAfterInput},
        {"Apple Lossless joined", kAppleLossless, kJoined},
        {"Apple Lossless with a packet dropped", kAppleLossless, kPacketDropped},
        {"Apple Lossless cut short", kAppleLossless, kCutShort},
    };
}

// How a failure names its row.
void PrintTo(const SMPEGTimelineRow& row, std::ostream* stream)
{
    *stream << row.mName;
}

// The test's name: the row's, in words run together.
std::string sMPEGTimelineRowName(const ::testing::TestParamInfo<SMPEGTimelineRow>& info)
{
    return timeline::testNameOfWords(info.param.mName);
}

} // namespace

TEST_P(MPEGTimelineRow, CutJoinedRemuxedAndDamagedReadsAsFFmpegDecodesItFromEveryPosition)
{
    SCOPED_TRACE(GetParam().mName);
    check(GetParam());
}

INSTANTIATE_TEST_SUITE_P(MP3, MPEGTimelineRow, ::testing::ValuesIn(sMP3TimelineRows()), sMPEGTimelineRowName);
INSTANTIATE_TEST_SUITE_P(MPEG4, MPEGTimelineRow, ::testing::ValuesIn(sMPEG4TimelineRows()),
                         sMPEGTimelineRowName);

// An MPEG-4 packet that lies past the end of the file while the packets after it are there (its chunk offset
// damaged): the whole read holds every packet before it and then says the audio is lost, rather than end
// there as if the audio after it were not there either; a read from after it holds the audio there. So too
// where the last packet's size is damaged as well, which a file cut short would look like at its end alone.
TEST_F(MPEG4Timeline, AnMPEG4PacketPastTheEndIsToldAndTheAudioAfterItIsRead)
{
    const std::string source = mFolder + "/source.wav", intact = mFolder + "/intact.m4a",
                      damaged = mFolder + "/damaged.m4a";
    ASSERT_TRUE(sMPEGTimelineRun({"sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", source, "synth",
                                  "3", "pinknoise", "vol", "0.5"}));
    // A second track interleaves the first one's packets a chunk each.
    ASSERT_TRUE(sMPEGTimelineRun({"ffmpeg", "-v", "error", "-y", "-i", source, "-i", source, "-map", "0",
                                  "-map", "1", "-c:a", "alac", "-movflags", "+faststart", intact}));
    CFileMediaInfo intactInfo(nullptr);
    std::unique_ptr<SRegistryReader> intactReader;
    std::vector<double> theirs;
    ASSERT_NO_FATAL_FAILURE(decodeIntactFile(intact, intactInfo, intactReader, theirs));

    for (bool lastPacketPastTheEnd : {false, true}) {
        SCOPED_TRACE(lastPacketPastTheEnd ? "the last packet past the end too" : "the last packet there");
        std::vector<UInt8> bytes = readFileBytes(intact);
        const size_t stco = aacpackets::findBox(bytes, 0, bytes.size(), "moov/trak/mdia/minf/stbl/stco");
        const size_t stsz = aacpackets::findBox(bytes, 0, bytes.size(), "moov/trak/mdia/minf/stbl/stsz");
        ASSERT_NE(stco, std::string::npos);
        ASSERT_NE(stsz, std::string::npos);
        ASSERT_GT(aacpackets::be32At(bytes, stco + 12), 20u);
        ASSERT_EQ(aacpackets::be32At(bytes, stsz + 12), 0u);
        const UInt32 packets = aacpackets::be32At(bytes, stsz + 16);
        constexpr UInt32 kLost = 10;
        aacpackets::putBE32At(bytes, stco + 16 + 4 * kLost, UInt32(bytes.size() + 1000));
        if (lastPacketPastTheEnd)
            aacpackets::putBE32At(bytes, stsz + 20 + 4 * (packets - 1), UInt32(bytes.size() * 2));
        writeFileBytes(damaged, bytes);

        CFileMediaInfo info(nullptr);
        ASSERT_TRUE(identify(damaged, info)) << "not identified";
        std::string step;
        std::unique_ptr<SRegistryReader> reader = openThroughRegistry(damaged, info, step);
        ASSERT_NE(reader, nullptr) << step;

        // Apple Lossless packets of 4,096 frames; a last packet past the end ends the audio before it.
        constexpr SInt64 kLostFrom = 4096 * kLost, kLostTo = kLostFrom + 4096;
        const size_t end =
            lastPacketPastTheEnd ? std::min(theirs.size(), size_t(packets - 1) * 4096 * 2) : theirs.size();
        CLogCapture log;
        const SMPEGTimelineRead whole = sMPEGTimelineReadFrom(*reader, 0);
        EXPECT_EQ(whole.mEnd, kMediaFileCouldNotReadAudioTrackError);
        EXPECT_NE(log.take().find("lies past its end"), std::string::npos);
        ASSERT_EQ(SInt64(whole.mSamples.size() / 2), kLostFrom);
        EXPECT_TRUE(std::equal(whole.mSamples.begin(), whole.mSamples.end(), theirs.begin()));
        for (SInt64 position : {kLostTo, kLostTo + 1000, SInt64(end / 2) - 5000}) {
            SCOPED_TRACE("from frame " + std::to_string(position));
            const SMPEGTimelineRead read = sMPEGTimelineReadFrom(*reader, position);
            EXPECT_EQ(read.mEnd, kEndOfDataError);
            ASSERT_EQ(read.mSamples.size(), end - size_t(position) * 2);
            EXPECT_TRUE(
                std::equal(read.mSamples.begin(), read.mSamples.end(), theirs.begin() + position * 2));
        }
    }
}
