// The MPEG-4 reader over hand-made files: the packet table, durations, sample descriptions, the cookie,
// the 'ilst' items, and files whose tables promise more than they hold.
#include "media/mp4/CMP4MediaFile.h"

#include "../../AACFirstPacketFixtures.h"
#include "../../LogCapture.h"
#include "../../TemporaryFolder.h"
#include "MP4Fixtures.h"
#include "framework/CDictionaryX.h"
#include "media/MediaStartup.h"
#include "platform/AudioCodecCookies.h"

#include <gtest/gtest.h>

using namespace mp4test;

namespace {

Bytes sALACAtom(UInt8 bits, UInt8 channels, UInt32 rate)
{
    Bytes config;
    put32(config, 4096);
    config.insert(config.end(), {0, bits, 40, 10, 14, channels});
    put16(config, 255);
    put32(config, 0);
    put32(config, 0);
    put32(config, rate);
    return atom("alac", concat({fullBox(0, 0, {}), config}));
}

class MP4Reading : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
    }

    // Identifies the bytes as a file; the info is kept for the reader.
    bool identify(const Bytes& bytes)
    {
        makeFile("file.m4a", std::string(bytes.begin(), bytes.end()));
        mFile = std::make_unique<CFileX>(CURLX(CString(pathOf("file.m4a")), false, 0));
        mInfo = std::make_unique<CFileMediaInfo>(nullptr);
        return CMP4MediaFile::identify(mFile.get(), mInfo.get(), nullptr);
    }
    // Identifies, then prepares a reader; the reader's packet table.
    const TIArray<SAudioPacketLocationInfo>* prepare(const Bytes& bytes)
    {
        EXPECT_TRUE(identify(bytes));
        mReader.reset(static_cast<CMP4MediaFile*>(CMP4MediaFile::createReader(mFile.get(), mInfo.get())));
        EXPECT_EQ(mReader->prepareForRead(), kNoError);
        return mReader->getPacketTable();
    }
    CAudioTrackMediaInfo& track(UInt32 index = 0) { return *mInfo->getAudioTrackMediaInfoAtIndex(index); }

    std::unique_ptr<CFileX> mFile;
    std::unique_ptr<CFileMediaInfo> mInfo;
    std::unique_ptr<CMP4MediaFile> mReader;
};

} // namespace

TEST_F(MP4Reading, PacketsFollowTheChunkRuns)
{
    SSoundFile file;
    std::vector<UInt32> sizes;
    for (UInt32 n = 0; n < 28; n++)
        sizes.push_back(100 + n);
    file.mStts = stts({{20, 1024}, {8, 1024}});
    file.mStsc = stsc({{1, 10}, {3, 4}});
    file.mStsz = stsz(0, sizes, 28);
    file.mChunkOffsets = stco({1000, 5000, 9000, 13000});
    const TIArray<SAudioPacketLocationInfo>* packets = prepare(file.build());
    ASSERT_NE(packets, nullptr);
    ASSERT_EQ(packets->getCount(), 28u);
    const UInt32 chunkStarts[] = {0, 10, 20, 24, 28};
    const UInt64 chunkOffsets[] = {1000, 5000, 9000, 13000};
    for (UInt32 chunk = 0; chunk < 4; chunk++) {
        UInt64 offset = chunkOffsets[chunk];
        for (UInt32 n = chunkStarts[chunk]; n < chunkStarts[chunk + 1]; n++) {
            SCOPED_TRACE(n);
            EXPECT_EQ((*packets)[n].mByteOffset, offset);
            EXPECT_EQ((*packets)[n].mBytesPerPacket, sizes[n]);
            EXPECT_EQ((*packets)[n].mFramesPerPacket, 1024u);
            offset += sizes[n];
        }
    }
    // The 'co64' form, and a constant sample size.
    file.mChunkOffsets = co64({0x100000000ull, 0x100001000ull, 0x100002000ull, 0x100003000ull});
    file.mStsz = stsz(7, {}, 28);
    packets = prepare(file.build());
    ASSERT_EQ(packets->getCount(), 28u);
    EXPECT_EQ((*packets)[1].mByteOffset, 0x100000007ull);
    EXPECT_EQ((*packets)[27].mByteOffset, 0x100003000ull + 3 * 7);
    EXPECT_EQ((*packets)[27].mBytesPerPacket, 7u);
}

TEST_F(MP4Reading, DurationsFromTheTablesOrTheHeaders)
{
    struct SCase
    {
        const char* mName;
        Bytes mStts;
        Bytes mMdhd;
        UInt32 mTrackDuration;
        UInt32 mMovieDuration;
        Float32 mSeconds;
        // The packets the sample sizes list.
        UInt32 mPackets;
        // Their sizes; none: a byte each.
        std::vector<UInt32> mSizes = {};
    };
    const SCase cases[] = {
        {"time-to-sample total", stts({{43, 1024}, {1, 1024}}), mdhd(44100, 45056), 88200, 88200,
         45056.0f / 44100, 44},
        // Nothing says where the audio ends: the decoder makes the last packet whole, and so does the length.
        {"time-to-sample total, a short last packet", stts({{43, 1024}, {1, 276}}), mdhd(44100, 44308), 88200,
         88200, 45056.0f / 44100, 44},
        // Damage: the durations of packets that aren't there count nothing.
        {"a time-to-sample table claiming more packets than the sizes list", stts({{0xFFFFFFFF, 1024}}),
         mdhd(44100, 4096), 88200, 88200, 4096.0f / 44100, 4},
        {"no samples: the track header", stts({}), mdhd(44100, 0), 88200, 132300, 2.0f, 0},
        {"no samples, no track time: the movie header", stts({}), mdhd(44100, 0), 0, 132300, 3.0f, 0},
        // HE-style: deltas in a media timescale twice the rate.
        {"deltas in the media timescale", stts({{10, 2048}}), mdhd(88200, 20480), 0, 0, 10240.0f / 44100, 10},
        // Damage: a packet stated apart from a whole one that the sizes give no byte, which no decode of it
        // can tell of.
        {"a packet of no bytes stated apart",
         stts({{2, 1024}, {1, 500}, {2, 1024}}),
         mdhd(44100, 4596),
         88200,
         88200,
         4596.0f / 44100,
         5,
         {1, 1, 0, 1, 1}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SSoundFile file;
        file.mStts = c.mStts;
        file.mStsz = stsz(0, c.mSizes.empty() ? std::vector<UInt32>(c.mPackets, 1) : c.mSizes, c.mPackets);
        file.mMdhd = c.mMdhd;
        file.mTrackDuration = c.mTrackDuration;
        file.mMovieDuration = c.mMovieDuration;
        ASSERT_TRUE(identify(file.build()));
        EXPECT_NEAR(track().getDuration().getSecondCount(), c.mSeconds, 1e-5);
        EXPECT_EQ(track().getDuration().getSampleRate(), 44100.0f);
    }
    // The packets of the media-timescale case hold frames at the track's rate.
    SSoundFile file;
    file.mStts = stts({{4, 2048}});
    file.mMdhd = mdhd(88200, 8192);
    const TIArray<SAudioPacketLocationInfo>* packets = prepare(file.build());
    ASSERT_EQ(packets->getCount(), 4u);
    EXPECT_EQ((*packets)[3].mFramesPerPacket, 1024u);
}

TEST_F(MP4Reading, AACDescriptionsAndTheirChecks)
{
    struct SCase
    {
        const char* mName;
        Bytes mDescriptor;
        UInt16 mEntryChannels;
        bool mReadable;
        UInt32 mCodec;
        Float32 mRate;
        UInt16 mChannelMap;
        UInt32 mBitRate;
    };
    const SCase cases[] = {
        {"AAC LC stereo", esDescriptor(2, 4, 2, 160000, 128000), 2, true, 'mp4a', 44100, 0x0002, 128000},
        {"extended lengths", esDescriptor(2, 3, 1, 96000, 64000, true), 1, true, 'mp4a', 48000, 0x0001,
         64000},
        {"AAC LD, no average rate", esDescriptor(23, 6, 2, 96000, 0), 2, true, 'aacl', 24000, 0x0002, 96000},
        {"configuration 0: the entry's channels", esDescriptor(2, 4, 0, 1, 1), 3, true, 'mp4a', 44100, 3, 1},
        {"5.1", esDescriptor(2, 3, 6, 1, 1), 6, true, 'mp4a', 48000, 0x0106, 1},
        {"7.1", esDescriptor(2, 3, 7, 1, 1), 8, true, 'mp4a', 48000, 0x0308, 1},
        {"7350 Hz", esDescriptor(2, 12, 1, 1, 1), 1, true, 'mp4a', 7350, 0x0001, 1},
        {"object type 5 (SBR)", esDescriptor(5, 4, 2, 1, 1), 2, false, 0, 0, 0, 0},
        {"object type 1 (Main)", esDescriptor(1, 4, 2, 1, 1), 2, false, 0, 0, 0, 0},
        {"frequency index 13", esDescriptor(2, 13, 2, 1, 1), 2, false, 0, 0, 0, 0},
        {"explicit frequency escape", esDescriptor(2, 15, 2, 1, 1), 2, false, 0, 0, 0, 0},
        {"channel configuration 8", esDescriptor(2, 4, 8, 1, 1), 2, false, 0, 0, 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SSoundFile file;
        file.mStsd = stsd(soundEntry("mp4a", c.mEntryChannels, 16, 44100, esds(c.mDescriptor)));
        ASSERT_EQ(identify(file.build()), c.mReadable);
        if (!c.mReadable)
            continue;
        ASSERT_EQ(mInfo->getNumAudioTrackMediaInfos(), 1u);
        EXPECT_EQ(mInfo->getFileTypeID(), UInt32('MP4 '));
        EXPECT_EQ(track().getCodecTypeID(), c.mCodec);
        EXPECT_EQ(track().getSampleRate(), c.mRate);
        EXPECT_EQ(track().getChannelMap(), c.mChannelMap);
        EXPECT_EQ(track().getBits(), 16u);
        EXPECT_EQ(track().getBitRate(), c.mBitRate);
    }
}

TEST_F(MP4Reading, DamagedDescriptorsSkipTheTrack)
{
    Bytes good = esDescriptor(2, 4, 2, 1, 1);
    Bytes wrongTag = good;
    wrongTag[0] = 4;
    Bytes notAudio = good;
    notAudio[5 + 2] = 0x6B; // object type indication of MP3
    Bytes cutShort(good.begin(), good.begin() + 20);
    // A decoder-specific information that is empty, and one that runs past the bytes.
    Bytes emptySpecific = good;
    emptySpecific[21] = 0;
    Bytes longSpecific = good;
    longSpecific[21] = 7;
    const Bytes descriptors[] = {wrongTag, notAudio, cutShort, emptySpecific, longSpecific};
    for (const Bytes& descriptor : descriptors) {
        SSoundFile file;
        file.mStsd = stsd(soundEntry("mp4a", 2, 16, 44100, esds(descriptor)));
        EXPECT_FALSE(identify(file.build()));
    }
    // An 'esds' whose size runs past the description.
    SSoundFile file;
    Bytes extension = esds(good);
    extension[3] = 250;
    file.mStsd = stsd(soundEntry("mp4a", 2, 16, 44100, extension));
    EXPECT_FALSE(identify(file.build()));
    // An 'esds' shorter than its header says so.
    extension = esds(good);
    extension[3] = 11;
    file.mStsd = stsd(soundEntry("mp4a", 2, 16, 44100, extension));
    CLogCapture log;
    EXPECT_FALSE(identify(file.build()));
    EXPECT_NE(log.take().find("MP4 Media File - esdsAtomHeader->mSize: 11, sizeof(SMP4esdsAtomHeader: 12"),
              std::string::npos);
}

// Lengths of the ES descriptor and of its decoder configuration that lie about whole contents, as some
// writers leave them, are read through as ffmpeg reads them; so is a descriptor after the decoder-specific
// information (a profile-level indication, or another where the SL configuration would be). The track is
// described by the configuration that is there, and the cookie holds it for the decoder.
TEST_F(MP4Reading, ESDescriptorLengthsThatLieAreReadThrough)
{
    // Descriptors with four-byte lengths, as ffmpeg writes them: the ES descriptor's at 1, the decoder
    // configuration's at 9, the decoder-specific information's two bytes at 31, the SL configuration at 33.
    const Bytes good = esDescriptor(2, 4, 2, 160000, 128000, true);
    ASSERT_EQ(good.size(), 39u);
    auto withLength = [&](size_t at, UInt32 length) {
        Bytes bytes = good;
        for (size_t b = 0; b < 4; b++)
            bytes[at + b] = UInt8(((length >> (7 * (3 - b))) & 0x7F) | ((b < 3) ? 0x80 : 0));
        return bytes;
    };
    Bytes profileLevel = withLength(9, 13 + 7 + 3);
    profileLevel = Bytes(profileLevel.begin(), profileLevel.begin() + 33);
    profileLevel.insert(profileLevel.end(), {0x14, 1, 0xFE});
    profileLevel.insert(profileLevel.end(), good.begin() + 33, good.end());
    profileLevel[4] += 3;
    Bytes otherThanSL = good;
    otherThanSL[33] = 7;
    const std::pair<const char*, Bytes> cases[] = {
        {"the ES descriptor's length 0", withLength(1, 0)},
        {"the ES descriptor's length past the atom", withLength(1, 200)},
        {"the decoder configuration's length 0", withLength(9, 0)},
        {"the decoder configuration's length 0x0FFFFFFF", withLength(9, 0x0FFFFFFF)},
        {"the decoder configuration's length past the atom", withLength(9, 40)},
        {"the decoder configuration's length one short", withLength(9, 13 + 7 - 1)},
        {"a profile-level indication after the decoder-specific information", profileLevel},
        {"another descriptor where the SL configuration would be", otherThanSL},
    };
    for (const auto& [name, descriptor] : cases) {
        SCOPED_TRACE(name);
        SSoundFile file;
        file.mStsd = stsd(soundEntry("mp4a", 1, 16, 22050, esds(descriptor)));
        ASSERT_TRUE(identify(file.build()));
        EXPECT_EQ(track().getCodecTypeID(), UInt32('mp4a'));
        EXPECT_EQ(track().getSampleRate(), 44100.0f);
        EXPECT_EQ(track().getChannelMap(), 0x0002);
        EXPECT_EQ(track().getBitRate(), 128000u);
        std::vector<UInt8> configuration;
        ASSERT_TRUE(platform::findAudioSpecificConfig(descriptor.data(), descriptor.size(), configuration));
        EXPECT_EQ(configuration, (std::vector<UInt8>{0x12, 0x10}));
    }
}

TEST_F(MP4Reading, TheCookieOfEachDescription)
{
    SSoundFile file;
    Bytes descriptor = esDescriptor(2, 4, 2, 160000, 128000);
    prepare(file.build());
    const CData& aacCookie = mReader->getMagicCookie();
    EXPECT_EQ(Bytes(static_cast<const UInt8*>(aacCookie.getBytePtr()),
                    static_cast<const UInt8*>(aacCookie.getBytePtr()) + aacCookie.getLength()),
              descriptor);

    Bytes alac = sALACAtom(24, 2, 96000);
    file.mStsd = stsd(soundEntry("alac", 2, 24, 44100, alac));
    file.mMdhd = mdhd(96000, 4096);
    prepare(file.build());
    EXPECT_EQ(track().getCodecTypeID(), UInt32('alac'));
    EXPECT_EQ(track().getBits(), 24u);
    EXPECT_EQ(track().getSampleRate(), 96000.0f);
    EXPECT_EQ(track().getChannelMap(), 2u);
    EXPECT_GT(track().getBitRate(), 0u);
    Bytes expected = concat(
        {Bytes{0, 0, 0, 12, 'f', 'r', 'm', 'a', 'a', 'l', 'a', 'c'}, alac, Bytes{0, 0, 0, 8, 0, 0, 0, 0}});
    const CData& cookie = mReader->getMagicCookie();
    EXPECT_EQ(Bytes(static_cast<const UInt8*>(cookie.getBytePtr()),
                    static_cast<const UInt8*>(cookie.getBytePtr()) + cookie.getLength()),
              expected);

    // An 'alac' atom that claims more than the description holds.
    alac[3] = 200;
    file.mStsd = stsd(soundEntry("alac", 2, 24, 44100, alac));
    EXPECT_FALSE(identify(file.build()));
}

TEST_F(MP4Reading, TablesThatPromiseMoreThanTheyHold)
{
    auto inflate = [](Bytes table, UInt32 countOffset) {
        // The count in the contents (after the 8-byte header) made far larger.
        table[8 + countOffset] = 0x40;
        return table;
    };
    auto truncate = [](Bytes table, UInt32 by) {
        table.resize(table.size() - by);
        table[3] = UInt8(table[3] - by);
        return table;
    };
    // Tables the identification needs: the track is skipped, and with it the file.
    {
        SSoundFile file;
        file.mStts = inflate(stts({{4, 1024}}), 4);
        EXPECT_FALSE(identify(file.build()));
        file.mStts = truncate(stts({{4, 1024}}), 4);
        EXPECT_FALSE(identify(file.build()));
        file = SSoundFile();
        file.mStsd = inflate(file.mStsd, 8); // the first entry's size
        EXPECT_FALSE(identify(file.build()));
        file = SSoundFile();
        file.mHandler = "vide";
        EXPECT_FALSE(identify(file.build()));
    }
    // Tables only the packets need: the track is read, its packets are not.
    struct SCase
    {
        const char* mName;
        Bytes SSoundFile::*mTable;
        Bytes mBytes;
    };
    SSoundFile plain;
    const SCase cases[] = {
        {"sizes inflated", &SSoundFile::mStsz, inflate(plain.mStsz, 8)},
        {"sizes truncated", &SSoundFile::mStsz, truncate(plain.mStsz, 4)},
        {"chunk runs inflated", &SSoundFile::mStsc, inflate(plain.mStsc, 4)},
        {"no chunk runs", &SSoundFile::mStsc, stsc({})},
        {"chunk offsets inflated", &SSoundFile::mChunkOffsets, inflate(stco({100}), 4)},
        {"64-bit chunk offsets truncated", &SSoundFile::mChunkOffsets, truncate(co64({100}), 1)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SSoundFile file;
        file.*c.mTable = c.mBytes;
        const TIArray<SAudioPacketLocationInfo>* packets = prepare(file.build());
        ASSERT_NE(packets, nullptr);
        EXPECT_EQ(packets->getCount(), 0u);
    }
    // More samples than sizes or chunks: the packets stop where the tables do.
    SSoundFile file;
    file.mStts = stts({{0x7FFFFFFF, 1024}});
    EXPECT_EQ(prepare(file.build())->getCount(), 4u);
    file.mStsz = stsz(1, {}, 4);
    file.mStsc = stsc({{1, 2}});
    EXPECT_EQ(prepare(file.build())->getCount(), 2u);
}

// A movie whose tables state packets they don't place, fragments after it: packets are named by one index
// in the stated durations and in the packet table, so each fragment's packet takes the frames its decode
// has, which a seek counts to find a position: a whole packet between the first and the last whatever it
// states (rounded timestamps, a packet dropped from a copy, damage).
TEST_F(MP4Reading, FragmentsAfterMovieTablesThatPlaceFewerPacketsTakeTheFramesTheyDecodeTo)
{
    const Bytes packet = aacpackets::silentPacket(2);
    const UInt32 size = UInt32(packet.size());
    struct SCase
    {
        const char* mName;
        // The movie's table replaced, and the bytes it takes; none: the tables are whole.
        Bytes SSoundFile::*mTable;
        Bytes mBytes;
        std::vector<UInt32> mFragmentDurations;
        // The packet table's frames: the movie's packets placed, then the fragment's.
        std::vector<UInt32> mFrames;
    };
    Bytes inflatedChunkRuns = stsc({{1, 4}});
    inflatedChunkRuns[8 + 4] = 0x40;
    const SCase cases[] = {
        {"whole tables", nullptr, {}, {1024, 1, 388, 1024, 1024}, std::vector<UInt32>(9, 1024)},
        {"no sample sizes",
         &SSoundFile::mStsz,
         atom("free", Bytes(12, 0)),
         {1024, 1, 388, 1024, 1024},
         std::vector<UInt32>(5, 1024)},
        {"no chunk offsets",
         &SSoundFile::mChunkOffsets,
         atom("free", Bytes(8, 0)),
         {1024, 1025, 1023, 0, 1024, 1024},
         std::vector<UInt32>(6, 1024)},
        {"chunk runs that promise more than they hold",
         &SSoundFile::mStsc,
         inflatedChunkRuns,
         {1024, 1024, 4, 1024},
         std::vector<UInt32>(4, 1024)},
        // The one chunk holds two of the four packets stated.
        {"chunks that end before the packets",
         &SSoundFile::mStsc,
         stsc({{1, 2}}),
         {1024, 1025, 1023, 1024},
         std::vector<UInt32>(6, 1024)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SSoundFile file;
        file.mStts = stts({{4, 1024}});
        file.mStsz = stsz(size, {}, 4);
        file.mMdat.clear();
        for (int n = 0; n < 4; n++)
            file.mMdat.insert(file.mMdat.end(), packet.begin(), packet.end());
        if (c.mTable != nullptr)
            file.*c.mTable = c.mBytes;
        std::vector<SFragmentSample> samples;
        for (UInt32 duration : c.mFragmentDurations)
            samples.push_back(SFragmentSample{duration, size});
        const TIArray<SAudioPacketLocationInfo>* packets =
            prepare(concat({file.build(), fragment(1, samples, packet)}));
        ASSERT_NE(packets, nullptr);
        std::vector<UInt32> frames;
        for (UInt32 index = 0; index < packets->getCount(); index++)
            frames.push_back((*packets)[index].mFramesPerPacket);
        EXPECT_EQ(frames, c.mFrames);
    }
}

TEST_F(MP4Reading, NotAnMPEG4File)
{
    SSoundFile file;
    Bytes bytes = file.build();
    Bytes noFtyp(bytes.begin() + ftyp().size(), bytes.end());
    EXPECT_FALSE(identify(noFtyp));
    EXPECT_FALSE(identify(concat({ftyp(), atom("mdat", Bytes(8, 0))})));
    EXPECT_FALSE(identify(Bytes{0, 0, 0}));
    // 'moov' after 'mdat' is read.
    file.mMoovFirst = false;
    EXPECT_EQ(prepare(file.build())->getCount(), 4u);
    EXPECT_EQ((*mReader->getPacketTable())[0].mByteOffset, ftyp().size() + 8);
}
