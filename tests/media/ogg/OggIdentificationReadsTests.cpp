// Identifying an Ogg file reads it once at most: the Ogg file tries the Vorbis codec, then the FLAC codec in
// its Ogg mode, and neither reads on through a stream it can tell from the first pages is not its own (an
// Opus file, a Vorbis file whose first page fails its checksum). Bytes read are counted, not time taken.
#include "../../TemporaryFolder.h"
#include "../codecs/MemoryStream.h"
#include "../flac/FLACTestSupport.h"
#include "media/MediaStartup.h"
#include "media/flac/CFLACAudioCodec.h"
#include "media/vorbis/CVorbisAudioCodec.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace flactest;

class OggIdentificationReads : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
        ASSERT_TRUE(
            sRun("sox -R -n -r 48000 -c 2 -b 16 '" + pathOf("source.wav") + "' synth 20 pinknoise vol 0.5"));
    }
};

// Identification as the Ogg file makes it: Vorbis first, then FLAC in Ogg; the bytes both read.
UInt64 sIdentificationBytes(const std::vector<UInt8>& file, UInt32& codecID)
{
    CMemoryStream memory(file);
    CVorbisAudioCodec vorbis;
    vorbis.setReadCallbacks(memory.readCallbacks());
    codecID = vorbis.canDecode();
    if (codecID != 0) {
        CAudioTrackMediaInfo track(nullptr);
        EXPECT_EQ(vorbis.updateTrackMediaInfo(&track, 63), kNoError);
        return memory.mBytesRead;
    }
    CFLACAudioCodec flac;
    flac.setOggContainer(true);
    memory.mPosition = 0;
    flac.setReadCallbacks(memory.readCallbacks());
    codecID = flac.canDecode();
    return memory.mBytesRead;
}

} // namespace

TEST_F(OggIdentificationReads, EachFileIsReadOnceAtMost)
{
    ASSERT_TRUE(sRun("ffmpeg -v error -y -i '" + pathOf("source.wav") + "' -c:a libopus -b:a 128k '" +
                     pathOf("opus.ogg") + "'"));
    ASSERT_TRUE(sRun("oggenc -Q -o '" + pathOf("vorbis.ogg") + "' '" + pathOf("source.wav") + "'"));
    ASSERT_TRUE(sRun("flac -s -f --ogg -o '" + pathOf("flac.oga") + "' '" + pathOf("source.wav") + "'"));
    const std::vector<UInt8> opus = sReadFile(pathOf("opus.ogg")), vorbis = sReadFile(pathOf("vorbis.ogg"));
    const std::vector<UInt8> oggFLAC = sReadFile(pathOf("flac.oga"));
    ASSERT_TRUE(sRun("ffmpeg -v error -y -i '" + pathOf("source.wav") + "' -c:a flac '" +
                     pathOf("ffmpeg.oga") + "'"));
    const std::vector<UInt8> ffmpegOggFLAC = sReadFile(pathOf("ffmpeg.oga"));
    // Parts that number their frames from 0 each, joined in one stream or chained as streams of their own.
    ASSERT_TRUE(
        sRun("sox -R -n -r 48000 -c 2 -b 16 '" + pathOf("second.wav") + "' synth 8 brownnoise vol 0.5"));
    ASSERT_TRUE(sRun("flac -s -f --ogg --serial-number=7 -o '" + pathOf("second.oga") + "' '" +
                     pathOf("second.wav") + "'"));
    const std::string list = "file '" + pathOf("flac.oga") + "'\nfile '" + pathOf("second.oga") + "'\n";
    sWriteFile(pathOf("join.txt"), std::vector<UInt8>(list.begin(), list.end()));
    ASSERT_TRUE(sRun("ffmpeg -v error -y -f concat -safe 0 -i '" + pathOf("join.txt") + "' -c copy '" +
                     pathOf("joined.oga") + "'"));
    const std::vector<UInt8> joined = sReadFile(pathOf("joined.oga"));
    std::vector<UInt8> chained = oggFLAC;
    const std::vector<UInt8> secondOggFLAC = sReadFile(pathOf("second.oga"));
    chained.insert(chained.end(), secondOggFLAC.begin(), secondOggFLAC.end());
    std::vector<UInt8> damagedFirstPage = vorbis;
    damagedFirstPage[22] ^= 0x5A;
    // The last page failing its checksum.
    std::vector<UInt8> damagedLastPage = vorbis;
    size_t lastPage = damagedLastPage.size() - 4;
    while ((lastPage > 0) && !std::equal(damagedLastPage.begin() + SInt64(lastPage),
                                         damagedLastPage.begin() + SInt64(lastPage + 4), "OggS"))
        lastPage--;
    ASSERT_GT(lastPage, 0u);
    damagedLastPage[lastPage + 30] ^= 0x5A;
    // A chain of Vorbis, Opus and Vorbis.
    std::vector<UInt8> withOpus = vorbis;
    withOpus.insert(withOpus.end(), opus.begin(), opus.end());
    withOpus.insert(withOpus.end(), vorbis.begin(), vorbis.end());
    // The second stream of the chain without its comment page, the page after its first.
    std::vector<UInt8> chainedWithoutComments = chained;
    {
        const size_t second = oggFLAC.size();
        const size_t segments = chainedWithoutComments[second + 26];
        size_t bos = 27 + segments;
        for (size_t i = 0; i < segments; i++)
            bos += chainedWithoutComments[second + 27 + i];
        const size_t comments = second + bos;
        const size_t commentSegments = chainedWithoutComments[comments + 26];
        size_t length = 27 + commentSegments;
        for (size_t i = 0; i < commentSegments; i++)
            length += chainedWithoutComments[comments + 27 + i];
        ASSERT_TRUE(std::equal(chainedWithoutComments.begin() + SInt64(comments),
                               chainedWithoutComments.begin() + SInt64(comments + 4), "OggS"));
        chainedWithoutComments.erase(chainedWithoutComments.begin() + SInt64(comments),
                                     chainedWithoutComments.begin() + SInt64(comments + length));
    }
    struct SCase
    {
        const char* mName;
        const std::vector<UInt8>& mFile;
        UInt32 mCodecID;
        // The share of the file identification may read.
        double mMostRead;
    };
    const SCase cases[] = {
        // Neither codec's: told by the first page.
        {"Ogg Opus", opus, 0, 0.05},
        {"Ogg Vorbis whose first page fails its checksum", damagedFirstPage, 0, 0.05},
        // The Vorbis codec walks the pages once, and reads the header pages and the first audio page.
        {"Ogg Vorbis", vorbis, 'Vorb', 1.1},
        // The FLAC codec walks the header pages and looks for the last page from the end.
        {"Ogg FLAC", oggFLAC, 'FLAC', 0.1},
        // ffmpeg ends the stream with an empty packet after the last frame, which still tells the end: the
        // pages are not walked (its pages are larger, so the first audio page and the last are more).
        {"Ogg FLAC made by ffmpeg", ffmpegOggFLAC, 'FLAC', 0.2},
        // Its end disagrees with its first pages: the pages are walked once.
        {"Ogg FLAC joined by ffmpeg -f concat -c copy", joined, 'FLAC', 1.1},
        {"Ogg FLAC chained by cat", chained, 'FLAC', 1.1},
        {"Ogg FLAC chained by cat, the second stream's comment page cut out", chainedWithoutComments, 'FLAC',
         1.1},
        {"Ogg Vorbis whose last page fails its checksum", damagedLastPage, 'Vorb', 1.1},
        {"Ogg Vorbis, Opus and Vorbis chained by cat", withOpus, 'Vorb', 1.1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        ASSERT_GT(c.mFile.size(), 100000u);
        UInt32 codecID = 0;
        const UInt64 read = sIdentificationBytes(c.mFile, codecID);
        EXPECT_EQ(codecID, c.mCodecID);
        EXPECT_LE(double(read), c.mMostRead * double(c.mFile.size()))
            << read << " bytes of " << c.mFile.size();
    }
}
