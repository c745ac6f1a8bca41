// ffmpeg's AAC whose ES descriptor states lengths that lie about contents that are whole (0, 0x0FFFFFFF,
// past the 'esds' atom, one short), holds a profile-level indication after the decoder-specific
// information, or names the stream it depends on and a URL: ffmpeg reads through them, and so must we.
// Each file is identified with the length and channels it decodes to, decodes to the source's frames as
// ffmpeg decodes them (priming and padding left out), and reads the same frames from positions inside it.
#include "ConformanceSupport.h"

#include "../../CodecSourceFiles.h"

using namespace conformance;
using namespace codecsources;

namespace {

// The 'esds' atom of an ffmpeg file, whose descriptors have four-byte lengths: where the atom, the ES
// descriptor, the decoder configuration and the decoder-specific information start.
struct SDamagedESDescriptorPlaces
{
    size_t mAtom = 0;
    size_t mES = 0;
    size_t mDecoderConfig = 0;
    size_t mSpecific = 0;
};

UInt32 sDamagedESDescriptorBE32(const std::vector<UInt8>& bytes, size_t at)
{
    return (UInt32(bytes[at]) << 24) | (UInt32(bytes[at + 1]) << 16) | (UInt32(bytes[at + 2]) << 8) |
           bytes[at + 3];
}

void sDamagedESDescriptorPutBE32(std::vector<UInt8>& bytes, size_t at, UInt32 value)
{
    for (size_t b = 0; b < 4; b++)
        bytes[at + b] = UInt8(value >> (24 - 8 * b));
}

// The last atom of the type that starts before `at`; npos when there is none.
size_t sDamagedESDescriptorAtomBefore(const std::vector<UInt8>& bytes, const char* type, size_t at)
{
    for (size_t start = std::min(at, bytes.size() - 8); start-- > 0;)
        if (std::memcmp(bytes.data() + start + 4, type, 4) == 0)
            return start;
    return std::string::npos;
}

bool sDamagedESDescriptorFind(const std::vector<UInt8>& bytes, SDamagedESDescriptorPlaces& places)
{
    const char kType[] = "esds";
    auto found = std::search(bytes.begin(), bytes.end(), kType, kType + 4);
    if ((found == bytes.end()) || (found - bytes.begin() < 4))
        return false;
    places.mAtom = size_t(found - bytes.begin()) - 4;
    places.mES = places.mAtom + 12;
    places.mDecoderConfig = places.mES + 5 + 3;
    places.mSpecific = places.mDecoderConfig + 5 + 13;
    return (places.mSpecific + 5 < bytes.size()) && (bytes[places.mES] == 3) &&
           (bytes[places.mDecoderConfig] == 4) && (bytes[places.mSpecific] == 5) &&
           (bytes[places.mES + 1] == 0x80) && (bytes[places.mDecoderConfig + 1] == 0x80);
}

// A four-byte descriptor length at the descriptor's tag.
void sDamagedESDescriptorSetLength(std::vector<UInt8>& bytes, size_t tag, UInt32 length)
{
    for (size_t b = 0; b < 4; b++)
        bytes[tag + 1 + b] = UInt8(((length >> (7 * (3 - b))) & 0x7F) | ((b < 3) ? 0x80 : 0));
}

UInt32 sDamagedESDescriptorLength(const std::vector<UInt8>& bytes, size_t tag)
{
    UInt32 length = 0;
    for (size_t b = 0; b < 4; b++)
        length = (length << 7) | (bytes[tag + 1 + b] & 0x7F);
    return length;
}

enum class EESDescriptorDamage {
    kDecoderConfigLength0,
    kDecoderConfigLengthHuge,
    kDecoderConfigLengthPastTheAtom,
    kDecoderConfigLengthOneShort,
    kESLength0,
    kProfileLevelIndication,
    kDependenceAndURL,
};

// Puts the bytes in at the offset inside the ES descriptor (and inside the decoder configuration when
// `inDecoderConfig`), growing the descriptors and the atoms around them. The movie must come after the
// audio, as ffmpeg lays its files out, so that no chunk moves; false when it doesn't.
bool sGrowESDescriptor(std::vector<UInt8>& bytes, const SDamagedESDescriptorPlaces& places, size_t at,
                       const std::vector<UInt8>& inserted, bool inDecoderConfig)
{
    const UInt32 grown = UInt32(inserted.size());
    sDamagedESDescriptorSetLength(bytes, places.mES, sDamagedESDescriptorLength(bytes, places.mES) + grown);
    if (inDecoderConfig)
        sDamagedESDescriptorSetLength(bytes, places.mDecoderConfig,
                                      sDamagedESDescriptorLength(bytes, places.mDecoderConfig) + grown);
    const char kMediaData[] = "mdat";
    if (std::search(bytes.begin() + ptrdiff_t(at), bytes.end(), kMediaData, kMediaData + 4) != bytes.end())
        return false;
    for (const char* type : {"moov", "trak", "mdia", "minf", "stbl", "stsd", "mp4a", "esds"}) {
        size_t atom = sDamagedESDescriptorAtomBefore(bytes, type, at);
        if ((atom == std::string::npos) || (atom + sDamagedESDescriptorBE32(bytes, atom) < at))
            return false;
        sDamagedESDescriptorPutBE32(bytes, atom, sDamagedESDescriptorBE32(bytes, atom) + grown);
    }
    bytes.insert(bytes.begin() + ptrdiff_t(at), inserted.begin(), inserted.end());
    return true;
}

// The file's bytes with the damage; false when the file is not laid out as the damage needs.
bool sDamageESDescriptor(std::vector<UInt8>& bytes, EESDescriptorDamage damage)
{
    SDamagedESDescriptorPlaces places;
    if (!sDamagedESDescriptorFind(bytes, places))
        return false;
    const UInt32 decoderConfigLength = sDamagedESDescriptorLength(bytes, places.mDecoderConfig);
    const size_t atomEnd = places.mAtom + sDamagedESDescriptorBE32(bytes, places.mAtom);
    switch (damage) {
    case EESDescriptorDamage::kDecoderConfigLength0:
        sDamagedESDescriptorSetLength(bytes, places.mDecoderConfig, 0);
        return true;
    case EESDescriptorDamage::kDecoderConfigLengthHuge:
        sDamagedESDescriptorSetLength(bytes, places.mDecoderConfig, 0x0FFFFFFF);
        return true;
    case EESDescriptorDamage::kDecoderConfigLengthPastTheAtom:
        sDamagedESDescriptorSetLength(bytes, places.mDecoderConfig,
                                      UInt32(atomEnd - (places.mDecoderConfig + 5) + 10));
        return true;
    case EESDescriptorDamage::kDecoderConfigLengthOneShort:
        sDamagedESDescriptorSetLength(bytes, places.mDecoderConfig, decoderConfigLength - 1);
        return true;
    case EESDescriptorDamage::kESLength0:
        sDamagedESDescriptorSetLength(bytes, places.mES, 0);
        return true;
    case EESDescriptorDamage::kProfileLevelIndication: {
        // Inside the decoder configuration, after the decoder-specific information.
        const std::vector<UInt8> indication = {0x14, 0x80, 0x80, 0x80, 0x01, 0xFE};
        const size_t at = places.mSpecific + 5 + sDamagedESDescriptorLength(bytes, places.mSpecific);
        return sGrowESDescriptor(bytes, places, at, indication, true);
    }
    case EESDescriptorDamage::kDependenceAndURL:
        // The stream depends on stream 7 and names a URL: the flags after the ES ID, then the fields.
        bytes[places.mES + 7] |= 0xC0;
        return sGrowESDescriptor(bytes, places, places.mES + 8, {0, 7, 3, 'a', 'b', 'c'}, false);
    }
    return false;
}

// Half a second at 48 kHz.
constexpr SInt64 kDamagedESDescriptorFrames = 24000;

class DamagedESDescriptor : public CConformanceFolderTest
{
};

} // namespace

TEST_F(DamagedESDescriptor, LengthsThatLieAndAProfileLevelIndicationReadAsFFmpegReadsThem)
{
    struct SSource
    {
        const char* mName;
        UInt16 mChannels;
        // ffmpeg's layout of the channels: 6.1 is coded through a program configuration.
        const char* mLayout;
    };
    const SSource sources[] = {
        {"mono", 1, "mono"}, {"stereo", 2, "stereo"}, {"5.1", 6, "5.1"}, {"6.1", 7, "6.1"}};
    const std::pair<const char*, EESDescriptorDamage> damages[] = {
        {"the decoder configuration's length 0", EESDescriptorDamage::kDecoderConfigLength0},
        {"the decoder configuration's length 0x0FFFFFFF", EESDescriptorDamage::kDecoderConfigLengthHuge},
        {"the decoder configuration's length past the atom",
         EESDescriptorDamage::kDecoderConfigLengthPastTheAtom},
        {"the decoder configuration's length one short", EESDescriptorDamage::kDecoderConfigLengthOneShort},
        {"the ES descriptor's length 0", EESDescriptorDamage::kESLength0},
        {"a profile-level indication after the decoder-specific information",
         EESDescriptorDamage::kProfileLevelIndication},
        {"a dependence and a URL", EESDescriptorDamage::kDependenceAndURL},
    };
    for (const SSource& source : sources) {
        SCOPED_TRACE(source.mName);
        const std::string tones = mFolder + "/tones.wav", intact = mFolder + "/intact.m4a";
        std::vector<std::string> make = {
            "sox", "-D",    "-n", "-r", "48000", "-b", "16", "-c", std::to_string(source.mChannels),
            tones, "synth", "0.5"};
        for (UInt16 channel = 0; channel < source.mChannels; channel++)
            for (const std::string& word : {std::string("sine"), std::to_string(300 + 200 * channel)})
                make.push_back(word);
        ASSERT_EQ(runPeer(make).mStatus, 0) << describe(make);
        std::string map;
        for (UInt16 channel = 0; channel < source.mChannels; channel++)
            map += (channel ? "|" : "") + std::to_string(channel);
        // Without noise substitution, whose noise a decoder that seeks makes anew.
        std::vector<std::string> encode = {
            "ffmpeg", "-v",  "error",    "-y",
            "-i",     tones, "-af",      "channelmap=map=" + map + ":channel_layout=" + source.mLayout,
            "-c:a",   "aac", "-aac_pns", "0",
            intact};
        SPeerRun encoded = runPeer(encode);
        ASSERT_EQ(encoded.mStatus, 0) << describe(encode) << "\n" << encoded.mOutput;
        const std::vector<UInt8> intactBytes = readFileBytes(intact);

        for (const auto& [name, damage] : damages) {
            SCOPED_TRACE(name);
            std::vector<UInt8> bytes = intactBytes;
            ASSERT_TRUE(sDamageESDescriptor(bytes, damage)) << "not laid out as ffmpeg lays its files out";
            const std::string path = mFolder + "/damaged.m4a";
            writeFileBytes(path, bytes);

            CFileMediaInfo info(nullptr);
            std::unique_ptr<SRegistryReader> reader;
            std::vector<double> whole;
            ASSERT_NO_FATAL_FAILURE(decodeIntactFile(path, info, reader, whole));
            const UInt16 channels = reader->mOutput.getChannels();
            ASSERT_EQ(channels, source.mChannels);
            const SInt64 length = SInt64(whole.size() / channels);
            EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount(), length);

            // The source's frames, where ffmpeg keeps the padding of the last packet.
            EXPECT_EQ(length, kDamagedESDescriptorFrames);
            std::vector<double> theirs = peerDecodeFloat(path);
            ASSERT_LE(length, SInt64(theirs.size() / channels));
            EXPECT_LT(SInt64(theirs.size() / channels) - length, 1024);
            size_t worst = 0;
            EXPECT_LE(worstDifference(whole.data(), theirs.data(), whole.size(), worst), kLossyTolerance)
                << "worst at frame " << worst / channels;
            for (SInt64 position : positionsToReadFrom(length)) {
                SCOPED_TRACE("at frame " + std::to_string(position) + " of " + std::to_string(length));
                std::string step;
                std::vector<double> read = readToEndFrom(*reader, position, step);
                ASSERT_EQ(SInt64(read.size() / channels), length - position) << step;
                EXPECT_LE(worstDifference(read.data(), theirs.data() + size_t(position) * channels,
                                          read.size(), worst),
                          kLossyTolerance)
                    << "worst at frame " << worst / channels << " after the position";
            }
        }
    }
}
