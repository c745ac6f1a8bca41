// Writing MPEG-4 audio: the sample tables and sample entries made from what the encoder hands over, the
// layout of whole files written through the registry with the Apple Lossless and AAC encoders, their
// 'ilst' items, the checks of ffprobe, ffmpeg and mutagen, our own reading of them, and the clean-up of
// the scratch file and of files that fail to complete.
#include "media/mp4/CMP4MediaFile.h"

#include "../../LogCapture.h"
#include "../../TemporaryFolder.h"
#include "../../platform/AudioTestSupport.h"
#include "MP4Fixtures.h"
#include "MP4RegistryFixture.h"
#include "framework/CDictionaryX.h"
#include "framework/CMacOSApplication.h"
#include "library/CMediaFileMetadata.h"
#include "library/CMetadataRegistry.h"
#include "library/CMetadataValueStorage.h"
#include "media/CMP4MetadataItems.h"
#include "media/MediaStartup.h"
#include "media/codecs/CAACAudioCodecEncodingSettings.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/mp4/MP4SampleEntry.h"
#include "media/mp4/MP4SampleTables.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <map>
#include <optional>

using audiotest::outputOf;
using audiotest::readBE32;
using audiotest::readFileBytes;
using audiotest::runTool;

namespace {

using Bytes = std::vector<UInt8>;

Bytes sBE(std::initializer_list<UInt32> words)
{
    Bytes bytes;
    for (UInt32 word : words)
        audiotest::appendBE32(bytes, word);
    return bytes;
}

Bytes sBytes(const CData& data)
{
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    return Bytes(bytes, bytes + data.getLength());
}

// One atom of a file: where its header starts, its whole size and its type.
struct SAtom
{
    size_t mOffset = 0;
    UInt32 mSize = 0;
    UInt32 mType = 0;

    size_t contents() const { return mOffset + 8; }
    size_t end() const { return mOffset + mSize; }
};

// The atoms in [start, end), by the file format's rules alone.
std::vector<SAtom> sAtomsIn(const Bytes& file, size_t start, size_t end)
{
    std::vector<SAtom> atoms;
    while ((start + 8 <= end) && (end <= file.size())) {
        SAtom atom{start, readBE32(&file[start]), readBE32(&file[start + 4])};
        if ((atom.mSize < 8) || (atom.end() > end))
            break;
        atoms.push_back(atom);
        start = atom.end();
    }
    return atoms;
}

// The atom at the path of types, each container's own bytes skipped ('meta' 4, 'dref' and 'stsd' 8).
std::optional<SAtom> sFindAtom(const Bytes& file, std::initializer_list<UInt32> path)
{
    static const std::map<UInt32, size_t> kSkip = {{'meta', 4}, {'dref', 8}, {'stsd', 8}};
    size_t start = 0, end = file.size();
    std::optional<SAtom> found;
    for (UInt32 type : path) {
        found.reset();
        for (const SAtom& atom : sAtomsIn(file, start, end))
            if (atom.mType == type) {
                found = atom;
                break;
            }
        if (!found)
            return found;
        auto skip = kSkip.find(type);
        start = found->contents() + ((skip != kSkip.end()) ? skip->second : 0);
        end = found->end();
    }
    return found;
}

std::vector<UInt32> sTypes(const std::vector<SAtom>& atoms)
{
    std::vector<UInt32> types;
    for (const SAtom& atom : atoms)
        types.push_back(atom.mType);
    return types;
}

constexpr UInt32 kTrackText = 0xA974726B;   // ©trk
constexpr UInt32 kEncoderText = 0xA9746F6F; // ©too

// The 'data' atom contents of an 'ilst' item (flags word, locale, value); none when the item is absent.
std::optional<Bytes> sItemData(const Bytes& file, UInt32 itemType)
{
    std::optional<SAtom> data = sFindAtom(file, {'moov', 'udta', 'meta', 'ilst', itemType, 'data'});
    if (!data)
        return std::nullopt;
    return Bytes(file.begin() + long(data->contents()), file.begin() + long(data->end()));
}

// A two-tone sweep, 16-bit interleaved.
std::vector<SInt16> sSweep(UInt32 frames, UInt16 channels, Float32 rate)
{
    std::vector<SInt16> samples;
    for (UInt32 frame = 0; frame < frames; frame++)
        for (UInt16 channel = 0; channel < channels; channel++) {
            double t = double(frame) / rate;
            double f = 200.0 + 1500.0 * t + 150.0 * channel;
            samples.push_back(SInt16(12000.0 * std::sin(2 * M_PI * f * t)));
        }
    return samples;
}

// Completes without finishing the encoder, so that no cookie arrives.
class CCookielessMP4MediaFile : public CMP4MediaFile
{
public:
    using CMP4MediaFile::CMP4MediaFile;
    using CMP4MediaFile::completeWriting;

protected:
    ResultCode completeWriting(UInt32, CAudioCodec*, UInt32&) override { return kNoError; }
};

struct SMP4Write
{
    UInt32 mCodecID = 'alac';
    Float32 mRate = 44100;
    UInt16 mChannels = 2;
    UInt32 mFrames = 10240;
    UInt32 mOptions = 3;
    // Frames per call of writeAudioData.
    UInt32 mSlice = 4096;
    // AAC: a constant bit rate to aim at; 0 writes no settings (the recommended rate, variable).
    SInt32 mBitRate = 0;
};

class MP4Writing : public CMP4RegistryFixture
{
protected:
    CFileX fileNamed(const std::string& name) const { return CFileX(CURLX(CString(pathOf(name)), false, 0)); }

    static void fill(CFileMediaInfo& info, const SMP4Write& w)
    {
        info.setFileTypeID(kMP4FileType);
        CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
        track->setCodecTypeID(w.mCodecID);
        track->setBits(16);
        track->setSampleRate(w.mRate);
        track->setChannelMap(w.mChannels);
        if (w.mBitRate != 0) {
            CAACLCAudioCodecEncodingSettings settings;
            settings.mBitRateControlMode = CAACAudioCodecEncodingSettings::kModeConstant;
            settings.mBitRate = w.mBitRate;
            track->setCodecSettings(settings.getData());
        }
    }

    // Feeds the sweep to a writer that prepareForWrite readied.
    ResultCode feed(CMediaFile& writer, const SMP4Write& w, std::vector<SInt16>* fed = nullptr)
    {
        TPtrArray<CAudioTrackMediaInfo*> formats = writer.getEncodingAudioTrackMediaInfos(0);
        EXPECT_GE(formats.getCount(), 1u);
        if (formats.getCount() == 0)
            return kParamError;
        CAudioTrackMediaInfo pcm(nullptr);
        pcm = *formats[0];
        pcm.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
        pcm.setBits(16);
        writer.setEncodingAudioTrackMediaInfo(0, pcm);
        std::vector<SInt16> samples = sSweep(w.mFrames, w.mChannels, w.mRate);
        for (UInt32 first = 0; first < w.mFrames; first += w.mSlice) {
            UInt32 count = std::min(w.mSlice, w.mFrames - first);
            UInt32 bytes = count * 2 * w.mChannels;
            CAudioData data(samples.data() + size_t(first) * w.mChannels, bytes, bytes, count, count);
            ResultCode result = writer.writeAudioData(0, &data);
            if (result != kNoError)
                return result;
        }
        if (fed != nullptr)
            *fed = samples;
        return kNoError;
    }

    // The whole write through the registry's writer.
    ResultCode write(const std::string& name, const SMP4Write& w, const CMetadataMap& tags,
                     std::vector<SInt16>* fed = nullptr)
    {
        CFileMediaInfo info(nullptr);
        fill(info, w);
        CFileX destination = fileNamed(name);
        std::unique_ptr<CMediaFile> writer = CMediaFileRegistry::createWriteMediaFile(
            CMediaFileRegistry::getWriteFileInfoForType(kMP4FileType), &destination, &info);
        EXPECT_TRUE(writer);
        if (!writer)
            return kParamError;
        writer->setWriteInfo(nullptr, &tags, w.mOptions);
        ResultCode result = writer->prepareForWrite();
        if (result == kNoError)
            result = feed(*writer, w, fed);
        UInt32 fileIndex = 0;
        if (result == kNoError)
            result = writer->completeWriting(fileIndex);
        EXPECT_EQ(static_cast<CMP4MediaFile&>(*writer).getScratchFile(), nullptr);
        return result;
    }

    bool identify(const std::string& name, CFileMediaInfo& info)
    {
        CFileX file = fileNamed(name);
        CMediaFileMetadata metadata;
        return CMediaFileRegistry::canIDFile(&file, &info, &metadata);
    }

    double ffprobeDuration(const std::string& name)
    {
        return std::atof(outputOf("ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 '" +
                                  pathOf(name) + "'")
                             .c_str());
    }
};

const CData kCoverJPEG = CData(reinterpret_cast<const UInt8*>("\xFF\xD8\xFF\xE0\x00\x10JFIF-cover"), 16);

CMetadataMap sAllTags()
{
    CMetadataMap tags;
    const std::pair<UInt32, const char*> texts[] = {
        {'M4Al', "Sleepers"},    {'M4AA', "Various"},       {'M4Ar', "The Brindles"},
        {'M4Ca', "Field"},       {'M4Co', "A comment"},     {'M4Cp', "Yes"},
        {'M4Cs', "A. Composer"}, {'M4Cy', "(c) 2024"},      {'M4De', "Rain"},
        {'M4Di', "2 of 3"},      {'M4Ep', "ep-0042"},       {'M4Ga', "Yes"},
        {'M4Ge', "Ambient"},     {'M4Gr', "Night"},         {'M4Ky', "rain, roof"},
        {'M4Ly', "La la"},       {'M4Po', "Yes"},           {'M4PU', "http://x.test/"},
        {'M4Pu', "2024-05-01"},  {'M4Ti', "Night Train ü"}, {'M4Tr', "5 of 12"},
        {'M4T2', "E7"},          {'M4T3', "BBC"},           {'M4T4', "3"},
        {'M4T5', "A Show"},      {'M4Wr', "A. Writer"},     {'M4Yr', "2024"},
    };
    for (const auto& [itemID, text] : texts)
        tags.setString(itemID, CString(text));
    SMP4CoverArt cover{'JPEG', kCoverJPEG};
    tags.setData('M4Cv', SMP4CoverArt::getItemData(cover));
    return tags;
}

} // namespace

TEST(MP4SampleTables, RunsOfEqualFramesMergeAndEveryWriteIsAChunk)
{
    const std::vector<SAudioPacketsInfo> groups = {{1, 1024, 300}, {1, 1024, 310}, {1, 512, 200}};
    SMP4SampleTables tables = makeMP4SampleTables(groups);
    EXPECT_EQ(sBytes(tables.mTimeToSample), sBE({0, 2, 2, 1024, 1, 512}));
    EXPECT_EQ(sBytes(tables.mSampleToChunk), sBE({0, 3, 1, 1, 1, 2, 1, 1, 3, 1, 1}));
    EXPECT_EQ(sBytes(tables.mSampleSizes), sBE({0, 0, 3, 300, 310, 200}));
    EXPECT_EQ(sBytes(makeMP4ChunkOffsets(groups, 1000)), sBE({0, 3, 1000, 1300, 1610}));

    // A write of several packets is one chunk, its packets listed one by one.
    const std::vector<SAudioPacketsInfo> several = {{3, 4096, 100}, {1, 2048, 40}};
    tables = makeMP4SampleTables(several);
    EXPECT_EQ(sBytes(tables.mTimeToSample), sBE({0, 2, 3, 4096, 1, 2048}));
    EXPECT_EQ(sBytes(tables.mSampleToChunk), sBE({0, 2, 1, 3, 1, 2, 1, 1}));
    EXPECT_EQ(sBytes(tables.mSampleSizes), sBE({0, 0, 4, 100, 100, 100, 40}));
    EXPECT_EQ(sBytes(makeMP4ChunkOffsets(several, 8)), sBE({0, 2, 8, 308}));
}

// The bit rates of the written packets: all their bits over their frames, and the most bits of the packets
// that start within one second (a rate of 4 Hz here, so that a second is 4 frames).
TEST(MP4SampleTables, BitRatesOfThePacketsAsADecoderConfigurationStatesThem)
{
    struct SCase
    {
        const char* mName;
        std::vector<SAudioPacketsInfo> mGroups;
        UInt32 mRate;
        UInt32 mAverage;
        UInt32 mMaximum;
    };
    constexpr UInt32 kMost = 0xFFFFFFFF;
    const SCase cases[] = {
        {"no packets", {}, 44100, 0, 0},
        {"no rate", {{2, 1024, 100}}, 0, 0, 0},
        // The packet 4 frames after the first starts the next second.
        {"a second's edge", {{1, 1, 10}, {1, 1, 20}, {1, 1, 30}, {1, 1, 40}, {1, 1, 50}}, 4, 960, 1120},
        {"groups of several packets", {{2, 1, 10}, {3, 1, 20}}, 2, 256, 320},
        // Less than a second holds all its bits in one: fewer than its average.
        {"shorter than a second", {{3, 1024, 100}}, 44100, 34453, 2400},
        {"past 32 bits", {{1, 1, 0xFFFFFFFF}}, 44100, kMost, kMost},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SMP4BitRates rates = getMP4BitRates(c.mGroups, c.mRate);
        EXPECT_EQ(rates.mAverage, c.mAverage);
        EXPECT_EQ(rates.mMaximum, c.mMaximum);
    }
}

TEST(MP4SampleEntry, TakesTheConfigurationFromEveryCookieFormAndRefusesTheRest)
{
    // The 24-byte configuration: frame length 4096, version, 16 bits, the tuning, 2 channels, rates.
    const Bytes configuration = {0x00, 0x00, 0x10, 0x00, 0, 16, 40, 10, 14, 2, 0,    255,
                                 0,    0,    0,    0,    0, 0,  0,  0,  0,  0, 0xAC, 0x44};
    Bytes alacAtom = sBE({36, 'alac', 0});
    alacAtom.insert(alacAtom.end(), configuration.begin(), configuration.end());
    Bytes wrapped = sBE({12, 'frma', 'alac'});
    wrapped.insert(wrapped.end(), alacAtom.begin(), alacAtom.end());
    Bytes terminated = wrapped;
    for (UInt32 word : {8u, 0u})
        audiotest::appendBE32(terminated, word);
    Bytes wrongAtom = sBE({12, 'frma', 'alac', 36, 'xxxx'});
    wrongAtom.resize(48, 0);
    Bytes atomPastEnd = wrapped;
    atomPastEnd.resize(40);
    Bytes shortBare(configuration.begin(), configuration.begin() + 20);

    // An ES descriptor of AAC Low Complexity, 44100 Hz, stereo.
    const Bytes descriptor = {0x03, 0x19, 0x00, 0x00, 0x00, 0x04, 0x11, 0x40, 0x15,
                              0x00, 0x00, 0x00, 0x00, 0x01, 0xF4, 0x00, 0x00, 0x01,
                              0xF4, 0x00, 0x05, 0x02, 0x12, 0x10, 0x06, 0x01, 0x02};
    Bytes esds = sBE({UInt32(descriptor.size() + 12), 'esds', 0});
    esds.insert(esds.end(), descriptor.begin(), descriptor.end());
    Bytes mp4aWrapped = sBE({12, 'frma', 'mp4a', 12, 'mp4a', 0});
    mp4aWrapped.insert(mp4aWrapped.end(), esds.begin(), esds.end());
    // What the entry states of the packets, in place of the encoder's 128000 twice: the maximum bit rate,
    // then the average.
    const SMP4BitRates kRates{131072, 0x01020304};
    Bytes esdsStated = esds;
    for (size_t at = 0; at < 4; at++) {
        esdsStated[12 + 12 + at] = UInt8(kRates.mMaximum >> (24 - 8 * at));
        esdsStated[12 + 16 + at] = UInt8(kRates.mAverage >> (24 - 8 * at));
    }
    // The four-byte length forms, as other encoders write them.
    const Bytes extended = mp4test::esDescriptor(2, 4, 2, 128000, 128000, true);
    Bytes extendedStated =
        mp4test::esds(mp4test::esDescriptor(2, 4, 2, kRates.mMaximum, kRates.mAverage, true));
    Bytes mp4aWithoutESDS = sBE({12, 'frma', 'mp4a', 12, 'mp4a', 0, 12, 'wave', 0});
    Bytes notAAC = descriptor;
    notAAC[7] = 0x6B; // MPEG-1 audio

    struct SCase
    {
        const char* mName;
        UInt32 mCodecID;
        Bytes mCookie;
        Bytes mInner; // empty: refused
    };
    const SCase cases[] = {
        {"Apple Lossless in 'frma' form", 'alac', terminated, alacAtom},
        {"bare Apple Lossless configuration", 'alac', configuration, alacAtom},
        {"second atom not 'alac'", 'alac', wrongAtom, {}},
        {"'alac' atom past the cookie's end", 'alac', atomPastEnd, {}},
        {"bare configuration too short", 'alac', shortBare, {}},
        {"empty Apple Lossless cookie", 'alac', {}, {}},
        {"bare ES descriptor", 'mp4a', descriptor, esdsStated},
        {"AAC in 'frma' form", 'mp4a', mp4aWrapped, esdsStated},
        {"ES descriptor of extended lengths", 'mp4a', extended, extendedStated},
        {"'frma' form without 'esds'", 'mp4a', mp4aWithoutESDS, {}},
        {"descriptor of another stream", 'mp4a', notAAC, {}},
        {"empty AAC cookie", 'mp4a', {}, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CBigEndianBytes entry;
        CLogCapture log;
        ResultCode result = makeMP4SampleEntry(c.mCodecID, CData(c.mCookie.data(), UInt32(c.mCookie.size())),
                                               2, 16, 44100, kRates, entry);
        std::string logged = log.take();
        if (c.mInner.empty()) {
            EXPECT_EQ(result, kParamError);
            EXPECT_NE(logged.find("MP4 Media File - "), std::string::npos);
            continue;
        }
        ASSERT_EQ(result, kNoError);
        Bytes expected = sBE({UInt32(36 + c.mInner.size()), c.mCodecID});
        // Six reserved bytes, data reference 1, version, revision, vendor, 2 channels of 16 bits, 44100 Hz.
        for (UInt32 word : {0u, 1u, 0u, 0u, 0x00020010u, 0u, 0xAC440000u})
            audiotest::appendBE32(expected, word);
        expected.insert(expected.end(), c.mInner.begin(), c.mInner.end());
        EXPECT_EQ(sBytes(entry.data()), expected);
    }

    // The wrong second atom is named in the log.
    CBigEndianBytes entry;
    CLogCapture log;
    EXPECT_EQ(makeMP4SampleEntry('alac', CData(wrongAtom.data(), UInt32(wrongAtom.size())), 2, 16, 44100,
                                 kRates, entry),
              kParamError);
    EXPECT_NE(log.take().find("MP4 Media File - 2nd atom type: expected 'alac', got 'xxxx'"),
              std::string::npos);

    // Rates the 16.16 field can't hold are written as 44100 Hz.
    for (UInt32 rate : {96000u, 65536u}) {
        CBigEndianBytes high;
        ASSERT_EQ(makeMP4SampleEntry('alac', CData(terminated.data(), UInt32(terminated.size())), 2, 16, rate,
                                     kRates, high),
                  kNoError);
        EXPECT_EQ(readBE32(sBytes(high.data()).data() + 32), 0xAC440000u);
    }
}

TEST_F(MP4Writing, AppleLosslessLayoutAsPlayersReadIt)
{
    SMP4Write w;
    std::vector<SInt16> fed;
    CLogCapture log;
    ASSERT_EQ(write("lossless.m4a", w, sAllTags(), &fed), kNoError);
    std::string logged = log.take();
    EXPECT_NE(logged.find("MP4 Media File - Creating (Apple Lossless, 44100Hz, 16 bits, 2 channels)"),
              std::string::npos)
        << logged;
    Bytes file = readFileBytes(pathOf("lossless.m4a"));

    // 'ftyp', 'moov', 'mdat', and the audio ends the file.
    std::vector<SAtom> top = sAtomsIn(file, 0, file.size());
    ASSERT_EQ(sTypes(top), (std::vector<UInt32>{'ftyp', 'moov', 'mdat'}));
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 28), sBE({28, 'ftyp', 'M4A ', 0, 'M4A ', 'mp42', 'isom'}));
    EXPECT_EQ(top[2].end(), file.size());
    EXPECT_EQ(sTypes(sAtomsIn(file, top[1].contents(), top[1].end())),
              (std::vector<UInt32>{'mvhd', 'trak', 'udta'}));

    struct SHeader
    {
        std::initializer_list<UInt32> mPath;
        UInt32 mSize;
        UInt32 mFlagsWord;
    };
    const SHeader headers[] = {
        {{'moov', 'mvhd'}, 108, 0},
        {{'moov', 'trak', 'tkhd'}, 92, 7},
        {{'moov', 'trak', 'mdia', 'mdhd'}, 32, 0},
        {{'moov', 'trak', 'mdia', 'hdlr'}, 34, 0},
        {{'moov', 'trak', 'mdia', 'minf', 'smhd'}, 16, 0},
        {{'moov', 'trak', 'mdia', 'minf', 'dinf', 'dref', 'url '}, 12, 1},
        {{'moov', 'udta', 'meta', 'hdlr'}, 34, 0},
    };
    for (const SHeader& header : headers) {
        std::optional<SAtom> atom = sFindAtom(file, header.mPath);
        ASSERT_TRUE(atom);
        SCOPED_TRACE(atom->mType);
        EXPECT_EQ(atom->mSize, header.mSize);
        EXPECT_EQ(readBE32(&file[atom->contents()]), header.mFlagsWord);
    }
    SAtom mvhd = *sFindAtom(file, {'moov', 'mvhd'});
    EXPECT_EQ(readBE32(&file[mvhd.contents() + 12]), 44100u);
    EXPECT_EQ(readBE32(&file[mvhd.contents() + 16]), 10240u);
    SAtom mdhd = *sFindAtom(file, {'moov', 'trak', 'mdia', 'mdhd'});
    EXPECT_EQ(readBE32(&file[mdhd.contents() + 16]), 10240u);
    EXPECT_EQ(file[mdhd.contents() + 20], 0x55);
    EXPECT_EQ(file[mdhd.contents() + 21], 0xC4);
    SAtom handler = *sFindAtom(file, {'moov', 'trak', 'mdia', 'hdlr'});
    EXPECT_EQ(readBE32(&file[handler.contents() + 8]), UInt32('soun'));
    SAtom metaHandler = *sFindAtom(file, {'moov', 'udta', 'meta', 'hdlr'});
    EXPECT_EQ(readBE32(&file[metaHandler.contents() + 8]), UInt32('mdir'));
    EXPECT_EQ(readBE32(&file[metaHandler.contents() + 12]), UInt32('appl'));

    // Three calls of the encoder: 4096, 4096 and the 2048 frames left.
    auto table = [&](UInt32 type) {
        std::optional<SAtom> atom = sFindAtom(file, {'moov', 'trak', 'mdia', 'minf', 'stbl', type});
        EXPECT_TRUE(atom);
        return atom ? Bytes(file.begin() + long(atom->contents()), file.begin() + long(atom->end()))
                    : Bytes();
    };
    EXPECT_EQ(table('stts'), sBE({0, 2, 2, 4096, 1, 2048}));
    Bytes stsc = table('stsc');
    ASSERT_EQ(stsc.size(), 8u + 3 * 12);
    Bytes stsz = table('stsz');
    ASSERT_EQ(readBE32(&stsz[8]), 3u);
    Bytes stco = table('stco');
    ASSERT_EQ(readBE32(&stco[4]), 3u);
    // Absolute offsets: the first audio byte follows the 'mdat' header, each chunk the one before.
    UInt32 expectedOffset = UInt32(top[2].contents());
    UInt64 audioBytes = 0;
    for (UInt32 chunk = 0; chunk < 3; chunk++) {
        EXPECT_EQ(readBE32(&stco[8 + 4 * chunk]), expectedOffset);
        expectedOffset += readBE32(&stsz[12 + 4 * chunk]);
        audioBytes += readBE32(&stsz[12 + 4 * chunk]);
    }
    EXPECT_EQ(top[2].mSize, audioBytes + 8);
    Bytes stsd = table('stsd');
    EXPECT_EQ(readBE32(&stsd[12]), UInt32('alac'));
    EXPECT_EQ(readBE32(&stsd[8 + 32]), 44100u << 16);

    // ffprobe's duration and ffmpeg's decode, sample for sample.
    EXPECT_NEAR(ffprobeDuration("lossless.m4a"), 10240.0 / 44100, 1e-4);
    ASSERT_TRUE(runTool("ffmpeg -v error -y -i '" + pathOf("lossless.m4a") + "' -f s16le -c:a pcm_s16le '" +
                        pathOf("lossless.raw") + "'"));
    Bytes decoded = readFileBytes(pathOf("lossless.raw"));
    ASSERT_EQ(decoded.size(), fed.size() * 2);
    EXPECT_EQ(std::memcmp(decoded.data(), fed.data(), decoded.size()), 0);
}

TEST_F(MP4Writing, EveryTagAndTheCoverReachOtherReadersAndReturnHere)
{
    CMetadataMap tags = sAllTags();
    ASSERT_EQ(write("tagged.m4a", SMP4Write(), tags), kNoError);

    // mutagen lists every item we wrote.
    std::string listed = outputOf("mutagen-inspect '" + pathOf("tagged.m4a") + "'");
    for (const char* line : {"\xC2\xA9nam=Night Train \xC3\xBC",
                             "\xC2\xA9"
                             "ART=The Brindles",
                             "aART=Various", "trkn=(5, 12)", "disk=(2, 3)", "cpil=True", "pgap=True",
                             "pcst=True", "egid=ep-0042", "purl=http://x.test/", "tvsh=A Show",
                             "\xC2\xA9"
                             "day=2024",
                             "\xC2\xA9too="})
        EXPECT_NE(listed.find(line), std::string::npos) << line << "\n" << listed;
    EXPECT_NE(listed.find("covr=[16 bytes of data]"), std::string::npos) << listed;
    Bytes file = readFileBytes(pathOf("tagged.m4a"));
    std::optional<Bytes> cover = sItemData(file, 'covr');
    ASSERT_TRUE(cover);
    EXPECT_EQ(readBE32(cover->data()), 13u);

    // Read back here: every value returns, the cover as a reference into the file.
    CFileMediaInfo info(nullptr);
    ASSERT_TRUE(identify("tagged.m4a", info));
    TPtrArray<const CMetadataItem*> items =
        CHYMetadataRegistry::getSharedRegistry().getItemsOfFamily('MP4 ', 0, 0);
    ASSERT_EQ(items.getCount(), 29u);
    for (UInt32 index = 0; index < items.getCount(); index++) {
        UInt32 itemID = items[index]->getItemID();
        if ((itemID == 'M4Cv') || (itemID == 'M4En'))
            continue;
        SCOPED_TRACE(items[index]->getName(0).getCString().getBytes());
        EXPECT_EQ(info.getString(itemID), tags.getString(itemID));
    }
    EXPECT_EQ(info.getString('M4En'), CMacOSApplication::getNameAndVersion());
    CDictionaryX reference = info.getDictionary('MsCv');
    EXPECT_EQ(reference.getUInt32(CString("imageType")), UInt32('JPEG'));
    UInt64 start = reference.getUInt64(CString("start"));
    ASSERT_EQ(reference.getUInt32(CString("count")), kCoverJPEG.getLength());
    ASSERT_LE(start + kCoverJPEG.getLength(), file.size());
    EXPECT_EQ(Bytes(file.begin() + long(start), file.begin() + long(start + kCoverJPEG.getLength())),
              sBytes(kCoverJPEG));
}

TEST_F(MP4Writing, ItemsAreWrittenInTheFormsReadersAccept)
{
    struct SCase
    {
        const char* mName;
        UInt32 mItemID;
        const char* mValue;
        UInt32 mAtom;
        Bytes mData; // flags word, locale, value; empty: no atom
    };
    auto with = [](UInt32 flags, Bytes value) {
        Bytes data = sBE({flags, 0});
        data.insert(data.end(), value.begin(), value.end());
        return data;
    };
    const SCase cases[] = {
        {"disc of a set", 'M4Di', "2 of 3", 'disk', with(0, {0, 0, 0, 2, 0, 3})},
        {"disc without a total", 'M4Di', "2", 'disk', {}},
        {"disc past 255", 'M4Di', "300 of 301", 'disk', with(0, {0, 0, 0x01, 0x2C, 0x01, 0x2D})},
        {"track alone", 'M4Tr', "5", 'trkn', with(0, {0, 0, 0, 5, 0, 0, 0, 0})},
        {"track of a total past 255", 'M4Tr', "5 of 300", 'trkn', with(0, {0, 0, 0, 5, 0x01, 0x2C, 0, 0})},
        {"track text kept", 'M4Tr', "5", kTrackText, with(1, {'5'})},
        {"track that is no number", 'M4Tr', "Side A", 'trkn', {}},
        {"compilation", 'M4Cp', "Yes", 'cpil', with(21, {1})},
        {"compilation in other letters", 'M4Cp', "yes", 'cpil', {}},
        {"gapless", 'M4Ga', "No", 'pgap', {}},
        {"episode ID as bytes", 'M4Ep', "ep", 'egid', with(0, {'e', 'p'})},
        {"empty title", 'M4Ti', "", 0xA96E616D, {}},
        {"unresolvable cover", 'MsCv', "", 'covr', {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CMetadataMap tags;
        if (c.mItemID == 'MsCv') {
            // A reference into a file the provider doesn't have: a type, no image.
            CDictionaryX reference;
            reference.setSInt32(CString("imageType"), 'PNG ');
            reference.setUInt64(CString("start"), 10);
            reference.setUInt32(CString("count"), 100);
            tags.setDictionary('MsCv', reference);
        } else
            tags.setString(c.mItemID, CString(c.mValue));
        SMP4Write w;
        w.mFrames = 4096;
        ASSERT_EQ(write("items.m4a", w, tags), kNoError);
        Bytes file = readFileBytes(pathOf("items.m4a"));
        std::optional<Bytes> data = sItemData(file, c.mAtom);
        if (c.mData.empty())
            EXPECT_FALSE(data);
        else {
            ASSERT_TRUE(data);
            EXPECT_EQ(*data, c.mData);
        }
        // The encoder's name always, with the application's name and version.
        std::optional<Bytes> encoder = sItemData(file, kEncoderText);
        ASSERT_TRUE(encoder);
        CData name = CMacOSApplication::getNameAndVersion().getData(CString::kEncodingUTF8);
        EXPECT_EQ(*encoder, with(1, sBytes(name)));
    }

    // Without the tag option there is no 'udta' at all.
    SMP4Write w;
    w.mFrames = 4096;
    w.mOptions = 2;
    ASSERT_EQ(write("bare.m4a", w, sAllTags()), kNoError);
    Bytes file = readFileBytes(pathOf("bare.m4a"));
    EXPECT_FALSE(sFindAtom(file, {'moov', 'udta'}));
    EXPECT_TRUE(sFindAtom(file, {'moov', 'trak'}));
}

TEST_F(MP4Writing, AACPlaysWithTheDurationWritten)
{
    SMP4Write w;
    w.mCodecID = 'mp4a';
    w.mFrames = 44100;
    w.mSlice = 1000;
    std::vector<SInt16> fed;
    CLogCapture log;
    ASSERT_EQ(write("lossy.m4a", w, CMetadataMap(), &fed), kNoError);
    EXPECT_NE(log.take().find("MP4 Media File - Creating (AAC Low Complexity, 44100Hz, 16 bits, 2 channels)"),
              std::string::npos);

    Bytes file = readFileBytes(pathOf("lossy.m4a"));
    std::optional<SAtom> esds = sFindAtom(file, {'moov', 'trak', 'mdia', 'minf', 'stbl', 'stsd', 'mp4a'});
    ASSERT_TRUE(esds);
    EXPECT_EQ(readBE32(&file[esds->contents() + 28 + 4]), UInt32('esds'));
    // The media holds the encoder's priming and the input; the movie, the track and their one edit the
    // input, from the first frame after the priming.
    std::optional<SAtom> mdhd = sFindAtom(file, {'moov', 'trak', 'mdia', 'mdhd'});
    ASSERT_TRUE(mdhd);
    EXPECT_EQ(readBE32(&file[mdhd->contents() + 16]), 1024u + 44100u);
    EXPECT_EQ(readBE32(&file[sFindAtom(file, {'moov', 'mvhd'})->contents() + 16]), 44100u);
    EXPECT_EQ(readBE32(&file[sFindAtom(file, {'moov', 'trak', 'tkhd'})->contents() + 20]), 44100u);
    std::optional<SAtom> elst = sFindAtom(file, {'moov', 'trak', 'edts', 'elst'});
    ASSERT_TRUE(elst);
    EXPECT_EQ(Bytes(file.begin() + long(elst->contents()), file.begin() + long(elst->end())),
              sBE({0, 1, 44100, 1024, 0x00010000}));
    EXPECT_NEAR(ffprobeDuration("lossy.m4a"), 1.0, 1e-6);

    // ffmpeg's decode against what went in: it drops the priming by the edit list.
    std::vector<float> decoded = audiotest::decodeWithFFmpeg(pathOf("lossy.m4a"));
    ASSERT_GE(decoded.size(), 2u * 40000);
    double sum = 0;
    size_t count = 0;
    for (size_t index = 4000 * 2; index < 40000 * 2; index++) {
        double difference = decoded[index] - fed[index] / 32768.0;
        sum += difference * difference;
        count++;
    }
    EXPECT_LT(std::sqrt(sum / double(count)), 0.02);
}

// The bit rates an AAC file states are those its packets have: the average all their bytes over their
// duration, the maximum the most bytes in any second. An encoder misses the rate it aims at (by a fifth at
// low rates on some material), and one coding at a quality aims at none, so the target is no statement of
// the file. ffprobe counts the packets itself; mutagen and our reader take the stated average.
TEST_F(MP4Writing, AACStatesTheBitRatesItsPacketsHave)
{
    for (SInt32 bitRate : {64000, 160000, 0}) {
        SCOPED_TRACE(bitRate);
        SMP4Write w;
        w.mCodecID = 'mp4a';
        w.mFrames = 88200;
        w.mSlice = 4410;
        w.mBitRate = bitRate;
        ASSERT_EQ(write("rate.m4a", w, CMetadataMap()), kNoError);

        // The packets by the tables: their sizes and durations.
        Bytes file = readFileBytes(pathOf("rate.m4a"));
        std::optional<SAtom> stsz = sFindAtom(file, {'moov', 'trak', 'mdia', 'minf', 'stbl', 'stsz'});
        std::optional<SAtom> stts = sFindAtom(file, {'moov', 'trak', 'mdia', 'minf', 'stbl', 'stts'});
        ASSERT_TRUE(stsz && stts);
        std::vector<UInt64> starts, sizes;
        UInt64 frames = 0;
        for (UInt32 entry = 0; entry < readBE32(&file[stts->contents() + 4]); entry++)
            for (UInt32 n = 0; n < readBE32(&file[stts->contents() + 8 + 8 * entry]); n++) {
                starts.push_back(frames);
                frames += readBE32(&file[stts->contents() + 12 + 8 * entry]);
            }
        UInt64 bytes = 0;
        for (size_t n = 0; n < starts.size(); n++) {
            sizes.push_back(readBE32(&file[stsz->contents() + 12 + 4 * n]));
            bytes += sizes.back();
        }
        ASSERT_EQ(readBE32(&file[stsz->contents() + 8]), starts.size());
        UInt32 average = UInt32(std::llround(double(bytes) * 8 * 44100 / double(frames)));
        UInt64 most = 0;
        for (size_t first = 0; first < starts.size(); first++) {
            UInt64 inSecond = 0;
            for (size_t n = first; (n < starts.size()) && (starts[n] < starts[first] + 44100); n++)
                inSecond += sizes[n];
            most = std::max(most, inSecond * 8);
        }

        // The descriptor's rates, after the 'esds' header: in the decoder configuration, maximum and average
        // after the object type, the stream type and the buffer size.
        std::optional<SAtom> entry =
            sFindAtom(file, {'moov', 'trak', 'mdia', 'minf', 'stbl', 'stsd', 'mp4a'});
        ASSERT_TRUE(entry);
        size_t descriptor = entry->contents() + 28 + 12;
        ASSERT_EQ(file[descriptor], 3);
        size_t configuration = descriptor + 5;
        ASSERT_EQ(file[configuration], 4);
        EXPECT_EQ(readBE32(&file[configuration + 7]), most);
        EXPECT_EQ(readBE32(&file[configuration + 11]), average);

        std::string probed =
            outputOf("ffprobe -v error -select_streams a:0 -show_entries stream=bit_rate -of "
                     "default=nw=1:nk=1 '" +
                     pathOf("rate.m4a") + "'");
        EXPECT_NEAR(std::atof(probed.c_str()), average, 1.0);
        std::string inspected = outputOf("mutagen-inspect '" + pathOf("rate.m4a") + "'");
        EXPECT_NE(inspected.find(", " + std::to_string(average) + " bps"), std::string::npos) << inspected;
        CFileMediaInfo info(nullptr);
        ASSERT_TRUE(identify("rate.m4a", info));
        EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getBitRate(), average);
    }
}

TEST_F(MP4Writing, ScratchFileIsPrivateAndGoesOnEveryPath)
{
    SMP4Write w;
    CMetadataMap tags;

    // While writing: owner-only, named unforeseeably, one per writer.
    CFileMediaInfo info(nullptr);
    fill(info, w);
    CFileX first = fileNamed("first.m4a"), second = fileNamed("second.m4a");
    auto a = std::make_unique<CMP4MediaFile>(first, info);
    auto b = std::make_unique<CMP4MediaFile>(second, info);
    a->setWriteInfo(nullptr, &tags, 3);
    b->setWriteInfo(nullptr, &tags, 3);
    CLogCapture log;
    ASSERT_EQ(a->prepareForWrite(), kNoError);
    ASSERT_EQ(b->prepareForWrite(), kNoError);
    ASSERT_NE(a->getScratchFile(), nullptr);
    CFileX scratchA = *a->getScratchFile(), scratchB = *b->getScratchFile();
    EXPECT_NE(scratchA.getName(), scratchB.getName());
    EXPECT_EQ(scratchA.getPermissions() & 0777, 0600);
    ASSERT_EQ(feed(*a, w), kNoError);

    // A writer given up before completing leaves neither file behind.
    a.reset();
    EXPECT_FALSE(scratchA.exists());
    EXPECT_FALSE(first.exists());

    // Completing without a cookie fails and removes both files.
    CCookielessMP4MediaFile cookieless(second, info);
    b.reset();
    cookieless.setWriteInfo(nullptr, &tags, 3);
    ASSERT_EQ(cookieless.prepareForWrite(), kNoError);
    CFileX scratchC = *cookieless.getScratchFile();
    ASSERT_EQ(feed(cookieless, w), kNoError);
    UInt32 fileIndex = 0;
    EXPECT_EQ(cookieless.completeWriting(fileIndex), kParamError);
    EXPECT_FALSE(scratchC.exists());
    EXPECT_FALSE(second.exists());
    EXPECT_EQ(cookieless.getScratchFile(), nullptr);
}

TEST_F(MP4Writing, WritersAreMadeOnlyForCodecsTheSampleEntryDescribes)
{
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForType(kMP4FileType);
    for (UInt32 codecID : {UInt32('aacl'), UInt32('NONE'), UInt32('ima4')}) {
        SMP4Write w;
        w.mCodecID = codecID;
        CFileMediaInfo info(nullptr);
        fill(info, w);
        CFileX destination = fileNamed("refused.m4a");
        EXPECT_FALSE(CMediaFileRegistry::createWriteMediaFile(writeInfo, &destination, &info));
    }
}
