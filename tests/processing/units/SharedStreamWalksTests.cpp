// Readers on several threads at once (a conversion's, the player's, an analysis) identify and read one file,
// sharing the walk of its frames or pages that the first of them made: each gets the file's audio whole
// and from a position, as a reader alone gets it.
#include "../../CommandOutput.h"
#include "../../TemporaryFolder.h"

#include "framework/CURLX.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "media/CAudioData.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFile.h"
#include "media/files/CMediaFileRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// What one reader got: the bytes of the whole read, and of a read from a position; empty after a failure.
struct SSharedWalkRead
{
    std::string mWhole;
    std::string mAtPosition;
};

SSharedWalkRead sReadShared(const std::string& path)
{
    SSharedWalkRead got;
    CFileX file(CURLX(CString(path), false, 0));
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata metadata;
    if (!CMediaFileRegistry::canIDFile(&file, &info, &metadata))
        return got;
    for (const bool whole : {true, false}) {
        std::unique_ptr<CMediaFile> reader = CMediaFileRegistry::createReadMediaFile(&file, &info);
        if (!reader || (reader->prepareForRead() != kNoError))
            return got;
        TPtrArray<CAudioTrackMediaInfo*> formats = reader->getDecodingAudioTrackMediaInfos(0);
        if (formats.getCount() == 0)
            return got;
        reader->setDecodingAudioTrackMediaInfo(0, *formats[0]);
        const Float32 rate = info.getAudioTrackMediaInfoAtIndex(0)->getSampleRate();
        SAudioReadPosition position;
        if (!whole) {
            position.mMode = SAudioReadPosition::kModeSeek;
            position.mTime = CTimeInfo(CTimeInfo::kFormatSamples, SInt64(3.5 * rate), rate);
        }
        std::string& bytes = whole ? got.mWhole : got.mAtPosition;
        CAudioData data(16384);
        ResultCode result;
        while ((result = reader->readAudioData(0, &data, position)) == kNoError) {
            bytes.append(static_cast<const char*>(data.getBytes()), data.getUsedByteCount());
            position = SAudioReadPosition();
        }
        if (result != kEndOfDataError)
            return {};
    }
    return got;
}

class SharedStreamWalks : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
    }
};

} // namespace

TEST_F(SharedStreamWalks, ReadersOnThreadsGetWhatAReaderAloneGets)
{
    using testcommand::sRun;
    const std::string source = pathOf("source.wav");
    sRun("sox -R -n -r 44100 -c 2 -b 16 '" + source + "' synth 5 sine 440 pinknoise gain -6");
    struct SCase
    {
        const char* mName;
        std::string mEncode;
    };
    const SCase cases[] = {
        {"MP3", "lame --quiet -b 128 '" + source + "' '" + pathOf("walked.mp3") + "'"},
        {"MP3 without a VBR header", "lame --quiet -t -b 128 '" + source + "' '" + pathOf("bare.mp3") + "'"},
        {"Ogg Vorbis", "oggenc -Q -o '" + pathOf("walked.ogg") + "' '" + source + "'"},
        {"FLAC", "flac -s -f -o '" + pathOf("walked.flac") + "' '" + source + "'"},
    };
    const char* files[] = {"walked.mp3", "bare.mp3", "walked.ogg", "walked.flac"};
    for (size_t c = 0; c < std::size(cases); c++) {
        SCOPED_TRACE(cases[c].mName);
        sRun(cases[c].mEncode);
        const std::string path = pathOf(files[c]);
        // Each thread's readers start at once, before any walk of the file is kept.
        constexpr size_t kThreads = 4;
        std::vector<SSharedWalkRead> reads(kThreads);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < kThreads; t++)
            threads.emplace_back([&reads, &path, t] { reads[t] = sReadShared(path); });
        for (std::thread& thread : threads)
            thread.join();
        // Then a reader alone, taking the walk they kept.
        const SSharedWalkRead alone = sReadShared(path);
        ASSERT_FALSE(alone.mWhole.empty());
        ASSERT_FALSE(alone.mAtPosition.empty());
        for (size_t t = 0; t < kThreads; t++) {
            SCOPED_TRACE("thread " + std::to_string(t));
            EXPECT_TRUE(reads[t].mWhole == alone.mWhole);
            EXPECT_TRUE(reads[t].mAtPosition == alone.mAtPosition);
        }
    }
}
