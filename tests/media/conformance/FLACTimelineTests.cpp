// FLAC and Ogg FLAC that ffmpeg reads whole where a reader that trusts the stream's numbers or the first
// bytes after its header loses its way: a stream cut by ffmpeg (-ss with -c copy keeps the frames' numbers,
// the first 32 at 4,096 samples a frame, and STREAMINFO's total), and bytes between the header and the
// first frame that begin with a frame's sync code or hold a copy of the first frame's header. Each file is
// identified with the length ffmpeg decodes, decodes sample for sample as ffmpeg does, and every read from
// a position (below the cut's first frame number too) holds ffmpeg's samples from there.
#include "ConformanceSupport.h"

namespace {

using namespace conformance;

// Where the first frame of a native stream begins: after the block marked as the last.
size_t sTimelineFirstFrame(const std::vector<UInt8>& flac)
{
    size_t at = 4;
    while (at + 4 <= flac.size()) {
        const bool last = (flac[at] & 0x80) != 0;
        at += 4 + ((size_t(flac[at + 1]) << 16) | (size_t(flac[at + 2]) << 8) | flac[at + 3]);
        if (last)
            return at;
    }
    return 0;
}

// Bytes that change in every bit, the same on every run.
std::vector<UInt8> sTimelineJunk(size_t count)
{
    std::vector<UInt8> junk(count);
    UInt32 state = 12345;
    for (UInt8& byte : junk) {
        state = state * 1664525u + 1013904223u;
        byte = UInt8(state >> 24);
    }
    return junk;
}

// The bytes put between the header and the first frame of the whole file.
std::vector<UInt8> sTimelineInserted(const std::vector<UInt8>& flac, bool copyOfFirstHeader)
{
    std::vector<UInt8> inserted;
    const size_t frame = sTimelineFirstFrame(flac);
    if (copyOfFirstHeader)
        inserted.assign(flac.begin() + ptrdiff_t(frame), flac.begin() + ptrdiff_t(frame + 16));
    else
        inserted = {0xFF, 0xF8};
    std::vector<UInt8> junk = sTimelineJunk(300);
    inserted.insert(inserted.end(), junk.begin(), junk.end());
    return inserted;
}

class FLACTimeline : public CConformanceFolderTest
{
};

} // namespace

TEST_F(FLACTimeline, CutAndJunkBeforeTheFirstFrameReadAsFFmpegReadsThemFromEveryPosition)
{
    // Ten seconds of noise that never repeats, so that audio from the wrong place can't match.
    const std::string source = mFolder + "/source.wav", whole = mFolder + "/whole.flac";
    ASSERT_EQ(runPeer({"sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", source, "synth", "10",
                       "pinknoise", "vol", "0.5"})
                  .mStatus,
              0);
    ASSERT_EQ(runPeer({"flac", "-s", "-f", "-o", whole, source}).mStatus, 0);
    const std::vector<UInt8> wholeBytes = readFileBytes(whole);
    ASSERT_GT(sTimelineFirstFrame(wholeBytes), 0u);

    struct SCase
    {
        const char* mName;
        const char* mFile;
        // The file made with ffmpeg's cut from 3 s on, else the whole file with bytes put before its first
        // frame.
        bool mCut;
        bool mCopyOfFirstHeader = false;
    };
    const SCase cases[] = {
        {"FLAC cut by ffmpeg", "cut.flac", true},
        {"Ogg FLAC cut by ffmpeg", "cut.oga", true},
        {"bytes beginning with a frame sync before the first frame", "sync.flac", false},
        {"a copy of the first frame's header before the first frame", "copy.flac", false, true},
    };
    // A case that fails stops at its first failure, and the next case goes on.
    auto check = [&](const SCase& c) {
        const std::string path = mFolder + "/" + c.mFile;
        if (c.mCut) {
            const std::vector<std::string> cut = {"ffmpeg", "-v",  "error", "-y",   "-ss", "3",
                                                  "-i",     whole, "-c",    "copy", path};
            ASSERT_EQ(runPeer(cut).mStatus, 0) << describe(cut);
        } else {
            std::vector<UInt8> bytes = wholeBytes;
            const std::vector<UInt8> inserted = sTimelineInserted(bytes, c.mCopyOfFirstHeader);
            bytes.insert(bytes.begin() + ptrdiff_t(sTimelineFirstFrame(bytes)), inserted.begin(),
                         inserted.end());
            writeFileBytes(path, bytes);
        }
        const std::string raw = path + ".raw";
        const std::vector<double> theirs =
            peerDecodeInt16({"ffmpeg", "-v", "quiet", "-y", "-i", path, "-f", "s16le", raw}, raw);
        const SInt64 length = SInt64(theirs.size() / 2);
        // The cut keeps what follows sample 131,072 (frame 32) of 441,000.
        ASSERT_EQ(length, c.mCut ? 441000 - 131072 : 441000);

        CFileMediaInfo info(nullptr);
        std::unique_ptr<SRegistryReader> reader;
        std::vector<double> ours;
        ASSERT_NO_FATAL_FAILURE(decodeIntactFile(path, info, reader, ours));
        EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount(), length);
        ASSERT_EQ(ours.size(), theirs.size());
        EXPECT_TRUE(ours == theirs);

        std::vector<SInt64> positions = {0, 1000, 68928, 131071, 131072, 200000};
        for (SInt64 position : positionsToReadFrom(length))
            positions.push_back(position);
        for (SInt64 position : positions) {
            if (position >= length)
                continue;
            SCOPED_TRACE("from frame " + std::to_string(position));
            std::string step;
            const std::vector<double> read = readToEndFrom(*reader, position, step);
            ASSERT_EQ(SInt64(read.size() / 2), length - position) << step;
            EXPECT_TRUE(std::equal(read.begin(), read.end(), theirs.begin() + position * 2));
        }
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        check(c);
    }
}
