// Ogg FLAC of parts, each numbering its frames from 0: joined in one stream by ffmpeg's concat copy, or
// chained as streams of their own by `cat`. Their pages are walked once a run, where the first pages and the
// last disagree on the end, and readers of the file share the walk; a later stream that can't be read as
// the first goes on (another rate) ends the read before it, and the log says so; a read across a page lost
// where two parts meet is refused. Bytes read are counted, not time taken; what the parts play is held
// against ffmpeg's decode in the timeline table.
#include "media/flac/CFLACAudioCodec.h"

#include "../../LogCapture.h"
#include "../../TemporaryFolder.h"
#include "../codecs/MemoryStream.h"
#include "FLACTestSupport.h"
#include "library/CMetadataValueStorage.h"
#include "media/MediaStartup.h"

#include <gtest/gtest.h>

using namespace flactest;

namespace {

class OggFLACParts : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
        ASSERT_TRUE(
            sRun("sox -R -n -r 44100 -c 2 -b 16 '" + pathOf("first.wav") + "' synth 30 pinknoise vol 0.5"));
        ASSERT_TRUE(
            sRun("sox -R -n -r 44100 -c 2 -b 16 '" + pathOf("second.wav") + "' synth 5 brownnoise vol 0.5"));
        // flac gives every file it makes in one second the same serial number unless told.
        ASSERT_TRUE(sRun("flac -s -f --ogg --serial-number=1 -o '" + pathOf("first.oga") + "' '" +
                         pathOf("first.wav") + "'"));
        ASSERT_TRUE(sRun("flac -s -f --ogg --serial-number=2 -o '" + pathOf("second.oga") + "' '" +
                         pathOf("second.wav") + "'"));
    }

    std::vector<UInt8> cat(const std::vector<std::string>& names)
    {
        std::vector<UInt8> bytes;
        for (const std::string& name : names) {
            const std::vector<UInt8> part = sReadFile(pathOf(name));
            bytes.insert(bytes.end(), part.begin(), part.end());
        }
        return bytes;
    }
};

SAudioStreamIdentity sPartsIdentity(const std::vector<UInt8>& file)
{
    static UInt64 sInode = 1;
    SAudioStreamIdentity identity{0xB2, sInode++, file.size(), 1700000000, 0};
    // Walked long after it was written: its map is kept.
    identity.mTakenSeconds = identity.mModifiedSeconds + 60;
    return identity;
}

// A codec of its own over the file, as the Ogg file makes one.
struct SPartsReader
{
    explicit SPartsReader(const std::vector<UInt8>& file, std::optional<SAudioStreamIdentity> identity)
        : mMemory(file)
    {
        mMemory.mIdentity = identity;
        mCodec.setOggContainer(true);
        mCodec.setReadCallbacks(mMemory.readCallbacks());
    }

    // The identified length in frames; -1 when not identified.
    SInt64 identify()
    {
        if (mCodec.canDecode() != UInt32('FLAC'))
            return -1;
        CAudioTrackMediaInfo track(nullptr);
        CMetadataObject comments;
        if (mCodec.updateTrackMediaInfo(&track, 63, &comments) != kNoError)
            return -1;
        return track.getDuration().getSampleCount();
    }

    // From the position (none: from the start) to the end; the code the read ended with.
    std::vector<UInt8> read(std::optional<SInt64> position, ResultCode& ended, size_t most = SIZE_MAX)
    {
        std::vector<UInt8> all;
        CAudioData data(100);
        SAudioReadPosition at{SAudioReadPosition::kModeContinue, CTimeInfo()};
        if (position)
            at = {SAudioReadPosition::kModeSeek, CTimeInfo(CTimeInfo::kFormatSamples, *position, 44100)};
        while (((ended = mCodec.decode(&data, at)) == kNoError) && (all.size() < most)) {
            const auto* bytes = static_cast<const UInt8*>(data.getBytes());
            all.insert(all.end(), bytes, bytes + data.getUsedByteCount());
            at = SAudioReadPosition();
        }
        return all;
    }

    CMemoryStream mMemory;
    CFLACAudioCodec mCodec;
};

} // namespace

TEST_F(OggFLACParts, AreWalkedOnceARunAndTheirReadersShareTheWalk)
{
    const std::string list = "file '" + pathOf("first.oga") + "'\nfile '" + pathOf("second.oga") + "'\n";
    sWriteFile(pathOf("join.txt"), std::vector<UInt8>(list.begin(), list.end()));
    ASSERT_TRUE(sRun("ffmpeg -v error -y -f concat -safe 0 -i '" + pathOf("join.txt") + "' -c copy '" +
                     pathOf("joined.oga") + "'"));
    const std::vector<UInt8> joined = sReadFile(pathOf("joined.oga"));
    const std::vector<UInt8> chained = cat({"first.oga", "second.oga"});
    const std::vector<UInt8> samples = sWaveData(sReadFile(pathOf("first.wav")));
    const std::vector<UInt8> secondSamples = sWaveData(sReadFile(pathOf("second.wav")));
    const SInt64 frames = SInt64((samples.size() + secondSamples.size()) / 4);
    const struct
    {
        const char* mName;
        const std::vector<UInt8>& mFile;
    } cases[] = {{"joined by ffmpeg -f concat -c copy", joined}, {"chained by cat", chained}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        const SAudioStreamIdentity identity = sPartsIdentity(c.mFile);
        SPartsReader first(c.mFile, identity);
        EXPECT_EQ(first.identify(), frames);
        EXPECT_LE(double(first.mMemory.mBytesRead), 1.1 * double(c.mFile.size()))
            << first.mMemory.mBytesRead << " bytes of " << c.mFile.size();

        // The record check and a reader: the header again, and the walk's pages to read from.
        SPartsReader again(c.mFile, identity);
        EXPECT_EQ(again.identify(), frames);
        for (SInt64 position : {SInt64(44100 * 3 + 17), SInt64(44100 * 30 + 4096 * 3 + 5), frames - 1000}) {
            SCOPED_TRACE(position);
            const UInt64 before = again.mMemory.mBytesRead;
            ResultCode ended = kNoError;
            const std::vector<UInt8> block = again.read(position, ended, 4000);
            ASSERT_GE(block.size(), 4000u);
            const size_t at = size_t(position) * 4;
            const std::vector<UInt8>& part = (at < samples.size()) ? samples : secondSamples;
            const size_t partAt = (at < samples.size()) ? at : at - samples.size();
            ASSERT_LE(partAt + 4000, part.size());
            EXPECT_TRUE(std::equal(block.begin(), block.begin() + 4000, part.begin() + SInt64(partAt)));
            EXPECT_LE(again.mMemory.mBytesRead - before, 300000u)
                << again.mMemory.mBytesRead - before << " bytes of " << c.mFile.size();
        }

        // A whole read takes each frame out of its pages: it reads the file once, not a page a frame.
        SPartsReader whole(c.mFile, identity);
        EXPECT_EQ(whole.identify(), frames);
        const UInt64 before = whole.mMemory.mBytesRead;
        ResultCode ended = kNoError;
        EXPECT_EQ(whole.read(std::nullopt, ended).size(), size_t(frames) * 4);
        EXPECT_EQ(ended, kEndOfDataError);
        EXPECT_LE(double(whole.mMemory.mBytesRead - before), 1.1 * double(c.mFile.size()))
            << whole.mMemory.mBytesRead - before << " bytes of " << c.mFile.size();
    }
}

TEST_F(OggFLACParts, AStreamOfAnotherRateEndsTheReadBeforeItAndIsTold)
{
    ASSERT_TRUE(sRun("sox -R -n -r 48000 -c 2 -b 16 '" + pathOf("other.wav") + "' synth 2 sine 880 vol 0.5"));
    ASSERT_TRUE(sRun("flac -s -f --ogg --serial-number=3 -o '" + pathOf("other.oga") + "' '" +
                     pathOf("other.wav") + "'"));
    const std::vector<UInt8> samples = sWaveData(sReadFile(pathOf("first.wav")));
    // After the first stream, and between two streams that can be read.
    const struct
    {
        const char* mName;
        std::vector<UInt8> mFile;
    } cases[] = {{"after the first", cat({"first.oga", "other.oga"})},
                 {"between two", cat({"first.oga", "other.oga", "second.oga"})}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        SPartsReader reader(c.mFile, sPartsIdentity(c.mFile));
        EXPECT_EQ(reader.identify(), SInt64(samples.size() / 4));
        CLogCapture log;
        ResultCode ended = kNoError;
        const std::vector<UInt8> whole = reader.read(std::nullopt, ended);
        const std::string logged = log.take();
        EXPECT_EQ(ended, kEndOfDataError);
        EXPECT_TRUE(whole == samples) << whole.size() << " bytes of " << samples.size();
        EXPECT_NE(logged.find("Stream 2 of the chain"), std::string::npos) << logged;
        EXPECT_NE(logged.find("another rate"), std::string::npos) << logged;
        // A read from a position near the first stream's end ends there too.
        const std::vector<UInt8> tail = reader.read(SInt64(samples.size() / 4) - 100, ended);
        EXPECT_EQ(ended, kEndOfDataError);
        EXPECT_EQ(tail.size(), 400u);
    }
}

// A join that lost the page its parts meet on (the first part's last frames, the second's first): what the
// loss took can't be counted, so the second part plays right after the first, as ffmpeg plays it, but a read
// going on across the loss is refused and told, never handed the second part as if nothing were missing.
TEST_F(OggFLACParts, AJoinThatLostThePageItsPartsMeetOnIsRefusedAcrossTheLoss)
{
    const std::string list = "file '" + pathOf("first.oga") + "'\nfile '" + pathOf("second.oga") + "'\n";
    sWriteFile(pathOf("join.txt"), std::vector<UInt8>(list.begin(), list.end()));
    ASSERT_TRUE(sRun("ffmpeg -v error -y -f concat -safe 0 -i '" + pathOf("join.txt") + "' -c copy '" +
                     pathOf("joined.oga") + "'"));
    std::vector<UInt8> file = sReadFile(pathOf("joined.oga"));
    const std::vector<UInt8> samples = sWaveData(sReadFile(pathOf("first.wav")));
    const std::vector<UInt8> secondSamples = sWaveData(sReadFile(pathOf("second.wav")));
    const UInt64 joinAt = samples.size() / 4;
    // The first page whose packets end past the join holds it, or the second part's first frames.
    bool cut = false;
    for (size_t at = 0; (at + 27 <= file.size()) && !cut;) {
        ASSERT_EQ(std::memcmp(file.data() + at, "OggS", 4), 0);
        size_t length = 27 + file[at + 26];
        for (size_t segment = 0; segment < file[at + 26]; segment++)
            length += file[at + 27 + segment];
        UInt64 granule = 0;
        for (int b = 7; b >= 0; b--)
            granule = (granule << 8) | file[at + 6 + size_t(b)];
        if ((granule != ~UInt64(0)) && (granule > joinAt)) {
            file.erase(file.begin() + SInt64(at), file.begin() + SInt64(at + length));
            cut = true;
        }
        at += length;
    }
    ASSERT_TRUE(cut);

    SPartsReader reader(file, sPartsIdentity(file));
    const SInt64 frames = reader.identify();
    ASSERT_GT(frames, 0);
    EXPECT_LT(UInt64(frames), joinAt + secondSamples.size() / 4);
    CLogCapture log;
    ResultCode ended = kNoError;
    const std::vector<UInt8> whole = reader.read(std::nullopt, ended);
    const std::string logged = log.take();
    EXPECT_NE(ended, kEndOfDataError);
    EXPECT_NE(ended, kNoError);
    EXPECT_NE(logged.find("lost"), std::string::npos) << logged;
    // The first part up to the page lost.
    ASSERT_GT(whole.size(), 0u);
    ASSERT_LT(whole.size(), samples.size());
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), samples.begin()));

    // From where the loss is, the second part's audio after it: a whole frame of it, never of the first.
    const std::vector<UInt8> after = reader.read(SInt64(whole.size() / 4), ended, 4096 * 4);
    ASSERT_GE(after.size(), 4096u * 4);
    bool found = false;
    for (size_t frame = 4096 * 4; !found && (frame + 4096 * 4 <= secondSamples.size()); frame += 4096 * 4)
        found = std::equal(after.begin(), after.begin() + 4096 * 4, secondSamples.begin() + SInt64(frame));
    EXPECT_TRUE(found) << "the audio after the loss is not the second part's";
}
