// A FLAC file is walked once a run: identification, the record check and every reader of the same file
// share what the walk found by the file's identity, a walk reads the file once at most, and a read from a
// position in a stream of joined parts decodes from the frame nearest it, not from the start. A stream that
// doesn't begin as FLAC is never handed to libFLAC, which would search all of it. Bytes read are counted,
// not time taken.
#include "media/flac/CFLACAudioCodec.h"

#include "../../TemporaryFolder.h"
#include "../codecs/MemoryStream.h"
#include "FLACTestSupport.h"
#include "library/CMetadataValueStorage.h"
#include "media/MediaStartup.h"
#include "media/flac/FLACHeaderBlocks.h"

#include <gtest/gtest.h>

using namespace flactest;

namespace {

class FLACStreamMapReads : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
        ASSERT_TRUE(
            sRun("sox -R -n -r 44100 -c 2 -b 16 '" + pathOf("source.wav") + "' synth 20 pinknoise vol 0.5"));
        ASSERT_TRUE(
            sRun("sox -R -n -r 44100 -c 2 -b 16 '" + pathOf("second.wav") + "' synth 6 brownnoise vol 0.5"));
        ASSERT_TRUE(sRun("flac -s -f -o '" + pathOf("flac.flac") + "' '" + pathOf("source.wav") + "'"));
        ASSERT_TRUE(sRun("flac -s -f -o '" + pathOf("second.flac") + "' '" + pathOf("second.wav") + "'"));
    }

    // ffmpeg's concat copy of the files in the folder, one after another.
    std::vector<UInt8> joined(const std::vector<std::string>& names)
    {
        std::string list;
        for (const std::string& name : names)
            list += "file '" + pathOf(name) + "'\n";
        sWriteFile(pathOf("join.txt"), std::vector<UInt8>(list.begin(), list.end()));
        EXPECT_TRUE(sRun("ffmpeg -v error -y -f concat -safe 0 -i '" + pathOf("join.txt") + "' -c copy '" +
                         pathOf("joined.flac") + "'"));
        return sReadFile(pathOf("joined.flac"));
    }

    // Cuts of 20 s of noise ending in a second of silence, joined by ffmpeg's concat copy: the first up to
    // firstTo, the later from laterFrom to the end, numbered forward past the audio between them and ending
    // where STREAMINFO's total (the source's 21 s, which ffmpeg keeps) does. The silence makes STREAMINFO's
    // smallest frame a few bytes, so the bytes bound no number; ffmpeg's decode of the join into peer.
    std::vector<UInt8> quietCutsJoined(const char* firstTo, const char* laterFrom, std::vector<UInt8>& peer)
    {
        EXPECT_TRUE(sRun("sox -R -n -r 44100 -c 2 -b 16 '" + pathOf("quiet.wav") +
                         "' synth 20 pinknoise vol 0.5 pad 0 1"));
        EXPECT_TRUE(sRun("flac -s -f -o '" + pathOf("quiet.flac") + "' '" + pathOf("quiet.wav") + "'"));
        EXPECT_TRUE(sRun("ffmpeg -v error -y -i '" + pathOf("quiet.flac") + "' -t " + firstTo + " -c copy '" +
                         pathOf("first-cut.flac") + "'"));
        EXPECT_TRUE(sRun("ffmpeg -v error -y -ss " + std::string(laterFrom) + " -i '" + pathOf("quiet.flac") +
                         "' -c copy '" + pathOf("later-cut.flac") + "'"));
        const std::vector<UInt8> join = joined({"first-cut.flac", "later-cut.flac"});
        EXPECT_TRUE(sRun("ffmpeg -v error -y -i '" + pathOf("joined.flac") + "' -f wav '" +
                         pathOf("peer.wav") + "'"));
        peer = sWaveData(sReadFile(pathOf("peer.wav")));
        return join;
    }
};

// The offset of the frame of that number in a stream of one block size; 0 where none is.
size_t sFrameNumbered(const std::vector<UInt8>& flac, UInt64 number)
{
    for (size_t at = 4; at + 16 < flac.size(); at++)
        if (std::optional<SFLACFrameHeader> header =
                readFLACFrameHeader(std::span<const UInt8>(flac.data() + at, flac.size() - at));
            header && (header->mNumber == number))
            return at;
    return 0;
}

// A file of its own for each stream: a new inode.
SAudioStreamIdentity sMapTestIdentity(const std::vector<UInt8>& file)
{
    static UInt64 sInode = 1;
    SAudioStreamIdentity identity{0xB1, sInode++, file.size(), 1700000000, 0};
    // Walked long after it was written: its map is kept.
    identity.mTakenSeconds = identity.mModifiedSeconds + 60;
    return identity;
}

struct SMapTestIdentified
{
    UInt32 mCodecID = 0;
    SInt64 mFrames = 0;
    UInt64 mBytesRead = 0;
};

// Identification as the FLAC file makes it, by a codec of its own over the bytes of the file.
SMapTestIdentified sMapTestIdentify(const std::vector<UInt8>& file, const SAudioStreamIdentity& identity)
{
    CMemoryStream memory(file);
    memory.mIdentity = identity;
    CFLACAudioCodec codec;
    codec.setReadCallbacks(memory.readCallbacks());
    SMapTestIdentified identified;
    identified.mCodecID = codec.canDecode();
    if (identified.mCodecID != 0) {
        CAudioTrackMediaInfo track(nullptr);
        CMetadataObject comments;
        EXPECT_EQ(codec.updateTrackMediaInfo(&track, 63, &comments), kNoError);
        identified.mFrames = track.getDuration().getSampleCount();
    }
    identified.mBytesRead = memory.mBytesRead;
    return identified;
}

// The first block a reader of its own delivers from the position, and the bytes it read for it.
std::vector<UInt8> sMapTestReadAt(const std::vector<UInt8>& file, const SAudioStreamIdentity& identity,
                                  SInt64 position, UInt64& bytesRead)
{
    CMemoryStream memory(file);
    memory.mIdentity = identity;
    CFLACAudioCodec codec;
    codec.setReadCallbacks(memory.readCallbacks());
    CAudioData data(100);
    const SAudioReadPosition seek{SAudioReadPosition::kModeSeek,
                                  CTimeInfo(CTimeInfo::kFormatSamples, position, 44100)};
    EXPECT_EQ(codec.decode(&data, seek), kNoError);
    EXPECT_EQ(data.getSampleCount(), position);
    bytesRead = memory.mBytesRead;
    const auto* bytes = static_cast<const UInt8*>(data.getBytes());
    return std::vector<UInt8>(bytes, bytes + data.getUsedByteCount());
}

// The whole stream as a reader delivers it from the start.
std::vector<UInt8> sMapTestWholeRead(const std::vector<UInt8>& file)
{
    CMemoryStream memory(file);
    CFLACAudioCodec codec;
    codec.setReadCallbacks(memory.readCallbacks());
    std::vector<UInt8> all;
    CAudioData data(100);
    const SAudioReadPosition next{SAudioReadPosition::kModeContinue, CTimeInfo()};
    ResultCode result;
    while ((result = codec.decode(&data, next)) == kNoError) {
        const auto* bytes = static_cast<const UInt8*>(data.getBytes());
        all.insert(all.end(), bytes, bytes + data.getUsedByteCount());
    }
    EXPECT_EQ(result, kEndOfDataError);
    return all;
}

} // namespace

TEST_F(FLACStreamMapReads, EachFileIsWalkedOnceARunAndItsReadersShareTheWalk)
{
    const std::vector<UInt8> flac = sReadFile(pathOf("flac.flac"));
    std::vector<UInt8> noTotal = flac;
    // STREAMINFO's total, 36 bits from its 14th byte, as an encoder fed from a pipe leaves it.
    noTotal[8 + 13] &= 0xF0;
    for (size_t b = 14; b < 18; b++)
        noTotal[8 + b] = 0;
    std::vector<UInt8> appended = flac;
    appended.insert(appended.end(), 300, 0x5A);
    ASSERT_TRUE(sRun("ffmpeg -v error -y -i '" + pathOf("flac.flac") + "' -t 8 -c copy '" +
                     pathOf("cut.flac") + "'"));
    const std::vector<UInt8> cut = sReadFile(pathOf("cut.flac"));
    const std::vector<UInt8> withItself = joined({"flac.flac", "flac.flac"});
    const std::vector<UInt8> twoEncodes = joined({"flac.flac", "second.flac"});
    std::vector<UInt8> peer;
    const std::vector<UInt8> quietJoin = quietCutsJoined("5", "10", peer);
    // Frames 120 to 169 of the stream without a total zeroed: walked past, and placed by their numbers after.
    std::vector<UInt8> zeroed = noTotal;
    {
        const size_t from = sFrameNumbered(zeroed, 120), to = sFrameNumbered(zeroed, 170);
        ASSERT_GT(from, 0u);
        ASSERT_GT(to, from);
        std::fill(zeroed.begin() + SInt64(from), zeroed.begin() + SInt64(to), 0);
    }
    // A cut of a stream of 1,152-sample blocks joined after the first: numbers of another measure.
    ASSERT_TRUE(sRun("flac -s -f -b 1152 -o '" + pathOf("small.flac") + "' '" + pathOf("second.wav") + "'"));
    ASSERT_TRUE(sRun("ffmpeg -v error -y -ss 0.3 -i '" + pathOf("small.flac") + "' -c copy '" +
                     pathOf("small-cut.flac") + "'"));
    const std::vector<UInt8> otherBlocks = joined({"flac.flac", "small-cut.flac"});
    struct SCase
    {
        const char* mName;
        const std::vector<UInt8>& mFile;
        // What the first identification may read: an intact stream is known by its header, its end and a
        // few frames through it, whatever its length; a walk of the frames reads the file once at most.
        double mMostRead;
        // Whether the first read from a position walks the frames, which identification left unwalked.
        bool mWalkedAtARead = false;
        // The positions read from, as shares of the identified length.
        double mFirstReadAt = 0.9;
    };
    const double walked = 1.1, intact = 1000000.0 / double(flac.size());
    const SCase cases[] = {
        {"intact", flac, intact},
        {"STREAMINFO's total 0", noTotal, walked},
        {"300 bytes appended", appended, walked},
        {"cut by ffmpeg -t 8 -c copy", cut, walked},
        {"joined with itself", withItself, walked},
        {"two encodes joined", twoEncodes, walked},
        {"STREAMINFO's total 0, 50 frames zeroed", zeroed, walked},
        {"a cut of smaller blocks joined", otherBlocks, walked},
        // Read from where the later cut plays, which its numbers hold as well.
        {"cuts numbered forward to the total, the bytes bounding nothing", quietJoin,
         1000000.0 / double(quietJoin.size()), true, 0.5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        ASSERT_GT(c.mFile.size(), 500000u);
        const SAudioStreamIdentity identity = sMapTestIdentity(c.mFile);
        const SMapTestIdentified first = sMapTestIdentify(c.mFile, identity);
        EXPECT_EQ(first.mCodecID, UInt32('FLAC'));
        EXPECT_GT(first.mFrames, 0);
        EXPECT_LE(double(first.mBytesRead), c.mMostRead * double(c.mFile.size()))
            << first.mBytesRead << " bytes of " << c.mFile.size();

        // The record check and the reader: the header again, and what a read from a position looks through
        // to find its frame (libFLAC's search by the frames' numbers, or the walk's map of a join).
        const SMapTestIdentified again = sMapTestIdentify(c.mFile, identity);
        EXPECT_EQ(again.mFrames, first.mFrames);
        EXPECT_LE(again.mBytesRead, 200000u) << again.mBytesRead << " bytes of " << c.mFile.size();
        // Two readers of their own, from two positions: a walk one of them makes serves the other.
        UInt64 readBytes = 0;
        EXPECT_FALSE(
            sMapTestReadAt(c.mFile, identity, SInt64(double(first.mFrames) * c.mFirstReadAt), readBytes)
                .empty());
        UInt64 secondBytes = 0;
        EXPECT_FALSE(sMapTestReadAt(c.mFile, identity, first.mFrames / 3, secondBytes).empty());
        EXPECT_LE(secondBytes, 300000u) << secondBytes << " bytes of " << c.mFile.size();
        if (c.mWalkedAtARead) {
            EXPECT_LE(double(readBytes + secondBytes), 1.1 * double(c.mFile.size()))
                << readBytes + secondBytes << " bytes of " << c.mFile.size();
            // The next identification states the walk's length.
            EXPECT_EQ(sMapTestIdentify(c.mFile, identity).mFrames, SInt64(peer.size() / 4));
        } else {
            EXPECT_LE(readBytes, 300000u) << readBytes << " bytes of " << c.mFile.size();
        }

        // Another file of the same bytes (another inode, or the same one changed) is walked anew.
        SAudioStreamIdentity changed = identity;
        changed.mModifiedNanoseconds++;
        const SMapTestIdentified other = sMapTestIdentify(c.mFile, changed);
        EXPECT_EQ(other.mFrames, first.mFrames);
        EXPECT_EQ(other.mBytesRead, first.mBytesRead);
    }
}

TEST_F(FLACStreamMapReads, AReadFromAPositionInAJoinDecodesFromTheFrameNearestIt)
{
    const std::vector<UInt8> join = joined({"flac.flac", "second.flac", "flac.flac"});
    const std::vector<UInt8> whole = sMapTestWholeRead(join);
    const SAudioStreamIdentity identity = sMapTestIdentity(join);
    const SMapTestIdentified identified = sMapTestIdentify(join, identity);
    ASSERT_EQ(SInt64(whole.size() / 4), identified.mFrames);
    // In each part, at a frame's start and inside one.
    for (SInt64 position : {SInt64(100000), SInt64(20 * 44100 + 4096 * 7 + 33), identified.mFrames - 5000}) {
        SCOPED_TRACE(position);
        UInt64 bytesRead = 0;
        const std::vector<UInt8> block = sMapTestReadAt(join, identity, position, bytesRead);
        ASSERT_FALSE(block.empty());
        ASSERT_LE(size_t(position) * 4 + block.size(), whole.size());
        EXPECT_TRUE(std::equal(block.begin(), block.end(), whole.begin() + position * 4));
        EXPECT_LE(bytesRead, 200000u) << bytesRead << " bytes of " << join.size();
    }
}

TEST_F(FLACStreamMapReads, OnlyAStreamThatBeginsAsFLACIsReadAsOne)
{
    ASSERT_TRUE(sRun("flac -s -f --ogg -o '" + pathOf("flac.oga") + "' '" + pathOf("source.wav") + "'"));
    ASSERT_TRUE(sRun("oggenc -Q -o '" + pathOf("vorbis.ogg") + "' '" + pathOf("source.wav") + "'"));
    std::vector<UInt8> damagedVorbis = sReadFile(pathOf("vorbis.ogg"));
    damagedVorbis[22] ^= 0x5A;
    const std::vector<UInt8> flac = sReadFile(pathOf("flac.flac"));
    // An ID3v2 tag of 1,000 bytes before the marker, as some taggers write it.
    std::vector<UInt8> tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 0x07, 0x68};
    tagged.resize(10 + 1000, 0);
    tagged.insert(tagged.end(), flac.begin(), flac.end());
    struct SCase
    {
        const char* mName;
        std::vector<UInt8> mFile;
        UInt32 mCodecID;
    };
    const SCase cases[] = {
        {"Ogg FLAC", sReadFile(pathOf("flac.oga")), 0},
        {"Ogg Vorbis whose first page fails its checksum", damagedVorbis, 0},
        {"an ID3v2 tag, then FLAC", tagged, 'FLAC'},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        const SMapTestIdentified identified = sMapTestIdentify(c.mFile, sMapTestIdentity(c.mFile));
        EXPECT_EQ(identified.mCodecID, c.mCodecID);
        if (c.mCodecID == 0) {
            EXPECT_LE(identified.mBytesRead, 4096u)
                << identified.mBytesRead << " bytes of " << c.mFile.size();
        }
    }
}

TEST_F(FLACStreamMapReads, AFrameFailingItsCRCInAJoinRefusesOnlyTheReadsOverlappingIt)
{
    const std::vector<UInt8> join = joined({"flac.flac", "second.flac"});
    const std::vector<UInt8> whole = sMapTestWholeRead(join);
    // The first part's frame 20 (the flac tool's blocks of 4,096 frames), a byte of its audio changed.
    std::vector<UInt8> damaged = join;
    size_t frame = 0;
    for (size_t at = 8; (frame == 0) && (at + 16 < damaged.size()); at++)
        if (std::optional<SFLACFrameHeader> header =
                readFLACFrameHeader(std::span<const UInt8>(damaged.data() + at, 16));
            header && (header->mNumber == 20))
            frame = at;
    ASSERT_GT(frame, 0u);
    damaged[frame + 100] ^= 0x55;
    constexpr SInt64 kLostFrom = 20 * 4096, kLostTo = 21 * 4096;

    const SAudioStreamIdentity identity = sMapTestIdentity(damaged);
    ASSERT_EQ(sMapTestIdentify(damaged, identity).mFrames, SInt64(whole.size() / 4));
    for (SInt64 position : {SInt64(0), kLostFrom, kLostFrom + 100, kLostTo, kLostTo + 5000,
                            SInt64(20 * 44100 + 4096 * 3 + 7)}) {
        SCOPED_TRACE(position);
        CMemoryStream memory(damaged);
        memory.mIdentity = identity;
        CFLACAudioCodec codec;
        codec.setReadCallbacks(memory.readCallbacks());
        CAudioData data(100);
        SAudioReadPosition at{SAudioReadPosition::kModeSeek,
                              CTimeInfo(CTimeInfo::kFormatSamples, position, 44100)};
        const SAudioReadPosition next{SAudioReadPosition::kModeContinue, CTimeInfo()};
        std::vector<UInt8> read;
        ResultCode result;
        while ((result = codec.decode(&data, at)) == kNoError) {
            at = next;
            const auto* bytes = static_cast<const UInt8*>(data.getBytes());
            read.insert(read.end(), bytes, bytes + data.getUsedByteCount());
        }
        const bool beforeLoss = position < kLostTo;
        if (beforeLoss)
            EXPECT_NE(result, kEndOfDataError) << "the loss is read past";
        else
            EXPECT_EQ(result, kEndOfDataError);
        const size_t expected = beforeLoss ? size_t(std::max<SInt64>(kLostFrom - position, 0)) * 4
                                           : whole.size() - size_t(position) * 4;
        ASSERT_EQ(read.size(), expected);
        EXPECT_TRUE(std::equal(read.begin(), read.end(), whole.begin() + position * 4));
    }
}

TEST_F(FLACStreamMapReads, AnOggFLACFileIsWalkedOnceAndReadFromThePageNearestAPosition)
{
    ASSERT_TRUE(sRun("flac -s -f --ogg -o '" + pathOf("flac.oga") + "' '" + pathOf("source.wav") + "'"));
    const std::vector<UInt8> oga = sReadFile(pathOf("flac.oga"));
    const std::vector<UInt8> whole = sReadFile(pathOf("source.wav"));
    const std::vector<UInt8> samples = sWaveData(whole);
    const SAudioStreamIdentity identity = sMapTestIdentity(oga);
    const SInt64 positions[] = {700000, 300000, 4096 * 40 + 17};
    // The first reader walks the pages at its first read from a position; the second shares its walk.
    for (int reader = 0; reader < 2; reader++) {
        SCOPED_TRACE(reader);
        CMemoryStream memory(oga);
        memory.mIdentity = identity;
        CFLACAudioCodec codec;
        codec.setOggContainer(true);
        codec.setReadCallbacks(memory.readCallbacks());
        ASSERT_EQ(codec.canDecode(), UInt32('FLAC'));
        CAudioTrackMediaInfo track(nullptr);
        CMetadataObject comments;
        ASSERT_EQ(codec.updateTrackMediaInfo(&track, 63, &comments), kNoError);
        EXPECT_EQ(track.getDuration().getSampleCount(), SInt64(samples.size() / 4));
        EXPECT_LE(memory.mBytesRead, 300000u) << memory.mBytesRead << " bytes of " << oga.size();
        for (SInt64 position : positions) {
            SCOPED_TRACE(position);
            const UInt64 before = memory.mBytesRead;
            CAudioData data(100);
            const SAudioReadPosition seek{SAudioReadPosition::kModeSeek,
                                          CTimeInfo(CTimeInfo::kFormatSamples, position, 44100)};
            ASSERT_EQ(codec.decode(&data, seek), kNoError);
            EXPECT_EQ(data.getSampleCount(), position);
            const auto* bytes = static_cast<const UInt8*>(data.getBytes());
            ASSERT_LE(size_t(position) * 4 + data.getUsedByteCount(), samples.size());
            EXPECT_TRUE(std::equal(bytes, bytes + data.getUsedByteCount(), samples.begin() + position * 4));
            const bool walks = (reader == 0) && (position == positions[0]);
            EXPECT_LE(double(memory.mBytesRead - before), walks ? 1.1 * double(oga.size()) : 200000.0)
                << memory.mBytesRead - before << " bytes of " << oga.size();
        }
    }
}

// A part of smaller blocks after the first: STREAMINFO, the first part's, gives one size, by which libFLAC
// would place the later part's frames apart and fill the gaps with silence.
TEST_F(FLACStreamMapReads, APartOfSmallerBlocksReadsAsFFmpegDecodesIt)
{
    ASSERT_TRUE(sRun("flac -s -f -b 1152 -o '" + pathOf("small.flac") + "' '" + pathOf("second.wav") + "'"));
    ASSERT_TRUE(sRun("flac -s -f -b 4608 -o '" + pathOf("large.flac") + "' '" + pathOf("source.wav") + "'"));
    for (const char* first : {"flac.flac", "large.flac"}) {
        SCOPED_TRACE(first);
        const std::vector<UInt8> join = joined({first, "small.flac"});
        ASSERT_TRUE(sRun("ffmpeg -v error -y -i '" + pathOf("joined.flac") + "' -f wav '" +
                         pathOf("peer.wav") + "'"));
        const std::vector<UInt8> peer = sWaveData(sReadFile(pathOf("peer.wav")));
        const std::vector<UInt8> whole = sMapTestWholeRead(join);
        ASSERT_EQ(whole.size(), peer.size());
        EXPECT_TRUE(whole == peer);
        const SAudioStreamIdentity identity = sMapTestIdentity(join);
        EXPECT_EQ(sMapTestIdentify(join, identity).mFrames, SInt64(peer.size() / 4));
        for (SInt64 position :
             {SInt64(1000), SInt64(20 * 44100 + 1152 * 3 + 5), SInt64(20 * 44100 + 4 * 44100)}) {
            SCOPED_TRACE(position);
            UInt64 bytesRead = 0;
            const std::vector<UInt8> block = sMapTestReadAt(join, identity, position, bytesRead);
            ASSERT_LE(size_t(position) * 4 + block.size(), peer.size());
            EXPECT_TRUE(std::equal(block.begin(), block.end(), peer.begin() + position * 4));
        }
    }
}

// Cuts of one encode joined, the later one numbered forward past the audio left out and running to the
// encode's end, where STREAMINFO's total (the encode's, which ffmpeg keeps) ends too: every number a few
// frames through the stream show goes up. The frames are walked when a read first meets the jump, and every
// read then plays the parts one after the other, as ffmpeg does.
// Frames of even sizes, as noise has them: the bytes between the frames found at a few places through the
// file hold far fewer samples than the later cut's numbers say, and the first identification walks it.
TEST_F(FLACStreamMapReads, ACutNumberedForwardToTheTotalIsToldAtTheFirstIdentification)
{
    ASSERT_TRUE(sRun("ffmpeg -v error -y -i '" + pathOf("flac.flac") + "' -t 5 -c copy '" +
                     pathOf("first-cut.flac") + "'"));
    ASSERT_TRUE(sRun("ffmpeg -v error -y -ss 15 -i '" + pathOf("flac.flac") + "' -c copy '" +
                     pathOf("later-cut.flac") + "'"));
    const std::vector<UInt8> join = joined({"first-cut.flac", "later-cut.flac"});
    ASSERT_TRUE(
        sRun("ffmpeg -v error -y -i '" + pathOf("joined.flac") + "' -f wav '" + pathOf("peer.wav") + "'"));
    const std::vector<UInt8> peer = sWaveData(sReadFile(pathOf("peer.wav")));
    const SAudioStreamIdentity identity = sMapTestIdentity(join);
    EXPECT_EQ(sMapTestIdentify(join, identity).mFrames, SInt64(peer.size() / 4));
    UInt64 bytesRead = 0;
    const SInt64 position = 5 * 44100 + 4096;
    const std::vector<UInt8> block = sMapTestReadAt(join, identity, position, bytesRead);
    ASSERT_FALSE(block.empty());
    ASSERT_LE(size_t(position) * 4 + block.size(), peer.size());
    EXPECT_TRUE(std::equal(block.begin(), block.end(), peer.begin() + position * 4));
}

// A second of silence makes STREAMINFO's smallest frame a few bytes, and the bytes bound nothing: the join is
// seen only when a read meets it.
TEST_F(FLACStreamMapReads, ACutNumberedForwardToTheTotalIsWalkedWhenAReadMeetsIt)
{
    std::vector<UInt8> peer;
    const std::vector<UInt8> join = quietCutsJoined("5", "15", peer);
    ASSERT_GT(join.size(), 500000u);
    ASSERT_LT(peer.size(), size_t(12 * 44100 * 4));

    const std::vector<UInt8> whole = sMapTestWholeRead(join);
    ASSERT_EQ(whole.size(), peer.size());
    EXPECT_TRUE(whole == peer);

    // A reader of a file no read has walked yet, from a position past the join (which the numbers place
    // nowhere), then from the start: the walk its first read makes serves the second and the next
    // identification.
    for (SInt64 position : {SInt64(6 * 44100 + 17), SInt64(5 * 44100 + 4096)}) {
        SCOPED_TRACE(position);
        const SAudioStreamIdentity identity = sMapTestIdentity(join);
        const SMapTestIdentified first = sMapTestIdentify(join, identity);
        EXPECT_LE(first.mBytesRead, 1000000u) << first.mBytesRead << " bytes of " << join.size();
        UInt64 bytesRead = 0;
        const std::vector<UInt8> block = sMapTestReadAt(join, identity, position, bytesRead);
        ASSERT_FALSE(block.empty());
        ASSERT_LE(size_t(position) * 4 + block.size(), peer.size());
        EXPECT_TRUE(std::equal(block.begin(), block.end(), peer.begin() + position * 4));
        const std::vector<UInt8> start = sMapTestReadAt(join, identity, 0, bytesRead);
        ASSERT_FALSE(start.empty());
        EXPECT_TRUE(std::equal(start.begin(), start.end(), peer.begin()));
        EXPECT_EQ(sMapTestIdentify(join, identity).mFrames, SInt64(peer.size() / 4));
    }
}

// The same kind of join read from a position before any read met the jump: libFLAC's seek by number would
// find the later cut's frame that bears the number, audio from elsewhere, or audio past where the parts end.
// The first read from a position walks the frames, and answers by the walk's map: the later cut where it
// plays, and nothing past where the parts end, where the stream ends short of the length identification
// stated (the media file tells that, FLACMediaFileTests).
TEST_F(FLACStreamMapReads, AReadFromAPositionInACutJoinTheBytesCantBoundWalksItFirst)
{
    std::vector<UInt8> peer;
    const std::vector<UInt8> join = quietCutsJoined("5", "10", peer);
    // In file order, 0-5 s and then the source's 10-21 s at 5-16 s; the numbers hold 0-5 s and 10-21 s.
    const SInt64 played = SInt64(peer.size() / 4);
    ASSERT_LT(played, 17 * 44100);
    const std::vector<UInt8> whole = sMapTestWholeRead(join);
    ASSERT_EQ(whole.size(), peer.size());
    EXPECT_TRUE(whole == peer);
    struct SCase
    {
        const char* mName;
        SInt64 mPosition;
    };
    const SCase cases[] = {
        {"in the later cut, where no frame bears the number", 7 * 44100 + 17},
        {"in the later cut, where a frame of it bears the number", 12 * 44100 + 5},
        {"past where the parts end, where the later cut's numbers run on", 18 * 44100},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // A file no read has walked yet: it is listed at STREAMINFO's total.
        const SAudioStreamIdentity identity = sMapTestIdentity(join);
        ASSERT_EQ(sMapTestIdentify(join, identity).mFrames, 21 * 44100);
        CMemoryStream memory(join);
        memory.mIdentity = identity;
        CFLACAudioCodec codec;
        codec.setReadCallbacks(memory.readCallbacks());
        CAudioData data(100);
        const SAudioReadPosition seek{SAudioReadPosition::kModeSeek,
                                      CTimeInfo(CTimeInfo::kFormatSamples, c.mPosition, 44100)};
        const ResultCode result = codec.decode(&data, seek);
        if (c.mPosition >= played) {
            EXPECT_EQ(result, kEndOfDataError);
            EXPECT_EQ(data.getUsedByteCount(), 0u);
            continue;
        }
        ASSERT_EQ(result, kNoError);
        EXPECT_EQ(data.getSampleCount(), c.mPosition);
        const auto* bytes = static_cast<const UInt8*>(data.getBytes());
        ASSERT_GT(data.getUsedByteCount(), 0u);
        ASSERT_LE(size_t(c.mPosition) * 4 + data.getUsedByteCount(), peer.size());
        EXPECT_TRUE(std::equal(bytes, bytes + data.getUsedByteCount(), peer.begin() + c.mPosition * 4));
    }

    // A reader that opened the file before another reader walked it (a window's player, then a conversion)
    // takes that walk rather than walking the file again.
    const SAudioStreamIdentity identity = sMapTestIdentity(join);
    sMapTestIdentify(join, identity);
    CMemoryStream memory(join);
    memory.mIdentity = identity;
    CFLACAudioCodec codec;
    codec.setReadCallbacks(memory.readCallbacks());
    CAudioData data(100);
    ASSERT_EQ(
        codec.decode(&data, {SAudioReadPosition::kModeSeek, CTimeInfo(CTimeInfo::kFormatSamples, 0, 44100)}),
        kNoError);
    UInt64 walkBytes = 0;
    ASSERT_FALSE(sMapTestReadAt(join, identity, 7 * 44100, walkBytes).empty());
    const UInt64 before = memory.mBytesRead;
    const SInt64 position = 12 * 44100 + 5;
    ASSERT_EQ(codec.decode(&data, {SAudioReadPosition::kModeSeek,
                                   CTimeInfo(CTimeInfo::kFormatSamples, position, 44100)}),
              kNoError);
    EXPECT_LE(memory.mBytesRead - before, 300000u)
        << memory.mBytesRead - before << " bytes of " << join.size();
    const auto* bytes = static_cast<const UInt8*>(data.getBytes());
    ASSERT_LE(size_t(position) * 4 + data.getUsedByteCount(), peer.size());
    EXPECT_TRUE(std::equal(bytes, bytes + data.getUsedByteCount(), peer.begin() + position * 4));
}

// A short cut numbered back between the frames identification looks at (0.3 s of the source's 2 s, between
// cuts of its 10-10.5 s and 10.5-21 s): every number it sees goes up. A read from the start that meets the
// frames numbered back walks the stream and goes on by its map, as ffmpeg plays them, in file order.
TEST_F(FLACStreamMapReads, ACutNumberedBackThatIdentificationDidNotSeeIsPlayedInFileOrder)
{
    ASSERT_TRUE(sRun("sox -R -n -r 44100 -c 2 -b 16 '" + pathOf("quiet.wav") +
                     "' synth 20 pinknoise vol 0.5 pad 0 1"));
    ASSERT_TRUE(sRun("flac -s -f -o '" + pathOf("quiet.flac") + "' '" + pathOf("quiet.wav") + "'"));
    const std::pair<const char*, const char*> cuts[] = {{"10", "0.5"}, {"2", "0.3"}, {"10.5", "11"}};
    std::vector<std::string> names;
    for (const auto& [from, length] : cuts) {
        names.push_back("cut" + std::to_string(names.size()) + ".flac");
        ASSERT_TRUE(sRun("ffmpeg -v error -y -ss " + std::string(from) + " -i '" + pathOf("quiet.flac") +
                         "' -t " + length + " -c copy '" + pathOf(names.back()) + "'"));
    }
    const std::vector<UInt8> join = joined(names);
    ASSERT_TRUE(
        sRun("ffmpeg -v error -y -i '" + pathOf("joined.flac") + "' -f wav '" + pathOf("peer.wav") + "'"));
    const std::vector<UInt8> peer = sWaveData(sReadFile(pathOf("peer.wav")));
    // Identification sees numbers going up from the first cut's to STREAMINFO's total, and lists the file
    // shorter than the cuts play (had it walked the frames, it would list them whole).
    const SAudioStreamIdentity identity = sMapTestIdentity(join);
    ASSERT_LT(sMapTestIdentify(join, identity).mFrames, SInt64(peer.size() / 4));
    const std::vector<UInt8> whole = sMapTestWholeRead(join);
    ASSERT_EQ(whole.size(), peer.size());
    EXPECT_TRUE(whole == peer);
}

// A file written over in place at its size within the tick it was walked in keeps its times: its map isn't
// kept, so the next reader walks what it holds now, not what it held.
TEST_F(FLACStreamMapReads, AFileWrittenOverWithinTheTickOfItsWalkIsWalkedAnew)
{
    // Both walked at identification (a join, bytes after the last frame), of one size.
    const std::vector<UInt8> before = joined({"flac.flac", "flac.flac"});
    std::vector<UInt8> after = sReadFile(pathOf("flac.flac"));
    ASSERT_LT(after.size(), before.size());
    after.resize(before.size(), 0x5A);
    const std::vector<UInt8> wholeAfter = sMapTestWholeRead(after);

    SAudioStreamIdentity identity = sMapTestIdentity(before);
    identity.mModifiedNanoseconds = identity.mChangedNanoseconds = 400'000'000;
    identity.mChangedSeconds = identity.mModifiedSeconds;
    identity.mTakenSeconds = identity.mModifiedSeconds;
    identity.mTakenNanoseconds = 410'000'000;
    const SMapTestIdentified first = sMapTestIdentify(before, identity);
    ASSERT_EQ(first.mFrames, SInt64(sMapTestWholeRead(before).size() / 4));

    identity.mTakenNanoseconds = 420'000'000;
    const SMapTestIdentified again = sMapTestIdentify(after, identity);
    EXPECT_EQ(again.mFrames, SInt64(wholeAfter.size() / 4));
    const SInt64 position = again.mFrames / 2;
    UInt64 bytesRead = 0;
    const std::vector<UInt8> block = sMapTestReadAt(after, identity, position, bytesRead);
    ASSERT_FALSE(block.empty());
    ASSERT_LE(size_t(position) * 4 + block.size(), wholeAfter.size());
    EXPECT_TRUE(std::equal(block.begin(), block.end(), wholeAfter.begin() + position * 4));
}

// A stretch of silence makes STREAMINFO's smallest frame a few bytes, and identification's looks prove no
// number. flac writes a seek table: a file whose frames stand at its points, numbered as they say, is read
// from a position by its numbers, for a frame's read a point. ffmpeg writes none; and a join made from the
// file keeps the table while the frames after the join move: both are walked by their first read from a
// position. Every read delivers what the whole read has there.
TEST_F(FLACStreamMapReads, AStreamTheLooksCantProveIsReadByItsSeekTableWhereItsFramesStandAtItsPoints)
{
    ASSERT_TRUE(sRun("sox -R -n -r 44100 -c 2 -b 16 '" + pathOf("quiet.wav") +
                     "' synth 20 pinknoise vol 0.5 pad 0 1"));
    ASSERT_TRUE(sRun("flac -s -f -o '" + pathOf("quiet.flac") + "' '" + pathOf("quiet.wav") + "'"));
    ASSERT_TRUE(
        sRun("ffmpeg -v error -y -i '" + pathOf("quiet.wav") + "' '" + pathOf("quiet-ffmpeg.flac") + "'"));
    const std::vector<UInt8> intact = sReadFile(pathOf("quiet.flac"));
    // Frames 60 to 119 (about 5.6 s to 11.1 s) taken out: the frames after them are numbered forward past
    // that audio, to the total STREAMINFO still states.
    const size_t cutFrom = sFrameNumbered(intact, 60);
    const size_t cutTo = sFrameNumbered(intact, 120);
    ASSERT_GT(cutFrom, 0u);
    ASSERT_GT(cutTo, cutFrom);
    std::vector<UInt8> spliced(intact.begin(), intact.begin() + ptrdiff_t(cutFrom));
    spliced.insert(spliced.end(), intact.begin() + ptrdiff_t(cutTo), intact.end());

    struct SCase
    {
        const char* mName;
        std::vector<UInt8> mFile;
        bool mWalked;
    };
    const SCase cases[] = {
        {"flac's encode, its table's points on its frames", intact, false},
        {"ffmpeg's encode, no table", sReadFile(pathOf("quiet-ffmpeg.flac")), true},
        {"frames taken out, the table kept", spliced, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        const std::vector<UInt8> whole = sMapTestWholeRead(c.mFile);
        const SAudioStreamIdentity identity = sMapTestIdentity(c.mFile);
        const SMapTestIdentified identified = sMapTestIdentify(c.mFile, identity);
        EXPECT_LE(identified.mBytesRead, 1000000u) << identified.mBytesRead << " bytes of " << c.mFile.size();
        for (const SInt64 position : {SInt64(8 * 44100 + 17), SInt64(3 * 44100 + 5)}) {
            SCOPED_TRACE(position);
            UInt64 bytesRead = 0;
            const std::vector<UInt8> block = sMapTestReadAt(c.mFile, identity, position, bytesRead);
            ASSERT_FALSE(block.empty());
            ASSERT_LE(size_t(position) * 4 + block.size(), whole.size());
            EXPECT_TRUE(std::equal(block.begin(), block.end(), whole.begin() + position * 4));
            // The first read walks, or checks the table's points; the second neither.
            if (c.mWalked && (position == 8 * 44100 + 17))
                EXPECT_GE(bytesRead, c.mFile.size() * 9 / 10);
            else
                EXPECT_LE(bytesRead, c.mFile.size() / 4) << bytesRead << " bytes of " << c.mFile.size();
        }
    }
}
