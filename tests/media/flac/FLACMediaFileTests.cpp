// FLAC files through the media file registry: identified, read and written as the importer and the file
// units do it, checked against the flac tools.
#include "media/flac/CFLACMediaFile.h"

#include "../../LogCapture.h"
#include "../../TemporaryFolder.h"
#include "../SingleFormatFixture.h"
#include "FLACTestSupport.h"
#include "framework/CMacOSApplication.h"
#include "library/CMediaFileMetadata.h"
#include "library/CMetadataValueStorage.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/flac/FLACMediaFileSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace flactest;

namespace {

class FLACMediaFile : public CSingleFormatFixture<&CFLACMediaFile::registerFileType>
{
protected:
    // A file the flac tool made of generated samples (named name.flac), and its samples as `flac -d`
    // gives them.
    std::vector<UInt8> makeFile(const std::string& name, UInt32 bits, UInt32 channels, UInt32 rate,
                                UInt32 frames, const std::string& options)
    {
        std::vector<UInt8> data = sPack(sSignal(frames, channels, bits), bits, bits);
        sWriteFile(pathOf("in.wav"), sMakeWave(data, bits, bits, channels, rate));
        EXPECT_TRUE(sRun("flac -s -f " + options + " -o '" + pathOf(name) + "' '" + pathOf("in.wav") + "'"));
        EXPECT_TRUE(sRun("flac -s -f -d -o '" + pathOf("ref.wav") + "' '" + pathOf(name) + "'"));
        return sWaveData(sReadFile(pathOf("ref.wav")));
    }
};

CFileMediaInfo* sWriteInfo(UInt8 bits, UInt16 channels, Float32 rate)
{
    auto* info = new CFileMediaInfo(nullptr);
    info->setFileTypeID('FLAC');
    CAudioTrackMediaInfo* track = info->addAudioTrackMediaInfo();
    track->setCodecTypeID('FLAC');
    track->setBits(bits);
    track->setChannelMap(channels);
    track->setSampleRate(rate);
    return info;
}

void sPutFLACLittle32(std::vector<UInt8>& bytes, size_t at, UInt32 value)
{
    for (size_t i = 0; i < 4; i++)
        bytes[at + i] = UInt8(value >> (8 * i));
}

// A reader of the file's first track in the decoder's own form, or null with the step that failed said.
std::unique_ptr<CMediaFile> sOpenFLACReader(CFileX& file, CFileMediaInfo& info)
{
    std::unique_ptr<CMediaFile> reader = CMediaFileRegistry::createReadMediaFile(&file, &info);
    if (!reader) {
        ADD_FAILURE() << "no reader made";
        return nullptr;
    }
    if (reader->prepareForRead() != kNoError) {
        ADD_FAILURE() << "the reader could not be prepared";
        return nullptr;
    }
    TPtrArray<CAudioTrackMediaInfo*> formats = reader->getDecodingAudioTrackMediaInfos(0);
    if (formats.getCount() != 1) {
        ADD_FAILURE() << formats.getCount() << " decoding forms offered";
        return nullptr;
    }
    reader->setDecodingAudioTrackMediaInfo(0, *formats.getAt(0));
    return reader;
}

// Reads on from where the reader is to the end of its data; `result` is what the last read said.
std::vector<UInt8> sReadToEnd(CMediaFile& reader, ResultCode& result)
{
    std::vector<UInt8> decoded;
    CAudioData data(1000);
    SAudioReadPosition position;
    result = kNoError;
    for (int blocks = 0; (blocks < 1000) && (result == kNoError); blocks++) {
        result = reader.readAudioData(0, &data, position);
        const UInt8* bytes = static_cast<const UInt8*>(data.getBytes());
        decoded.insert(decoded.end(), bytes, bytes + data.getUsedByteCount());
    }
    return decoded;
}

} // namespace

TEST_F(FLACMediaFile, IsIdentifiedWithItsFormatCommentsAndBitRateAndReadToItsLastFrame)
{
    // 29,999 frames: the file's size is no multiple of the decoder's reads.
    std::vector<UInt8> reference =
        makeFile("song.flac", 24, 2, 48000, 29999, "-5 -T title=Song -T ARTIST=a=b -T MOOD=calm");
    CFileX file = fileNamed("song.flac");
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata metadata;
    CLogCapture log;
    ASSERT_TRUE(CMediaFileRegistry::canIDFile(&file, &info, &metadata));
    EXPECT_NE(log.take().find("FLAC Audio Codec - Unknown metadata: \"MOOD\": \"calm\""), std::string::npos);
    EXPECT_EQ(info.getFileTypeID(), UInt32('FLAC'));
    ASSERT_EQ(info.getNumAudioTrackMediaInfos(), 1u);
    CAudioTrackMediaInfo* track = info.getAudioTrackMediaInfoAtIndex(0);
    EXPECT_EQ(track->getCodecTypeID(), UInt32('FLAC'));
    EXPECT_EQ(track->getBits(), 24);
    EXPECT_EQ(track->getSampleRate(), 48000.0f);
    EXPECT_EQ(track->getChannelMap(), 2);
    EXPECT_EQ(track->getDuration().getSampleCount(), 29999);
    UInt64 size = std::filesystem::file_size(pathOf("song.flac"));
    EXPECT_NEAR(double(track->getBitRate()), double(size) * 8 / (29999.0 / 48000), 100.0);
    EXPECT_EQ(info.getString('FLTi'), CString("Song"));
    EXPECT_EQ(info.getString('FLAr'), CString("a=b"));

    std::unique_ptr<CMediaFile> reader = sOpenFLACReader(file, info);
    ASSERT_NE(reader, nullptr);
    ResultCode result = kNoError;
    std::vector<UInt8> decoded = sReadToEnd(*reader, result);
    EXPECT_EQ(result, kEndOfDataError);
    EXPECT_EQ(decoded.size(), reference.size());
    EXPECT_TRUE(decoded == reference);

    // A seek through the file lands on the sample asked for.
    CAudioData data(1000);
    SAudioReadPosition position;
    position.mMode = SAudioReadPosition::kModeSeek;
    position.mTime = CTimeInfo(CTimeInfo::kFormatSamples, 20001, 48000);
    ASSERT_EQ(reader->readAudioData(0, &data, position), kNoError);
    EXPECT_EQ(data.getSampleCount(), 20001);
    EXPECT_TRUE(std::equal(static_cast<const UInt8*>(data.getBytes()),
                           static_cast<const UInt8*>(data.getBytes()) + data.getUsedByteCount(),
                           reference.begin() + 20001 * 6));
}

// A stream of one frame ends with that frame's CRC-16, whose last byte is 0xFF in one stream of 256 or so:
// the header walk, which looks for a next frame's sync code after each byte of a frame, must not read past
// the stream's end there. The flac tool makes the stream, cut to the first length whose last byte is 0xFF.
TEST_F(FLACMediaFile, AStreamEndingInAByteOfAllOnesIsReadToItsEnd)
{
    makeFile("whole.flac", 16, 1, 8000, 4000, "");
    const std::string one = pathOf("one.flac");
    ASSERT_TRUE(sRun("for n in $(seq 1000 3999); do flac -s -f --until=$n -o '" + one + "' '" +
                     pathOf("in.wav") + "' || exit 1; [ \"$(tail -c 1 '" + one +
                     "' | od -An -tx1 | tr -d ' ')\" = ff ] && exit 0; done; exit 1"));
    ASSERT_TRUE(sRun("flac -s -f -d -o '" + pathOf("ref.wav") + "' '" + one + "'"));
    const std::vector<UInt8> reference = sWaveData(sReadFile(pathOf("ref.wav")));

    CFileX file = fileNamed("one.flac");
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata metadata;
    ASSERT_TRUE(CMediaFileRegistry::canIDFile(&file, &info, &metadata));
    ASSERT_EQ(info.getNumAudioTrackMediaInfos(), 1u);
    EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount(),
              SInt64(reference.size() / 2));
    std::unique_ptr<CMediaFile> reader = sOpenFLACReader(file, info);
    ASSERT_NE(reader, nullptr);
    ResultCode result = kNoError;
    EXPECT_TRUE(sReadToEnd(*reader, result) == reference);
    EXPECT_EQ(result, kEndOfDataError);
}

// A stream whose channels are not FLAC's own speakers for their count says which they are in the
// WAVEFORMATEXTENSIBLE_CHANNEL_MASK comment, as the flac tool writes it: the track is read as that layout,
// and without the comment (or with one naming another count of speakers, or no layout of ours) as FLAC's
// own order.
TEST_F(FLACMediaFile, TheChannelMaskCommentNamesTheLayout)
{
    struct SCase
    {
        const char* mMask; // as metaflac sets it; empty: no comment
        UInt32 mChannels;
        UInt16 mChannelMap;
    };
    const SCase cases[] = {
        {"0x00FF", 8, 0x0108}, // "7.1 - L R C LFE Ls Rs Lc Rc"
        {"0x013F", 7, 0x0107}, // "6.1 - L R C LFE Ls Rs Cs"
        {"0x060F", 6, 0x0706}, // 5.1 with side surrounds
        {"0x3f", 6, 0x0106},   // any case, FLAC's own
        {"", 8, 0x0308},       // FLAC's own 7.1: WAVE's rear and side pairs
        {"", 6, 0x0106},
        {"0x003F", 8, 0x0308}, // six speakers for eight channels
        // FLAC's own five: the surrounds at the side, as the flac tool (mask 0x607) and ffmpeg read them.
        {"", 5, 0x0905},
        {"0x0037", 5, 0x0505},
        {"nonsense", 6, 0x0106},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.mMask) + " on " + std::to_string(c.mChannels) + " channels");
        makeFile("mask.flac", 16, c.mChannels, 48000, 4800, "--channel-map=none");
        if (std::string(c.mMask).size() > 0) {
            EXPECT_TRUE(sRun("metaflac --set-tag=WAVEFORMATEXTENSIBLE_CHANNEL_MASK=" + std::string(c.mMask) +
                             " '" + pathOf("mask.flac") + "'"));
        }
        CFileX file = fileNamed("mask.flac");
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata metadata;
        ASSERT_TRUE(CMediaFileRegistry::canIDFile(&file, &info, &metadata));
        EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getChannelMap(), c.mChannelMap);
    }
}

TEST_F(FLACMediaFile, OtherFilesAreNotIdentified)
{
    makeFile("song.flac", 16, 1, 44100, 1000, "-5");
    std::vector<UInt8> flac = sReadFile(pathOf("song.flac"));
    sWriteFile(pathOf("cut.flac"), std::vector<UInt8>(flac.begin(), flac.begin() + 20));
    for (const char* name : {"in.wav", "cut.flac"}) {
        SCOPED_TRACE(name);
        CFileX file = fileNamed(name);
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata metadata;
        EXPECT_FALSE(CMediaFileRegistry::canIDFile(&file, &info, &metadata));
        EXPECT_EQ(info.getNumAudioTrackMediaInfos(), 0u);
    }
}

namespace {

// The end of the block whose header is at the offset, by its stated length.
size_t sBlockEnd(const std::vector<UInt8>& flac, size_t header)
{
    return header + 4 +
           ((size_t(flac[header + 1]) << 16) | (size_t(flac[header + 2]) << 8) | flac[header + 3]);
}

void sSetBlockLength(std::vector<UInt8>& flac, size_t header, size_t length)
{
    flac[header + 1] = UInt8(length >> 16);
    flac[header + 2] = UInt8(length >> 8);
    flac[header + 3] = UInt8(length);
}

// Takes the padding after the comment block out and marks the comment block as the last, as the flac tool
// writes a file without padding.
void sEndHeaderWithComments(std::vector<UInt8>& flac, size_t header)
{
    size_t padding = sBlockEnd(flac, header);
    flac.erase(flac.begin() + SInt64(padding), flac.begin() + SInt64(sBlockEnd(flac, padding)));
    flac[header] |= 0x80;
}

// Puts the blocks after the comment block and marks the comment block as the last.
void sMarkLastBefore(std::vector<UInt8>& flac, size_t header, const std::vector<UInt8>& blocks)
{
    flac.insert(flac.begin() + SInt64(sBlockEnd(flac, header)), blocks.begin(), blocks.end());
    flac[header] |= 0x80;
}

} // namespace

// A comment block other readers get past: a vendor length or a comment count that runs past the block;
// the block marked as the last though the padding, or an application block and a block of a reserved type
// follow; the block ending the header with a length short of its comments or past them; the last block
// with its mark cleared; a stray block after the last one; bytes after the last block that are no block (a
// stray STREAMINFO, a block of the invalid type, a padding block running past the first frame, the last
// block's length short of the frame). Beside them, STREAMINFO giving the blocks sizes the frames don't have,
// one size or a range around theirs, frames that tell their size after their number among them. The file is
// identified with the comments that lie whole in the block, every sample decodes as ffmpeg decodes the
// damaged file (where ffmpeg loses audio, as it decodes the whole file), reads from seeks between the seek
// table's points go on to the end as that decode does, and the log says what was skipped or set right.
TEST_F(FLACMediaFile, ADamagedCommentBlockKeepsTheAudioAndTheCommentsThatCanBeRead)
{
    struct SCase
    {
        const char* mName;
        // Patches the bytes of the comment block (its header at the offset, the vendor string's length
        // and the comment count at theirs).
        void (*mPatch)(std::vector<UInt8>& flac, size_t header, size_t vendorLength, size_t count);
        bool mCommentsRead;
        const char* mLogged;
        // ffmpeg starts its frame search inside the first frame, or finds no frame at all: the damaged
        // file's decode is checked against its decode of the whole file.
        bool mFFmpegLosesAudio = false;
        // The flac tool's block size for the file damaged (0: its own, 4096).
        UInt32 mBlockSize = 0;
    };
    const SCase cases[] = {
        {"vendor length past the block",
         [](std::vector<UInt8>& flac, size_t, size_t vendorLength, size_t) {
             sPutFLACLittle32(flac, vendorLength, 4096);
         },
         false, "the vendor string of 4096 bytes runs past the comment block"},
        {"comment count past the block",
         [](std::vector<UInt8>& flac, size_t, size_t, size_t count) {
             sPutFLACLittle32(flac, count, 0x01000000);
         },
         true, "says it holds 16777216 comments, but only 3 lie whole inside it"},
        {"comment block marked as the last before the padding",
         [](std::vector<UInt8>& flac, size_t header, size_t, size_t) { flac[header] |= 0x80; }, true,
         "marked as the last: skipped 1 header blocks"},
        {"comment block marked as the last before an application block and a block of a reserved type",
         [](std::vector<UInt8>& flac, size_t header, size_t, size_t) {
             // Their data begins as a frame would.
             std::vector<UInt8> blocks = {2,    0,    0,    12,   'b', 'w', 'x', 'y',
                                          0xFF, 0xF8, 0xC9, 0x18, 0,   1,   2,   3};
             const UInt8 reserved[] = {9, 0, 0, 6, 0xFF, 0xF8, 0xC9, 0x18, 0, 1};
             blocks.insert(blocks.end(), std::begin(reserved), std::end(reserved));
             sMarkLastBefore(flac, header, blocks);
         },
         true, "marked as the last: skipped 3 header blocks"},
        {"comment block ending the header with a length short of its comments",
         [](std::vector<UInt8>& flac, size_t header, size_t, size_t) {
             sEndHeaderWithComments(flac, header);
             sSetBlockLength(flac, header, sBlockEnd(flac, header) - header - 4 - 10);
         },
         true, "but its comments take"},
        {"comment block ending the header with a length past its comments",
         [](std::vector<UInt8>& flac, size_t header, size_t, size_t) {
             sEndHeaderWithComments(flac, header);
             sSetBlockLength(flac, header, sBlockEnd(flac, header) - header - 4 + 10);
         },
         true, "but its comments take", true},
        {"comment block ending the header with a length past the file",
         [](std::vector<UInt8>& flac, size_t header, size_t, size_t) {
             sEndHeaderWithComments(flac, header);
             sSetBlockLength(flac, header, 0xFFFFFF);
         },
         true, "The comment block says it is 16777215 bytes long", true},
        {"the last block's mark cleared",
         [](std::vector<UInt8>& flac, size_t header, size_t, size_t) {
             flac[sBlockEnd(flac, header)] &= 0x7F;
         },
         true, "The last header block is not marked as the last", true},
        {"a stray block after the last one",
         [](std::vector<UInt8>& flac, size_t header, size_t, size_t) {
             // Padding longer than a frame: libFLAC would measure the seek table's offsets from it.
             std::vector<UInt8> stray(4 + 32768);
             stray[0] = 1;
             stray[2] = 0x80;
             flac.insert(flac.begin() + SInt64(sBlockEnd(flac, sBlockEnd(flac, header))), stray.begin(),
                         stray.end());
         },
         true, "marked as the last: skipped 1 header blocks"},
        // What follows the last block, up to the first frame, is no block: a stray STREAMINFO, a block of
        // the type no block may have (its header byte the first of a frame's sync code), a padding block
        // whose length runs past the first frame; the last block's length short of where the frame begins.
        {"a stray STREAMINFO after the last block",
         [](std::vector<UInt8>& flac, size_t header, size_t, size_t) {
             std::vector<UInt8> streamInfo(flac.begin() + 4, flac.begin() + 4 + 38);
             flac.insert(flac.begin() + SInt64(sBlockEnd(flac, sBlockEnd(flac, header))), streamInfo.begin(),
                         streamInfo.end());
         },
         true, "are no header block that leads to a frame: skipped to the first frame"},
        {"a stray STREAMINFO after the comment block ending the header",
         [](std::vector<UInt8>& flac, size_t header, size_t, size_t) {
             sEndHeaderWithComments(flac, header);
             std::vector<UInt8> streamInfo(flac.begin() + 4, flac.begin() + 4 + 38);
             flac.insert(flac.begin() + SInt64(sBlockEnd(flac, header)), streamInfo.begin(),
                         streamInfo.end());
         },
         true, "are no header block that leads to a frame: skipped to the first frame"},
        {"a block of type 127 after the last block",
         [](std::vector<UInt8>& flac, size_t header, size_t, size_t) {
             const UInt8 invalid[] = {0xFF, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0};
             flac.insert(flac.begin() + SInt64(sBlockEnd(flac, sBlockEnd(flac, header))), std::begin(invalid),
                         std::end(invalid));
         },
         true, "are no header block that leads to a frame: skipped to the first frame"},
        {"a padding block running past the first frame after the last block",
         [](std::vector<UInt8>& flac, size_t header, size_t, size_t) {
             std::vector<UInt8> padding(4 + 100);
             padding[0] = 1;
             padding[1] = 1;
             flac.insert(flac.begin() + SInt64(sBlockEnd(flac, sBlockEnd(flac, header))), padding.begin(),
                         padding.end());
         },
         true, "are no header block that leads to a frame: skipped to the first frame"},
        {"the last padding block's length 0",
         [](std::vector<UInt8>& flac, size_t header, size_t, size_t) {
             sSetBlockLength(flac, sBlockEnd(flac, header), 0);
         },
         true, "are no header block that leads to a frame: skipped to the first frame"},
        {"the last padding block's length 1",
         [](std::vector<UInt8>& flac, size_t header, size_t, size_t) {
             sSetBlockLength(flac, sBlockEnd(flac, header), 1);
         },
         true, "are no header block that leads to a frame: skipped to the first frame"},
        {"the last padding block's length one byte short",
         [](std::vector<UInt8>& flac, size_t header, size_t, size_t) {
             const size_t padding = sBlockEnd(flac, header);
             sSetBlockLength(flac, padding, sBlockEnd(flac, padding) - padding - 4 - 1);
         },
         true, "are no header block that leads to a frame: skipped to the first frame"},
        // The frames hold 4096 samples each, or as many as the tool was asked for: 1000 and 200 are told
        // after the frame number, in 16 and in 8 bits.
        {"STREAMINFO block sizes of 65535",
         [](std::vector<UInt8>& flac, size_t, size_t, size_t) {
             std::fill(flac.begin() + 8, flac.begin() + 12, 0xFF);
         },
         true, "says every block holds 65535 samples, but the frames hold 4096"},
        {"STREAMINFO block sizes of 1024 to 8192",
         [](std::vector<UInt8>& flac, size_t, size_t, size_t) {
             const UInt8 sizes[] = {0x04, 0x00, 0x20, 0x00};
             std::copy(std::begin(sizes), std::end(sizes), flac.begin() + 8);
         },
         true, "says its blocks hold 1024 to 8192 samples, but the frames hold 4096"},
        {"STREAMINFO block sizes of 16 to 65535 around frames of 1000",
         [](std::vector<UInt8>& flac, size_t, size_t, size_t) {
             const UInt8 sizes[] = {0x00, 0x10, 0xFF, 0xFF};
             std::copy(std::begin(sizes), std::end(sizes), flac.begin() + 8);
         },
         true, "says its blocks hold 16 to 65535 samples, but the frames hold 1000", false, 1000},
        {"STREAMINFO block sizes of 65535 around frames of 200",
         [](std::vector<UInt8>& flac, size_t, size_t, size_t) {
             std::fill(flac.begin() + 8, flac.begin() + 12, 0xFF);
         },
         true, "says every block holds 65535 samples, but the frames hold 200", false, 200},
    };
    // A seek point every frame or so, and padding longer than a frame: seeks go by the seek table, and one
    // that measured its offsets from the padding would miss every frame it names.
    const std::string options = "-S 6x --padding=32768 -T title=Song -T ARTIST=Someone -T MOOD=calm";
    makeFile("whole.flac", 16, 2, 48000, 24000, "-5 " + options);
    for (UInt32 blockSize : {1000, 200})
        makeFile("whole-" + std::to_string(blockSize) + ".flac", 16, 2, 48000, 24000,
                 "-5 -b " + std::to_string(blockSize) + " " + options);

    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        const std::string source =
            (c.mBlockSize == 0) ? "whole.flac" : "whole-" + std::to_string(c.mBlockSize) + ".flac";
        std::vector<UInt8> damaged = sReadFile(pathOf(source));
        // The comment block, walked to from the marker; the tool writes STREAMINFO, SEEKTABLE, the
        // comments and PADDING.
        size_t header = 4;
        while ((header + 4 <= damaged.size()) && ((damaged[header] & 0x7F) != 4))
            header = sBlockEnd(damaged, header);
        ASSERT_LT(header + 8, damaged.size());
        ASSERT_EQ(damaged[header] & 0x80, 0) << "the comment block is already the last";
        ASSERT_EQ(damaged[sBlockEnd(damaged, header)], 0x81) << "the padding does not follow the comments";
        const size_t vendorLength = header + 4;
        const size_t count = vendorLength + 4 + sLittle32(damaged.data() + vendorLength);
        c.mPatch(damaged, header, vendorLength, count);
        sWriteFile(pathOf("damaged.flac"), damaged);
        // What ffmpeg makes of it: every frame.
        ASSERT_TRUE(sRun("ffmpeg -v error -y -i '" + pathOf(c.mFFmpegLosesAudio ? source : "damaged.flac") +
                         "' -f s16le '" + pathOf("reference.raw") + "'"));
        const std::vector<UInt8> reference = sReadFile(pathOf("reference.raw"));
        ASSERT_EQ(reference.size(), 24000u * 4);

        CFileX file = fileNamed("damaged.flac");
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata metadata;
        // The log is taken before anything is checked: a failure said while it is captured is lost.
        CLogCapture identificationLog;
        bool identified = CMediaFileRegistry::canIDFile(&file, &info, &metadata);
        std::string lines = identificationLog.take();
        EXPECT_TRUE(identified) << lines;
        if (!identified || (info.getNumAudioTrackMediaInfos() != 1))
            continue;
        EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount(), 24000);
        EXPECT_EQ(info.hasValue('FLTi'), c.mCommentsRead);
        if (c.mCommentsRead) {
            EXPECT_EQ(info.getString('FLTi'), CString("Song"));
            EXPECT_EQ(info.getString('FLAr'), CString("Someone"));
        }

        std::unique_ptr<CMediaFile> reader = sOpenFLACReader(file, info);
        ASSERT_NE(reader, nullptr);
        ResultCode result = kNoError;
        CLogCapture readingLog;
        std::vector<UInt8> decoded = sReadToEnd(*reader, result);
        lines += readingLog.take();
        EXPECT_EQ(result, kEndOfDataError) << lines;
        EXPECT_EQ(decoded.size(), reference.size());
        EXPECT_TRUE(decoded == reference);
        EXPECT_NE(lines.find(c.mLogged), std::string::npos) << lines;

        // Each read from a seek goes on to the end: before, inside and after the seek points' frames.
        for (SInt64 target : {SInt64(3000), SInt64(9000), SInt64(15001), SInt64(20480), SInt64(23999)}) {
            SCOPED_TRACE(target);
            CAudioData data(1000);
            SAudioReadPosition position;
            position.mMode = SAudioReadPosition::kModeSeek;
            position.mTime = CTimeInfo(CTimeInfo::kFormatSamples, target, 48000);
            EXPECT_EQ(reader->readAudioData(0, &data, position), kNoError);
            EXPECT_EQ(data.getSampleCount(), target);
            const UInt8* bytes = static_cast<const UInt8*>(data.getBytes());
            std::vector<UInt8> fromSeek(bytes, bytes + data.getUsedByteCount());
            std::vector<UInt8> rest = sReadToEnd(*reader, result);
            EXPECT_EQ(result, kEndOfDataError);
            fromSeek.insert(fromSeek.end(), rest.begin(), rest.end());
            EXPECT_TRUE(fromSeek == std::vector<UInt8>(reference.begin() + target * 4, reference.end()))
                << fromSeek.size() / 4 << " frames read";
        }
    }
}

TEST_F(FLACMediaFile, WritesAFileTheToolsAccept)
{
    struct SCase
    {
        const char* mName;
        UInt32 mOptions;
        const char* mExpectedTags;
    };
    const SCase cases[] = {
        {"with tag blocks", 3, "TITLE=Written\nENCODER="},
        {"without tag blocks", 2, "ENCODER="},
    };
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForType('FLAC');
    ASSERT_NE(writeInfo, nullptr);
    ASSERT_NE(writeInfo->getDefaultAudioCodecEncodingSettings(), nullptr);
    EXPECT_EQ(writeInfo->getDefaultAudioCodecEncodingSettings()->mCodecID, UInt32('FLAC'));
    std::vector<UInt8> input = sPack(sSignal(44100, 2, 16), 16, 16);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::unique_ptr<CFileMediaInfo> info(sWriteInfo(16, 2, 44100));
        CFileX destination = fileNamed("out.flac");
        std::unique_ptr<CMediaFile> writer =
            CMediaFileRegistry::createWriteMediaFile(writeInfo, &destination, info.get());
        ASSERT_NE(writer, nullptr);
        CMetadataObject tags;
        tags.setString('FLTi', CString("Written"));
        tags.setString('FLEn', CString("Not Us"));
        writer->setWriteInfo(nullptr, &tags, c.mOptions);
        CLogCapture log;
        ASSERT_EQ(writer->prepareForWrite(), kNoError);
        EXPECT_NE(log.take().find("FLAC Media File - Creating (FLAC, 16 bits,      44100 Hz, 2 channels)"),
                  std::string::npos);
        TPtrArray<CAudioTrackMediaInfo*> formats = writer->getEncodingAudioTrackMediaInfos(0);
        ASSERT_EQ(formats.getCount(), 1u);
        writer->setEncodingAudioTrackMediaInfo(0, *formats.getAt(0));
        for (size_t at = 0; at < input.size(); at += 10000 * 4) {
            UInt32 count = UInt32(std::min<size_t>(10000 * 4, input.size() - at));
            CAudioData data(count);
            std::memcpy(data.getBytes(), input.data() + at, count);
            data.setUsedByteCount(count);
            data.setFrameCount(count / 4);
            ASSERT_EQ(writer->writeAudioData(0, &data), kNoError);
        }
        UInt32 fileIndex = 0;
        ASSERT_EQ(writer->completeWriting(fileIndex), kNoError);
        const CAudioTrackMediaInfo* track = writer->getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
        EXPECT_EQ(track->getDuration().getSampleCount(), 44100);
        UInt64 size = std::filesystem::file_size(pathOf("out.flac"));
        EXPECT_EQ(track->getBitRate(), 44100u * UInt32(size * 8 / 44100));
        writer.reset();

        EXPECT_TRUE(sRun("flac -s -t '" + pathOf("out.flac") + "'"));
        EXPECT_EQ(sOutputOf("metaflac --show-total-samples '" + pathOf("out.flac") + "'"), "44100\n");
        EXPECT_EQ(sOutputOf("metaflac --export-tags-to=- '" + pathOf("out.flac") + "'"),
                  std::string(c.mExpectedTags) + CMacOSApplication::getNameAndVersion().getUTF8String() +
                      "\n");
        EXPECT_TRUE(sRun("flac -s -f -d -o '" + pathOf("back.wav") + "' '" + pathOf("out.flac") + "'"));
        EXPECT_TRUE(sWaveData(sReadFile(pathOf("back.wav"))) == input);
    }
}

TEST_F(FLACMediaFile, EveryValueOfARepeatedFieldSurvivesARewrite)
{
    // Two ARTIST comments, as taggers write several artists: read, the title edited, written again.
    std::vector<UInt8> samples =
        makeFile("two.flac", 16, 2, 44100, 4410, "-5 -T ARTIST=Ann -T TITLE=Old -T artist=Bob");
    CFileX source = fileNamed("two.flac");
    CFileMediaInfo read(nullptr);
    CMediaFileMetadata metadata;
    {
        CLogCapture log;
        ASSERT_TRUE(CMediaFileRegistry::canIDFile(&source, &read, &metadata));
    }
    EXPECT_EQ(read.getString('FLAr'), CString("Ann; Bob"));
    read.setString('FLTi', CString("New"));

    std::unique_ptr<CFileMediaInfo> info(sWriteInfo(16, 2, 44100));
    CFileX destination = fileNamed("again.flac");
    std::unique_ptr<CMediaFile> writer = CMediaFileRegistry::createWriteMediaFile(
        CMediaFileRegistry::getWriteFileInfoForType('FLAC'), &destination, info.get());
    ASSERT_NE(writer, nullptr);
    writer->setWriteInfo(nullptr, &read, 3);
    CLogCapture log;
    ASSERT_EQ(writer->prepareForWrite(), kNoError);
    TPtrArray<CAudioTrackMediaInfo*> formats = writer->getEncodingAudioTrackMediaInfos(0);
    ASSERT_EQ(formats.getCount(), 1u);
    writer->setEncodingAudioTrackMediaInfo(0, *formats.getAt(0));
    CAudioData data(UInt32(samples.size()));
    std::memcpy(data.getBytes(), samples.data(), samples.size());
    data.setUsedByteCount(UInt32(samples.size()));
    data.setFrameCount(UInt32(samples.size() / 4));
    ASSERT_EQ(writer->writeAudioData(0, &data), kNoError);
    UInt32 fileIndex = 0;
    ASSERT_EQ(writer->completeWriting(fileIndex), kNoError);
    writer.reset();

    std::string peer =
        sOutputOf("/usr/bin/python3 -c \"import sys, mutagen.flac; t = mutagen.flac.FLAC(sys.argv[1]); "
                  "print('|'.join(t['artist']) + '/' + '|'.join(t['title']))\" '" +
                  pathOf("again.flac") + "'");
    EXPECT_EQ(peer, "Ann; Bob/New\n");
}

TEST_F(FLACMediaFile, AWriterNeverCompletedLeavesNoFile)
{
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForType('FLAC');
    ASSERT_NE(writeInfo, nullptr);
    std::unique_ptr<CFileMediaInfo> info(sWriteInfo(16, 1, 8000));
    CFileX destination = fileNamed("abandoned.flac");
    {
        std::unique_ptr<CMediaFile> writer =
            CMediaFileRegistry::createWriteMediaFile(writeInfo, &destination, info.get());
        ASSERT_NE(writer, nullptr);
        writer->setWriteInfo(nullptr, nullptr, 0);
        CLogCapture log;
        ASSERT_EQ(writer->prepareForWrite(), kNoError);
    }
    EXPECT_FALSE(std::filesystem::exists(pathOf("abandoned.flac")));
}

TEST_F(FLACMediaFile, TheSettingsChooseTheExtension)
{
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForType('FLAC');
    ASSERT_NE(writeInfo, nullptr);
    struct SCase
    {
        const char* mName;
        CData mSettings;
        const char* mExpected;
    };
    SFLACMediaFileSettings custom;
    custom.mUseCustomExtension = true;
    custom.mCustomExtension = CString("fla");
    SFLACMediaFileSettings unsafe = custom;
    unsafe.mCustomExtension = CString("../x");
    std::vector<UInt8> shortVersion1(100, 0);
    shortVersion1[0] = 1;
    shortVersion1[1] = 1;
    const SCase cases[] = {
        {"custom", custom.getData(), "fla"},
        {"empty", CData(), "flac"},
        {"short version 1", CData(shortVersion1.data(), 100), "flac"},
        {"a custom extension that would leave the folder", unsafe.getData(), "flac"},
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

// Cuts of one encode joined by ffmpeg's concat copy, the later numbered forward past the audio left out and
// ending where STREAMINFO's total does, the bytes bounding no number (a second of silence makes the smallest
// frame a few bytes): the file is listed at STREAMINFO's total until a read walks its frames. What the cuts
// play falls short of that: a read from the start delivers them whole and tells the shortfall; a read from
// a position past where they end (which the later cut's numbers hold) delivers nothing and is refused,
// never answered with the later cut's audio.
TEST_F(FLACMediaFile, ACutJoinListedLongerThanItPlaysToldShortWhenRead)
{
    ASSERT_TRUE(sRun("sox -R -n -r 44100 -c 2 -b 16 '" + pathOf("quiet.wav") +
                     "' synth 20 pinknoise vol 0.5 pad 0 1"));
    ASSERT_TRUE(sRun("flac -s -f -o '" + pathOf("quiet.flac") + "' '" + pathOf("quiet.wav") + "'"));
    ASSERT_TRUE(sRun("ffmpeg -v error -y -i '" + pathOf("quiet.flac") + "' -t 5 -c copy '" +
                     pathOf("first.flac") + "'"));
    ASSERT_TRUE(sRun("ffmpeg -v error -y -ss 10 -i '" + pathOf("quiet.flac") + "' -c copy '" +
                     pathOf("later.flac") + "'"));
    const std::string list = "file '" + pathOf("first.flac") + "'\nfile '" + pathOf("later.flac") + "'\n";
    sWriteFile(pathOf("list.txt"), std::vector<UInt8>(list.begin(), list.end()));
    ASSERT_TRUE(sRun("ffmpeg -v error -y -f concat -safe 0 -i '" + pathOf("list.txt") + "' -c copy '" +
                     pathOf("join.flac") + "'"));
    // Another file of the same bytes: no read has walked it.
    ASSERT_TRUE(sRun("cp '" + pathOf("join.flac") + "' '" + pathOf("copy.flac") + "'"));
    ASSERT_TRUE(
        sRun("ffmpeg -v error -y -i '" + pathOf("join.flac") + "' -f wav '" + pathOf("peer.wav") + "'"));
    const std::vector<UInt8> peer = sWaveData(sReadFile(pathOf("peer.wav")));
    const UInt64 played = peer.size() / 4, stated = 21 * 44100;
    ASSERT_LT(played, stated);

    {
        CFileX file = fileNamed("join.flac");
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata metadata;
        ASSERT_TRUE(CMediaFileRegistry::canIDFile(&file, &info, &metadata));
        EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount(), SInt64(stated));
        std::unique_ptr<CMediaFile> reader = sOpenFLACReader(file, info);
        ASSERT_NE(reader, nullptr);
        CLogCapture log;
        ResultCode result = kNoError;
        const std::vector<UInt8> decoded = sReadToEnd(*reader, result);
        EXPECT_EQ(result, kEndOfDataError);
        EXPECT_TRUE(decoded == peer);
        SAudioShortfall shortfall;
        ASSERT_TRUE(reader->getAudioShortfall(0, &shortfall));
        EXPECT_EQ(shortfall.mReadFrames, played);
        EXPECT_EQ(shortfall.mStatedFrames, stated);
        EXPECT_NE(log.take().find("ends after " + std::to_string(played) + " of its stated " +
                                  std::to_string(stated)),
                  std::string::npos);
    }
    {
        CFileX file = fileNamed("copy.flac");
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata metadata;
        ASSERT_TRUE(CMediaFileRegistry::canIDFile(&file, &info, &metadata));
        EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount(), SInt64(stated));
        std::unique_ptr<CMediaFile> reader = sOpenFLACReader(file, info);
        ASSERT_NE(reader, nullptr);
        CLogCapture log;
        CAudioData data(1000);
        SAudioReadPosition position;
        position.mMode = SAudioReadPosition::kModeSeek;
        position.mTime = CTimeInfo(CTimeInfo::kFormatSamples, 18 * 44100, 44100);
        EXPECT_EQ(reader->readAudioData(0, &data, position), kMediaFileCouldNotReadAudioTrackError);
        EXPECT_EQ(data.getUsedByteCount(), 0u);
        EXPECT_NE(log.take().find("ends before sample frame " + std::to_string(18 * 44100)),
                  std::string::npos);
    }
}
