#include "media/files/CMediaFile.h"

#include "library/CMetadataValueStorage.h"
#include "media/MediaStartup.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "toolbox/ResultCodes.h"

#include "../../LogCapture.h"
#include "../../TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// What the recording codec saw: the position of the last decode, the settings it was given, and the
// tracks whose encoders finished.
struct SCodecRecord
{
    // The starting values -1 and 99 match no expected result, so a decode that never reached the
    // codec cannot pass for a recorded one.
    SInt64 mDecodeSampleCount = -1;
    UInt32 mDecodeMode = 99;
    CData mEncodingSettings;
};
// Global, because the media file obtains its codecs through the registry and the tests hold no
// pointer to them.
SCodecRecord sCodecRecord;

constexpr UInt32 kRecordingCodecID = 'tsMF';
// No codec of this ID is registered.
constexpr UInt32 kMissingCodecID = 'tsNo';

// Does no decoding: it stores the position and ignores the audio data, which is why the tests can
// pass null for it.
class CFileRecordingCodec : public CAudioCodec
{
public:
    ResultCode decode(CAudioData*, const SAudioReadPosition& position) override
    {
        sCodecRecord.mDecodeMode = position.mMode;
        sCodecRecord.mDecodeSampleCount = position.mTime.getSampleCount();
        // A distinctive answer: when readAudioData returns it, the call went through to this codec
        // and its result came back unchanged.
        return kEndOfDataError;
    }
    void setEncodingSettings(const CData& settings) override { sCodecRecord.mEncodingSettings = settings; }
};

CAudioCodec* sCreateRecordingCodec(UInt32)
{
    return new CFileRecordingCodec;
}

// A stand-in format: a writer that opens its file as a temporary file and writes a header before the base
// binds its encoders, per-track operations that record their calls, and a completion that can be made to
// fail for one track.
class CStandInMediaFile : public CMediaFile
{
public:
    using CMediaFile::CMediaFile;
    using CMediaFile::completeWriting;
    using CMediaFile::prepareForRead;
    using CMediaFile::prepareForWrite;
    using CMediaFile::writeAudioData;

    // The header goes out before the base runs, so it precedes any audio data in the file. Each
    // step runs only if the one before succeeded, and the first error is returned.
    ResultCode prepareForWrite() override
    {
        ResultCode result = open(kOpenModeWriteTemporary);
        if (result == 0)
            result = writeString(CString("HEAD"), CString::kEncodingASCII);
        return (result != 0) ? result : CMediaFile::prepareForWrite();
    }
    // The base completes the tracks first, and the file is closed only if all of them succeeded.
    // After a failure it stays open as a temporary file, which then disappears with the object.
    ResultCode completeWriting(UInt32& fileIndex) override
    {
        ResultCode result = CMediaFile::completeWriting(fileIndex);
        return (result != 0) ? result : close();
    }

    // The track numbers in the order the base called the per-track operations; a missing number
    // means the base stopped earlier.
    std::vector<UInt32> mPreparedTracks;
    std::vector<UInt32> mCompletedTracks;
    // No track has this number, so completion succeeds unless a test sets another one.
    UInt32 mFailingTrack = 0xFFFFFFFF;

    // These getters open up protected members of the base, so that tests can see what setWriteInfo
    // stored.
    CMetadataValueProvider* getWriteMetadata() const { return mWriteMetadata.get(); }
    CMultiFileMediaInfo* getWriteSource() const { return mWriteSource; }
    UInt32 getWriteMetadataOptions() const { return mWriteMetadataOptions; }

protected:
    // Called by the base's public prepareForRead for each track, after the codecs are bound.
    ResultCode prepareForRead(UInt32 track, CAudioCodec*) override
    {
        mPreparedTracks.push_back(track);
        return 0;
    }
    ResultCode writeAudioData(UInt32, CAudioCodec*, CAudioData*) override
    {
        // The marker stands in for encoded audio and the data argument is not touched, so tests
        // can write with a null pointer.
        return writeString("DATA", CString::kEncodingASCII);
    }
    ResultCode completeWriting(UInt32 track, CAudioCodec*, UInt32&) override
    {
        // Recorded before the failure is decided, so the failing track is in the list too.
        mCompletedTracks.push_back(track);
        return (track == mFailingTrack) ? kMediaFileCouldNotReadAudioTrackError : 0;
    }
};

class MediaFile : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
        // Registering again adds nothing.
        CAudioCodecRegistry::registerCodec(kRecordingCodecID, CString("Recorder"), sCreateRecordingCodec,
                                           nullptr, nullptr);
        // The record outlives each test; without this, a test could pass on values left by the one
        // before.
        sCodecRecord = SCodecRecord();
    }

    // Only names a path in the test folder. No file is created, so one found there later was made
    // by the code under test.
    CFileX fileNamed(const std::string& name) const { return CFileX(CURLX(CString(pathOf(name)), false, 0)); }

    // A file info with one audio track per codec ID.
    static void addTracks(CFileMediaInfo& info, std::initializer_list<UInt32> codecIDs)
    {
        for (UInt32 codecID : codecIDs)
            info.addAudioTrackMediaInfo()->setCodecTypeID(codecID);
    }
};

} // namespace

TEST_F(MediaFile, ErrorCodesHaveTheirTexts)
{
    CFileMediaInfo info(nullptr);
    CMediaFile file(fileNamed("a.wav"), info);
    struct SCase
    {
        ResultCode mCode;
        const char* mText;
    };
    for (const SCase& testCase : {
             SCase{kMediaFileUnknownTypeError, "Unknown Media File Type Error"},
             SCase{kMediaFileCouldNotCreateError, "Could Not Create Media File Error"},
             SCase{kMediaFileExceedsMaximumSizeError, "Media File Exceeds Maximum Size Error"},
             SCase{kMediaFileCouldNotReadAudioTrackError, "Media File Could Not Read Audio Track Error"},
             SCase{kMediaFileIllegalActionError, "Media File Illegal Action Error"},
             SCase{kMediaFileUnknownAudioCodecError, "Media File Unknown Audio Codec"},
         })
        EXPECT_EQ(getErrorDescription(testCase.mCode).getUTF8String(), testCase.mText);
    // The error codes combine a four-character group with a number; this pins the pair that the
    // illegal action tests rely on.
    EXPECT_EQ(kMediaFileIllegalActionError, makeResultCode('MFil', 5));
}

// What a format did not provide answers 'MFil' 5 with a line naming the activity and the operation.
TEST_F(MediaFile, OperationsNoFormatProvidedAreIllegalActions)
{
    CFileMediaInfo info(nullptr);
    addTracks(info, {'NONE'});
    CMediaFile reader(fileNamed("plain.wav"), info);
    CMediaFile file(fileNamed("plain.wav"), info);
    UInt32 fileIndex = 0;

    struct SCase
    {
        const char* mActivity;
        const char* mFunction;
        std::function<ResultCode()> mCall;
    };
    // The order matters: the case that writes audio also prepares the file, and the completing
    // case after it depends on that, since completing an unprepared file is fatal.
    const SCase cases[] = {
        {"preparing for read from track in generic media file", "prepareForRead",
         [&] { return reader.prepareForRead(); }},
        {"reading data from generic media file", "readVideoData",
         [&] { return file.readVideoData(0, nullptr, SAudioReadPosition()); }},
        {"writing data to track in generic media file", "writeVideoData",
         [&] { return file.writeVideoData(0, nullptr); }},
        // The base binds the encoder and hands it the settings; writing and completing are the format's.
        {"writing audio data to track in generic media file", "writeAudioData",
         [&] {
             EXPECT_EQ(file.prepareForWrite(), 0);
             return file.writeAudioData(0, nullptr);
         }},
        {"complete writing to track in generic media file", "completeWriting",
         [&] { return file.completeWriting(fileIndex); }},
    };
    for (const SCase& testCase : cases) {
        // A new capture for each case, so a message from an earlier case cannot satisfy the
        // search.
        CLogCapture log;
        EXPECT_EQ(testCase.mCall(), kMediaFileIllegalActionError) << testCase.mFunction;
        std::string text = log.take();
        // The log has to hold the error's text, the activity, the function and the source file, so
        // that a message leads to the operation the format lacks.
        EXPECT_NE(text.find("\"Media File Illegal Action Error\" when " + std::string(testCase.mActivity)),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("in " + std::string(testCase.mFunction) + "()"), std::string::npos) << text;
        EXPECT_NE(text.find("CMediaFile.cpp"), std::string::npos) << text;
    }
    // The failed completion leaves the file writing; the index is the caller's.
    EXPECT_TRUE(file.isWriting());
    EXPECT_EQ(fileIndex, 0u);
}

TEST_F(MediaFile, ASecondTrackWithoutDecoderStopsBeforeAnyTrackIsPrepared)
{
    CFileMediaInfo info(nullptr);
    // The codec that cannot be found sits in the middle. A count of 1 shows that the first track
    // was bound and the third never tried, and the empty list shows that binding comes before any
    // preparing.
    addTracks(info, {'NONE', kMissingCodecID, 'NONE'});
    CStandInMediaFile file(fileNamed("two.wav"), info);
    EXPECT_EQ(file.prepareForRead(), kMediaFileUnknownAudioCodecError);
    EXPECT_EQ(file.getAudioCodecCount(), 1u);
    EXPECT_TRUE(file.mPreparedTracks.empty());

    CFileMediaInfo decodable(nullptr);
    addTracks(decodable, {'NONE', kRecordingCodecID});
    CStandInMediaFile readable(fileNamed("both.wav"), decodable);
    EXPECT_EQ(readable.prepareForRead(), 0);
    EXPECT_EQ(readable.mPreparedTracks, (std::vector<UInt32>{0, 1}));
    // Preparing again binds a second set of codecs: callers prepare once.
    EXPECT_EQ(readable.prepareForRead(), 0);
    // Two tracks prepared twice give four codecs; the earlier ones are not replaced.
    EXPECT_EQ(readable.getAudioCodecCount(), 4u);
}

// A seek reaches the decoder as the same instant at the decoder's own rate; a continued read passes the
// time through.
TEST_F(MediaFile, SeeksReachTheDecoderInSamplesAtItsRate)
{
    CFileMediaInfo info(nullptr);
    addTracks(info, {kRecordingCodecID});
    CStandInMediaFile file(fileNamed("seek.wav"), info);
    // Prepared once, outside the loop; the cases change only the decoding format of the codec
    // already bound.
    ASSERT_EQ(file.prepareForRead(), 0);

    struct SCase
    {
        Float32 mDecoderRate;
        UInt32 mMode;
        CTimeInfo mTime;
        SInt64 mExpectedSampleCount;
    };
    // The expected count is time multiplied by decoder rate: 1.5 s at 48000 gives 72000, 44100
    // samples at 44100 are 1 s and give 22050, and 441 samples at 44100 are 0.01 s and give 960 at
    // 96000. The continued read keeps its 44100, though the decoder runs at 22050.
    const SCase cases[] = {
        {48000.0f, SAudioReadPosition::kModeSeek, CTimeInfo(1.5f), 72000},
        {22050.0f, SAudioReadPosition::kModeSeek, CTimeInfo(CTimeInfo::kFormatSamples, 44100, 44100.0f),
         22050},
        {96000.0f, SAudioReadPosition::kModeSeek, CTimeInfo(CTimeInfo::kFormatSamples, 441, 44100.0f), 960},
        // Continued reads are not converted: the decoder ignores their time.
        {22050.0f, SAudioReadPosition::kModeContinue, CTimeInfo(CTimeInfo::kFormatSamples, 44100, 44100.0f),
         44100},
    };
    for (const SCase& testCase : cases) {
        CAudioTrackMediaInfo format(nullptr);
        format.setSampleRate(testCase.mDecoderRate);
        // Sets the rate that a seek is converted to, so it has to come before the read.
        file.setDecodingAudioTrackMediaInfo(0, format);
        SAudioReadPosition position;
        position.mMode = testCase.mMode;
        position.mTime = testCase.mTime;
        EXPECT_EQ(file.readAudioData(0, nullptr, position), kEndOfDataError);
        EXPECT_EQ(sCodecRecord.mDecodeMode, testCase.mMode);
        EXPECT_EQ(sCodecRecord.mDecodeSampleCount, testCase.mExpectedSampleCount) << testCase.mDecoderRate;
        // The caller's position is its own.
        EXPECT_EQ(position.mTime.getSampleRate(), testCase.mTime.getSampleRate());
    }
}

TEST_F(MediaFile, WritingHandsTheTrackSettingsToTheEncoderAndCompletesEveryTrack)
{
    CFileMediaInfo info(nullptr);
    addTracks(info, {kRecordingCodecID});
    const UInt8 settings[] = {1, 2, 3};
    info.getAudioTrackMediaInfoAtIndex(0)->setCodecSettings(CData(settings, 3));
    CStandInMediaFile file(fileNamed("out.wav"), info);

    EXPECT_FALSE(file.isWriting());
    ASSERT_EQ(file.prepareForWrite(), 0);
    EXPECT_TRUE(file.isWriting());
    // The settings are at the encoder as soon as preparation ends, before any audio is written.
    EXPECT_EQ(sCodecRecord.mEncodingSettings, CData(settings, 3));
    EXPECT_EQ(file.writeAudioData(0, nullptr), 0);
    UInt32 fileIndex = 0;
    EXPECT_EQ(file.completeWriting(fileIndex), 0);
    // Success ends the writing state; the failure cases further down leave it on.
    EXPECT_FALSE(file.isWriting());
    EXPECT_EQ(fileIndex, 0u);
    // The header written during preparation comes first, the audio marker second, and the file
    // keeps its contents once completed.
    EXPECT_EQ(contentsOf("out.wav"), "HEADDATA");
}

TEST_F(MediaFile, AFailingSecondTrackLeavesTheFileWriting)
{
    CFileMediaInfo info(nullptr);
    addTracks(info, {'NONE', 'NONE', 'NONE'});
    CStandInMediaFile file(fileNamed("three.wav"), info);
    // The second of three tracks fails, so the list below shows both that the first was completed
    // and that the third was not attempted.
    file.mFailingTrack = 1;
    ASSERT_EQ(file.prepareForWrite(), 0);
    UInt32 fileIndex = 0;
    EXPECT_EQ(file.completeWriting(fileIndex), kMediaFileCouldNotReadAudioTrackError);
    EXPECT_EQ(file.mCompletedTracks, (std::vector<UInt32>{0, 1}));
    EXPECT_TRUE(file.isWriting());
}

TEST_F(MediaFile, AWriterDestroyedBeforeCompletingLeavesNoFile)
{
    CFileMediaInfo info(nullptr);
    addTracks(info, {'NONE'});
    {
        // The inner block ends the object's life before the check that follows it, because the
        // destructor is what removes the temporary file.
        CStandInMediaFile file(fileNamed("abandoned.wav"), info);
        ASSERT_EQ(file.prepareForWrite(), 0);
        EXPECT_EQ(file.writeAudioData(0, nullptr), 0);
        // The file is already visible under its name while being written, so its absence
        // afterwards means it was removed, not that it never existed.
        EXPECT_TRUE(std::filesystem::exists(pathOf("abandoned.wav")));
    }
    EXPECT_FALSE(std::filesystem::exists(pathOf("abandoned.wav")));

    // A failed completion is no completion either.
    {
        CStandInMediaFile file(fileNamed("failed.wav"), info);
        file.mFailingTrack = 0;
        ASSERT_EQ(file.prepareForWrite(), 0);
        UInt32 fileIndex = 0;
        EXPECT_NE(file.completeWriting(fileIndex), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(pathOf("failed.wav")));
}

TEST_F(MediaFile, WriteStringWritesNothingOfATextTheEncodingLacks)
{
    struct SCase
    {
        const char* mText;
        CString::Encoding mEncoding;
        std::string mExpected;
    };
    // The text is written whole or not at all: ASCII lacks only the "ï" of "naïve", yet the "na"
    // before it is not written either. The euro sign exists in Mac Roman, as byte DB, but not in
    // ISO Latin.
    const SCase cases[] = {
        {"naïve", CString::kEncodingISOLatin, "na\xEFve"}, {"naïve", CString::kEncodingASCII, ""},
        {"5 €", CString::kEncodingISOLatin, ""},           {"5 €", CString::kEncodingMacRoman, "5 \xDB"},
        {"日本", CString::kEncodingMacRoman, ""},
    };
    for (const SCase& testCase : cases) {
        CFileMediaInfo info(nullptr);
        CMediaFile file(fileNamed("text.bin"), info);
        ASSERT_EQ(file.open(CFileX::kOpenModeWrite), 0);
        CLogCapture log;
        // The answer is 0 even when nothing was written, so a character the encoding lacks does
        // not make writing the file fail.
        EXPECT_EQ(file.writeString(CString(testCase.mText), testCase.mEncoding), 0) << testCase.mText;
        log.take();
        // Closed before the contents are compared, as the text may not have reached the disk until
        // then.
        ASSERT_EQ(file.close(), 0);
        EXPECT_EQ(contentsOf("text.bin"), testCase.mExpected) << testCase.mText;
    }
}

TEST_F(MediaFile, WriteInfoKeepsACopyOfTheMetadata)
{
    CFileMediaInfo info(nullptr);
    CStandInMediaFile file(fileNamed("meta.wav"), info);
    CMetadataMap metadata;
    metadata.setString('TIT2', CString("First"));
    file.setWriteInfo(nullptr, &metadata, 3);
    // The caller's map changes after the call; the stored value has to remain "First", so the file
    // does not depend on the caller's later use of its map.
    metadata.setString('TIT2', CString("Changed"));
    ASSERT_NE(file.getWriteMetadata(), nullptr);
    EXPECT_EQ(file.getWriteMetadata()->getString('TIT2'), CString("First"));
    EXPECT_EQ(file.getWriteMetadataOptions(), 3u);

    // Passing null drops the copy made earlier, so an object can be given new write info without
    // keeping old metadata.
    file.setWriteInfo(nullptr, nullptr, 0);
    EXPECT_EQ(file.getWriteMetadata(), nullptr);
}

TEST_F(MediaFile, VideoTrackInfosAreTheFilesOwn)
{
    CFileMediaInfo info(nullptr);
    info.addVideoTrackMediaInfo();
    CMediaFile file(fileNamed("movie.mov"), info);
    TPtrArray<CVideoTrackMediaInfo*> formats = file.getDecodingVideoTrackMediaInfos(0);
    ASSERT_EQ(formats.getCount(), 1u);
    // Compares addresses, not contents: the list points into the file's own media info, and the
    // encoding list below answers the same object.
    EXPECT_EQ(formats[0], file.getFileMediaInfo().getVideoTrackMediaInfoAtIndex(0));
    EXPECT_EQ(file.getEncodingVideoTrackMediaInfos(0)[0], formats[0]);
}

TEST_F(MediaFile, BrokenPreconditionsAreFatal)
{
    CFileMediaInfo info(nullptr);
    // Two tracks, so that index 1 further down exists in the info and is still fatal to write.
    addTracks(info, {'NONE', 'NONE'});
    CStandInMediaFile file(fileNamed("fatal.wav"), info);
    UInt32 fileIndex = 0;
    // Before prepareForWrite.
    EXPECT_DEATH((void)file.writeAudioData(0, nullptr), "ASRT.*writeAudioData");
    EXPECT_DEATH((void)file.completeWriting(fileIndex), "ASRT.*completeWriting");
    // The base writes one track only.
    EXPECT_DEATH(
        {
            (void)file.prepareForWrite();
            (void)file.writeAudioData(1, nullptr);
        },
        "ASRT.*writeAudioData");
    // The info has audio tracks only, so even video index 0 is out of range.
    EXPECT_DEATH((void)file.getDecodingVideoTrackMediaInfos(0), "ASRT.*getDecodingVideoTrackMediaInfos");
    EXPECT_DEATH(file.setEncodingVideoTrackMediaInfo(0, CVideoTrackMediaInfo(nullptr)),
                 "ASRT.*setEncodingVideoTrackMediaInfo");
}
