// AAC of layouts that need a program configuration, written straight through the MPEG-4 writer with a tone
// of its own in every channel, in the order the track's channel map names them: ffprobe must name the
// layout, ffmpeg's decode must give each speaker its tone in the order decoders give them, and our reader
// must name a layout of those speakers and decode each into the channel of its name.
#include "media/mp4/CMP4MediaFile.h"

#include "../../BitString.h"
#include "../../FileBytes.h"
#include "../../LogCapture.h"
#include "../../SpeakerTones.h"
#include "../../TemporaryFolder.h"
#include "MP4RegistryFixture.h"
#include "library/CMediaFileMetadata.h"
#include "media/MediaStartup.h"
#include "media/codecs/CAACAudioCodecEncodingSettings.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/split/SplitChannelSuffixes.h"
#include "platform/AudioFormatInfo.h"
#include "platform/AudioStreamFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

namespace {

constexpr Float32 kSurroundRate = 48000;
constexpr UInt32 kSurroundFrames = 24000;

const SAudioReadPosition kSurroundContinue{SAudioReadPosition::kModeContinue, CTimeInfo()};

class MP4SurroundAAC : public CMP4RegistryFixture
{
protected:
    // Writes the tones of the map's speakers, in its order, as AAC, at a constant bit rate.
    void write(const std::string& name, UInt16 channelMap, SInt32 bitRate)
    {
        std::vector<std::string> speakers = splitsuffixes::getLayoutSpeakers(channelMap);
        const UInt32 channels = UInt32(speakers.size());
        ASSERT_EQ(channels, channelMap & 0xFFu);
        CFileMediaInfo info(nullptr);
        info.setFileTypeID(kMP4FileType);
        CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
        track->setCodecTypeID('mp4a');
        track->setBits(16);
        track->setSampleRate(kSurroundRate);
        track->setChannelMap(channelMap);
        CAACLCAudioCodecEncodingSettings settings;
        settings.mBitRateControlMode = CAACAudioCodecEncodingSettings::kModeConstant;
        settings.mBitRate = bitRate;
        track->setCodecSettings(settings.getData());
        CFileX destination(CURLX(CString(pathOf(name)), false, 0));
        std::unique_ptr<CMediaFile> writer = CMediaFileRegistry::createWriteMediaFile(
            CMediaFileRegistry::getWriteFileInfoForType(kMP4FileType), &destination, &info);
        ASSERT_TRUE(writer);
        CMetadataMap tags;
        writer->setWriteInfo(nullptr, &tags, 0);
        ASSERT_EQ(writer->prepareForWrite(), kNoError);
        TPtrArray<CAudioTrackMediaInfo*> formats = writer->getEncodingAudioTrackMediaInfos(0);
        ASSERT_EQ(formats.getCount(), 1u);
        CAudioTrackMediaInfo pcm(nullptr);
        pcm = *formats[0];
        pcm.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
        pcm.setBits(16);
        writer->setEncodingAudioTrackMediaInfo(0, pcm);
        std::vector<SInt16> samples;
        for (UInt32 frame = 0; frame < kSurroundFrames; frame++)
            for (const std::string& speaker : speakers)
                samples.push_back(SInt16(
                    8000.0 * std::sin(2 * M_PI * speakertones::toneOf(speaker) * frame / kSurroundRate)));
        UInt32 bytes = kSurroundFrames * 2 * channels;
        CAudioData data(samples.data(), bytes, bytes, kSurroundFrames, kSurroundFrames);
        ASSERT_EQ(writer->writeAudioData(0, &data), kNoError);
        UInt32 fileIndex = 0;
        ASSERT_EQ(writer->completeWriting(fileIndex), kNoError);
    }

    // Identified and decoded to the end through the registry's reader: the speakers its channel map names,
    // the speaker whose tone each decoded channel holds, and the bit rate the file states.
    void read(const std::string& name, std::vector<std::string>& named, std::vector<std::string>& heard,
              UInt32& bitRate)
    {
        CFileX file(CURLX(CString(pathOf(name)), false, 0));
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata metadata;
        ASSERT_TRUE(CMediaFileRegistry::canIDFile(&file, &info, &metadata));
        UInt16 channelMap = info.getAudioTrackMediaInfoAtIndex(0)->getChannelMap();
        named = splitsuffixes::getLayoutSpeakers(channelMap);
        bitRate = info.getAudioTrackMediaInfoAtIndex(0)->getBitRate();
        std::unique_ptr<CMediaFile> reader = CMediaFileRegistry::createReadMediaFile(&file, &info);
        ASSERT_TRUE(reader);
        ASSERT_EQ(reader->prepareForRead(), kNoError);
        TPtrArray<CAudioTrackMediaInfo*> formats = reader->getDecodingAudioTrackMediaInfos(0);
        ASSERT_EQ(formats.getCount(), 1u);
        reader->setDecodingAudioTrackMediaInfo(0, *formats[0]);
        const UInt32 channels = channelMap & 0xFF;
        std::vector<float> samples;
        CAudioData data(8192);
        ResultCode result = kNoError;
        for (int guard = 0; (guard < 10000) && (result == kNoError); guard++) {
            result = reader->readAudioData(0, &data, kSurroundContinue);
            const float* values = static_cast<const float*>(data.getBytes());
            if (result == kNoError)
                samples.insert(samples.end(), values, values + data.getUsedByteCount() / 4);
        }
        EXPECT_EQ(result, kEndOfDataError);
        std::vector<double> tones;
        for (const auto& entry : speakertones::speakerTones())
            tones.push_back(entry.second);
        heard.clear();
        for (UInt32 channel = 0; channel < channels; channel++) {
            int tone = speakertones::strongestTone(samples, channels, channel, kSurroundRate, tones);
            heard.push_back((tone < 0) ? std::string("silence")
                                       : speakertones::speakerTones()[size_t(tone)].first);
        }
    }
};

} // namespace

// The octagon's speakers, named in two orders ("8 - L R Ls Rs C Cs Lw Rw (Octagonal)", and "8 - C L R Ls Rs
// Rls Rrs Cs", whose rear pair is the other's wide pair: WAVE's side pair), are one layout, FL FR FC BL BR BC
// SL SR, and read back in WAVE's order, the order decoders give them. The bit rate set is the whole
// stream's, shared by its encoders.
TEST_F(MP4SurroundAAC, TheOctagonInEitherOrderIsWrittenAsTheOctagon)
{
    struct SCase
    {
        UInt16 mChannelMap;
        // The speakers written, in the order decoders give them and in the order our reader names them.
        std::vector<std::string> mDecoded;
        std::vector<std::string> mRead;
    };
    const SCase cases[] = {
        {0x0708,
         {"L", "R", "C", "Ls", "Rs", "Cs", "Lw", "Rw"},
         {"L", "R", "C", "Ls", "Rs", "Cs", "Lw", "Rw"}},
        {0x0808,
         {"L", "R", "C", "Ls", "Rs", "Cs", "Rls", "Rrs"},
         {"L", "R", "C", "Ls", "Rs", "Cs", "Rls", "Rrs"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mChannelMap);
        std::string name = "octagon" + std::to_string(c.mChannelMap) + ".m4a";
        write(name, c.mChannelMap, 320000);
        EXPECT_EQ(testcommand::sRun("ffprobe -v error -show_entries stream=channels,channel_layout -of "
                                    "default=nw=1 '" +
                                    pathOf(name) + "'"),
                  "channels=8\nchannel_layout=octagonal\n");
        EXPECT_EQ(speakertones::speakersHeard(pathOf(name), 8), c.mDecoded);
        std::vector<std::string> named, heard;
        UInt32 bitRate = 0;
        read(name, named, heard, bitRate);
        // The rate the packets have, which the encoders' shares of the stream's rate come close to.
        EXPECT_NEAR(double(bitRate), 320000.0, 16000.0);
        EXPECT_EQ(named, (std::vector<std::string>{"L", "R", "C", "Ls", "Rs", "Cs", "Lw", "Rw"}));
        EXPECT_EQ(heard, c.mRead);
    }
}

// FAAD2 decodes every layout we write through a program configuration, from the ADTS stream ffmpeg copies
// out of the file, where it takes the channels in the order the frame holds its elements: the order the
// configuration lists them (front from the centre outward, side, back, LFE), as strict decoders expect
// them. Its tool gives six channels with an LFE in WAVE's order. The bit rate keeps the frames within the
// 6 × 768 bytes its tool reads a frame into.
TEST_F(MP4SurroundAAC, FAAD2DecodesEachProgramConfigurationInItsElementsOrder)
{
    struct SCase
    {
        UInt16 mChannelMap;
        std::vector<std::string> mDecoded;
    };
    const SCase cases[] = {
        {0x0504, {"L", "R", "Ls", "Rs"}},
        {0x0706, {"L", "R", "C", "LFE", "Ls", "Rs"}},
        {0x0606, {"C", "L", "R", "Ls", "Rs", "Cs"}},
        {0x0207, {"C", "L", "R", "Ls", "Rs", "Cs", "LFE"}},
        {0x0507, {"C", "L", "R", "Rls", "Rrs", "Ls", "Rs"}},
        {0x0208, {"C", "Lc", "Rc", "L", "R", "Ls", "Rs", "LFE"}},
        {0x0708, {"C", "L", "R", "Lw", "Rw", "Ls", "Rs", "Cs"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mChannelMap);
        const std::string name = "program" + std::to_string(c.mChannelMap) + ".m4a";
        const UInt32 channels = UInt32(c.mDecoded.size());
        write(name, c.mChannelMap, SInt32(96000 * channels));
        EXPECT_EQ(speakertones::speakersHeardByFAAD2(pathOf(name), channels), c.mDecoded);
    }
}

namespace {

// ffmpeg's names of the speakers its layouts list, and the tone each is given.
const std::map<std::string, std::string> kFFmpegSpeakerTones = {
    {"FL", "L"},   {"FR", "R"},   {"FC", "C"},  {"LFE", "LFE"}, {"BL", "Ls"},  {"BR", "Rs"},
    {"FLC", "Lc"}, {"FRC", "Rc"}, {"BC", "Cs"}, {"SL", "Rls"},  {"SR", "Rrs"},
};

// The bytes of a file, and a file of bytes.
std::string sSurroundFileBytes(const std::string& path)
{
    return testfiles::sFileBytes(path);
}

UInt32 sReadBE32(const std::string& bytes, size_t at)
{
    return (UInt32(UInt8(bytes[at])) << 24) | (UInt32(UInt8(bytes[at + 1])) << 16) |
           (UInt32(UInt8(bytes[at + 2])) << 8) | UInt32(UInt8(bytes[at + 3]));
}

// The atoms from the top of an MPEG-4 file down to its first 'esds', by their offsets: 'moov', 'trak',
// 'mdia', 'minf', 'stbl', 'stsd', 'mp4a', then 'esds'. Empty when there is none.
std::vector<size_t> sPathToESDS(const std::string& bytes)
{
    // The containers on the way, and where their children start.
    const std::map<std::string, size_t> kContainers = {{"moov", 8}, {"trak", 8},  {"mdia", 8}, {"minf", 8},
                                                       {"stbl", 8}, {"stsd", 16}, {"mp4a", 36}};
    std::vector<size_t> path;
    size_t at = 0, end = bytes.size();
    while (at + 8 <= end) {
        const UInt32 size = sReadBE32(bytes, at);
        const std::string type = bytes.substr(at + 4, 4);
        if ((size < 8) || (size > end - at))
            return {};
        if (type == "esds") {
            path.push_back(at);
            return path;
        }
        auto container = kContainers.find(type);
        if (container != kContainers.end()) {
            path.push_back(at);
            end = at + size;
            at += container->second;
        } else {
            at += size;
        }
    }
    return {};
}

// The AudioSpecificConfig of the file's first 'esds', in its descriptor (tag 5) whose length takes four
// bytes, as ffmpeg writes it; empty when there is none.
std::string sAudioSpecificConfig(const std::string& bytes)
{
    std::vector<size_t> path = sPathToESDS(bytes);
    if (path.empty())
        return std::string();
    const size_t esds = path.back();
    const std::string descriptor = bytes.substr(esds + 12, sReadBE32(bytes, esds) - 12);
    const size_t tag = descriptor.find(std::string("\x05\x80\x80\x80", 4));
    if ((tag == std::string::npos) || (tag + 5 > descriptor.size()))
        return std::string();
    return descriptor.substr(tag + 5, UInt8(descriptor[tag + 4]));
}

// A descriptor of ISO/IEC 14496-1 with its length in four bytes, as ffmpeg writes them.
std::string sDescriptor(UInt8 tag, const std::string& contents)
{
    const size_t length = contents.size();
    std::string descriptor(1, char(tag));
    for (int shift = 21; shift > 0; shift -= 7)
        descriptor += char(0x80 | ((length >> shift) & 0x7F));
    descriptor += char(length & 0x7F);
    return descriptor + contents;
}

// The file's AudioSpecificConfig replaced by the one given, in a descriptor of ffmpeg's form; the atoms
// around it grow or shrink to match. The movie must come after the media data, so that no chunk moves.
bool sReplaceAudioSpecificConfig(std::string& bytes, const std::string& config)
{
    std::vector<size_t> path = sPathToESDS(bytes);
    if ((path.size() != 8) || (path[0] < bytes.find("mdat")))
        return false;
    const size_t esds = path.back();
    const std::string oldDescriptor = bytes.substr(esds + 12, sReadBE32(bytes, esds) - 12);
    // The decoder configuration's fields (object type, stream type, buffer size, bit rates) as they were.
    const size_t fields = oldDescriptor.find(char(0x40));
    if (fields == std::string::npos)
        return false;
    const std::string decoderFields = oldDescriptor.substr(fields, 13);
    const std::string descriptor =
        sDescriptor(3, std::string("\0\1\0", 3) + sDescriptor(4, decoderFields + sDescriptor(5, config)) +
                           sDescriptor(6, std::string(1, '\2')));
    const SInt64 growth = SInt64(descriptor.size()) - SInt64(oldDescriptor.size());
    bytes.replace(esds + 12, oldDescriptor.size(), descriptor);
    for (size_t at : path) {
        UInt32 size = UInt32(SInt64(sReadBE32(bytes, at)) + growth);
        for (int b = 0; b < 4; b++)
            bytes[at + size_t(b)] = char(UInt8(size >> (24 - 8 * b)));
    }
    return true;
}

} // namespace

// Every layout ffmpeg names up to 8 channels that its encoder writes with a program configuration, as AAC
// with a tone per speaker. Each channel is named by the kind and place of the element that carries it (a
// front single channel the centre, a front pair the front pair, the side's pair, the back's pair and centre,
// the LFE), and the file is left unnamed where an element fits no speaker (a lone channel at the side). Its
// configurations list the front pair before the centre and fill the elements with the layout's channels in
// WAVE's order whatever place each has (its 6.0 carries the back centre and a side channel in its side pair):
// those channels are taken in WAVE's order. The layouts libavcodec names itself stay its names. Each channel
// our reader decodes must hold the tone of the speaker it names; ffmpeg's 7.0(front) states the same
// configuration as its 7.0 (a side pair and a back pair, no front-centre pair), and is read as what it
// states. Each file reads the same with the comment that names libavcodec changed or dropped.
TEST_F(MP4SurroundAAC, FFmpegsProgramConfigurationsAreReadByTheirElements)
{
    struct SCase
    {
        const char* mLayout;
        // The speakers our reader names, as a WAVE channel mask: 0 for none.
        UInt32 mMask;
        // The source's speakers our reader's channels hold, in its order: WAVE's order of the mask's
        // speakers, or the order decoders give for an unnamed file.
        std::vector<std::string> mHeard;
    };
    const SCase cases[] = {
        {"2.1", 0xB, {"FL", "FR", "LFE"}},
        {"3.0(back)", 0x103, {"FL", "FR", "BC"}},
        {"quad", 0x33, {"FL", "FR", "BL", "BR"}},
        {"quad(side)", 0x603, {"FL", "FR", "SL", "SR"}},
        {"3.1", 0xF, {"FL", "FR", "FC", "LFE"}},
        {"5.0(side)", 0x607, {"FL", "FR", "FC", "SL", "SR"}},
        {"4.1", 0, {"FL", "FR", "FC", "LFE", "BC"}},
        {"5.1(side)", 0, {"FL", "FR", "FC", "LFE", "SL", "SR"}},
        {"6.0", 0x707, {"FL", "FR", "FC", "BC", "SL", "SR"}},
        {"6.0(front)", 0x6C3, {"FL", "FR", "FLC", "FRC", "SL", "SR"}},
        {"hexagonal", 0x137, {"FL", "FR", "FC", "BL", "BR", "BC"}},
        {"6.1", 0, {"FL", "FR", "FC", "LFE", "BC", "SL", "SR"}},
        {"6.1(back)", 0, {"FL", "FR", "FC", "LFE", "BL", "BR", "BC"}},
        {"6.1(front)", 0, {"FL", "FR", "LFE", "FLC", "FRC", "SL", "SR"}},
        {"7.0", 0x637, {"FL", "FR", "FC", "BL", "BR", "SL", "SR"}},
        {"7.0(front)", 0x637, {"FL", "FR", "FC", "FLC", "FRC", "SL", "SR"}},
        {"7.1(wide)", 0, {"FL", "FR", "FC", "LFE", "BL", "BR", "FLC", "FRC"}},
        {"7.1(wide-side)", 0, {"FL", "FR", "FC", "LFE", "FLC", "FRC", "SL", "SR"}},
        {"octagonal", 0x737, {"FL", "FR", "FC", "BL", "BR", "BC", "SL", "SR"}},
    };
    const std::string layouts = testcommand::sRun("ffmpeg -v error -layouts");
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mLayout);
        // The layout's speakers in ffmpeg's order, from its own list.
        const std::string row = "\n" + std::string(c.mLayout) + " ";
        size_t listed = layouts.find(row);
        ASSERT_NE(listed, std::string::npos);
        std::string decomposition = layouts.substr(listed + row.size());
        decomposition = decomposition.substr(decomposition.find_first_not_of(' '));
        decomposition = decomposition.substr(0, decomposition.find('\n'));
        std::vector<std::string> speakers;
        for (size_t at = 0; at <= decomposition.size();) {
            size_t plus = std::min(decomposition.find('+', at), decomposition.size());
            speakers.push_back(decomposition.substr(at, plus - at));
            at = plus + 1;
        }
        const UInt32 channels = UInt32(speakers.size());
        ASSERT_EQ(c.mHeard.size(), channels);
        std::string inputs, join, map;
        for (size_t channel = 0; channel < channels; channel++) {
            inputs += " -f lavfi -i sine=f=" +
                      std::to_string(int(speakertones::toneOf(kFFmpegSpeakerTones.at(speakers[channel])))) +
                      ":d=0.25:r=48000";
            join += "[" + std::to_string(channel) + "]";
            map += (channel ? "|" : "") + std::to_string(channel) + ".0-" + speakers[channel];
        }
        const std::string name = std::string("ffmpeg-") + c.mLayout + ".m4a";
        testcommand::sRun("ffmpeg -v error -y" + inputs + " -filter_complex '" + join + "join=inputs=" +
                          std::to_string(channels) + ":channel_layout=" + c.mLayout + ":map=" + map +
                          "' -c:a aac -b:a " + std::to_string(64 * channels) + "k '" + pathOf(name) + "'");

        std::vector<std::string> expected;
        for (const std::string& speaker : c.mHeard)
            expected.push_back(kFFmpegSpeakerTones.at(speaker));
        // The file as ffmpeg wrote it, and with the comment that names its encoder ("Lavc" and its version)
        // changed and dropped, as a remux or a tag editor may leave it: ffmpeg decodes each alike, and so
        // must we.
        const std::string bytes = sSurroundFileBytes(pathOf(name));
        std::vector<std::pair<std::string, std::string>> variants = {{name, bytes}};
        const std::string config = sAudioSpecificConfig(bytes);
        // (A file we name no speakers of is named none whatever its comment says.)
        const size_t sign = config.find("Lavc");
        if ((sign != std::string::npos) && (c.mMask != 0)) {
            std::string changed = bytes, dropped = bytes;
            std::string changedConfig = config, droppedConfig = config;
            changedConfig[sign] = 'X';
            // The comment's length byte, then its text.
            const size_t length = UInt8(config[sign - 1]);
            droppedConfig.replace(sign - 1, 1 + length, std::string(1, '\0'));
            ASSERT_TRUE(sReplaceAudioSpecificConfig(changed, changedConfig));
            ASSERT_TRUE(sReplaceAudioSpecificConfig(dropped, droppedConfig));
            variants.emplace_back(std::string("sign-changed-") + name, changed);
            variants.emplace_back(std::string("unsigned-") + name, dropped);
        }
        for (const auto& [variant, contents] : variants) {
            SCOPED_TRACE(variant);
            std::ofstream(pathOf(variant), std::ios::binary) << contents;
            // The speakers the decoder names for the file's description.
            std::vector<size_t> path = sPathToESDS(contents);
            ASSERT_FALSE(path.empty());
            const size_t esds = path.back();
            UInt32 decodedChannels = 0, mask = 0;
            ASSERT_EQ(platform::getDecodedChannelLayout(
                          platform::kAudioFormatAACLowComplexity, contents.data() + esds + 12,
                          sReadBE32(contents, esds) - 12, decodedChannels, mask),
                      0);
            EXPECT_EQ(decodedChannels, channels);
            EXPECT_EQ(mask, c.mMask) << std::hex << mask;

            std::vector<std::string> named, heard;
            UInt32 bitRate = 0;
            read(variant, named, heard, bitRate);
            EXPECT_EQ(heard, expected);
            // ffmpeg gives the channels of a layout we name in WAVE's order, comment or none.
            if (variant != name) {
                EXPECT_EQ(speakertones::speakersHeard(pathOf(variant), channels), expected);
            }
        }
    }
}

// An AudioSpecificConfig of 128 bytes or more, whose descriptor lengths take two of their bytes: a stereo
// program configuration with a 120-byte comment, in place of the configuration of ffmpeg's stereo file. It is
// identified as stereo at its rate and decoded as ffmpeg decodes it.
TEST_F(MP4SurroundAAC, ALongAudioSpecificConfigIsRead)
{
    testcommand::sRun("ffmpeg -v error -y -f lavfi -i sine=f=300:d=0.25:r=48000 -f lavfi -i "
                      "sine=f=400:d=0.25:r=48000 -filter_complex "
                      "'[0][1]join=inputs=2:channel_layout=stereo:map=0.0-FL|1.0-FR' "
                      "-c:a aac -b:a 96k '" +
                      pathOf("short.m4a") + "'");
    std::string bytes = sSurroundFileBytes(pathOf("short.m4a"));
    std::vector<size_t> path = sPathToESDS(bytes);
    ASSERT_EQ(path.size(), 8u);
    // The movie after the media data: the chunk offsets stay where they are.
    ASSERT_GT(path[0], bytes.find("mdat"));
    // Low Complexity at 48 kHz, channel configuration 0; the program configuration: one pair at the front,
    // byte-aligned, then the comment.
    std::vector<UInt8> head = testbits::bytesOfBits("00010 0011 0000 000 "
                                                    "0000 01 0011 0001 0000 0000 00 000 0000 0 0 0 "
                                                    "1 0000 0");
    std::string config(head.begin(), head.end());
    config += char(120);
    config += std::string(120, 'c');
    ASSERT_EQ(config.size(), 128u);
    ASSERT_TRUE(sReplaceAudioSpecificConfig(bytes, config));
    std::ofstream(pathOf("long.m4a"), std::ios::binary) << bytes;
    ASSERT_EQ(testcommand::sRun("ffprobe -v error -show_entries stream=channels,sample_rate -of "
                                "default=nw=1 '" +
                                pathOf("long.m4a") + "'"),
              "sample_rate=48000\nchannels=2\n");
    EXPECT_EQ(speakertones::speakersHeard(pathOf("long.m4a"), 2), (std::vector<std::string>{"L", "R"}));

    CLogCapture capture;
    std::vector<std::string> named, heard;
    UInt32 bitRate = 0;
    read("long.m4a", named, heard, bitRate);
    EXPECT_EQ(named, (std::vector<std::string>{"L", "R"}));
    EXPECT_EQ(heard, (std::vector<std::string>{"L", "R"}));
    EXPECT_EQ(capture.take(), "");
}

// A 5.1 whose program configuration lists its front pair before its centre, from a writer that fills each
// element with the speakers of its kind and place and does not name itself libavcodec: ffmpeg's 5.1 frames
// (a single channel, two pairs and an LFE) under such a configuration in place of their channel
// configuration. Each of our channels holds the tone of the speaker it names, as ffmpeg's decode does: read
// in the order of the speakers' bits, the back pair's channels would land on the LFE and a back speaker.
TEST_F(MP4SurroundAAC, AnotherWritersPairFirstConfigurationIsReadByItsElements)
{
    std::string inputs, join, map;
    const char* const speakers[] = {"FL", "FR", "FC", "LFE", "BL", "BR"};
    for (size_t channel = 0; channel < std::size(speakers); channel++) {
        inputs += " -f lavfi -i sine=f=" +
                  std::to_string(int(speakertones::toneOf(kFFmpegSpeakerTones.at(speakers[channel])))) +
                  ":d=0.25:r=48000";
        join += "[" + std::to_string(channel) + "]";
        map += (channel ? "|" : "") + std::to_string(channel) + ".0-" + speakers[channel];
    }
    testcommand::sRun("ffmpeg -v error -y" + inputs + " -filter_complex '" + join +
                      "join=inputs=6:channel_layout=5.1:map=" + map + "' -c:a aac -b:a 384k '" +
                      pathOf("five.m4a") + "'");
    std::string bytes = sSurroundFileBytes(pathOf("five.m4a"));
    // Low Complexity at 48 kHz, channel configuration 0; the program configuration: at the front the pair
    // (number 0) then the single channel (0), at the back the pair (1), the LFE (0); byte-aligned, then an
    // empty comment.
    std::vector<UInt8> head = testbits::bytesOfBits("00010 0011 0000 000 "
                                                    "0000 01 0011 0010 0000 0001 01 000 0000 0 0 0 "
                                                    "1 0000 0 0000 1 0001 0000");
    std::string config(head.begin(), head.end());
    config += char(0);
    ASSERT_TRUE(sReplaceAudioSpecificConfig(bytes, config));
    std::ofstream(pathOf("pair-first.m4a"), std::ios::binary) << bytes;
    // Every speaker's tone in ffmpeg's decode, in an order of its own (its LFE last).
    std::vector<std::string> expected = {"C", "L", "LFE", "Ls", "R", "Rs"};
    std::vector<std::string> theirs = speakertones::speakersHeard(pathOf("pair-first.m4a"), 6);
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(theirs, expected);

    std::vector<std::string> named, heard;
    UInt32 bitRate = 0;
    read("pair-first.m4a", named, heard, bitRate);
    std::vector<std::string> sortedNamed = named;
    std::sort(sortedNamed.begin(), sortedNamed.end());
    EXPECT_EQ(sortedNamed, expected);
    EXPECT_EQ(heard, named);
}
