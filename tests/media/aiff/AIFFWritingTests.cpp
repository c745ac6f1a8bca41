// The AIFF writer's bytes: form types, common chunks and their compression names, normalised rates,
// channel layouts, loops and markers, the metadata chunks by write option, and the settings record.
#include "AIFFTestSupport.h"

#include "library/CAudioTrackMediaInfo.h"
#include "media/aiff/AIFFCommonChunk.h"
#include "media/aiff/AIFFMediaFileSettings.h"

using namespace aifftest;

namespace {

// Big-endian 16-bit frames of a ramp.
std::string sRamp(UInt32 frames, UInt16 channels, UInt32 bytesPerSample = 2)
{
    std::string bytes;
    for (UInt32 frame = 0; frame < frames; frame++)
        for (UInt16 channel = 0; channel < channels; channel++)
            for (UInt32 byte = 0; byte < bytesPerSample; byte++)
                bytes += char((frame * 7 + channel * 3 + byte) & 0xFF);
    return bytes;
}

// An asset of one file with the channel map, to write from.
std::unique_ptr<CMultiFileMediaInfo> sAIFFSource(UInt16 channelMap, Float32 rate = 44100)
{
    auto source = std::make_unique<CMultiFileMediaInfo>();
    auto* file = new CFileMediaInfo(nullptr);
    CAudioTrackMediaInfo* track = file->addAudioTrackMediaInfo();
    track->setCodecTypeID('NONE');
    track->setBits(16);
    track->setSampleRate(rate);
    track->setChannelMap(channelMap);
    source->addFileMediaInfo(file);
    return source;
}

CTimeInfo sAt(SInt64 samples)
{
    return CTimeInfo(CTimeInfo::kFormatSamples, samples, 44100);
}

void sAddLoop(CMediaFileMetadata& metadata, const char* name, UInt32 type, SInt64 start, SInt64 length)
{
    auto* loop = new CLoop;
    loop->mName = CString(name);
    loop->mType = type;
    loop->mStartTime = sAt(start);
    loop->mDuration = sAt(length);
    metadata.mLoops.add(loop);
}

void sAddMarker(CMediaFileMetadata& metadata, const CString& name, SInt64 time)
{
    auto* marker = new CMarker;
    marker->mName = name;
    marker->mTime = sAt(time);
    metadata.mMarkers.add(marker);
}

// The markers of a 'MARK' body: identifier, position and name bytes.
struct SMarkerRecord
{
    UInt32 mID;
    UInt32 mPosition;
    std::string mName;
};

std::vector<SMarkerRecord> sMarkers(const std::string& body)
{
    std::vector<SMarkerRecord> markers;
    size_t offset = 2;
    for (UInt32 index = 0; index < readBE16(body, 0); index++) {
        UInt32 count = UInt8(body[offset + 6]);
        markers.push_back(
            {readBE16(body, offset), readBE32(body, offset + 2), body.substr(offset + 7, count)});
        offset += 7 + count + ((count & 1) == 0 ? 1 : 0);
    }
    EXPECT_EQ(offset, body.size());
    return markers;
}

} // namespace

class AIFFWriting : public CAIFFFileFixture
{
};

TEST_F(AIFFWriting, FormTypesAndCommonChunks)
{
    SAIFFWrite how;
    how.mSamples = sRamp(1001, 1);
    how.mChannels = 1;
    std::vector<std::string> order;
    std::string file = write("16.aif", how);
    auto chunks = chunksOf(file, &order);
    EXPECT_EQ(file.substr(8, 4), "AIFF");
    EXPECT_EQ(readBE32(file, 4), file.size() - 8);
    EXPECT_EQ(order, (std::vector<std::string>{"COMM", "SSND"}));
    EXPECT_EQ(hex(chunks["COMM"]), hex(be16(1) + be32(1001) + be16(16) + kRate44100));
    EXPECT_EQ(chunks["SSND"], be32(0) + be32(0) + how.mSamples);
    // An odd byte count of sound data is followed by a pad byte that the 'SSND' size doesn't count.
    how.mBits = 8;
    how.mSamples = sRamp(1001, 1, 1);
    order.clear();
    file = write("8.aif", how);
    chunks = chunksOf(file, &order);
    EXPECT_EQ(file.substr(8, 4), "AIFC");
    EXPECT_EQ(order, (std::vector<std::string>{"FVER", "COMM", "SSND"}));
    EXPECT_EQ(hex(chunks["FVER"]), "A2 80 51 40");
    // "None" as 04 4E 6F 6E 65 00: 'COMM' size 28.
    EXPECT_EQ(hex(chunks["COMM"]),
              hex(be16(1) + be32(1001) + be16(8) + kRate44100 + "raw " + std::string("\x04None\0", 6)));
    EXPECT_EQ(readBE32(file, 12 + 12 + 4), 28u);
    EXPECT_EQ(chunks["SSND"].size(), 8u + 1001);
    EXPECT_EQ(file.size() % 2, 0u);
}

TEST_F(AIFFWriting, RatesAreWrittenNormalised)
{
    struct SCase
    {
        Float32 mRate;
        std::string mBytes;
    };
    const SCase cases[] = {
        {22050, std::string("\x40\x0D\xAC\x44\0\0\0\0\0\0", 10)},
        {44100, kRate44100},
        {96000, std::string("\x40\x0F\xBB\x80\0\0\0\0\0\0", 10)},
        {8000, std::string("\x40\x0B\xFA\x00\0\0\0\0\0\0", 10)},
        {44099.6f, kRate44100},
    };
    for (const SCase& c : cases) {
        UInt8 bytes[10];
        writeAIFFExtendedRate(c.mRate, bytes);
        EXPECT_EQ(hex(std::string(reinterpret_cast<char*>(bytes), 10)), hex(c.mBytes)) << c.mRate;
        EXPECT_EQ(readAIFFExtendedRate(bytes), Float32(UInt32(c.mRate + 0.5f))) << c.mRate;
    }
}

TEST_F(AIFFWriting, CompressionNamesArePascalStringsPaddedToEven)
{
    CAudioTrackMediaInfo track(nullptr);
    track.setBits(16);
    track.setChannelMap(2);
    track.setSampleRate(44100);
    struct SCase
    {
        const char* mName;
        std::string mBytes;
    };
    const SCase cases[] = {
        {"None", std::string("\x04None\0", 6)},
        {"Abc", std::string("\x03"
                            "Abc",
                            4)},
        // µ is in Mac Roman (0xB5); the arrow is not.
        {"\xC2\xB5Law \xE2\x86\x92", std::string("\x06\xB5Law _\0", 8)},
    };
    for (const SCase& c : cases) {
        CData body = buildAIFFCommonChunk(track, true, 'ulaw', CString(c.mName));
        std::string bytes(static_cast<const char*>(body.getBytePtr()), body.getLength());
        EXPECT_EQ(hex(bytes.substr(22)), hex(c.mBytes)) << c.mName;
        EXPECT_EQ(bytes.substr(18, 4), "ulaw");
    }
}

TEST_F(AIFFWriting, SourceLayoutsGiveChannelLayoutChunks)
{
    struct SCase
    {
        UInt16 mSourceMap;
        UInt16 mChannels;
        std::string mLayout;
    };
    // Layout tag 0, bitmap 0, the count, then per channel its label, flags 0 and three zero coordinates.
    auto described = [](std::vector<UInt32> labels) {
        std::string body = be32(0) + be32(0) + be32(UInt32(labels.size()));
        for (UInt32 label : labels)
            body += be32(label) + std::string(16, '\0');
        return body;
    };
    const SCase cases[] = {
        // A tag where ffmpeg reads it as the speakers it names; a layout of a back pair whose tag ffmpeg
        // takes for a side pair by its labels instead.
        {0x308, 8, be32(0x800008) + std::string(28, '\0')},
        {0x106, 6, described({1, 2, 3, 4, 5, 6})},
        {0x307, 7, described({1, 3, 2, 5, 9, 6, 4})},
        // Layouts without a tag, by their speakers as WAVE's masks name them: surround direct (10, 11) for
        // a side pair, surround (5, 6) for a back pair.
        {0x706, 6, described({1, 2, 3, 4, 10, 11})},
        {0x904, 4, described({1, 2, 10, 11})},
        {0x908, 8, described({1, 2, 3, 5, 6, 9, 10, 11})},
        {0xB07, 7, described({1, 2, 3, 4, 5, 6, 12})},
        // A plain count has no layout.
        {6, 6, ""},
    };
    for (const SCase& c : cases) {
        std::unique_ptr<CMultiFileMediaInfo> source = sAIFFSource(c.mSourceMap);
        SAIFFWrite how;
        how.mChannels = c.mChannels;
        how.mBits = 24;
        how.mSamples = sRamp(50, c.mChannels, 3);
        how.mSource = source.get();
        std::string file = write("layout.aif", how);
        auto chunks = chunksOf(file);
        EXPECT_EQ(hex(chunks["CHAN"]), hex(c.mLayout)) << std::hex << c.mSourceMap;
        // And it reads back as the source's layout.
        SAIFFIdentified result = identify("layout.aif");
        ASSERT_TRUE(result.mRecognised);
        EXPECT_EQ(result.track().getChannelMap(), c.mSourceMap);
        EXPECT_EQ(readAll("layout.aif", result), how.mSamples);
    }
}

TEST_F(AIFFWriting, LoopsRefertoMarkersMadeOrFoundForThem)
{
    // Two loops and no markers: four markers, named after the loops.
    std::unique_ptr<CMultiFileMediaInfo> source = sAIFFSource(2);
    CMediaFileMetadata& metadata = source->getMediaFileMetadata();
    sAddLoop(metadata, "Pad", CLoop::kTypeForward, 100, 400);
    sAddLoop(metadata, "Tail", CLoop::kTypeForwardBackward, 600, 200);
    SAIFFWrite how;
    how.mSamples = sRamp(1000, 2);
    how.mSource = source.get();
    how.mOptions = kMediaFileWriteExtendedMetadata;
    auto chunks = chunksOf(write("loops.aif", how));
    EXPECT_EQ(hex(chunks["INST"]),
              hex(std::string(8, '\0') + be16(1) + be16(1) + be16(2) + be16(2) + be16(3) + be16(4)));
    std::vector<SMarkerRecord> markers = sMarkers(chunks["MARK"]);
    ASSERT_EQ(markers.size(), 4u);
    const SMarkerRecord expected[] = {
        {1, 100, "Pad Begin"}, {2, 500, "Pad End"}, {3, 600, "Tail Begin"}, {4, 800, "Tail End"}};
    for (UInt32 index = 0; index < 4; index++) {
        EXPECT_EQ(markers[index].mID, expected[index].mID);
        EXPECT_EQ(markers[index].mPosition, expected[index].mPosition);
        EXPECT_EQ(markers[index].mName, expected[index].mName);
    }
    // Read back: the markers and the two loops.
    SAIFFIdentified result = identify("loops.aif");
    ASSERT_TRUE(result.mRecognised);
    EXPECT_EQ(result.mMetadata.mMarkers.getCount(), 4u);
    ASSERT_EQ(result.mMetadata.mLoops.getCount(), 2u);
    EXPECT_EQ(result.mMetadata.mLoops[1]->mType, UInt32(CLoop::kTypeForwardBackward));
    EXPECT_EQ(result.mMetadata.mLoops[1]->mStartTime.getSampleCount(), 600);
    EXPECT_EQ(result.mMetadata.mLoops[1]->mDuration.getSampleCount(), 200);

    // A loop starting at a marker's time refers to that marker; a name of 300 characters is cut to 252
    // and "...", count byte 255.
    metadata.mLoops.removeAll();
    std::string longName(300, 'n');
    sAddMarker(metadata, CString("Hit"), 100);
    sAddMarker(metadata, CString(longName), 900);
    sAddLoop(metadata, "Pad", CLoop::kTypeNone, 100, 400);
    chunks = chunksOf(write("reuse.aif", how));
    EXPECT_EQ(hex(chunks["INST"]),
              hex(std::string(8, '\0') + be16(0) + be16(1) + be16(3) + std::string(6, '\0')));
    markers = sMarkers(chunks["MARK"]);
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_EQ(markers[1].mName, longName.substr(0, 252) + "...");
    EXPECT_EQ(markers[2].mName, "Pad End");
}

TEST_F(AIFFWriting, MetadataChunksFollowTheWriteOptions)
{
    std::unique_ptr<CMultiFileMediaInfo> source = sAIFFSource(0x106);
    sAddMarker(source->getMediaFileMetadata(), CString("Hit"), 10);
    auto* region = new CRegion;
    region->mName = CString("Verse");
    region->mStartTime = sAt(20);
    region->mDuration = sAt(30);
    source->getMediaFileMetadata().mRegions.add(region);
    CFileMediaInfo metadata(nullptr);
    metadata.setString('FlPT', CString("Rain"));
    metadata.setString('TIT2', CString("Storm"));
    metadata.setFloat64('BETS', 2.0);

    SAIFFWrite how;
    how.mChannels = 6;
    how.mSamples = sRamp(100, 6);
    how.mSource = source.get();
    how.mMetadata = &metadata;
    struct SCase
    {
        UInt32 mOptions;
        std::vector<std::string> mOrder;
    };
    const SCase cases[] = {
        {0, {"COMM", "CHAN", "SSND"}},
        {kMediaFileWriteTagMetadata, {"COMM", "CHAN", "SSND", "ID3 "}},
        {kMediaFileWriteExtendedMetadata,
         {"COMM", "CHAN", "SSND", "bext", "umid", "minf", "ovwf", "regn", "anno", "MARK"}},
    };
    for (const SCase& c : cases) {
        how.mOptions = c.mOptions;
        std::vector<std::string> order;
        std::string file = write("options.aif", how);
        auto chunks = chunksOf(file, &order);
        EXPECT_EQ(order, c.mOrder) << c.mOptions;
        EXPECT_EQ(readBE32(file, 4), file.size() - 8);
        if (c.mOptions != kMediaFileWriteExtendedMetadata)
            continue;
        // The time reference (2 s at 44100 Hz) and the version are big-endian.
        EXPECT_EQ(hex(chunks["bext"].substr(338, 10)), "00 00 00 00 00 01 58 88 00 00");
        EXPECT_EQ(chunks["anno"], "Rain");
        ASSERT_EQ(chunks["regn"].size(), 92u);
        EXPECT_EQ(readBE32(chunks["regn"], 0), 1u);
        // The region, its times big-endian, reads back.
        SAIFFIdentified result = identify("options.aif");
        ASSERT_TRUE(result.mRecognised);
        ASSERT_EQ(result.mMetadata.mRegions.getCount(), 1u);
        EXPECT_EQ(result.mMetadata.mRegions[0]->mName, CString("Verse"));
        EXPECT_EQ(result.mMetadata.mRegions[0]->mStartTime.getSampleCount(), 20);
        EXPECT_EQ(result.mMetadata.mRegions[0]->mDuration.getSampleCount(), 30);
        EXPECT_EQ(result.mInfo->getUInt64('BETR'), 88200u);
        EXPECT_EQ(result.mInfo->getString('FlPT'), CString("Rain"));
        EXPECT_EQ(result.mMetadata.mMarkers.getCount(), 1u);
    }
    how.mOptions = kMediaFileWriteTagMetadata;
    write("tags.aif", how);
    SAIFFIdentified result = identify("tags.aif");
    ASSERT_TRUE(result.mRecognised);
    EXPECT_EQ(result.mInfo->getString('TIT2'), CString("Storm"));
}

TEST_F(AIFFWriting, AMacRomanAnnotationIsWrittenBackInUTF8)
{
    // As a Mac program wrote it; read, then written again as this program writes annotations.
    SAIFFIdentified read = identifyBytes(pcmFile(10, chunk("ANNO", "Caf\x8E \xD0 \xAEr\xBF")), "mac.aif");
    ASSERT_TRUE(read.mRecognised);
    SAIFFWrite how;
    how.mSamples = sRamp(10, 2);
    how.mMetadata = read.mInfo.get();
    how.mOptions = kMediaFileWriteExtendedMetadata;
    std::map<std::string, std::string> chunks = chunksOf(write("again.aif", how));
    EXPECT_EQ(chunks["anno"], "Caf\xC3\xA9 \xE2\x80\x93 \xC3\x86r\xC3\xB8");
}

TEST_F(AIFFWriting, IMA4FrameCountHoldsTheBlocks)
{
    SAIFFWrite how;
    how.mCodecID = 'ima4';
    how.mRate = 22050;
    how.mSamples = sRamp(1000, 2);
    // Little-endian 16-bit input.
    std::string file = write("ima4.aif", how);
    auto chunks = chunksOf(file);
    EXPECT_EQ(file.substr(8, 4), "AIFC");
    ASSERT_GE(chunks["COMM"].size(), 24u);
    // 1000 frames make 16 blocks of 64; each block is 34 bytes a channel.
    EXPECT_EQ(readBE32(chunks["COMM"], 2), 16u);
    EXPECT_EQ(hex(chunks["COMM"].substr(8, 10)), hex(std::string("\x40\x0D\xAC\x44\0\0\0\0\0\0", 10)));
    EXPECT_EQ(chunks["COMM"].substr(18, 4), "ima4");
    EXPECT_EQ(chunks["COMM"].substr(23, UInt8(chunks["COMM"][22])), "Apple IMA ADPCM 4:1");
    EXPECT_EQ(chunks["SSND"].size(), 8u + 16 * 68);
    SAIFFIdentified result = identify("ima4.aif");
    ASSERT_TRUE(result.mRecognised);
    EXPECT_EQ(result.track().getCodecTypeID(), UInt32('ima4'));
    EXPECT_EQ(result.track().getDuration().getSampleCount(), 16 * 64);
}

TEST(AIFFMediaFileSettings, VersionsReadAndTheNewestWritten)
{
    SAIFFMediaFileSettings settings;
    settings.mFileExtensionChoice = 2;
    settings.mID3v2TagsVersion = 0;
    settings.mCustomExtension = CString("aifc");
    CData data = settings.getData();
    std::string bytes(static_cast<const char*>(data.getBytePtr()), data.getLength());
    EXPECT_EQ(hex(bytes), "03 02 00 04 00 00 00 61 69 66 63");
    SAIFFMediaFileSettings read(data);
    EXPECT_EQ(read.mFileExtensionChoice, 2);
    EXPECT_EQ(read.mID3v2TagsVersion, 0);
    EXPECT_EQ(read.getFileExtension(), CString("aifc"));

    // Version 2 and 1 records hold UTF-16 text; version 1 has no ID3 version.
    std::string v2(515, '\0');
    v2[0] = 2;
    v2[1] = 5;
    v2[2] = 0;
    v2[3] = 2;
    v2.replace(5, 4, std::string("s\0d\0", 4));
    SAIFFMediaFileSettings second(CData(v2.data(), UInt32(v2.size())));
    EXPECT_EQ(second.mID3v2TagsVersion, 0);
    EXPECT_EQ(second.getFileExtension(), CString("sd"));
    std::string v1(514, '\0');
    v1[0] = 1;
    v1[1] = 1;
    SAIFFMediaFileSettings first(CData(v1.data(), UInt32(v1.size())));
    EXPECT_EQ(first.mID3v2TagsVersion, 1);
    EXPECT_EQ(first.getFileExtension(), CString("aiff"));
    // Too short for its version, or of another version: the defaults.
    for (const std::string& record :
         {std::string(513, '\x01'), std::string("\x03\x01\x00", 3), std::string("\x04\x01", 2)})
        EXPECT_EQ(SAIFFMediaFileSettings(CData(record.data(), UInt32(record.size()))).getFileExtension(),
                  CString("aif"));
    // A custom extension goes through the registry's check.
    settings.mCustomExtension = CString(".x/y");
    CLogCapture log;
    EXPECT_EQ(settings.getFileExtension(), CString("aif"));
    log.take();
}
