// Files we write, for every write info and each of its codecs: a generated second of audio in mono and
// stereo, at each bit depth the codec offers there and at a rate above 48 kHz where one is offered, is
// identified again with the same type, codec, rate, channels and duration, decodes within the codec's
// tolerance (exactly for the lossless ones), and is accepted by the peer tools that read the format.
#include "ConformanceSupport.h"

#include <cctype>
#include <set>

using namespace conformance;

namespace {

enum EPeer : UInt32 {
    kFFprobe = 32,
    kSox = 1,
    kFlacTest = 2,
    kMp3val = 4,
    kOgginfo = 8,
    kSndfileInfo = 16,
};

enum EDecodeCheck {
    // Every sample as written.
    kExact,
    // Within the signal to noise given, at the best delay up to the one allowed.
    kNear,
};

// One codec of one write info, with the peers that read it.
struct SCodecCase
{
    const char* mWriteInfo;
    UInt32 mCodecID;
    const char* mExtension;
    // What identification answers: file type and codec (0: the codec written).
    UInt32 mReadFileType;
    UInt32 mReadCodecID;
    EDecodeCheck mCheck;
    // kNear: the least signal to noise in decibels, and the delay the format makes on purpose (encoder
    // delay, priming) in frames.
    double mMinSNR;
    UInt32 mMaxDelay;
    // Frames the identified and decoded lengths may differ from the written length by: what the format
    // rounds to (IMA ADPCM packets, MPEG audio frames, AAC priming) on purpose.
    UInt32 mLengthSlack;
    UInt32 mPeers;
    // The bits the track asks for when the codec offers none (lossy codecs).
    UInt8 mDefaultBits;
    // A width the codec offers that the platform's encoder refuses: writing must fail and leave no file.
    UInt8 mRefusedBits = 0;
};

constexpr UInt32 kWAVEIMACodecID = 0x6D730011;

const SCodecCase kCases[] = {
    {"AIFF", 'NONE', "aif", 'AIFF', 0, kExact, 0, 0, 0, kFFprobe | kSox | kSndfileInfo, 16},
    // sox reads no AIFF-C A-law or µ-law ('alaw', 'ulaw'), nor its 8-bit 'raw ' (see checkPeers).
    {"AIFF", 'alaw', "aif", 'AIFF', 0, kNear, 30, 0, 0, kFFprobe | kSndfileInfo, 16},
    // 'ima4' packets hold 64 frames; the last is filled up.
    {"AIFF", 'ima4', "aif", 'AIFF', 0, kNear, 18, 0, 63, kFFprobe | kSndfileInfo, 16},
    {"AIFF", 'ulaw', "aif", 'AIFF', 0, kNear, 30, 0, 0, kFFprobe | kSndfileInfo, 16},
    {"AU", 'NONE', "au", '.snd', 0, kExact, 0, 0, 0, kFFprobe | kSox | kSndfileInfo, 16},
    {"AU", 'alaw', "au", '.snd', 0, kNear, 30, 0, 0, kFFprobe | kSox | kSndfileInfo, 16},
    {"AU", 'ulaw', "au", '.snd', 0, kNear, 30, 0, 0, kFFprobe | kSox | kSndfileInfo, 16},
    {"FLAC", 'FLAC', "flac", 'FLAC', 0, kExact, 0, 0, 0, kFFprobe | kFlacTest, 16},
    // The encoder delay and the padding of the last MPEG audio frame.
    {"MP3", 'LAME', "mp3", 'MP3 ', '.mp3', kNear, 10, 2400, 2400, kFFprobe | kMp3val, 16},
    // The platform's Apple Lossless encoder codes 16 and 24 bits; 32-bit sources would lose their low byte.
    {"MPEG 4 Audio", 'alac', "m4a", 'MP4 ', 0, kExact, 0, 0, 0, kFFprobe, 16, 32},
    // AAC priming.
    {"MPEG 4 Audio", 'mp4a', "m4a", 'MP4 ', 0, kNear, 10, 2112, 2112, kFFprobe, 16},
    {"Ogg", 'Vorb', "ogg", 'OGG ', 0, kNear, 10, 0, 0, kFFprobe | kOgginfo, 32},
    {"Ogg", 'FLAC', "ogg", 'OGG ', 0, kExact, 0, 0, 0, kFFprobe | kOgginfo | kFlacTest, 16},
    // ffmpeg reads no Sound Designer II.
    {"Sound Designer II", 'NONE', "sd2", 'Sd2f', 0, kExact, 0, 0, 0, kSndfileInfo, 16},
    {"WAVE", 'NONE', "wav", 'WAVE', 0, kExact, 0, 0, 0, kFFprobe | kSox | kSndfileInfo, 16},
    {"WAVE", 'alaw', "wav", 'WAVE', 0, kNear, 30, 0, 0, kFFprobe | kSox | kSndfileInfo, 16},
    // Our reader counts whole 505-frame blocks, the last one filled up with silence (the 'fact' chunk
    // is written, not read).
    {"WAVE", kWAVEIMACodecID, "wav", 'WAVE', 0, kNear, 18, 0, 504, kFFprobe | kSox | kSndfileInfo, 16},
    {"WAVE", 'ulaw', "wav", 'WAVE', 0, kNear, 30, 0, 0, kFFprobe | kSox | kSndfileInfo, 16},
    {"Broadcast WAVE", 'NONE', "wav", 'BWF ', 0, kExact, 0, 0, 0, kFFprobe | kSox | kSndfileInfo, 16},
    {"Broadcast WAVE", 'alaw', "wav", 'BWF ', 0, kNear, 30, 0, 0, kFFprobe | kSox | kSndfileInfo, 16},
    {"Broadcast WAVE", kWAVEIMACodecID, "wav", 'BWF ', 0, kNear, 18, 0, 504, kFFprobe | kSox | kSndfileInfo,
     16},
    {"Broadcast WAVE", 'ulaw', "wav", 'BWF ', 0, kNear, 30, 0, 0, kFFprobe | kSox | kSndfileInfo, 16},
};

std::string codecText(UInt32 codecID)
{
    char text[5] = {char(codecID >> 24), char(codecID >> 16), char(codecID >> 8), char(codecID), 0};
    for (char& c : text)
        if ((c != 0) && ((c < 32) || (c > 126)))
            c = '?';
    std::ostringstream stream;
    stream << "'" << text << "'";
    if ((codecID >> 16) == 0x6D73)
        stream << " (WAVE format 0x" << std::hex << (codecID & 0xFFFF) << ")";
    return stream.str();
}

// One file of a case.
struct SVariant
{
    UInt8 mBits;
    Float32 mRate;
    UInt16 mChannels;
};

// Mono and stereo at each offered width at 44.1 kHz, and stereo at the highest offered rate above 48 kHz
// at the widest width.
std::vector<SVariant> variantsOf(CAudioCodecEncodingSettings& settings, const SCodecCase& c)
{
    std::vector<UInt8> bits;
    for (UInt32 i = 0; i < settings.getBitsCount(); i++)
        if (settings.getBitsAtIndex(i) != 0)
            bits.push_back(settings.getBitsAtIndex(i));
    if (bits.empty())
        bits.push_back(c.mDefaultBits);
    std::set<UInt16> maps;
    for (UInt32 i = 0; i < settings.getChannelMapCount(); i++)
        maps.insert(settings.getChannelMapAtIndex(i));
    std::vector<UInt16> channels;
    for (UInt16 map : {UInt16(1), UInt16(2)})
        if (maps.empty() || (maps.count(map) > 0))
            channels.push_back(map);
    std::vector<SVariant> variants;
    for (UInt8 width : bits)
        for (UInt16 count : channels)
            variants.push_back({width, 44100, count});
    Float32 high = 0;
    for (UInt32 i = 0; i < settings.getSampleRateCount(); i++)
        high = std::max(high, settings.getSampleRateAtIndex(i));
    if (high > 48000)
        variants.push_back({bits.back(), high, channels.back()});
    return variants;
}

class WrittenFiles : public testing::TestWithParam<size_t>
{
protected:
    void SetUp() override
    {
        mFolder = makeFolder();
        ASSERT_FALSE(mFolder.empty());
        ensureMediaLayer();
    }
    void TearDown() override { std::filesystem::remove_all(mFolder); }

    static std::string makeFolder()
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/conformance-XXXXXX";
        return (::mkdtemp(pattern.data()) != nullptr) ? pattern : std::string();
    }

    void checkPeers(const SCodecCase& c, const SVariant& v, const std::string& path);
    void checkOtherPeers(const SCodecCase& c, const SVariant& v, const std::string& path);
    void checkVariant(const SCodecCase& c, const SVariant& v);

    std::string mFolder;
};

void WrittenFiles::checkPeers(const SCodecCase& c, const SVariant& v, const std::string& path)
{
    double seconds = 1.0;
    if ((c.mPeers & kFFprobe) == 0)
        return checkOtherPeers(c, v, path);
    std::map<std::string, std::string> facts = ffprobeFacts(path);
    EXPECT_EQ(facts["status"], "0") << "peer ffprobe\n" << facts["output"];
    EXPECT_EQ(facts["sample_rate"], std::to_string(UInt32(v.mRate))) << "peer ffprobe\n" << facts["output"];
    EXPECT_EQ(facts["channels"], std::to_string(v.mChannels)) << "peer ffprobe\n" << facts["output"];
    EXPECT_NEAR(std::atof(facts["duration"].c_str()), seconds, (c.mLengthSlack + 2) / v.mRate + 0.001)
        << "peer ffprobe\n"
        << facts["output"];
    checkOtherPeers(c, v, path);
}

void WrittenFiles::checkOtherPeers(const SCodecCase& c, const SVariant& v, const std::string& path)
{
    // 8-bit AIFF is AIFF-C 'raw ', which sox does not read.
    bool soxReads = !((c.mReadFileType == 'AIFF') && (v.mBits == 8));
    if (((c.mPeers & kSox) != 0) && soxReads) {
        SPeerRun run = runPeer({"sox", "--i", path});
        EXPECT_EQ(run.mStatus, 0) << "peer sox --i\n" << run.mOutput;
        EXPECT_NE(run.mOutput.find("Channels       : " + std::to_string(v.mChannels)), std::string::npos)
            << "peer sox --i\n"
            << run.mOutput;
        EXPECT_NE(run.mOutput.find("Sample Rate    : " + std::to_string(UInt32(v.mRate))), std::string::npos)
            << "peer sox --i\n"
            << run.mOutput;
    }
    if ((c.mPeers & kFlacTest) != 0) {
        std::vector<std::string> arguments = {"flac", "-t", "-s"};
        if (c.mReadFileType == 'OGG ')
            arguments.push_back("--ogg");
        arguments.push_back(path);
        SPeerRun run = runPeer(arguments);
        EXPECT_EQ(run.mStatus, 0) << "peer flac -t\n" << run.mOutput;
    }
    if ((c.mPeers & kMp3val) != 0) {
        SPeerRun run = runPeer({"mp3val", path});
        EXPECT_EQ(run.mStatus, 0) << "peer mp3val\n" << run.mOutput;
        std::istringstream lines(run.mOutput);
        std::string line;
        while (std::getline(lines, line))
            if (((line.rfind("WARNING", 0) == 0) || (line.rfind("ERROR", 0) == 0)) &&
                (line.find("No supported tags") == std::string::npos)) {
                ADD_FAILURE() << "peer mp3val: " << line;
            }
    }
    if ((c.mPeers & kOgginfo) != 0) {
        SPeerRun run = runPeer({"ogginfo", path});
        EXPECT_EQ(run.mStatus, 0) << "peer ogginfo\n" << run.mOutput;
        EXPECT_EQ(run.mOutput.find("WARNING"), std::string::npos) << "peer ogginfo\n" << run.mOutput;
        EXPECT_EQ(run.mOutput.find("ERROR"), std::string::npos) << "peer ogginfo\n" << run.mOutput;
    }
    if ((c.mPeers & kSndfileInfo) != 0) {
        SPeerRun run = runPeer({"sndfile-info", path});
        EXPECT_EQ(run.mStatus, 0) << "peer sndfile-info\n" << run.mOutput;
        EXPECT_NE(run.mOutput.find("Channels    : " + std::to_string(v.mChannels)), std::string::npos)
            << "peer sndfile-info\n"
            << run.mOutput;
        EXPECT_NE(run.mOutput.find("Sample Rate : " + std::to_string(UInt32(v.mRate))), std::string::npos)
            << "peer sndfile-info\n"
            << run.mOutput;
        for (const char* complaint : {"Error", "error :", "Should be", "bad"})
            EXPECT_EQ(run.mOutput.find(complaint), std::string::npos)
                << "peer sndfile-info says \"" << complaint << "\"\n"
                << run.mOutput;
    }
}

void WrittenFiles::checkVariant(const SCodecCase& c, const SVariant& v)
{
    UInt32 frames = UInt32(v.mRate);
    std::string path = mFolder + "/take." + c.mExtension;
    std::filesystem::remove(path);
    SWriteRequest request;
    request.mWriteInfoName = c.mWriteInfo;
    request.mCodecID = c.mCodecID;
    request.mBits = v.mBits;
    request.mRate = v.mRate;
    request.mChannels = v.mChannels;
    request.mFrames = frames;
    std::vector<double> signal = makeSignal(frames, v.mChannels, v.mRate);
    // The lossless codecs see samples their width holds; the others get 16-bit samples at most.
    std::vector<double> fed = quantize(signal, (c.mCheck == kExact) ? v.mBits : 16);
    std::string step;
    ResultCode written;
    {
        CLogCapture log;
        written = writeThroughRegistry(path, request, fed, step);
    }
    if (v.mBits == c.mRefusedBits) {
        EXPECT_NE(written, kNoError) << "a width the encoder refuses was written";
        EXPECT_FALSE(std::filesystem::exists(path)) << "a refused write left a file";
        return;
    }
    ASSERT_EQ(written, kNoError) << "writing failed at " << step;

    CFileMediaInfo info(nullptr);
    ASSERT_TRUE(identify(path, info)) << "our identification refused our own file";
    EXPECT_EQ(info.getFileTypeID(), c.mReadFileType) << codecText(info.getFileTypeID());
    ASSERT_EQ(info.getNumAudioTrackMediaInfos(), 1u);
    CAudioTrackMediaInfo* track = info.getAudioTrackMediaInfoAtIndex(0);
    EXPECT_EQ(track->getCodecTypeID(), (c.mReadCodecID != 0) ? c.mReadCodecID : c.mCodecID)
        << codecText(track->getCodecTypeID());
    EXPECT_EQ(track->getSampleRate(), v.mRate);
    EXPECT_EQ(track->getChannels(), v.mChannels);
    if (c.mCheck == kExact) {
        EXPECT_EQ(track->getBits(), v.mBits);
    }
    SInt64 identifiedFrames = track->getDuration().getSampleCount();
    EXPECT_LE(std::abs(identifiedFrames - SInt64(frames)), SInt64(c.mLengthSlack))
        << "identified " << identifiedFrames << " frames of " << frames;

    std::vector<double> decoded = decodeThroughRegistry(path, info, step);
    ASSERT_FALSE(decoded.empty()) << "decoding failed at " << step;
    SInt64 decodedFrames = SInt64(decoded.size() / v.mChannels);
    EXPECT_LE(std::abs(decodedFrames - SInt64(frames)), SInt64(c.mLengthSlack))
        << "decoded " << decodedFrames << " frames of " << frames;
    if (c.mCheck == kExact) {
        ASSERT_EQ(decoded.size(), fed.size());
        size_t differ = 0;
        while ((differ < fed.size()) && (decoded[differ] == fed[differ]))
            differ++;
        EXPECT_EQ(differ, fed.size())
            << "first differing sample " << differ << ": " << decoded[differ] << " for " << fed[differ];
    } else {
        auto [delay, snr] = bestAlignment(fed, decoded, v.mChannels, c.mMaxDelay);
        EXPECT_GE(snr, c.mMinSNR) << "at a delay of " << delay << " frames";
    }

    checkPeers(c, v, path);
}

// A codec of a write info a test, so that the test runner deals the table out over its processes.
TEST_P(WrittenFiles, AreIdentifiedDecodedAndAcceptedByThePeers)
{
    ASSERT_LT(GetParam(), std::size(kCases));
    const SCodecCase& c = kCases[GetParam()];
    CMediaFileWriteInfo* writeInfo = findWriteInfo(c.mWriteInfo);
    ASSERT_NE(writeInfo, nullptr) << c.mWriteInfo;
    CAudioCodecEncodingSettings* settings = writeInfo->getAudioCodecEncodingSettingsForID(c.mCodecID);
    ASSERT_NE(settings, nullptr) << c.mWriteInfo << " offers no " << codecText(c.mCodecID);
    for (const SVariant& v : variantsOf(*settings, c)) {
        SCOPED_TRACE(std::string("format ") + c.mWriteInfo + ", codec " + codecText(c.mCodecID) + ", " +
                     std::to_string(v.mBits) + " bits, " + std::to_string(UInt32(v.mRate)) + " Hz, " +
                     std::to_string(v.mChannels) + " channel(s)");
        checkVariant(c, v);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWriteInfo, WrittenFiles, testing::Range(size_t(0), std::size(kCases)),
                         [](const testing::TestParamInfo<size_t>& info) {
                             const SCodecCase& c = kCases[info.param];
                             std::string name = std::string(c.mWriteInfo) + "_" + codecText(c.mCodecID);
                             name.erase(std::remove_if(name.begin(), name.end(),
                                                       [](char ch) {
                                                           return !std::isalnum(uint8_t(ch)) && (ch != '_');
                                                       }),
                                        name.end());
                             return name;
                         });

// The table keeps up with the registry: every codec every write info offers has its case, and the
// instantiation above takes every case.
TEST(WrittenFilesTable, CoversEveryCodecOfEveryWriteInfo)
{
    ensureMediaLayer();
    ASSERT_EQ(CMediaFileRegistry::getWriteFileInfoCount(), 9u);
    for (UInt32 i = 0; i < CMediaFileRegistry::getWriteFileInfoCount(); i++) {
        CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoAtIndex(i);
        ASSERT_GT(writeInfo->getAudioCodecEncodingSettingsCount(), 0u) << writeInfo->mName.getUTF8String();
        for (UInt32 j = 0; j < writeInfo->getAudioCodecEncodingSettingsCount(); j++) {
            UInt32 codecID = writeInfo->getAudioCodecEncodingSettingsAtIndex(j)->mCodecID;
            bool found = std::any_of(std::begin(kCases), std::end(kCases), [&](const SCodecCase& c) {
                return (writeInfo->mName == CString(c.mWriteInfo)) && (c.mCodecID == codecID);
            });
            EXPECT_TRUE(found) << "no case for format " << writeInfo->mName.getUTF8String() << ", codec "
                               << codecText(codecID);
        }
    }
}

// libavcodec's IMA4 encoder takes one or two channels; more are coded one channel at a time. As each
// channel's 34-byte packets stand alone, channel c of a peer's decode of the file we write must be, bit for
// bit, its decode of ffmpeg's own mono IMA4 of that channel; the tones differ from channel to channel, so
// packets in the wrong order cannot pass. The peer is libsndfile: ffmpeg's decoder takes no more than two
// channels either.
TEST(WrittenIMA4, MoreThanTwoChannelsDecodeAsEachChannelCodedAlone)
{
    ensureMediaLayer();
    std::string folder = std::filesystem::temp_directory_path().string() + "/ima4-XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    constexpr UInt32 kFrames = 10000;
    for (UInt16 channels : {UInt16(3), UInt16(4), UInt16(6)}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        std::string path = folder + "/ima4-" + std::to_string(channels) + ".aif";
        SWriteRequest request;
        request.mWriteInfoName = "AIFF";
        request.mCodecID = 'ima4';
        request.mChannels = channels;
        request.mFrames = kFrames;
        std::vector<double> fed = quantize(makeSignal(kFrames, channels, 44100), 16);
        std::string step;
        ASSERT_EQ(writeThroughRegistry(path, request, fed, step), kNoError) << "writing failed at " << step;

        // AIFF-C with IMA ADPCM (0x00020012) of that many channels.
        SPeerRun info = runPeer({"sndfile-info", path});
        EXPECT_EQ(info.mStatus, 0) << info.mOutput;
        EXPECT_NE(info.mOutput.find("Channels    : " + std::to_string(channels)), std::string::npos)
            << info.mOutput;
        EXPECT_NE(info.mOutput.find("Format      : 0x00020012"), std::string::npos) << info.mOutput;
        std::vector<std::string> decode = {"sndfile-convert", "-pcm16", path, path + ".raw"};
        SPeerRun decoded = runPeer(decode);
        ASSERT_EQ(decoded.mStatus, 0) << describe(decode) << "\n" << decoded.mOutput;
        std::vector<UInt8> ours = readFileBytes(path + ".raw");
        // Whole packets of 64 frames, the last filled up.
        ASSERT_EQ(ours.size(), size_t((kFrames + 63) / 64 * 64) * channels * 2);

        // Our reader reads what we wrote as the peer does.
        CFileMediaInfo written(nullptr);
        ASSERT_TRUE(identify(path, written));
        std::vector<double> read = decodeThroughRegistry(path, written, step);
        std::vector<double> peer;
        for (size_t at = 0; at + 1 < ours.size(); at += 2)
            peer.push_back(double(SInt16(UInt16(ours[at] | (ours[at + 1] << 8)))) / 32768.0);
        EXPECT_TRUE(read == peer) << "our reader decodes " << read.size() / channels << " frames otherwise; "
                                  << step;

        // The same samples as raw input for ffmpeg's own encoder.
        std::vector<UInt8> raw;
        for (double sample : fed) {
            SInt16 value = SInt16(std::lround(sample * 32768.0));
            raw.push_back(UInt8(UInt16(value)));
            raw.push_back(UInt8(UInt16(value) >> 8));
        }
        writeFileBytes(folder + "/source.raw", raw);
        for (UInt16 channel = 0; channel < channels; channel++) {
            SCOPED_TRACE("channel " + std::to_string(channel));
            std::string mono = folder + "/mono.aif";
            std::vector<std::string> encode = {"ffmpeg", "-v",
                                               "error",  "-y",
                                               "-f",     "s16le",
                                               "-ar",    "44100",
                                               "-ac",    std::to_string(channels),
                                               "-i",     folder + "/source.raw",
                                               "-af",    "pan=mono|c0=c" + std::to_string(channel),
                                               "-c:a",   "adpcm_ima_qt",
                                               mono};
            SPeerRun encoded = runPeer(encode);
            ASSERT_EQ(encoded.mStatus, 0) << describe(encode) << "\n" << encoded.mOutput;
            std::vector<std::string> monoDecode = {"sndfile-convert", "-pcm16", mono, mono + ".raw"};
            SPeerRun monoDecoded = runPeer(monoDecode);
            ASSERT_EQ(monoDecoded.mStatus, 0) << describe(monoDecode) << "\n" << monoDecoded.mOutput;
            std::vector<UInt8> alone = readFileBytes(mono + ".raw");
            ASSERT_GE(alone.size(), size_t(kFrames) * 2);
            size_t differing = 0;
            for (size_t frame = 0; frame < kFrames; frame++) {
                size_t at = (frame * channels + channel) * 2;
                if ((ours[at] != alone[frame * 2]) || (ours[at + 1] != alone[frame * 2 + 1]))
                    differing++;
            }
            EXPECT_EQ(differing, 0u) << "frames that differ from ffmpeg's mono coding of the channel";
        }
    }
    std::filesystem::remove_all(folder);
}

// Apple Lossless of 8 channels, the most it describes: libavcodec's encoder takes 8 channels only as 7.1
// wide, not as its default 7.1. The file must hold the exact samples, channel for channel, for ffmpeg
// and for our own reader.
TEST(WrittenAppleLossless, EightChannelsKeepEverySample)
{
    ensureMediaLayer();
    std::string folder = std::filesystem::temp_directory_path().string() + "/alac8-XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    constexpr UInt32 kFrames = 10000;
    std::string path = folder + "/eight.m4a";
    SWriteRequest request;
    request.mWriteInfoName = "MPEG 4 Audio";
    request.mCodecID = 'alac';
    request.mChannels = 8;
    request.mFrames = kFrames;
    std::vector<double> fed = quantize(makeSignal(kFrames, 8, 44100), 16);
    std::string step;
    ASSERT_EQ(writeThroughRegistry(path, request, fed, step), kNoError) << "writing failed at " << step;

    std::map<std::string, std::string> facts = ffprobeFacts(path);
    EXPECT_EQ(facts["codec_name"], "alac") << facts["output"];
    EXPECT_EQ(facts["channels"], "8") << facts["output"];
    std::vector<double> theirs = peerDecodeInt16(
        {"ffmpeg", "-v", "error", "-y", "-i", path, "-f", "s16le", path + ".raw"}, path + ".raw");
    EXPECT_TRUE(theirs == fed) << "ffmpeg decodes " << theirs.size() / 8 << " frames, not the ones written";

    CFileMediaInfo info(nullptr);
    ASSERT_TRUE(identify(path, info));
    std::vector<double> ours = decodeThroughRegistry(path, info, step);
    EXPECT_TRUE(ours == fed) << "our reader decodes " << ours.size() / 8 << " frames, not the ones written; "
                             << step;
    std::filesystem::remove_all(folder);
}

} // namespace
