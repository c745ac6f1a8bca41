/*
 * Tests WAVE and BWF writing by producing real files and checking them three ways: byte by byte,
 * by reading them back through identification, and with outside tools such as ffmpeg, sox and
 * exiftool. A test fills an SWrite, and the fixture's write() takes it through the registry's
 * writer: prepare, encode in buffers, complete. sChunks() then splits the file into chunks while
 * checking the RIFF structure itself, so each test that calls it also checks sizes and padding.
 * Tests that need a failed or abandoned write, or one function alone, drive the writer or that
 * function directly. Metadata and source objects are passed as plain pointers and must outlive the
 * write.
 */
#include "library/CMultiFileMediaInfo.h"
#include "media/codecs/CDVIIntelIMAADPCMAudioCodec.h"
#include "media/wave/CWAVEMediaFile.h"
#include "media/wave/WAVEFormatChunk.h"
#include "media/wave/WAVEMediaFileSettings.h"

#include "../../FileBytes.h"

#include "WAVETestSupport.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace wavetest;

namespace {

// Each byte goes through UInt8 first: where char is signed, a byte such as 0x80 would otherwise
// widen to 0xFFFFFF80 and spoil the upper bits. There is no range check, so at + 3 must lie inside
// the string.
UInt32 sLE32(const std::string& bytes, size_t at)
{
    return UInt32(UInt8(bytes[at])) | (UInt32(UInt8(bytes[at + 1])) << 8) |
           (UInt32(UInt8(bytes[at + 2])) << 16) | (UInt32(UInt8(bytes[at + 3])) << 24);
}

// Reads a field of two bytes, so at + 1 must lie inside the string; the bytes 0x11 0x00 give 0x11,
// and 0xFE 0xFF give 0xFFFE.
UInt16 sLE16(const std::string& bytes, size_t at)
{
    return UInt16(UInt8(bytes[at]) | (UInt8(bytes[at + 1]) << 8));
}

// One chunk as found in the file. mSize is the size field as stored, so it leaves out the pad
// byte, and mBody holds exactly that many bytes.
struct SChunk
{
    std::string mID;
    UInt32 mSize;
    std::string mBody;
    // The byte after an odd body.
    bool mPadded;
};

// The chunks of a RIFF file in order; a chunk that passes the end fails the test.
std::vector<SChunk> sChunks(const std::string& file)
{
    std::vector<SChunk> chunks;
    // A failed EXPECT_ goes on, and ASSERT_ cannot be used in a function that returns a value, so
    // the check is repeated as an early return. Without it the substr and sLE32 calls below would
    // read past a short file.
    EXPECT_GE(file.size(), 12u);
    if (file.size() < 12)
        return chunks;
    EXPECT_EQ(file.substr(0, 4), "RIFF");
    EXPECT_EQ(file.substr(8, 4), "WAVE");
    // The RIFF size counts everything after its own field, so it leaves out the first 8 bytes but
    // includes the pad bytes of odd chunks.
    EXPECT_EQ(sLE32(file, 4), file.size() - 8) << "RIFF size";
    size_t at = 12;
    // A chunk header takes 8 bytes. With 1 to 7 bytes left over the loop stops, and the comparison
    // after it reports them.
    while (at + 8 <= file.size()) {
        SChunk chunk{file.substr(at, 4), sLE32(file, at + 4), "", false};
        at += 8;
        EXPECT_LE(at + chunk.mSize, file.size()) << chunk.mID;
        // Leaves the oversized chunk out of the list, since its body cannot be cut out whole. The
        // position then stays short of the end unless nothing follows the header, and the chunks
        // found before it are still returned.
        if (at + chunk.mSize > file.size())
            break;
        chunk.mBody = file.substr(at, chunk.mSize);
        at += chunk.mSize;
        // Chunks start at even offsets. A body of 1001 bytes at offset 20 ends at 1021, where the
        // pad byte sits, and the next header is at 1022.
        if ((chunk.mSize & 1) != 0) {
            EXPECT_LT(at, file.size()) << chunk.mID << " without its pad byte";
            // True only when the pad byte exists and is zero; a pad with another value is still
            // skipped but leaves this false.
            chunk.mPadded = (at < file.size()) && (file[at] == 0);
            at++;
        }
        chunks.push_back(chunk);
    }
    // Catches both leftover bytes and a missing pad: in the second case the position has gone one
    // past the end.
    EXPECT_EQ(at, file.size());
    return chunks;
}

// The value of the first "name : value" line of a tool's report, trimmed; empty when there is none.
std::string sTagValue(const std::string& report, const std::string& name)
{
    std::istringstream lines(report);
    std::string line;
    // Carriage returns are removed at the end only, for tools that end their lines the Windows
    // way. Text of nothing but blanks gives an empty string.
    auto trim = [](std::string text) {
        size_t first = text.find_first_not_of(" \t");
        size_t last = text.find_last_not_of(" \t\r");
        return (first == std::string::npos) ? std::string() : text.substr(first, last - first + 1);
    };
    while (std::getline(lines, line)) {
        // Splits at the first colon, so a value with colons in it, such as a time, stays whole.
        // The name must match exactly after trimming, so "Title" does not match a longer name that
        // contains it.
        size_t colon = line.find(':');
        if ((colon != std::string::npos) && (trim(line.substr(0, colon)) == name))
            return trim(line.substr(colon + 1));
    }
    return std::string();
}

// Gives the order of the chunks as plain strings that compare directly with an expected list. A
// LIST chunk gets its four-character type added, such as "LIST INFO", because its ID alone does
// not tell two lists apart.
std::vector<std::string> sChunkIDs(const std::vector<SChunk>& chunks)
{
    std::vector<std::string> ids;
    for (const SChunk& chunk : chunks)
        ids.push_back((chunk.mID == "LIST") ? "LIST " + chunk.mBody.substr(0, 4) : chunk.mID);
    return ids;
}

// Returns the first match, or null when there is none. The pointer goes into the vector passed in,
// so that vector must stay alive and unchanged while the result is used. An empty listType accepts
// a list of any type.
const SChunk* sFindChunk(const std::vector<SChunk>& chunks, const std::string& id,
                         const std::string& listType = "")
{
    for (const SChunk& chunk : chunks)
        if ((chunk.mID == id) && (listType.empty() || (chunk.mBody.substr(0, 4) == listType)))
            return &chunk;
    return nullptr;
}

CTimeInfo sSamples(SInt64 count, Float32 rate)
{
    return CTimeInfo(CTimeInfo::kFormatSamples, count, rate);
}

// What one write is made of.
struct SWrite
{
    UInt32 mFileType = 'WAVE';
    UInt32 mCodec = 'NONE';
    UInt8 mBits = 16;
    Float32 mRate = 44100;
    UInt16 mChannelMap = 2;
    // A set of bits. The tests here pass 2 to get the 'ovwf' chunk and 3 when they expect the tag
    // chunks as well.
    UInt32 mOptions = 0;
    const CMetadataValueProvider* mMetadata = nullptr;
    CMultiFileMediaInfo* mSource = nullptr;
    SWAVEMediaFileSettings mSettings;
    // Bytes of the encoder's input format.
    std::string mAudio;
    // Audio longer than this reaches the writer in several calls. For IMA ADPCM 1000 is no
    // multiple of the 505 frames of a block, so buffers end in the middle of blocks.
    UInt32 mBufferFrames = 1000;
};

// A source asset of one file with the channel map, holding the media-file metadata given.
std::unique_ptr<CMultiFileMediaInfo> sWAVESource(UInt16 channelMap, Float32 rate = 44100)
{
    // The rate here is that of the source asset; write() takes the rate of the file from the job.
    // The file info is handed to the source and is not deleted here.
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

// Adds the write path to the shared fixture. Tests name files without a directory and leave it to
// the fixture's fileAt() and pathOf() to place them.
class WAVEWriter : public CWAVEFileFixture
{
protected:
    // Writes the file through the registry's writer; the answer of the step that failed, else 0.
    ResultCode write(const std::string& name, const SWrite& job, std::string* log = nullptr)
    {
        // Declared before the writer, so it is destroyed after it, and the writer never outlives
        // the info it was made from.
        CFileMediaInfo info(nullptr);
        info.setFileTypeID(job.mFileType);
        info.setFileSettings(job.mSettings.getData());
        CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
        track->setCodecTypeID(job.mCodec);
        track->setBits(job.mBits);
        track->setSampleRate(job.mRate);
        track->setChannelMap(job.mChannelMap);
        CFileX destination = fileAt(name);
        std::unique_ptr<CMediaFile> writer = CMediaFileRegistry::createWriteMediaFile(
            CMediaFileRegistry::getWriteFileInfoForType(job.mFileType), &destination, &info);
        EXPECT_TRUE(writer);
        if (!writer)
            return kParamError;
        // Comes before prepareForWrite(), the step that the chunk and log checks depend on for
        // metadata, source and options.
        writer->setWriteInfo(job.mSource, job.mMetadata, job.mOptions);
        CLogCapture capture;
        ResultCode result = writer->prepareForWrite();
        // Taken straight after preparing, so the text holds only what that step logged. It is
        // handed out before the result is looked at, so a test can also read the log of a refused
        // write.
        std::string text = capture.take();
        if (log != nullptr)
            *log = text;
        if (result != 0)
            return result;
        // Asked for after preparing. The writer's first offered input format is accepted as it
        // stands, and the frame size below follows from it: two channels of 16 bits make 4 bytes.
        const CAudioTrackMediaInfo& input = *writer->getEncodingAudioTrackMediaInfos(0)[0];
        writer->setEncodingAudioTrackMediaInfo(0, input);
        UInt32 frameSize = input.getChannels() * (input.getBits() / 8);
        // The writer gets this copy, so the comparison after the loop can show whether encoding
        // altered the caller's samples.
        std::string audio = job.mAudio;
        // Steps through the audio in bytes, with a shorter last buffer. 10000 stereo frames of 4
        // bytes make ten buffers of 4000 bytes; 1001 mono frames of one byte make a buffer of 1000
        // and one of 1.
        for (size_t done = 0; done < audio.size(); done += job.mBufferFrames * frameSize) {
            UInt32 count = UInt32(std::min<size_t>(job.mBufferFrames * frameSize, audio.size() - done));
            CAudioData data(audio.data() + done, count, count, count / frameSize, count / frameSize);
            // Returning here destroys the writer before completeWriting(), which is the case that
            // AWriterDestroyedBeforeCompletingLeavesNoFile covers.
            if ((result = writer->writeAudioData(0, &data)) != 0)
                return result;
        }
        EXPECT_EQ(audio, job.mAudio) << "the caller's buffer changed";
        UInt32 fileIndex = 0;
        return writer->completeWriting(fileIndex);
    }

    // Wraps a path for a shell command so that spaces in it do no harm. The path must not contain
    // a single quote itself.
    std::string quoted(const std::string& path) const { return "'" + path + "'"; }
    bool fileExists(const std::string& name) const { return std::filesystem::exists(pathOf(name)); }

    std::string bytesOf(const std::string& name) const { return testfiles::sFileBytes(pathOf(name)); }
};

// 16-bit little-endian frames of a sine per channel.
std::string sPCM16(UInt32 frames, UInt32 channels, double amplitude = 12000)
{
    std::string bytes;
    for (UInt32 frame = 0; frame < frames; frame++)
        for (UInt32 channel = 0; channel < channels; channel++)
            bytes += le16(UInt16(SInt16(std::lround(amplitude * std::sin(frame * (0.02 + 0.01 * channel))))));
    return bytes;
}

} // namespace

TEST_F(WAVEWriter, WritesTheFormatChunkOfEachCodecAndChannelLayout)
{
    // One row sets the track, the source and the setting, and gives the fields expected in the
    // format chunk. The low byte of a channel map is the number of channels, and the high byte
    // tells layouts of the same number apart, as in 0x102 and 0x202.
    struct SCase
    {
        const char* mName;
        UInt32 mCodec;
        UInt8 mBits;
        UInt16 mChannelMap;
        UInt16 mSourceMap; // 0: no source
        bool mMaskSetting;
        Float32 mRate;
        // Expected.
        UInt32 mSize;
        UInt16 mTag;
        // Kept apart from mBytesPerSecond because the two are rounded differently: at 44099.6 Hz
        // this field is 44100, while the byte rate uses 44099 and comes to 44099 × 4 = 176396.
        UInt32 mRateField;
        UInt32 mBytesPerSecond;
        UInt16 mBlockAlign;
        UInt16 mStoredBits;
        UInt16 mExtraSize;
        // One bit per speaker, so 63 is the six speakers of 5.1, 3 is left and right, 12 is centre
        // and LFE, and 48 is the surround pair. It is compared only in rows with tag 0xFFFE; the
        // others leave the default unused.
        UInt32 mMask = 63;
    };
    // The sizes come in three forms: 18 for the plain form with no extra bytes, 20 for IMA ADPCM
    // with 2, and 40 for the extensible form with 22. A track map of plain 6 gets its mask from a
    // source of 0x106, but a source of eight channels gives none. The surround pair shows that a
    // track's own layout wins over that of a stereo source.
    const SCase cases[] = {
        // The setting decides for mono and plain stereo, which every reader takes as such without a mask.
        {"stereo with the setting: its front pair", 'NONE', 16, 2, 2, true, 44100, 40, 0xFFFE, 44100, 176400,
         4, 16, 22, 3},
        {"stereo without the setting keeps the plain form", 'NONE', 16, 2, 2, false, 44100, 18, 1, 44100,
         176400, 4, 16, 0},
        {"stereo without a source, with the setting", 'NONE', 16, 2, 0, true, 44100, 40, 0xFFFE, 44100,
         176400, 4, 16, 22, 3},
        {"mono with the setting: its centre", 'NONE', 16, 1, 1, true, 48000, 40, 0xFFFE, 48000, 96000, 2, 16,
         22, 4},
        // A matrix-encoded pair is no speaker pair.
        {"Lt Rt with the setting keeps the plain form", 'NONE', 16, 0x302, 0, true, 48000, 18, 1, 48000,
         4 * 48000, 4, 16, 0},
        {"5.1 with the mask", 'NONE', 24, 6, 0x106, true, 48000, 40, 0xFFFE, 48000, 18 * 48000, 18, 24, 22},
        // Surround is only known by its mask: the setting decides for mono and stereo alone.
        {"5.1 without the setting", 'NONE', 24, 6, 0x106, false, 48000, 40, 0xFFFE, 48000, 18 * 48000, 18, 24,
         22},
        {"5.1 without a source", 'NONE', 24, 6, 0, true, 48000, 18, 1, 48000, 18 * 48000, 18, 24, 0},
        // Nor is a pair of speakers other than left and right: without its mask every reader takes it as
        // stereo.
        {"centre and LFE without the setting", 'NONE', 16, 0x102, 0, false, 48000, 40, 0xFFFE, 48000,
         4 * 48000, 4, 16, 22, 12},
        {"surround pair without the setting", 'NONE', 16, 0x202, 2, false, 48000, 40, 0xFFFE, 48000,
         4 * 48000, 4, 16, 22, 48},
        {"source of other channels", 'NONE', 24, 6, 0x108, true, 48000, 18, 1, 48000, 18 * 48000, 18, 24, 0},
        {"rate rounded, products truncated", 'NONE', 16, 2, 2, false, 44099.6f, 18, 1, 44100, 44099 * 4, 4,
         16, 0},
        {"IMA ADPCM", kDVIIntelIMAADPCMCodecID, 16, 2, 2, true, 22050, 20, 0x11, 22050, 22050, 512, 4, 2},
        {"8-bit mono", 'NONE', 8, 1, 1, false, 8000, 18, 1, 8000, 8000, 1, 8, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::unique_ptr<CMultiFileMediaInfo> source = sWAVESource(c.mSourceMap);
        SWrite job;
        job.mCodec = c.mCodec;
        job.mBits = c.mBits;
        job.mRate = c.mRate;
        job.mChannelMap = c.mChannelMap;
        job.mSource = (c.mSourceMap != 0) ? source.get() : nullptr;
        job.mSettings.mIncludeChannelMask = c.mMaskSetting;
        UInt32 channels = c.mChannelMap & 0xFF;
        // 8-bit WAVE samples are unsigned with their middle at 0x80, so this is silence. The
        // content does not matter here, only that it fills 100 whole frames.
        job.mAudio = (c.mBits == 8) ? std::string(100 * channels, '\x80') : sPCM16(100, channels);
        // Replaces the 16-bit sine, whose 2 bytes a sample would not make up 100 frames of 24-bit
        // audio at 3 bytes a sample.
        if ((c.mCodec == 'NONE') && (c.mBits == 24))
            job.mAudio = std::string(100 * 3 * channels, '\x01');
        ASSERT_EQ(write("fmt.wav", job), 0);
        std::vector<SChunk> chunks = sChunks(bytesOf("fmt.wav"));
        ASSERT_GE(chunks.size(), 2u);
        ASSERT_EQ(chunks[0].mID, "fmt ");
        const std::string& body = chunks[0].mBody;
        // An ASSERT_ because the reads below use fixed offsets, and those from 18 on exist only in
        // the longer forms.
        ASSERT_EQ(chunks[0].mSize, c.mSize);
        EXPECT_EQ(sLE16(body, 0), c.mTag);
        EXPECT_EQ(sLE16(body, 2), channels);
        EXPECT_EQ(sLE32(body, 4), c.mRateField);
        EXPECT_EQ(sLE32(body, 8), c.mBytesPerSecond);
        EXPECT_EQ(sLE16(body, 12), c.mBlockAlign);
        EXPECT_EQ(sLE16(body, 14), c.mStoredBits);
        EXPECT_EQ(sLE16(body, 16), c.mExtraSize);
        if (c.mTag == 0xFFFE) {
            // The extra 22 bytes are the valid bits (2), the speaker mask (4) and the subformat
            // (16), which starts at offset 24 and runs to the end of the chunk.
            EXPECT_EQ(sLE16(body, 18), c.mBits);
            EXPECT_EQ(sLE32(body, 20), c.mMask);
            EXPECT_EQ(body.substr(24),
                      std::string(reinterpret_cast<const char*>(kWAVEPCMSubFormat.data()), 16));
        }
        if (c.mTag == 0x11) {
            // Frames per block: each channel has 256 of the 512 bytes. 4 of them are a header that
            // holds the first sample, and the other 252 hold two 4-bit codes each, so 1 + 504 =
            // 505.
            EXPECT_EQ(sLE16(body, 18), 505);
        }
        EXPECT_EQ(chunks[1].mID, "data");
    }
}

// Calls the chunk builder directly. The law formats store 8 bits a sample although the track says
// 16, so two channels at 8000 Hz give a block of 2 bytes and 16000 bytes a second. The mask of 3
// passed in does not change the form: the chunk stays at 18 bytes.
TEST_F(WAVEWriter, BuildsTheLawFormatsAndNothingForOtherCodecs)
{
    for (UInt32 codec : {UInt32('alaw'), UInt32('ulaw')}) {
        CAudioTrackMediaInfo track(nullptr);
        track.setCodecTypeID(codec);
        track.setBits(16);
        track.setChannelMap(2);
        track.setSampleRate(8000);
        CData body = buildWAVEFormatChunk(track, 3);
        std::string bytes(static_cast<const char*>(body.getBytePtr()), body.getLength());
        ASSERT_EQ(bytes.size(), 18u);
        EXPECT_EQ(sLE16(bytes, 0), (codec == 'alaw') ? 6 : 7);
        EXPECT_EQ(sLE32(bytes, 8), 16000u);
        EXPECT_EQ(sLE16(bytes, 12), 2);
        EXPECT_EQ(sLE16(bytes, 14), 8);
    }
    CAudioTrackMediaInfo floats(nullptr);
    // A codec the builder has no format for gives empty data instead of an error.
    floats.setCodecTypeID('fl32');
    EXPECT_EQ(buildWAVEFormatChunk(floats, 0).getLength(), 0u);
}

TEST_F(WAVEWriter, LogsTheCreationAndRefusesACodecItDoesNotCarry)
{
    SWrite job;
    job.mAudio = sPCM16(10, 2);
    std::string log;
    ASSERT_EQ(write("log.wav", job, &log), 0);
    // The log text is compared with its exact spacing, including the padded rate, so a change to
    // the message's layout fails here.
    EXPECT_NE(log.find("WAVE Media File - Creating (None, 16 bits,      44100 Hz, 2 channels)"),
              std::string::npos)
        << log;

    // The registry's factory never makes a writer for such a track; one made by hand refuses at the
    // format chunk and keeps no file.
    CFileMediaInfo info(nullptr);
    info.setFileTypeID('WAVE');
    CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
    track->setCodecTypeID('fl32');
    track->setBits(32);
    {
        // The inner block destroys the writer before the file is looked for, so the check after it
        // covers what the destructor leaves behind as well.
        CWAVEMediaFile writer(fileAt("float.wav"), info);
        writer.setWriteInfo(nullptr, nullptr, 0);
        CLogCapture capture;
        EXPECT_EQ(writer.prepareForWrite(), makeResultCode('WAVE', 1));
        std::string text = capture.take();
        EXPECT_NE(text.find("WAVE Media File - Unsupported codec type 'fl32'"), std::string::npos) << text;
    }
    EXPECT_FALSE(fileExists("float.wav"));
}

// Stops after one buffer and never calls completeWriting(). The file must exist inside the block,
// or its absence afterwards would prove nothing about its removal.
TEST_F(WAVEWriter, AWriterDestroyedBeforeCompletingLeavesNoFile)
{
    CFileMediaInfo info(nullptr);
    info.setFileTypeID('WAVE');
    CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
    track->setCodecTypeID('NONE');
    track->setBits(16);
    track->setChannelMap(2);
    {
        CFileX destination = fileAt("partial.wav");
        std::unique_ptr<CMediaFile> writer = CMediaFileRegistry::createWriteMediaFile(
            CMediaFileRegistry::getWriteFileInfoForType('WAVE'), &destination, &info);
        ASSERT_TRUE(writer);
        writer->setWriteInfo(nullptr, nullptr, 0);
        CLogCapture capture;
        ASSERT_EQ(writer->prepareForWrite(), 0);
        writer->setEncodingAudioTrackMediaInfo(0, *writer->getEncodingAudioTrackMediaInfos(0)[0]);
        std::string audio = sPCM16(100, 2);
        CAudioData data(audio.data(), UInt32(audio.size()), UInt32(audio.size()), 100, 100);
        ASSERT_EQ(writer->writeAudioData(0, &data), 0);
        EXPECT_TRUE(fileExists("partial.wav"));
    }
    EXPECT_FALSE(fileExists("partial.wav"));
}

// Tests the size check on its own, with numbers alone, so no file of 4 GB has to be written.
TEST_F(WAVEWriter, RefusesSizesThatDoNotFitTheirFields)
{
    struct SCase
    {
        UInt64 mDataSize;
        UInt64 mFileSize;
        bool mFits;
    };
    // The second row is the largest that fits: the RIFF size is the file size less 8, here exactly
    // 0xFFFFFFFF. In the last row it would be 0xFFFFFF00 + 992 = 0x1000002E0, which 32 bits would
    // store as 0x2E0.
    const SCase cases[] = {
        {1000, 1100, true},
        {0xFFFFFFFFull, 0xFFFFFFFFull + 8, true},
        {0x100000000ull, 0x100000000ull + 44, false},
        // The audio fits, the chunks after it take the RIFF size past 32 bits: it would wrap.
        {0xFFFFFF00ull, 0xFFFFFF00ull + 1000, false},
    };
    for (const SCase& c : cases) {
        CLogCapture capture;
        ResultCode result = CWAVEMediaFile::sCheckRIFFSizes(c.mDataSize, c.mFileSize);
        std::string log = capture.take();
        EXPECT_EQ(result, c.mFits ? 0 : makeResultCode('MFil', 3)) << c.mFileSize;
        if (!c.mFits) {
            EXPECT_NE(log.find("when writing audio data"), std::string::npos);
        }
    }
}

TEST_F(WAVEWriter, PadsOddAudioAndCountsThePadInTheRIFFSizeOnly)
{
    // Runs once without and once with the overview chunk, so the padded audio is tested both as
    // the end of the file and with a chunk after it.
    for (UInt32 options : {0u, 2u}) {
        SWrite job;
        job.mBits = 8;
        job.mChannelMap = 1;
        job.mRate = 8000;
        job.mOptions = options;
        // 1001 samples of one byte make the data odd. The values run from 28 to 228 around the
        // middle of 128, which is −100 to 100 once they are taken as signed.
        for (UInt32 i = 0; i < 1001; i++)
            job.mAudio += char(UInt8(128 + 100 * std::sin(i * 0.1)));
        ASSERT_EQ(write("odd.wav", job), 0);
        std::string file = bytesOf("odd.wav");
        std::vector<SChunk> chunks = sChunks(file);
        const SChunk* data = sFindChunk(chunks, "data");
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->mSize, 1001u);
        EXPECT_TRUE(data->mPadded);
        EXPECT_EQ(data->mBody, job.mAudio);

        // The overview folds the signed samples: a sine around 128 reaches about ±100/128 of full scale.
        if (options == 2) {
            const SChunk* overview = sFindChunk(chunks, "ovwf");
            ASSERT_NE(overview, nullptr);
            // The overview body has its block count at offset 24 and its minimum and maximum pairs
            // from 28 on. The first pair must cover both peaks of the sine, near samples 16 and
            // 47, to pass the limits below.
            UInt32 blocks = sLE32(overview->mBody, 24);
            ASSERT_GE(blocks, 1u);
            SInt8 minimum = SInt8(overview->mBody[28]);
            SInt8 maximum = SInt8(overview->mBody[29]);
            EXPECT_LT(minimum, -90);
            EXPECT_GT(maximum, 90);
        }
    }
}

// Uses no metadata, source or option bits, so the chunks listed depend on the file type and codec
// alone: 'fact' comes with IMA ADPCM, 'bext' with BWF, and 'fact' goes first when both are there.
TEST_F(WAVEWriter, WithoutMetadataOptionsOnlyTheAudioAndTheFormatsOwnChunksFollow)
{
    struct SCase
    {
        UInt32 mFileType;
        UInt32 mCodec;
        std::vector<std::string> mChunks;
    };
    const SCase cases[] = {
        {'WAVE', 'NONE', {"fmt ", "data"}},
        {'BWF ', 'NONE', {"fmt ", "data", "bext"}},
        {'WAVE', kDVIIntelIMAADPCMCodecID, {"fmt ", "data", "fact"}},
        {'BWF ', kDVIIntelIMAADPCMCodecID, {"fmt ", "data", "fact", "bext"}},
    };
    for (const SCase& c : cases) {
        SWrite job;
        job.mFileType = c.mFileType;
        job.mCodec = c.mCodec;
        job.mAudio = sPCM16(1000, 2);
        ASSERT_EQ(write("plain.wav", job), 0);
        std::vector<SChunk> chunks = sChunks(bytesOf("plain.wav"));
        EXPECT_EQ(sChunkIDs(chunks), c.mChunks);
        if (const SChunk* fact = sFindChunk(chunks, "fact")) {
            // The real length in frames, not the coded one: 1000 frames need two blocks of 505,
            // which decode to 1010.
            EXPECT_EQ(sLE32(fact->mBody, 0), 1000u);
        }
        if (const SChunk* bext = sFindChunk(chunks, "bext")) {
            // The fixed part of 'bext' is 602 bytes and is written in full even when there is no
            // text to put in it.
            EXPECT_EQ(bext->mSize, 602u);
        }
    }
}

namespace {

// Metadata of every kind the writer embeds.
std::unique_ptr<CFileMediaInfo> sMetadata()
{
    auto metadata = std::make_unique<CFileMediaInfo>(nullptr);
    metadata->setString('BEDe', CString("Take 5"));
    metadata->setString('BEOr', CString("Field"));
    metadata->setString('BEOD', CString("2024-03-05"));
    metadata->setString('BEOT', CString("14:07:00"));
    // Seconds, which the file stores as a count of samples: at 48000 Hz, 2.0 comes back as 96000
    // under 'BETR'.
    metadata->setFloat64('BETS', 2.0);
    metadata->setString('FlPT', CString("Rain on a tin roof"));
    metadata->setFloat32('PTUT', 1.5f);
    metadata->setFloat64('PTOT', 3600.25);
    metadata->setData('omfi', CData("OMF!", 4));
    metadata->setString('IART', CString("Ann"));  // 3 bytes
    // Differs from 'TIT2' below on purpose of the checks: a title read back from the INFO list
    // cannot be mistaken for the one in the ID3 chunk.
    metadata->setString('INAM', CString("Rain")); // 4 bytes
    metadata->setString('TIT2', CString("Rain on tin"));
    return metadata;
}

// Adds a region, a loop and, if asked, two markers. The times are counts of samples, so the rate
// must be that of the written file for the positions to come out unchanged.
void sAddAnnotations(CMultiFileMediaInfo& source, bool markers, Float32 rate)
{
    CMediaFileMetadata& metadata = source.getMediaFileMetadata();
    auto* region = new CRegion;
    region->mName = CString("Verse");
    region->mStartTime = sSamples(2000, rate);
    region->mDuration = sSamples(4000, rate);
    metadata.mRegions.add(region);
    auto* loop = new CLoop;
    loop->mType = CLoop::kTypeForwardBackward;
    loop->mStartTime = sSamples(1000, rate);
    loop->mDuration = sSamples(500, rate);
    loop->mPlayCount = 2;
    metadata.mLoops.add(loop);
    if (markers) {
        // The names give one odd and one even label: with the 4-byte identifier and the ending
        // zero, "ab" takes 7 bytes and a pad, "Hit" takes 8 and none.
        for (auto [name, time] : {std::pair{"ab", 300}, std::pair{"Hit", 7000}}) {
            auto* marker = new CMarker;
            marker->mName = CString(name);
            marker->mTime = sSamples(time, rate);
            metadata.mMarkers.add(marker);
        }
    }
}

} // namespace

// Writes everything at once, checks the raw layout, then reads it back. The two passes differ in
// the markers: with them the file carries 'cue ' and 'adtl', without them 'w64m' holds the region.
TEST_F(WAVEWriter, WritesTheExtendedAndTagChunksInOrderAndReadsEveryValueBack)
{
    for (bool markers : {true, false}) {
        SCOPED_TRACE(markers);
        std::unique_ptr<CFileMediaInfo> metadata = sMetadata();
        std::unique_ptr<CMultiFileMediaInfo> source = sWAVESource(2, 48000);
        sAddAnnotations(*source, markers, 48000);
        SWrite job;
        job.mFileType = 'BWF ';
        job.mRate = 48000;
        job.mOptions = 3;
        job.mMetadata = metadata.get();
        job.mSource = source.get();
        job.mAudio = sPCM16(10000, 2);
        ASSERT_EQ(write("full.wav", job), 0);

        std::vector<SChunk> chunks = sChunks(bytesOf("full.wav"));
        std::vector<std::string> expected = {"fmt ", "data", "bext", "umid", "minf",
                                             "ovwf", "regn", "omfi", "anno", "smpl"};
        if (markers) {
            expected.push_back("cue ");
            expected.push_back("LIST adtl");
        } else
            expected.push_back("w64m");
        expected.push_back("ID3 ");
        expected.push_back("LIST INFO");
        EXPECT_EQ(sChunkIDs(chunks), expected);

        // 'regn': the whole-file record " " first, then the region.
        const SChunk* regn = sFindChunk(chunks, "regn");
        ASSERT_NE(regn, nullptr);
        // A count of 4 bytes and two records of 88. In each record the name's length is at offset
        // 56 and its text at 57, so "Verse" sits at 4 + 88 + 57 = 149.
        EXPECT_EQ(regn->mSize, 88u * 2 + 4);
        EXPECT_EQ(sLE32(regn->mBody, 0), 2u);
        EXPECT_EQ(regn->mBody[4 + 56], 1);
        EXPECT_EQ(regn->mBody[4 + 57], ' ');
        EXPECT_EQ(regn->mBody.substr(4 + 88 + 57, 5), "Verse");

        // 'smpl': a type-3 loop at 1000 for 500 is type 1 from 1000 to 1500.
        const SChunk* smpl = sFindChunk(chunks, "smpl");
        ASSERT_NE(smpl, nullptr);
        EXPECT_EQ(smpl->mSize, 24u + 36);
        // The loop count is at 28 and the loop's record starts at 36: identifier, type, start,
        // end, and the play count at 56. The end is stored in place of the duration, so 1000 and
        // 500 become 1000 and 1500.
        EXPECT_EQ(sLE32(smpl->mBody, 28), 1u);
        EXPECT_EQ(sLE32(smpl->mBody, 36), 1u);
        EXPECT_EQ(sLE32(smpl->mBody, 40), 1u);
        EXPECT_EQ(sLE32(smpl->mBody, 44), 1000u);
        EXPECT_EQ(sLE32(smpl->mBody, 48), 1500u);
        EXPECT_EQ(sLE32(smpl->mBody, 56), 2u);

        if (markers) {
            // Identifiers 00 00 00 n in both; "ab" is a 'labl' of size 7 and a pad byte.
            const SChunk* cue = sFindChunk(chunks, "cue ");
            ASSERT_NE(cue, nullptr);
            EXPECT_EQ(cue->mSize, 24u * 2 + 4);
            // The identifiers are compared as bytes because their low byte comes last, unlike the
            // other numbers here. The explicit length is needed since a plain literal would stop
            // at its first zero.
            EXPECT_EQ(cue->mBody.substr(4, 4), std::string("\0\0\0\x01", 4));
            EXPECT_EQ(cue->mBody.substr(28, 4), std::string("\0\0\0\x02", 4));
            EXPECT_EQ(cue->mBody.substr(12, 4), "data");
            // Points are 24 bytes each after the 4-byte count, with the sample offset 20 bytes
            // into each: at 24 for the first and 48 for the second.
            EXPECT_EQ(sLE32(cue->mBody, 24), 300u);
            EXPECT_EQ(sLE32(cue->mBody, 48), 7000u);
            const SChunk* adtl = sFindChunk(chunks, "LIST", "adtl");
            ASSERT_NE(adtl, nullptr);
            // The literal is split after \x01 because the compiler would read the "ab" that
            // follows as more hex digits. The 16 bytes are header, identifier, text, ending zero
            // and pad, so the next label starts at 4 + 16 = 20.
            EXPECT_EQ(adtl->mBody.substr(4, 16), std::string("labl\x07\0\0\0\0\0\0\x01"
                                                             "ab\0\0",
                                                             16));
            EXPECT_EQ(adtl->mBody.substr(20, 4), "labl");
            EXPECT_EQ(sLE32(adtl->mBody, 24), 8u);
        } else {
            const SChunk* list = sFindChunk(chunks, "w64m");
            ASSERT_NE(list, nullptr);
            // The list holds one region: start at 12, duration at 20, length of the name at 28.
            // The name runs from 36 to the end without an ending zero.
            EXPECT_EQ(sLE32(list->mBody, 0), 1u);
            EXPECT_EQ(sLE32(list->mBody, 12), 2000u);
            EXPECT_EQ(sLE32(list->mBody, 20), 4000u);
            EXPECT_EQ(sLE32(list->mBody, 28), 5u);
            EXPECT_EQ(list->mBody.substr(36), "Verse");
        }

        // INFO: "Ann" is size 4 without a pad, "Rain" size 5 with one.
        const SChunk* info = sFindChunk(chunks, "LIST", "INFO");
        ASSERT_NE(info, nullptr);
        // The size is the type (4), IART with its header (8 + 4), and INAM with header and pad (8
        // + 5 + 1), which makes 30. An entry's size counts the ending zero but not the pad.
        ASSERT_EQ(info->mSize, 30u);
        EXPECT_NE(info->mBody.find(std::string("IART\x04\0\0\0"
                                               "Ann\0",
                                               12)),
                  std::string::npos);
        EXPECT_NE(info->mBody.find(std::string("INAM\x05\0\0\0"
                                               "Rain\0\0",
                                               14)),
                  std::string::npos);

        // Read back through identification.
        SWAVEIdentified read = identify("full.wav");
        ASSERT_TRUE(read.mRecognised);
        CFileMediaInfo& values = *read.mInfo;
        EXPECT_EQ(values.getFileTypeID(), UInt32('BWF '));
        EXPECT_EQ(read.track().getDuration().getSampleCount(), 10000);
        EXPECT_EQ(values.getString('BEDe'), CString("Take 5"));
        EXPECT_EQ(values.getString('BEOr'), CString("Field"));
        EXPECT_EQ(values.getString('BEOD'), CString("2024-03-05"));
        EXPECT_EQ(values.getString('BEOT'), CString("14:07:00"));
        EXPECT_EQ(values.getUInt64('BETR'), 96000u);
        EXPECT_EQ(values.getString('FlPT'), CString("Rain on a tin roof"));
        EXPECT_FLOAT_EQ(values.getFloat32('PTUT'), 1.5f);
        EXPECT_DOUBLE_EQ(values.getFloat64('PTOT'), 3600.25);
        EXPECT_EQ(values.getData('omfi'), CData("OMF!", 4));
        EXPECT_EQ(values.getString('IART'), CString("Ann"));
        EXPECT_EQ(values.getString('INAM'), CString("Rain"));
        EXPECT_EQ(values.getString('TIT2'), CString("Rain on tin"));
        // sMetadata() gives no 'umid', so this value does not come from there.
        EXPECT_EQ(values.getData('umid').getLength(), 24u);

        const CMediaFileMetadata& annotations = read.mMetadata;
        // One region, although without markers the file holds it in both 'regn' and 'w64m':
        // reading must not add it twice.
        ASSERT_EQ(annotations.mRegions.getCount(), 1u);
        EXPECT_EQ(annotations.mRegions[0]->mName, CString("Verse"));
        EXPECT_EQ(annotations.mRegions[0]->mStartTime.getSampleCount(), 2000);
        EXPECT_EQ(annotations.mRegions[0]->mDuration.getSampleCount(), 4000);
        ASSERT_EQ(annotations.mLoops.getCount(), 1u);
        EXPECT_EQ(annotations.mLoops[0]->mType, UInt32(CLoop::kTypeForwardBackward));
        EXPECT_EQ(annotations.mLoops[0]->mStartTime.getSampleCount(), 1000);
        // The reader turns the stored end of 1500 back into a duration, and the stored type 1 back
        // into the original loop type.
        EXPECT_EQ(annotations.mLoops[0]->mDuration.getSampleCount(), 500);
        EXPECT_EQ(annotations.mLoops[0]->mPlayCount, 2u);
        ASSERT_EQ(annotations.mMarkers.getCount(), markers ? 2u : 0u);
        if (markers) {
            EXPECT_EQ(annotations.mMarkers[0]->mName, CString("ab"));
            EXPECT_EQ(annotations.mMarkers[0]->mTime.getSampleCount(), 300);
            EXPECT_EQ(annotations.mMarkers[1]->mName, CString("Hit"));
            EXPECT_EQ(annotations.mMarkers[1]->mTime.getSampleCount(), 7000);
        }
        // The audio itself.
        EXPECT_EQ(readAll("full.wav", read), job.mAudio);
    }
}

// Guards against the writer and reader sharing one misreading of the format, which a round trip
// alone cannot show. It needs ffprobe, sox, sndfile-info, exiftool and mutagen-inspect.
TEST_F(WAVEWriter, OtherToolsAcceptWhatItWritesWithItsTags)
{
    std::unique_ptr<CFileMediaInfo> metadata = sMetadata();
    std::unique_ptr<CMultiFileMediaInfo> source = sWAVESource(2, 48000);
    sAddAnnotations(*source, true, 48000);
    SWrite job;
    job.mFileType = 'BWF ';
    job.mRate = 48000;
    job.mOptions = 3;
    job.mMetadata = metadata.get();
    job.mSource = source.get();
    job.mAudio = sPCM16(4800, 2);
    ASSERT_EQ(write("peer.wav", job), 0);
    std::string path = quoted(pathOf("peer.wav"));

    std::string probe =
        run("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,duration_ts "
            "-of default=nw=1 " +
            path);
    EXPECT_NE(probe.find("codec_name=pcm_s16le"), std::string::npos) << probe;
    EXPECT_NE(probe.find("sample_rate=48000"), std::string::npos) << probe;
    EXPECT_NE(probe.find("duration_ts=4800"), std::string::npos) << probe;
    std::string soxInfo = run("sox --i " + path);
    EXPECT_NE(soxInfo.find("4800 samples"), std::string::npos) << soxInfo;
    std::string sndfile = run("sndfile-info " + path);
    EXPECT_EQ(sTagValue(sndfile, "Frames"), "4800") << sndfile;
    EXPECT_EQ(sTagValue(sndfile, "Sample Rate"), "48000") << sndfile;

    std::string exif = run("exiftool -s " + path);
    EXPECT_EQ(sTagValue(exif, "Description"), "Take 5") << exif;
    EXPECT_EQ(sTagValue(exif, "Originator"), "Field") << exif;
    EXPECT_EQ(sTagValue(exif, "TimeReference"), "96000") << exif;
    EXPECT_EQ(sTagValue(exif, "Artist"), "Ann") << exif;
    // The title of the INFO list, "Rain"; the longer one from the ID3 chunk is looked for with
    // mutagen-inspect below.
    EXPECT_EQ(sTagValue(exif, "Title"), "Rain") << exif;
    // Exiftool reports structural trouble as a tag named Warning, so the word must not appear
    // anywhere in its report.
    EXPECT_EQ(exif.find("Warning"), std::string::npos) << exif;

    std::string id3 = run("mutagen-inspect " + path);
    EXPECT_NE(id3.find("TIT2=Rain on tin"), std::string::npos) << id3;
}

TEST_F(WAVEWriter, TextsReadFromWindowsProgramsAreWrittenBackInUTF8)
{
    // A file as a Windows program writes it: the title, description and annotation in code page 1252.
    const std::string title1252 = "Caf\xE9 \x96 \xC6r\xF8";
    const std::string titleUTF8 = "Caf\xC3\xA9 \xE2\x80\x93 \xC3\x86r\xC3\xB8";
    // The description is the first field of 'bext', so the title goes at offset 0 and zeros fill
    // the rest up to 602 bytes.
    std::string bext = title1252 + std::string(602 - title1252.size(), '\0');
    SWAVEIdentified read =
        identifyBytes(riff(chunk("fmt ", formatBody(1, 2, 44100, 16)) + chunk("data", sPCM16(100, 2)) +
                           chunk("LIST", "INFO" + chunk("INAM", title1252 + std::string(1, '\0'))) +
                           chunk("bext", bext) + chunk("anno", title1252)),
                      "windows.wav");
    ASSERT_TRUE(read.mRecognised);

    SWrite job;
    job.mFileType = 'BWF ';
    job.mOptions = 3;
    // Hands the values just read straight to the writer. The pointer is borrowed, so read must
    // live until write() returns.
    job.mMetadata = read.mInfo.get();
    job.mAudio = sPCM16(100, 2);
    ASSERT_EQ(write("again.wav", job), 0);
    std::vector<SChunk> chunks = sChunks(bytesOf("again.wav"));
    const SChunk* info = sFindChunk(chunks, "LIST", "INFO");
    ASSERT_NE(info, nullptr);
    // The entry's size must be that of the converted text with its ending zero, 16, and not the 11
    // of the original. The annotation below is written without an ending zero.
    EXPECT_NE(info->mBody.find("INAM" + le32(UInt32(titleUTF8.size() + 1)) + titleUTF8), std::string::npos);
    const SChunk* written = sFindChunk(chunks, "bext");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->mBody.substr(0, titleUTF8.size() + 1), titleUTF8 + std::string(1, '\0'));
    const SChunk* annotation = sFindChunk(chunks, "anno");
    ASSERT_NE(annotation, nullptr);
    EXPECT_EQ(annotation->mBody, titleUTF8);

    // The charset option makes exiftool take the RIFF texts as UTF-8, which is how they were
    // written.
    std::string exif = run("exiftool -s -charset RIFF=UTF8 " + quoted(pathOf("again.wav")));
    EXPECT_EQ(sTagValue(exif, "Title"), titleUTF8) << exif;
    EXPECT_EQ(sTagValue(exif, "Description"), titleUTF8) << exif;
}

namespace {

// How far two decoders' outputs are apart: the largest difference of a sample, the mismatches in
// block headers, and the ratio of signal to error in decibels.
struct SComparison
{
    SInt32 mMaxDifference = 0;
    // Samples of frame 0 of a block (the headers) that differ.
    size_t mHeaderDifferences = 0;
    double mSignalToError = 0;
};

// Our samples against ffmpeg's over ffmpeg's length. ffmpeg works each step's difference out as
// ((2 × code + 1) × step) >> 3, where the reference coder (ours) adds the shifted steps: the two round
// differently, by a few units that stay small beside the signal, while the headers agree exactly.
SComparison sCompare(const std::string& ours, const std::string& theirs, UInt32 channels)
{
    SComparison comparison;
    double signal = 0;
    double error = 0;
    // Stops at the end of the shorter string. Two empty strings would count as a perfect match, so
    // callers check the sizes first.
    for (size_t at = 0; (at + 1 < theirs.size()) && (at + 1 < ours.size()); at += 2) {
        SInt32 a = SInt16(sLE16(theirs, at));
        SInt32 b = SInt16(sLE16(ours, at));
        comparison.mMaxDifference = std::max(comparison.mMaxDifference, std::abs(a - b));
        // Dividing by 2 and by the channels turns a byte offset into a frame, and every 505th
        // frame is one stored whole in a block header. There the samples must be equal, except
        // that −32768 may differ by 1 because our decoder stops at −32767.
        if (((at / 2 / channels) % 505 == 0) && (std::abs(a - b) > ((a == -32768) ? 1 : 0)))
            comparison.mHeaderDifferences++;
        signal += double(a) * a;
        error += double(a - b) * (a - b);
    }
    // The ratio is in decibels, so the limit of 50 used below means an error energy under 1/100000
    // of the signal's. Equal samples get a huge value in place of a division by zero.
    comparison.mSignalToError = (error == 0) ? 1e9 : 10 * std::log10(signal / error);
    return comparison;
}

} // namespace

// Checks encoder and decoder against ffmpeg in both directions. Both use 256 bytes a channel in
// each block, which gives the 505 frames that sCompare() relies on.
TEST_F(WAVEWriter, IMAADPCMFilesAgreeWithFFmpegBothWays)
{
    // Ours, decoded by ffmpeg, gives our decoder's samples but for the rounding of each step.
    SWrite job;
    job.mCodec = kDVIIntelIMAADPCMCodecID;
    job.mRate = 22050;
    job.mAudio = sPCM16(3000, 2, 20000);
    ASSERT_EQ(write("ours.wav", job), 0);
    SWAVEIdentified ours = identify("ours.wav");
    ASSERT_TRUE(ours.mRecognised);
    EXPECT_EQ(ours.track().getCodecTypeID(), kDVIIntelIMAADPCMCodecID);
    // The 'fact' chunk keeps the length: the padding of the last block is no audio.
    EXPECT_EQ(ours.track().getDuration().getSampleCount(), 3000);
    std::string decodedHere = readAll("ours.wav", ours);
    // 3000 frames take six blocks, which decode to 3030; the last 30 must not be returned. A
    // stereo frame of 16 bits is 4 bytes.
    EXPECT_EQ(decodedHere.size(), 3000 * 4u);
    // Raw s16le output has no header, so its bytes line up with those of our decoder from the
    // first sample.
    run("ffmpeg -v error -y -i " + quoted(pathOf("ours.wav")) + " -f s16le " + quoted(pathOf("ours.raw")));
    std::string decodedThere = bytesOf("ours.raw");
    // Only a lower bound, since ffmpeg may also give the padding of the last block; the comparison
    // cuts its output to 3000 frames.
    ASSERT_GE(decodedThere.size(), 3000u * 4);
    SComparison comparison = sCompare(decodedHere, decodedThere.substr(0, 3000 * 4), 2);
    EXPECT_EQ(comparison.mHeaderDifferences, 0u);
    EXPECT_LE(comparison.mMaxDifference, 128);
    EXPECT_GT(comparison.mSignalToError, 50.0);

    // ffmpeg's, decoded here, gives ffmpeg's samples the same way (its decoder may also reach
    // −32768 where ours stops at −32767).
    for (UInt32 channels : {1u, 2u}) {
        SCOPED_TRACE(channels);
        std::string name = "ffmpeg" + std::to_string(channels) + ".wav";
        // Makes 0.4 seconds at 16000 Hz, 6400 frames, which is no whole number of blocks. The
        // block size grows with the channels so that a block stays at 505 frames for mono and
        // stereo alike.
        run("ffmpeg -v error -y -f lavfi -i sine=f=440:d=0.4:r=16000 -af volume=4 -ac " +
            std::to_string(channels) + " -c:a adpcm_ima_wav -block_size " + std::to_string(256 * channels) +
            " " + quoted(pathOf(name)));
        run("ffmpeg -v error -y -i " + quoted(pathOf(name)) + " -f s16le " + quoted(pathOf(name + ".raw")));
        std::string theirs = bytesOf(name + ".raw");
        SWAVEIdentified read = identify(name);
        ASSERT_TRUE(read.mRecognised);
        std::string here = readAll(name, read);
        ASSERT_GE(here.size(), theirs.size());
        // Without this an empty output from ffmpeg would pass every check below.
        ASSERT_GT(theirs.size(), 0u);
        comparison = sCompare(here, theirs, channels);
        EXPECT_EQ(comparison.mHeaderDifferences, 0u);
        EXPECT_LE(comparison.mMaxDifference, 128);
        EXPECT_GT(comparison.mSignalToError, 50.0);
    }
}
