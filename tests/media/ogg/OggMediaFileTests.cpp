// Ogg files through the media file registry: Ogg Vorbis and Ogg FLAC identified, read and written as the
// importer and the file units do it, checked against the reference tools.
#include "media/ogg/COggMediaFile.h"

#include "../../FileBytes.h"
#include "../../LogCapture.h"
#include "../../SpeakerTones.h"
#include "../../TemporaryFolder.h"
#include "../SingleFormatFixture.h"
#include "../vorbis/VorbisTestSupport.h"
#include "framework/CMacOSApplication.h"
#include "library/CMediaFileMetadata.h"
#include "library/CMetadataValueStorage.h"
#include "library/UnnamedChannelMaps.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/vorbis/VorbisAudioCodecSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

using namespace vorbistest;

namespace {

class OggMediaFile : public CSingleFormatFixture<&COggMediaFile::registerFileType>
{
protected:
    // A 16-bit WAVE file of generated samples; its samples.
    std::vector<UInt8> makeWave(const std::string& name, UInt32 channels, UInt32 frames)
    {
        std::vector<UInt8> data = sPack(sSignal(frames, channels, 16), 16, 16);
        sWriteFile(pathOf(name), sMakeWave(data, 16, 16, channels, 44100));
        return data;
    }

    // Writes the samples (16-bit, interleaved) as floats through the registry's Ogg writer with the codec,
    // as the layout (0: the plain count).
    std::unique_ptr<CMediaFile> write(const std::string& name, UInt32 codecID,
                                      const std::vector<UInt8>& samples, UInt32 channels,
                                      const CMetadataObject* tags, std::string& logged, UInt16 layout = 0,
                                      UInt32 unnamedMask = 0)
    {
        CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForType('OGG ');
        EXPECT_NE(writeInfo, nullptr);
        if (writeInfo == nullptr)
            return nullptr;
        CFileMediaInfo info(nullptr);
        info.setFileTypeID('OGG ');
        CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
        track->setCodecTypeID(codecID);
        track->setBits((codecID == 'FLAC') ? 16 : 32);
        track->setChannelMap((layout != 0) ? layout : UInt16(channels));
        track->setChannelMask(unnamedMask);
        track->setSampleRate(44100);
        CFileX destination = fileNamed(name);
        std::unique_ptr<CMediaFile> writer =
            CMediaFileRegistry::createWriteMediaFile(writeInfo, &destination, &info);
        EXPECT_NE(writer, nullptr);
        if (!writer)
            return nullptr;
        writer->setWriteInfo(nullptr, tags, 3);
        CLogCapture log;
        EXPECT_EQ(writer->prepareForWrite(), kNoError);
        logged = log.take();
        TPtrArray<CAudioTrackMediaInfo*> formats = writer->getEncodingAudioTrackMediaInfos(0);
        // Vorbis takes floats first, then 16- and 24-bit integers as they are.
        EXPECT_EQ(formats.getCount(), (codecID == 'Vorb') ? 3u : 1u);
        writer->setEncodingAudioTrackMediaInfo(0, *formats.getAt(0));
        bool floats = (formats.getAt(0)->getCodecTypeID() == CAudioTrackMediaInfo::kCodecTypeFloatPCM);
        std::vector<SInt16> values = sSamples16(samples, false);
        constexpr size_t kChunk = 3000;
        for (size_t at = 0; at < values.size(); at += kChunk * channels) {
            size_t count = std::min(kChunk * channels, values.size() - at);
            CAudioData data(UInt32(count * 4));
            if (floats) {
                auto* out = static_cast<Float32*>(data.getBytes());
                for (size_t i = 0; i < count; i++)
                    out[i] = Float32(values[at + i]) / 32768.0f;
                data.setUsedByteCount(UInt32(count * 4));
            } else {
                std::memcpy(data.getBytes(), samples.data() + at * 2, count * 2);
                data.setUsedByteCount(UInt32(count * 2));
            }
            data.setFrameCount(UInt32(count / channels));
            EXPECT_EQ(writer->writeAudioData(0, &data), kNoError);
        }
        UInt32 fileIndex = 0;
        EXPECT_EQ(writer->completeWriting(fileIndex), kNoError);
        return writer;
    }
};

} // namespace

TEST_F(OggMediaFile, IdentifiesOggVorbisWithItsFormatLengthAndComments)
{
    std::vector<UInt8> samples = makeWave("in.wav", 2, 33333);
    ASSERT_TRUE(sRun("oggenc -Q -q 2 -c 'TITLE=Song' -c 'ENCODER=Tool' -c 'LOCATION=x=y' -o '" +
                     pathOf("song.ogg") + "' '" + pathOf("in.wav") + "'"));
    CFileX file = fileNamed("song.ogg");
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata metadata;
    ASSERT_TRUE(CMediaFileRegistry::canIDFile(&file, &info, &metadata));
    EXPECT_EQ(info.getFileTypeID(), UInt32('OGG '));
    ASSERT_EQ(info.getNumAudioTrackMediaInfos(), 1u);
    CAudioTrackMediaInfo* track = info.getAudioTrackMediaInfoAtIndex(0);
    EXPECT_EQ(track->getCodecTypeID(), UInt32('Vorb'));
    EXPECT_EQ(track->getChannelMap(), 2);
    EXPECT_EQ(track->getSampleRate(), 44100.0f);
    EXPECT_EQ(track->getDuration().getSampleCount(), 33333);
    EXPECT_GT(track->getBitRate(), 0u);
    EXPECT_EQ(info.getString('VoTi'), CString("Song"));
    EXPECT_EQ(info.getString('VoEn'), CString("Tool"));
    EXPECT_EQ(info.getString('VoLo'), CString("x=y"));

    // Read through the file as oggdec reads it.
    ASSERT_TRUE(sRun("oggdec -Q -R -o '" + pathOf("ref.raw") + "' '" + pathOf("song.ogg") + "'"));
    std::vector<UInt8> expected = sReadFile(pathOf("ref.raw"));
    std::unique_ptr<CMediaFile> reader = CMediaFileRegistry::createReadMediaFile(&file, &info);
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->prepareForRead(), kNoError);
    TPtrArray<CAudioTrackMediaInfo*> formats = reader->getDecodingAudioTrackMediaInfos(0);
    ASSERT_EQ(formats.getCount(), 4u);
    reader->setDecodingAudioTrackMediaInfo(0, *formats.getAt(3));
    std::vector<UInt8> decoded;
    CAudioData data(6000);
    SAudioReadPosition position;
    ResultCode result = kNoError;
    for (int blocks = 0; (blocks < 1000) && (result == kNoError); blocks++) {
        result = reader->readAudioData(0, &data, position);
        const UInt8* bytes = static_cast<const UInt8*>(data.getBytes());
        decoded.insert(decoded.end(), bytes, bytes + data.getUsedByteCount());
    }
    EXPECT_EQ(result, kEndOfDataError);
    EXPECT_TRUE(decoded == expected);
}

TEST_F(OggMediaFile, IdentifiesOggFLACWhenTheStreamIsNotVorbis)
{
    makeWave("in.wav", 1, 12345);
    ASSERT_TRUE(
        sRun("flac -s -f --ogg -T TITLE=Flac -o '" + pathOf("flac.ogg") + "' '" + pathOf("in.wav") + "'"));
    CFileX file = fileNamed("flac.ogg");
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata metadata;
    ASSERT_TRUE(CMediaFileRegistry::canIDFile(&file, &info, &metadata));
    EXPECT_EQ(info.getFileTypeID(), UInt32('OGG '));
    ASSERT_EQ(info.getNumAudioTrackMediaInfos(), 1u);
    const CAudioTrackMediaInfo* track = info.getAudioTrackMediaInfoAtIndex(0);
    EXPECT_EQ(track->getCodecTypeID(), UInt32('FLAC'));
    EXPECT_EQ(track->getBits(), 16);
    EXPECT_EQ(track->getDuration().getSampleCount(), 12345);
    EXPECT_EQ(info.getString('FLTi'), CString("Flac"));
}

// ffmpeg leaves STREAMINFO's total at 0 in Ogg FLAC: the length comes from the last page's granule
// position, so that the file is not taken for one without audio.
TEST_F(OggMediaFile, OggFLACWithoutATotalTakesItsLengthFromTheLastPage)
{
    makeWave("in.wav", 2, 54321);
    ASSERT_TRUE(
        sRun("ffmpeg -v error -y -i '" + pathOf("in.wav") + "' -c:a flac -f ogg '" + pathOf("ff.ogg") + "'"));
    // The stream's own total is 0: the low 36 bits of STREAMINFO's bytes 10 to 17.
    std::string bytes = contentsOf("ff.ogg");
    size_t info = bytes.find("fLaC");
    ASSERT_NE(info, std::string::npos);
    ASSERT_EQ(bytes[info + 8 + 13] & 0x0F, 0);
    ASSERT_EQ(bytes.substr(info + 8 + 14, 4), std::string(4, '\0')) << "ffmpeg wrote a total";
    CFileX file = fileNamed("ff.ogg");
    CFileMediaInfo fileInfo(nullptr);
    CMediaFileMetadata metadata;
    ASSERT_TRUE(CMediaFileRegistry::canIDFile(&file, &fileInfo, &metadata));
    ASSERT_EQ(fileInfo.getNumAudioTrackMediaInfos(), 1u);
    const CAudioTrackMediaInfo* track = fileInfo.getAudioTrackMediaInfoAtIndex(0);
    EXPECT_EQ(track->getCodecTypeID(), UInt32('FLAC'));
    EXPECT_EQ(track->getDuration().getSampleCount(), 54321);
    EXPECT_GT(track->getBitRate(), 0u);
}

namespace {

// A reader of the file as the file units make one, delivering 16-bit little-endian samples.
std::unique_ptr<CMediaFile> sOpenOggReader(CFileX& file, CFileMediaInfo& info)
{
    std::unique_ptr<CMediaFile> reader = CMediaFileRegistry::createReadMediaFile(&file, &info);
    if (!reader || (reader->prepareForRead() != kNoError))
        return nullptr;
    TPtrArray<CAudioTrackMediaInfo*> formats = reader->getDecodingAudioTrackMediaInfos(0);
    reader->setDecodingAudioTrackMediaInfo(0, *formats.getAt(formats.getCount() - 1));
    return reader;
}

// Every byte from the position (a seek; without one, from where the reader stands) to the end; the code the
// reading ended with.
std::vector<UInt8> sReadFrom(CMediaFile& reader, std::optional<SInt64> position, ResultCode& ended)
{
    std::vector<UInt8> bytes;
    SAudioReadPosition request;
    if (position)
        request = {SAudioReadPosition::kModeSeek, CTimeInfo(CTimeInfo::kFormatSamples, *position, 44100)};
    CAudioData data(6000);
    for (int blocks = 0; blocks < 10000; blocks++) {
        ended = reader.readAudioData(0, &data, request);
        if (ended != kNoError)
            break;
        const UInt8* read = static_cast<const UInt8*>(data.getBytes());
        bytes.insert(bytes.end(), read, read + data.getUsedByteCount());
        request = SAudioReadPosition();
    }
    return bytes;
}

} // namespace

// Vorbis beside Theora video in one Ogg stream, as ffmpeg muxes them. libvorbisfile can't seek in such a
// stream when its audio takes one page (the video of under a second here), and no seek can go past the
// end: every position gives the whole decode's frames from there, and the end is the end.
TEST_F(OggMediaFile, VorbisBesideTheoraAnswersEverySeekWithFramesOrTheEnd)
{
    for (const char* seconds : {"0.75", "3"}) {
        SCOPED_TRACE(std::string(seconds) + " s");
        ASSERT_TRUE(sRun(std::string("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10:duration=") +
                         seconds + " -f lavfi -i sine=frequency=440:sample_rate=44100:duration=" + seconds +
                         " -c:v libtheora -c:a libvorbis -ac 2 -f ogg '" + pathOf("av.ogv") + "'"));
        CFileX file = fileNamed("av.ogv");
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata metadata;
        ASSERT_TRUE(CMediaFileRegistry::canIDFile(&file, &info, &metadata));
        ASSERT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID(), UInt32('Vorb'));
        SInt64 length = info.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount();
        EXPECT_EQ(length, SInt64(std::stod(seconds) * 44100));

        std::unique_ptr<CMediaFile> reader = sOpenOggReader(file, info);
        ASSERT_NE(reader, nullptr);
        ResultCode ended = kNoError;
        std::vector<UInt8> whole = sReadFrom(*reader, 0, ended);
        EXPECT_EQ(ended, kEndOfDataError);
        ASSERT_EQ(SInt64(whole.size()), length * 4);
        for (SInt64 position : {length / 3, SInt64(1), length - 5, length / 2 + 1, length * 9 / 10}) {
            SCOPED_TRACE(position);
            std::vector<UInt8> read = sReadFrom(*reader, position, ended);
            EXPECT_EQ(ended, kEndOfDataError);
            EXPECT_TRUE(read == std::vector<UInt8>(whole.begin() + position * 4, whole.end()));
        }
        for (SInt64 position : {length, length + 1000}) {
            SCOPED_TRACE(position);
            EXPECT_TRUE(sReadFrom(*reader, position, ended).empty());
            EXPECT_EQ(ended, kEndOfDataError);
        }
    }
}

// FLAC in Ogg whose pages hold only its headers, STREAMINFO's total left at 0 (ffmpeg's form of an empty
// recording): a file of no audio, which every read and seek ends at once.
TEST_F(OggMediaFile, OggFLACWithoutAudioPagesEndsAtEverySeek)
{
    ASSERT_TRUE(sRun("sox -n -r 44100 -c 2 -b 16 '" + pathOf("empty.wav") +
                     "' trim 0 0 && ffmpeg -v error -y "
                     "-i '" +
                     pathOf("empty.wav") + "' -c:a flac -f ogg '" + pathOf("empty.oga") + "'"));
    CFileX file = fileNamed("empty.oga");
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata metadata;
    ASSERT_TRUE(CMediaFileRegistry::canIDFile(&file, &info, &metadata));
    ASSERT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID(), UInt32('FLAC'));
    EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount(), 0);

    std::unique_ptr<CMediaFile> reader = sOpenOggReader(file, info);
    ASSERT_NE(reader, nullptr);
    CAudioData data(6000);
    EXPECT_EQ(reader->readAudioData(0, &data, SAudioReadPosition()), kEndOfDataError);
    for (SInt64 position : {0, 1, 44100}) {
        SCOPED_TRACE(position);
        ResultCode ended = kNoError;
        EXPECT_TRUE(sReadFrom(*reader, position, ended).empty());
        EXPECT_EQ(ended, kEndOfDataError);
    }
}

namespace {

// The Ogg pages of a file: where each starts and how long it is.
std::vector<std::pair<size_t, size_t>> sOggPages(const std::string& bytes)
{
    std::vector<std::pair<size_t, size_t>> pages;
    size_t at = 0;
    while ((at + 27 <= bytes.size()) && (bytes.compare(at, 4, "OggS") == 0)) {
        size_t segments = UInt8(bytes[at + 26]), length = 27 + segments;
        if (at + length > bytes.size())
            break;
        for (size_t segment = 0; segment < segments; segment++)
            length += UInt8(bytes[at + 27 + segment]);
        pages.emplace_back(at, length);
        at += length;
    }
    return pages;
}

UInt64 sGranule(const std::string& bytes, size_t page)
{
    UInt64 granule = 0;
    for (int b = 7; b >= 0; b--)
        granule = (granule << 8) | UInt8(bytes[page + 6 + size_t(b)]);
    return granule;
}

// Makes the checksum of the page of that length at the offset anew, after its bytes were changed.
void sRewriteChecksum(std::string& bytes, size_t page, size_t length)
{
    std::memset(&bytes[page + 22], 0, 4);
    UInt32 crc = 0;
    for (size_t at = page; at < page + length; at++) {
        crc ^= UInt32(UInt8(bytes[at])) << 24;
        for (int bit = 0; bit < 8; bit++)
            crc = ((crc & 0x80000000u) != 0) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int b = 0; b < 4; b++)
        bytes[page + 22 + size_t(b)] = char(crc >> (8 * b));
}

void sPutOggLittle32(std::string& bytes, size_t at, UInt32 value)
{
    for (size_t b = 0; b < 4; b++)
        bytes[at + b] = char(value >> (8 * b));
}

// Keeps the pages before the first that ends audio (the headers) and ends the stream on the last of them,
// as a recorder stopped before its first audio page would leave the file; the page's checksum is made anew.
bool sDropAudioPages(const std::string& path)
{
    std::string bytes = testfiles::sFileBytes(path);
    size_t kept = 0, last = std::string::npos;
    for (const auto& [at, length] : sOggPages(bytes)) {
        if (sGranule(bytes, at) != 0)
            break;
        last = at;
        kept = at + length;
    }
    if (last == std::string::npos)
        return false;
    bytes.resize(kept);
    bytes[last + 5] = char(bytes[last + 5] | 4);
    sRewriteChecksum(bytes, last, kept - last);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace

// Ogg FLAC as the flac tool writes it (the total in STREAMINFO) where few pages hold the audio: a quiet
// recording whose 163,392 frames take one page, and the same file with its audio pages gone. Every seek
// answers as the whole decode does, which is ffmpeg's: the frames from the position on, or the end. The
// file without its pages still states its frames: short of them, the end is the reader's word that none
// of them is there, as for any file that lost its audio.
TEST_F(OggMediaFile, OggFLACOfOneAudioPageOrNoneAnswersEverySeekAsTheWholeDecode)
{
    // Silence but for three short bursts, one of them in the last frame: the encoder's frames are so
    // small that one page holds them all.
    constexpr UInt32 kFrames = 163392;
    std::vector<UInt8> samples(size_t(kFrames) * 4, 0);
    for (UInt32 start : {40000u, 147000u, 163300u})
        for (UInt32 i = 0; i < 92; i++)
            for (UInt32 channel = 0; channel < 2; channel++) {
                auto value = SInt16(std::lround(
                    8000 * std::sin(2 * M_PI * (500 + 300 * channel) * i / 44100) * std::sin(M_PI * i / 92)));
                size_t at = (size_t(start + i) * 2 + channel) * 2;
                samples[at] = UInt8(UInt16(value));
                samples[at + 1] = UInt8(UInt16(value) >> 8);
            }
    sWriteFile(pathOf("quiet.wav"), sMakeWave(samples, 16, 16, 2, 44100));
    ASSERT_TRUE(sRun("flac -s -f --ogg -o '" + pathOf("one-page.oga") + "' '" + pathOf("quiet.wav") + "'"));
    std::string made = contentsOf("one-page.oga");
    size_t audioPages = 0;
    for (const auto& page : sOggPages(made))
        audioPages += (sGranule(made, page.first) != 0) ? 1 : 0;
    ASSERT_EQ(audioPages, 1u);
    ASSERT_EQ(sGranule(made, sOggPages(made).back().first), kFrames);
    std::filesystem::copy_file(pathOf("one-page.oga"), pathOf("no-audio.oga"));
    ASSERT_TRUE(sDropAudioPages(pathOf("no-audio.oga")));
    // ogginfo finds the stream whole, its end marked, with no data packets (and so exits with 1).
    ASSERT_TRUE(sRun("ogginfo '" + pathOf("no-audio.oga") + "' 2>&1 | grep -q 'Logical stream 1 ended'"));
    ASSERT_TRUE(sRun("! ogginfo '" + pathOf("no-audio.oga") + "' 2>&1 | grep -q 'Hole in data'"));

    // ffmpeg ends its decode of the file without audio with an error ("End of file"), having written
    // nothing.
    for (const auto& [name, ffmpegEndsWell] :
         {std::pair("one-page.oga", true), std::pair("no-audio.oga", false)}) {
        SCOPED_TRACE(name);
        std::filesystem::remove(pathOf("ffmpeg.raw"));
        EXPECT_EQ(bool(sRun("ffmpeg -v error -y -i '" + pathOf(name) + "' -f s16le -c:a pcm_s16le '" +
                            pathOf("ffmpeg.raw") + "'")),
                  ffmpegEndsWell);
        std::string theirs = contentsOf("ffmpeg.raw");
        CFileX file = fileNamed(name);
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata metadata;
        ASSERT_TRUE(CMediaFileRegistry::canIDFile(&file, &info, &metadata));
        std::unique_ptr<CMediaFile> reader = sOpenOggReader(file, info);
        ASSERT_NE(reader, nullptr);
        auto expectedEnd = [endsWell = ffmpegEndsWell](SInt64 position) {
            return (endsWell || (position >= kFrames)) ? kEndOfDataError
                                                             : kMediaFileCouldNotReadAudioTrackError;
        };
        CLogCapture log;
        ResultCode ended = kNoError;
        std::vector<UInt8> whole = sReadFrom(*reader, 0, ended);
        EXPECT_EQ(ended, expectedEnd(0));
        ASSERT_TRUE(whole == std::vector<UInt8>(theirs.begin(), theirs.end()))
            << whole.size() / 4 << " frames against ffmpeg's " << theirs.size() / 4;
        SInt64 length = SInt64(whole.size() / 4);
        for (SInt64 position :
             {SInt64(147052), SInt64(kFrames - 5), SInt64(kFrames / 3), SInt64(kFrames / 2 + 1),
              SInt64(kFrames * 9 / 10), SInt64(1), SInt64(kFrames), SInt64(kFrames + 1000)}) {
            SCOPED_TRACE(position);
            std::vector<UInt8> read = sReadFrom(*reader, position, ended);
            EXPECT_EQ(ended, expectedEnd(position));
            std::vector<UInt8> expected;
            if (position < length)
                expected.assign(whole.begin() + position * 4, whole.end());
            EXPECT_TRUE(read == expected) << read.size() / 4 << " frames read";
        }
        std::string logged = log.take();
        EXPECT_EQ(logged.find("decoding FLAC"), std::string::npos) << logged;
        if (!ffmpegEndsWell) {
            EXPECT_NE(logged.find("of its stated 163392 sample frames"), std::string::npos) << logged;
        }
    }
}

// Ogg FLAC whose comment block is damaged as other readers get past it, made from what the flac tool
// writes (STREAMINFO, the comments, a seek table and padding, each block a packet on its own page) and
// what ffmpeg writes (STREAMINFO and the comments, the last): a vendor length or a comment count that runs
// past the block, up to the largest counts; the comment block marked as the last before the blocks after
// it; the comment block that ends the header with its mark cleared; beside them, STREAMINFO giving every
// block a size the frames don't have; the first audio page failing its checksum, with STREAMINFO's sizes
// right or not. libFLAC gives up on such a header, reads on into the audio or misplaces every frame after
// the first; here the file is identified with the comments that lie whole in the block, every sample decodes
// as ffmpeg decodes the damaged file, reads from seeks go on to the end as that decode does (a read from the
// start or a seek into audio that was lost fails), and the log says what was skipped or set right.
TEST_F(OggMediaFile, OggFLACWithADamagedCommentBlockKeepsItsAudioAndTheCommentsThatCanBeRead)
{
    // STREAMINFO, on the first page after the mapping's header, giving every block 65535 samples.
    static const auto blockSizes65535 = [](std::string& ogg, size_t, size_t, size_t) {
        const auto [page, pageLength] = sOggPages(ogg).front();
        const size_t streamInfo = page + 27 + UInt8(ogg[page + 26]) + 13 + 4;
        std::fill(ogg.begin() + SInt64(streamInfo), ogg.begin() + SInt64(streamInfo) + 4, char(0xFF));
        sRewriteChecksum(ogg, page, pageLength);
    };
    // The first page on which an audio packet begins, its checksum broken: libogg passes it over, and ffmpeg
    // decodes the frames after it.
    static const auto loseFirstAudioPage = [](std::string& ogg, size_t, size_t, size_t) {
        for (const auto& [page, pageLength] : sOggPages(ogg)) {
            const size_t body = page + 27 + UInt8(ogg[page + 26]);
            if (((ogg[page + 5] & 1) == 0) && (UInt8(ogg[body]) == 0xFF) &&
                ((UInt8(ogg[body + 1]) & 0xFE) == 0xF8)) {
                ogg[page + 22] = char(ogg[page + 22] ^ 0xFF);
                return;
            }
        }
    };
    struct SCase
    {
        const char* mName;
        const char* mSource;
        // Patches the comment block (its header at the offset; the vendor string's length and the comment
        // count at theirs).
        void (*mPatch)(std::string& ogg, size_t header, size_t vendorLength, size_t count);
        bool mCommentsRead;
        const char* mLogged;
        // Whether the first audio page is lost: ffmpeg's decode begins after it, reads from the frames
        // there on are that decode, and a read from the start or a seek into the lost frames fails.
        bool mAudioLost = false;
    };
    const SCase cases[] = {
        {"vendor length past the block", "flac.oga",
         [](std::string& ogg, size_t, size_t vendorLength, size_t) {
             sPutOggLittle32(ogg, vendorLength, 0x01000000);
         },
         false, "the vendor string of 16777216 bytes runs past the comment block"},
        {"comment count past the block", "flac.oga",
         [](std::string& ogg, size_t, size_t, size_t count) { sPutOggLittle32(ogg, count, 0x01000000); },
         true, "says it holds 16777216 comments, but only 2 lie whole inside it"},
        {"comment count 2^31 - 1", "flac.oga",
         [](std::string& ogg, size_t, size_t, size_t count) { sPutOggLittle32(ogg, count, 0x7FFFFFFF); },
         true, "says it holds 2147483647 comments, but only 2 lie whole inside it"},
        {"comment count 2^32 - 1", "flac.oga",
         [](std::string& ogg, size_t, size_t, size_t count) { sPutOggLittle32(ogg, count, 0xFFFFFFFF); },
         true, "says it holds 4294967295 comments, but only 2 lie whole inside it"},
        {"comment block marked as the last before the seek table and the padding", "flac.oga",
         [](std::string& ogg, size_t header, size_t, size_t) { ogg[header] = char(ogg[header] | 0x80); },
         true, "marked as the last: skipped 2 header blocks"},
        {"the comment block ending the header without its mark", "ffmpeg.oga",
         [](std::string& ogg, size_t header, size_t, size_t) { ogg[header] = char(ogg[header] & 0x7F); },
         true, "The last header block is not marked as the last"},
        // The tool's frames hold 4096 samples each, ffmpeg's 4608.
        {"STREAMINFO block sizes of 65535", "flac.oga", blockSizes65535, true,
         "says every block holds 65535 samples, but the frames hold 4096"},
        {"STREAMINFO block sizes of 65535 in ffmpeg's stream", "ffmpeg.oga", blockSizes65535, true,
         "says every block holds 65535 samples, but the frames hold 4608"},
        // The repair takes the frames' size from the first audio packet that can be read.
        {"the first audio page failing its checksum", "flac.oga", loseFirstAudioPage, true,
         "There is no audio at sample 4097: the stream's audio goes on at sample", true},
        {"the first audio page failing its checksum and STREAMINFO block sizes of 65535", "flac.oga",
         [](std::string& ogg, size_t header, size_t vendorLength, size_t count) {
             loseFirstAudioPage(ogg, header, vendorLength, count);
             blockSizes65535(ogg, header, vendorLength, count);
         },
         true, "says every block holds 65535 samples, but the frames hold 4096", true},
    };
    makeWave("in.wav", 2, 24000);
    ASSERT_TRUE(sRun("flac -s -f --ogg -T title=Song -T ARTIST=Someone -o '" + pathOf("flac.oga") + "' '" +
                     pathOf("in.wav") + "'"));
    ASSERT_TRUE(sRun("ffmpeg -v error -y -i '" + pathOf("in.wav") +
                     "' -c:a flac -metadata title=Song -metadata ARTIST=Someone '" + pathOf("ffmpeg.oga") +
                     "'"));

    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::string damaged = contentsOf(c.mSource);
        // The comment block is the second page's packet: its header, then the vendor string's length.
        std::vector<std::pair<size_t, size_t>> pages = sOggPages(damaged);
        ASSERT_GE(pages.size(), 3u);
        const auto [page, pageLength] = pages[1];
        const size_t header = page + 27 + UInt8(damaged[page + 26]);
        ASSERT_EQ(damaged[header] & 0x7F, 4);
        const size_t vendorLength = header + 4;
        const size_t count =
            vendorLength + 4 + sLittle32(reinterpret_cast<const UInt8*>(&damaged[vendorLength]));
        c.mPatch(damaged, header, vendorLength, count);
        sRewriteChecksum(damaged, page, pageLength);
        {
            std::ofstream out(pathOf("damaged.oga"), std::ios::binary | std::ios::trunc);
            out.write(damaged.data(), std::streamsize(damaged.size()));
        }
        ASSERT_TRUE(sRun("ffmpeg -v error -y -i '" + pathOf("damaged.oga") + "' -f s16le -c:a pcm_s16le '" +
                         pathOf("ffmpeg.raw") + "'"));
        const std::string theirs = contentsOf("ffmpeg.raw");
        // The frames ffmpeg's decode lacks at the start.
        const SInt64 lost = 24000 - SInt64(theirs.size() / 4);
        if (c.mAudioLost) {
            ASSERT_GT(lost, 4097);
            ASSERT_LT(lost, 20000);
        } else {
            ASSERT_EQ(lost, 0);
        }

        CFileX file = fileNamed("damaged.oga");
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata metadata;
        // The log is taken before anything is checked: a failure said while it is captured is lost.
        CLogCapture identificationLog;
        bool identified = CMediaFileRegistry::canIDFile(&file, &info, &metadata);
        std::string logged = identificationLog.take();
        EXPECT_TRUE(identified) << logged;
        if (!identified || (info.getNumAudioTrackMediaInfos() != 1))
            continue;
        EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID(), UInt32('FLAC'));
        EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount(), 24000);
        EXPECT_EQ(info.hasValue('FLTi'), c.mCommentsRead);
        if (c.mCommentsRead) {
            EXPECT_EQ(info.getString('FLTi'), CString("Song"));
            EXPECT_EQ(info.getString('FLAr'), CString("Someone"));
        }

        std::unique_ptr<CMediaFile> reader = sOpenOggReader(file, info);
        ASSERT_NE(reader, nullptr);
        CLogCapture readingLog;
        ResultCode ended = kNoError;
        // As a file reader reads: on from the start, without a seek. Where the first audio page is lost, the
        // read comes to the loss at once: the frames after it stand at their own positions, never at 0.
        std::vector<UInt8> ours = sReadFrom(*reader, std::nullopt, ended);
        if (c.mAudioLost) {
            EXPECT_NE(ended, kNoError);
            EXPECT_NE(ended, kEndOfDataError);
            EXPECT_TRUE(ours.empty()) << ours.size() / 4 << " frames from the start";
        } else {
            EXPECT_EQ(ended, kEndOfDataError);
            EXPECT_TRUE(ours == std::vector<UInt8>(theirs.begin(), theirs.end()))
                << ours.size() / 4 << " frames against ffmpeg's " << theirs.size() / 4;
        }
        for (SInt64 target : {SInt64(4097), SInt64(9000), SInt64(15001), SInt64(20001), SInt64(23999)}) {
            std::vector<UInt8> fromSeek = sReadFrom(*reader, target, ended);
            if (target < lost) {
                EXPECT_NE(ended, kNoError);
                EXPECT_NE(ended, kEndOfDataError);
                EXPECT_TRUE(fromSeek.empty()) << fromSeek.size() / 4 << " frames from the seek to " << target;
                continue;
            }
            EXPECT_EQ(ended, kEndOfDataError);
            EXPECT_TRUE(fromSeek == std::vector<UInt8>(theirs.begin() + (target - lost) * 4, theirs.end()))
                << fromSeek.size() / 4 << " frames from the seek to " << target;
        }
        logged += readingLog.take();
        EXPECT_NE(logged.find(c.mLogged), std::string::npos) << logged;
        if (c.mAudioLost) {
            EXPECT_NE(logged.find("The audio from sample 0 to sample " + std::to_string(lost) + " is lost"),
                      std::string::npos)
                << logged;
        }
    }
}

namespace {

// STREAMINFO's least and greatest block sizes, on the first page after the mapping's header.
void sSetStreamInfoBlockSizes(std::string& ogg, UInt16 least, UInt16 greatest)
{
    const auto [page, pageLength] = sOggPages(ogg).front();
    const size_t streamInfo = page + 27 + UInt8(ogg[page + 26]) + 13 + 4;
    ogg[streamInfo] = char(least >> 8);
    ogg[streamInfo + 1] = char(least);
    ogg[streamInfo + 2] = char(greatest >> 8);
    ogg[streamInfo + 3] = char(greatest);
    sRewriteChecksum(ogg, page, pageLength);
}

// The index of the first page on which an audio packet (a frame) begins.
size_t sFirstAudioPage(const std::string& ogg)
{
    std::vector<std::pair<size_t, size_t>> pages = sOggPages(ogg);
    for (size_t index = 1; index < pages.size(); index++) {
        const size_t body = pages[index].first + 27 + UInt8(ogg[pages[index].first + 26]);
        if (((ogg[pages[index].first + 5] & 1) == 0) && (UInt8(ogg[body]) == 0xFF) &&
            ((UInt8(ogg[body + 1]) & 0xFE) == 0xF8))
            return index;
    }
    return pages.size();
}

} // namespace

// Ogg FLAC as the flac tool writes it by default, one page lost or the page layout damaged as a disk or a
// transfer damages it: an audio page in the middle failing its checksum or missing, the last header page
// failing its checksum or missing, the first audio page missing, bytes between pages, with STREAMINFO's block
// sizes right or lying (where the header walk gives up, the block sizes are still set from the first frame).
// ffmpeg reads every one of them: it leaves out what was lost and goes on with the frames after it. Here a
// read hands out at each position what ffmpeg's decode holds there, from the start and from positions; a
// read that comes to lost audio is refused (never answered with zeros, nor with the audio after the loss
// at its positions), and a read from after the loss gives the stream's audio at its own positions.
TEST_F(OggMediaFile, OggFLACWithAPageLostReadsAsFFmpegOrRefusesWhereTheAudioIsLost)
{
    constexpr SInt64 kFrames = 132300;
    struct SCase
    {
        const char* mName;
        void (*mDamage)(std::string& ogg);
        // The frames lost, as ffmpeg's decode lacks them: from the first to the end of the one page (none
        // where they are equal).
        SInt64 mLostFrom;
        SInt64 mLostTo;
    };
    constexpr SInt64 kNone = 0;
    // The second audio page after the first: frames 16384 to 32767 at the tool's 4096 a frame and four
    // frames a page.
    static const auto middlePage = [](const std::string& ogg) { return sFirstAudioPage(ogg) + 1; };
    constexpr SInt64 kMiddleFrom = 16384, kMiddleTo = 32768;
    // Bytes that are no page, before the page of that index.
    static const auto insertJunk = [](std::string& ogg, size_t page) {
        ogg.insert(sOggPages(ogg)[page].first, "not a page, but what a transfer left between two of them");
    };
    const SCase cases[] = {
        {"an audio page in the middle failing its checksum",
         [](std::string& ogg) {
             const size_t page = sOggPages(ogg)[middlePage(ogg)].first;
             ogg[page + 22] = char(ogg[page + 22] ^ 0x5A);
         },
         kMiddleFrom, kMiddleTo},
        {"an audio page in the middle missing",
         [](std::string& ogg) {
             const auto [page, length] = sOggPages(ogg)[middlePage(ogg)];
             ogg.erase(page, length);
         },
         kMiddleFrom, kMiddleTo},
        {"an audio page in the middle missing, STREAMINFO block sizes of 16 to 65535",
         [](std::string& ogg) {
             const auto [page, length] = sOggPages(ogg)[middlePage(ogg)];
             ogg.erase(page, length);
             sSetStreamInfoBlockSizes(ogg, 16, 65535);
         },
         kMiddleFrom, kMiddleTo},
        {"the last header page failing its checksum",
         [](std::string& ogg) {
             const size_t page = sOggPages(ogg)[sFirstAudioPage(ogg) - 1].first;
             ogg[page + 22] = char(ogg[page + 22] ^ 0x5A);
         },
         kNone, kNone},
        {"the last header page missing",
         [](std::string& ogg) {
             const auto [page, length] = sOggPages(ogg)[sFirstAudioPage(ogg) - 1];
             ogg.erase(page, length);
         },
         kNone, kNone},
        {"the last header page missing, STREAMINFO block sizes of 16 to 65535",
         [](std::string& ogg) {
             const auto [page, length] = sOggPages(ogg)[sFirstAudioPage(ogg) - 1];
             ogg.erase(page, length);
             sSetStreamInfoBlockSizes(ogg, 16, 65535);
         },
         kNone, kNone},
        {"bytes between the header and the audio, STREAMINFO block sizes of 65535",
         [](std::string& ogg) {
             insertJunk(ogg, sFirstAudioPage(ogg));
             sSetStreamInfoBlockSizes(ogg, 65535, 65535);
         },
         kNone, kNone},
        {"bytes between the header and the audio, STREAMINFO block sizes of 16 to 65535",
         [](std::string& ogg) {
             insertJunk(ogg, sFirstAudioPage(ogg));
             sSetStreamInfoBlockSizes(ogg, 16, 65535);
         },
         kNone, kNone},
        {"bytes between two header pages, STREAMINFO block sizes of 16 to 65535",
         [](std::string& ogg) {
             insertJunk(ogg, 1);
             sSetStreamInfoBlockSizes(ogg, 16, 65535);
         },
         kNone, kNone},
        {"the first audio page missing, STREAMINFO block sizes of 65535",
         [](std::string& ogg) {
             const auto [page, length] = sOggPages(ogg)[sFirstAudioPage(ogg)];
             ogg.erase(page, length);
             sSetStreamInfoBlockSizes(ogg, 65535, 65535);
         },
         0, kMiddleFrom},
        {"the first audio page missing, STREAMINFO block sizes of 16 to 65535",
         [](std::string& ogg) {
             const auto [page, length] = sOggPages(ogg)[sFirstAudioPage(ogg)];
             ogg.erase(page, length);
             sSetStreamInfoBlockSizes(ogg, 16, 65535);
         },
         0, kMiddleFrom},
        {"a header page in the middle failing its checksum, STREAMINFO block sizes of 65535",
         [](std::string& ogg) {
             sSetStreamInfoBlockSizes(ogg, 65535, 65535);
             const size_t page = sOggPages(ogg)[1].first;
             ogg[page + 22] = char(ogg[page + 22] ^ 0x5A);
         },
         kNone, kNone},
    };
    makeWave("in.wav", 2, UInt32(kFrames));
    ASSERT_TRUE(sRun("flac -s -f --ogg -o '" + pathOf("flac.oga") + "' '" + pathOf("in.wav") + "'"));
    ASSERT_TRUE(sRun("ffmpeg -v error -y -i '" + pathOf("flac.oga") + "' -f s16le -c:a pcm_s16le '" +
                     pathOf("whole.raw") + "'"));
    const std::string undamaged = contentsOf("whole.raw");
    ASSERT_EQ(SInt64(undamaged.size()), kFrames * 4);
    {
        // The layout the damage is made for: header pages, then audio pages of four frames of 4096.
        const std::string ogg = contentsOf("flac.oga");
        const size_t audio = sFirstAudioPage(ogg);
        ASSERT_GE(audio, 2u);
        ASSERT_EQ(sGranule(ogg, sOggPages(ogg)[audio].first), 16384u);
        ASSERT_EQ(sGranule(ogg, sOggPages(ogg)[audio + 1].first), 32768u);
    }
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::string damaged = contentsOf("flac.oga");
        c.mDamage(damaged);
        {
            std::ofstream out(pathOf("damaged.oga"), std::ios::binary | std::ios::trunc);
            out.write(damaged.data(), std::streamsize(damaged.size()));
        }
        std::filesystem::remove(pathOf("ffmpeg.raw"));
        sRun("ffmpeg -v quiet -y -i '" + pathOf("damaged.oga") + "' -f s16le -c:a pcm_s16le '" +
             pathOf("ffmpeg.raw") + "'");
        const std::string theirs = contentsOf("ffmpeg.raw");
        // ffmpeg leaves the lost frames out and decodes every other one.
        const SInt64 lostFrom = c.mLostFrom, lostTo = c.mLostTo;
        const bool audioLost = lostTo > lostFrom;
        const SInt64 lost = lostTo - lostFrom;
        ASSERT_EQ(SInt64(theirs.size()) / 4, kFrames - lost);
        ASSERT_EQ(theirs.substr(0, size_t(lostFrom) * 4), undamaged.substr(0, size_t(lostFrom) * 4));

        CFileX file = fileNamed("damaged.oga");
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata metadata;
        CLogCapture log;
        bool identified = CMediaFileRegistry::canIDFile(&file, &info, &metadata);
        std::string logged = log.take();
        EXPECT_TRUE(identified) << logged;
        if (!identified)
            continue;
        EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount(), kFrames);
        std::unique_ptr<CMediaFile> reader = sOpenOggReader(file, info);
        ASSERT_NE(reader, nullptr);
        CLogCapture readingLog;

        // What a read from the position must hand out, and whether it ends at the end: ffmpeg's frames
        // up to a loss (a read that comes to it is refused), the stream's own after it.
        auto expected = [&](SInt64 position) {
            if (!audioLost)
                return std::pair(theirs.substr(std::min(size_t(position) * 4, theirs.size())), true);
            if (position < lostFrom)
                return std::pair(theirs.substr(size_t(position) * 4, size_t(lostFrom - position) * 4), false);
            if (position < lostTo)
                return std::pair(std::string(), false);
            return std::pair(theirs.substr(std::min(size_t(position - lost) * 4, theirs.size())), true);
        };
        for (std::optional<SInt64> position :
             {std::optional<SInt64>(), std::optional<SInt64>(1152), std::optional<SInt64>(4000),
              std::optional<SInt64>(kMiddleFrom - 5), std::optional<SInt64>(kMiddleFrom + 100),
              std::optional<SInt64>(kMiddleTo), std::optional<SInt64>(kMiddleTo + 4097),
              std::optional<SInt64>(kFrames - 3), std::optional<SInt64>(0)}) {
            SCOPED_TRACE(position ? std::to_string(*position) : std::string("from the start"));
            ResultCode ended = kNoError;
            std::vector<UInt8> ours = sReadFrom(*reader, position, ended);
            const auto [frames, toTheEnd] = expected(position.value_or(0));
            EXPECT_TRUE(ours == std::vector<UInt8>(frames.begin(), frames.end()))
                << ours.size() / 4 << " frames against " << frames.size() / 4;
            if (toTheEnd) {
                EXPECT_EQ(ended, kEndOfDataError);
            } else {
                EXPECT_NE(ended, kEndOfDataError);
                EXPECT_NE(ended, kNoError);
            }
        }
        logged += readingLog.take();
        if (audioLost) {
            EXPECT_NE(logged.find("The audio from sample " + std::to_string(lostFrom) + " to sample " +
                                  std::to_string(lostTo) + " is lost"),
                      std::string::npos)
                << logged;
        }
    }
}

TEST_F(OggMediaFile, OtherFilesAreNotIdentified)
{
    makeWave("in.wav", 1, 4000);
    ASSERT_TRUE(sRun("ffmpeg -v error -y -i '" + pathOf("in.wav") + "' -c:a libopus -f ogg '" +
                     pathOf("opus.ogg") + "'"));
    ASSERT_TRUE(sRun("oggenc -Q -o '" + pathOf("song.ogg") + "' '" + pathOf("in.wav") + "'"));
    std::vector<UInt8> vorbis = sReadFile(pathOf("song.ogg"));
    sWriteFile(pathOf("short.ogg"), {'O', 'g', 'g'});
    sWriteFile(pathOf("magic.ogg"), {'O', 'g', 'g', 'S'});
    sWriteFile(pathOf("cut.ogg"), std::vector<UInt8>(vorbis.begin(), vorbis.begin() + 60));
    for (const char* name : {"opus.ogg", "short.ogg", "magic.ogg", "cut.ogg", "in.wav"}) {
        SCOPED_TRACE(name);
        CFileX file = fileNamed(name);
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata metadata;
        CLogCapture log;
        EXPECT_FALSE(CMediaFileRegistry::canIDFile(&file, &info, &metadata));
        EXPECT_NE(info.getFileTypeID(), UInt32('OGG '));
    }
}

TEST_F(OggMediaFile, WritesOggVorbisTheToolsAcceptWithItsLengthAndBitRate)
{
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForType('OGG ');
    ASSERT_NE(writeInfo, nullptr);
    ASSERT_NE(writeInfo->getDefaultAudioCodecEncodingSettings(), nullptr);
    EXPECT_EQ(writeInfo->getDefaultAudioCodecEncodingSettings()->mCodecID, UInt32('Vorb'));

    std::vector<UInt8> samples = makeWave("in.wav", 2, 44100);
    CMetadataObject tags;
    tags.setString('VoTi', CString("Written"));
    tags.setString('VoLi', CString("CC=BY"));
    tags.setString('VoEn', CString("Not Us"));
    // The stream serial must not come from, or disturb, the process-wide generator.
    std::srand(1234);
    int expectedRandom = std::rand();
    std::srand(1234);
    std::string logged;
    std::unique_ptr<CMediaFile> writer = write("out.ogg", 'Vorb', samples, 2, &tags, logged);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(std::rand(), expectedRandom);
    EXPECT_NE(logged.find("Ogg Media File - Creating (Vorbis, 32 bits,      44100 Hz, 2 channels)"),
              std::string::npos)
        << logged;
    const CAudioTrackMediaInfo* track = writer->getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    EXPECT_EQ(track->getDuration().getSampleCount(), 44100);
    UInt64 size = std::filesystem::file_size(pathOf("out.ogg"));
    EXPECT_EQ(track->getBitRate(), UInt32(double(size) * 8.0 * 44100.0 / 44100.0));
    writer.reset();

    std::string info = sOutputOf("ogginfo '" + pathOf("out.ogg") + "' 2>&1");
    EXPECT_EQ(info.find("WARNING"), std::string::npos) << info;
    EXPECT_EQ(info.find("ERROR"), std::string::npos) << info;
    EXPECT_TRUE(sRun("ogginfo -q '" + pathOf("out.ogg") + "' >/dev/null"));
    EXPECT_EQ(sOutputOf("vorbiscomment -l '" + pathOf("out.ogg") + "'"),
              "ENCODER=" + CMacOSApplication::getNameAndVersion().getUTF8String() +
                  "\nLICENSE=CC=BY\nTITLE=Written\n");
    EXPECT_TRUE(sRun("oggdec -Q -R -o '" + pathOf("back.raw") + "' '" + pathOf("out.ogg") + "'"));
    EXPECT_EQ(sReadFile(pathOf("back.raw")).size(), samples.size());

    // Read back here: the length, and ENCODER in its item.
    CFileX file = fileNamed("out.ogg");
    CFileMediaInfo readInfo(nullptr);
    CMediaFileMetadata metadata;
    ASSERT_TRUE(CMediaFileRegistry::canIDFile(&file, &readInfo, &metadata));
    EXPECT_EQ(readInfo.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount(), 44100);
    EXPECT_EQ(readInfo.getString('VoEn'), CMacOSApplication::getNameAndVersion());
    EXPECT_EQ(readInfo.getString('VoLi'), CString("CC=BY"));

    // Two files never share a serial number.
    std::unique_ptr<CMediaFile> second = write("second.ogg", 'Vorb', samples, 2, nullptr, logged);
    second.reset();
    EXPECT_NE(sPageSerial(sSplitPages(sReadFile(pathOf("out.ogg")))[0]),
              sPageSerial(sSplitPages(sReadFile(pathOf("second.ogg")))[0]));
}

TEST_F(OggMediaFile, WritesOggFLACWithItsFinalSampleCount)
{
    std::vector<UInt8> samples = makeWave("in.wav", 2, 30001);
    CMetadataObject tags;
    tags.setString('FLTi', CString("Flac Title"));
    std::string logged;
    std::unique_ptr<CMediaFile> writer = write("out.ogg", 'FLAC', samples, 2, &tags, logged);
    ASSERT_NE(writer, nullptr);
    EXPECT_NE(logged.find("Ogg Media File - Creating (FLAC, 16 bits,      44100 Hz, 2 channels)"),
              std::string::npos)
        << logged;
    const CAudioTrackMediaInfo* track = writer->getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    EXPECT_EQ(track->getDuration().getSampleCount(), 30001);
    UInt64 size = std::filesystem::file_size(pathOf("out.ogg"));
    EXPECT_EQ(track->getBitRate(), UInt32(double(size) * 8.0 * 44100.0 / 30001.0));
    writer.reset();

    EXPECT_TRUE(sRun("flac -s -t '" + pathOf("out.ogg") + "'"));
    EXPECT_TRUE(sRun("flac -s -f -d --ogg -o '" + pathOf("back.wav") + "' '" + pathOf("out.ogg") + "'"));
    EXPECT_TRUE(sWaveData(sReadFile(pathOf("back.wav"))) == samples);

    CFileX file = fileNamed("out.ogg");
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata metadata;
    ASSERT_TRUE(CMediaFileRegistry::canIDFile(&file, &info, &metadata));
    EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID(), UInt32('FLAC'));
    EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount(), 30001);
    EXPECT_EQ(info.getString('FLTi'), CString("Flac Title"));
}

// Channels that are not FLAC's own speakers for their count are named by the mask comment, as in a native
// FLAC file: the flac tool decodes the file into a WAVE file of that mask, and our reader reads the layout,
// or the mask of speakers no layout has.
TEST_F(OggMediaFile, WritesOggFLACSurroundWithItsChannelMask)
{
    struct SCase
    {
        const char* mName;
        UInt16 mLayout;
        UInt32 mChannels;
        UInt32 mMask;
    };
    const SCase cases[] = {
        {"5.1 with side surrounds", 0x0706, 6, 0x60F},
        {"7.1 with a front-centre pair", 0x0108, 8, 0xFF},
        {"the top front pair beside a 3.1", getUnnamedChannelMap(6), 6, 0x500F},
        {"a front left and a centre", getUnnamedChannelMap(2), 2, 0x5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<UInt8> samples = sPack(sSignal(4800, c.mChannels, 16), 16, 16);
        std::string logged;
        const UInt32 unnamedMask = isUnnamedChannelMap(c.mLayout) ? c.mMask : 0;
        ASSERT_NE(
            write("surround.ogg", 'FLAC', samples, c.mChannels, nullptr, logged, c.mLayout, unnamedMask),
            nullptr);

        ASSERT_TRUE(
            sRun("flac -s -f -d --ogg -o '" + pathOf("back.wav") + "' '" + pathOf("surround.ogg") + "'"));
        EXPECT_EQ(speakertones::waveFormatTagAndMask(pathOf("back.wav")), std::make_pair(0xFFFEu, c.mMask));
        std::vector<UInt8> back = sReadFile(pathOf("back.wav"));
        EXPECT_TRUE(sWaveData(back) == samples);

        CFileX file = fileNamed("surround.ogg");
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata metadata;
        ASSERT_TRUE(CMediaFileRegistry::canIDFile(&file, &info, &metadata));
        EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getChannelMap(), c.mLayout);
        EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getChannelMask(), unnamedMask);
    }
}

TEST_F(OggMediaFile, TheSettingsChooseTheExtension)
{
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForType('OGG ');
    ASSERT_NE(writeInfo, nullptr);
    SOggMediaFileSettings custom;
    custom.mUseCustomExtension = true;
    custom.mCustomExtension = CString("oga");
    SOggMediaFileSettings unsafe = custom;
    unsafe.mCustomExtension = CString("../x");
    SOggMediaFileSettings unused = custom;
    unused.mUseCustomExtension = false;
    struct SCase
    {
        const char* mName;
        CData mSettings;
        const char* mExpected;
    };
    const SCase cases[] = {
        {"custom", custom.getData(), "oga"},
        {"empty", CData(), "ogg"},
        {"custom but not chosen", unused.getData(), "ogg"},
        {"a custom extension that would leave the folder", unsafe.getData(), "ogg"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CFileMediaInfo info(nullptr);
        info.setFileSettings(c.mSettings);
        CLogCapture log;
        TArray<CString> extensions = CMediaFileRegistry::getWriteExtensions(writeInfo, &info);
        ASSERT_EQ(extensions.getCount(), 1u);
        EXPECT_EQ(extensions.getAt(0), CString(c.mExpected));
    }
}
