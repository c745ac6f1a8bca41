/*
 * Checks what a media file description computes from its tracks, and how it is archived, copied
 * and compared. Most tests build a file info, many through the shared movie fixture, then read it
 * back directly, through a clone or assignment, or through the dictionary it writes. Duration and
 * bit rate are derived from the tracks on reading, while the archive holds separately stored
 * values, so several tests look at both sides. Tracks point back to the file info that holds them,
 * and that link must be right after each way of making a copy.
 */
#include "library/CFileMediaInfo.h"
#include "library/CMultiFileMediaInfo.h"

#include "LibraryTestSupport.h"
#include "framework/SDictionaryStorage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The length in seconds is count divided by rate: 441000 at the default 44100 is 10 s, and 480000
// at 48000 is 10 s as well.
CTimeInfo sFileInfoSamples(SInt64 count, Float32 rate = 44100)
{
    return CTimeInfo(CTimeInfo::kFormatSamples, count, rate);
}

// The video counterpart, counted in frames: 360 at the default 30 per second is 12 s, and 250 at
// 25 is 10 s.
CTimeInfo sFrames(SInt64 count, Float32 rate = 30)
{
    return CTimeInfo(CTimeInfo::kFormatFrames, count, rate);
}

// An owner that does not hold the file infos told to belong to it; they tell it of their changes.
CMultiFileMediaInfo* sMultiFileOwner()
{
    // Static, so the pointer handed out stays valid for file infos in any test and is the same on
    // each call, which the owner comparison after reading an archive relies on.
    static CMultiFileMediaInfo sMedia;
    return &sMedia;
}

// "Take 1.mov" with a stereo 48 kHz audio track of 10 s and a 640 × 480 video track of 12 s.
void sFillMovie(CFileMediaInfo& fileMediaInfo)
{
    fileMediaInfo.setFilename(CString("Take 1.mov"));
    fileMediaInfo.setFileTypeID('MooV');
    fileMediaInfo.setFileSettings(CData("\x07\x08", 2));
    fileMediaInfo.setUInt64('FIda', 123456);

    // The file info keeps the track it adds and hands back a pointer to it, so the fixture fills
    // the track in place and must not delete it.
    CAudioTrackMediaInfo* audio = fileMediaInfo.addAudioTrackMediaInfo();
    audio->setSampleRate(48000);
    audio->setBits(24);
    audio->setBitRate(2304000);
    // The track's getDuration() gives a reference that can be assigned to, so a track's length
    // changes without any setter being called. The file's own duration has to follow such writes
    // too.
    audio->getDuration() = sFileInfoSamples(480000, 48000);

    CVideoTrackMediaInfo* video = fileMediaInfo.addVideoTrackMediaInfo();
    video->setCodecTypeID('avc1');
    video->setFrameSize(640, 480);
    video->setFramerate(30);
    video->setBitRate(5000000);
    video->getDuration() = sFrames(360);
}

} // namespace

TEST(FileMediaInfo, DurationIsTheLongestTrackInItsOwnUnit)
{
    struct SCase
    {
        const char* mName;
        CTimeInfo mAudio[2]; // 0 seconds: no track
        CTimeInfo mVideo[2];
        Float32 mSeconds;
        CTimeInfo::Unit mUnit;
        Float32 mRate; // the sample or frame rate kept
    };
    // The expected unit and rate show which track won. With equal lengths, 441000 / 44100 and 300
    // / 30 are both 10 s and the audio track is kept; 960000 / 48000 is 20 s and beats a first
    // audio track of 10 s, bringing its own rate of 48000.
    const SCase cases[] = {
        {"longer video", {sFileInfoSamples(441000)}, {sFrames(360)}, 12, CTimeInfo::kUnitFrames, 30},
        {"equal lengths keep the audio",
         {sFileInfoSamples(441000)},
         {sFrames(300)},
         10,
         CTimeInfo::kUnitSamples,
         44100},
        {"longer audio", {sFileInfoSamples(882000)}, {sFrames(300)}, 20, CTimeInfo::kUnitSamples, 44100},
        {"second audio track longer",
         {sFileInfoSamples(441000), sFileInfoSamples(960000, 48000)},
         {},
         20,
         CTimeInfo::kUnitSamples,
         48000},
        {"second video track longer", {}, {sFrames(250, 25), sFrames(600)}, 20, CTimeInfo::kUnitFrames, 30},
        {"video only", {}, {sFrames(250, 25)}, 10, CTimeInfo::kUnitFrames, 25},
        // Durations in seconds have no rate to count in: they are kept as they are, not read as 0.
        {"audio in seconds", {CTimeInfo(7.5f)}, {sFrames(150)}, 7.5f, CTimeInfo::kUnitSeconds, 0},
        {"video in seconds", {sFileInfoSamples(220500)}, {CTimeInfo(9.0f)}, 9, CTimeInfo::kUnitSeconds, 0},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        // A fresh file info for each case, since tracks or a remembered duration from the case
        // before would change the result.
        CFileMediaInfo fileMediaInfo(nullptr);
        for (const CTimeInfo& duration : testCase.mAudio)
            if (duration != gZeroTime)
                fileMediaInfo.addAudioTrackMediaInfo()->getDuration() = duration;
        for (const CTimeInfo& duration : testCase.mVideo)
            if (duration != gZeroTime)
                fileMediaInfo.addVideoTrackMediaInfo()->getDuration() = duration;

        const CTimeInfo& duration = fileMediaInfo.getDuration();
        EXPECT_FLOAT_EQ(duration.getSecondCount(), testCase.mSeconds);
        EXPECT_EQ(duration.getUnit(), testCase.mUnit);
        // Cases in seconds carry a rate of 0 in the table only as a filler, so the rate is
        // compared just for frames and samples.
        if (testCase.mUnit != CTimeInfo::kUnitSeconds) {
            EXPECT_EQ((testCase.mUnit == CTimeInfo::kUnitFrames) ? duration.getFrameRate()
                                                                 : duration.getSampleRate(),
                      testCase.mRate);
        }
    }
}

TEST(FileMediaInfo, DurationFollowsItsTracksAndKeepsTheLastValueWithoutThem)
{
    CFileMediaInfo fileMediaInfo(nullptr);
    EXPECT_EQ(fileMediaInfo.getDuration(), gZeroTime);

    CAudioTrackMediaInfo* audio = fileMediaInfo.addAudioTrackMediaInfo();
    audio->getDuration() = sFileInfoSamples(441000);
    EXPECT_EQ(fileMediaInfo.getDuration().getSampleCount(), 441000);
    // Shortening the only track from 10 s to 1 s must shorten the file as well: the result is not
    // the longest duration seen so far.
    audio->getDuration() = sFileInfoSamples(44100);
    EXPECT_EQ(fileMediaInfo.getDuration().getSampleCount(), 44100);

    // With no track left there is nothing to compute from, so the value from the last reading,
    // 44100 samples, remains instead of falling back to zero.
    fileMediaInfo.removeAllTrackMediaInfos();
    EXPECT_EQ(fileMediaInfo.getDuration().getSampleCount(), 44100);
}

TEST(FileMediaInfo, ReadingTheDurationChangesNothing)
{
    // A copy equals its original whether or not either's duration was read, and a file info read from
    // the archive of another equals it at once.
    CFileMediaInfo original(nullptr);
    sFillMovie(original);
    // Cloned before the first reading, so the comparisons below set a file info whose duration was
    // read against one whose duration was not.
    std::unique_ptr<CFileMediaInfo> copy(original.clone());
    // Calls through a const reference can reach only the const form of getDuration(), the one that
    // promises to leave the object alone.
    const CFileMediaInfo& reader = original;
    EXPECT_FLOAT_EQ(reader.getDuration().getSecondCount(), 12);
    EXPECT_TRUE(copy->isEqual(original));
    EXPECT_TRUE(original.isEqual(*copy));
    EXPECT_TRUE(CFileMediaInfo(nullptr, writeToNewDictionary(original), 0).isEqual(original));

    // Reading does not even touch the archived duration.
    CDictionaryX before = writeToNewDictionary(original);
    reader.getDuration();
    EXPECT_EQ(CTimeInfo(writeToNewDictionary(original).getDictionary(CString("duration"))),
              CTimeInfo(before.getDictionary(CString("duration"))));

    // A track changed in place is followed at once.
    original.getVideoTrackMediaInfoAtIndex(0)->getDuration() = sFrames(390);
    // 390 frames at 30 per second are 13 s, longer than the 10 s of audio. Setting 360 again
    // afterwards must make the original equal to its untouched copy once more.
    EXPECT_FLOAT_EQ(reader.getDuration().getSecondCount(), 13);
    original.getVideoTrackMediaInfoAtIndex(0)->getDuration() = sFrames(360);
    EXPECT_TRUE(copy->isEqual(original));
}

TEST(FileMediaInfo, BitRateIsTheSumOfItsTracks)
{
    CFileMediaInfo fileMediaInfo(nullptr);
    // Without tracks the sum is 0.
    EXPECT_EQ(fileMediaInfo.getBitRate(), 0u);
    sFillMovie(fileMediaInfo);
    fileMediaInfo.addAudioTrackMediaInfo()->setBitRate(128000);
    EXPECT_EQ(fileMediaInfo.getBitRate(), 2304000u + 5000000u + 128000u);
    EXPECT_EQ(fileMediaInfo.getBitRateAsString(false).getUTF8String(), "7432000");

    // The stored bit rate is not what callers get, but it is what is archived.
    fileMediaInfo.setBitRate(1);
    // The sum stays 2304000 + 5000000 + 128000 = 7432000 although 1 was stored, while the
    // dictionary carries the 1. Code that reads the archive's "bitRate" therefore can't take it
    // for the total of the tracks.
    EXPECT_EQ(fileMediaInfo.getBitRate(), 7432000u);
    EXPECT_EQ(writeToNewDictionary(fileMediaInfo).getUInt32(CString("bitRate")), 1u);
}

TEST(FileMediaInfo, ArchiveRoundTripKeepsNameTypeSettingsAndTracks)
{
    CFileMediaInfo written(nullptr);
    sFillMovie(written);
    // Read before writing on purpose: if reading stored its result, the archived duration checked
    // below would be 12 s and not zero.
    written.getDuration();
    CDictionaryX dictionary = writeToNewDictionary(written);
    EXPECT_EQ(dictionary.getString(CString("filename")).getUTF8String(), "Take 1.mov");
    EXPECT_EQ(dictionary.getArray(CString("audioTracks")).getCount(), 1u);
    EXPECT_EQ(dictionary.getArray(CString("videoTracks")).getCount(), 1u);
    // The computed duration is not archived.
    EXPECT_EQ(CTimeInfo(dictionary.getDictionary(CString("duration"))), gZeroTime);

    CFileMediaInfo read(sMultiFileOwner(), dictionary, 0);
    EXPECT_EQ(read.getOwner(), sMultiFileOwner());
    EXPECT_EQ(read.getFileTypeID(), UInt32('MooV'));
    EXPECT_EQ(read.getFileSettings(), CData("\x07\x08", 2));
    EXPECT_EQ(read.getUInt64('FIda'), 123456u);
    ASSERT_EQ(read.getNumAudioTrackMediaInfos(), 1u);
    ASSERT_EQ(read.getNumVideoTrackMediaInfos(), 1u);
    // Tracks made from the archive must belong to the file info that read them, not to the owner
    // passed to its constructor.
    EXPECT_EQ(read.getAudioTrackMediaInfoAtIndex(0)->getOwner(), &read);
    EXPECT_EQ(read.getVideoTrackMediaInfoAtIndex(0)->getOwner(), &read);
    EXPECT_EQ(read.getAudioTrackMediaInfoAtIndex(0)->getBits(), 24);
    EXPECT_EQ(read.getVideoTrackMediaInfoAtIndex(0)->getFrameSizeAsString(true).getUTF8String(),
              "640 x 480 pixels");
    read.getDuration();
    EXPECT_TRUE(read.isEqual(written));
}

TEST(FileMediaInfo, WritesOnlyWhatItHolds)
{
    CFileMediaInfo fileMediaInfo(nullptr);
    fileMediaInfo.setFileSettings(CData("\x01", 1));
    EXPECT_TRUE(writeToNewDictionary(fileMediaInfo).containsKey(CString("fileSettings")));

    // Empty settings remove the key that was written a moment ago, so a reader tells "no settings"
    // by the missing key. The four keys checked last are written even though this file info was
    // never given a name, type, bit rate or duration.
    fileMediaInfo.setFileSettings(CData());
    CDictionaryX dictionary = writeToNewDictionary(fileMediaInfo);
    EXPECT_TRUE(fileMediaInfo.getFileSettings().isEmpty());
    for (const char* key : {"fileSettings", "audioTracks", "videoTracks"})
        EXPECT_FALSE(dictionary.containsKey(CString(key))) << key;
    for (const char* key : {"filename", "fileTypeID", "bitRate", "duration"})
        EXPECT_TRUE(dictionary.containsKey(CString(key))) << key;

    // Reading an empty dictionary must work and give an empty name, type 0 and no tracks, so
    // missing keys are not an error.
    CFileMediaInfo read(nullptr, CDictionaryX(), 0);
    EXPECT_TRUE(read.getFilename().isEmpty());
    EXPECT_EQ(read.getFileTypeID(), 0u);
    EXPECT_EQ(read.getNumAudioTrackMediaInfos() + read.getNumVideoTrackMediaInfos(), 0u);
}

TEST(FileMediaInfo, CopiesOwnTheirTracks)
{
    CFileMediaInfo original(sMultiFileOwner());
    sFillMovie(original);
    original.getDuration();

    std::unique_ptr<CFileMediaInfo> clone(original.clone());
    // The original has an owner but its clone starts with none: a copy is not registered anywhere
    // until someone adopts it. Its tracks are new objects owned by the clone, so changing or
    // deleting one side leaves the other alone.
    EXPECT_EQ(clone->getOwner(), nullptr);
    EXPECT_TRUE(clone->isEqual(original));
    ASSERT_EQ(clone->getNumAudioTrackMediaInfos(), 1u);
    EXPECT_NE(clone->getAudioTrackMediaInfoAtIndex(0), original.getAudioTrackMediaInfoAtIndex(0));
    EXPECT_EQ(clone->getAudioTrackMediaInfoAtIndex(0)->getOwner(), clone.get());
    EXPECT_EQ(clone->getVideoTrackMediaInfoAtIndex(0)->getOwner(), clone.get());

    // Assignment replaces the tracks it had.
    CFileMediaInfo assigned(nullptr);
    // Two tracks beforehand tell replacing from appending: after the assignment there must be 1,
    // where appending would leave 3.
    assigned.addAudioTrackMediaInfo();
    assigned.addAudioTrackMediaInfo();
    assigned = original;
    EXPECT_EQ(assigned.getOwner(), nullptr);
    EXPECT_EQ(assigned.getNumAudioTrackMediaInfos(), 1u);
    EXPECT_EQ(assigned.getAudioTrackMediaInfoAtIndex(0)->getOwner(), &assigned);
    EXPECT_TRUE(assigned.isEqual(original));

    // The copy changes alone.
    clone->getAudioTrackMediaInfoAtIndex(0)->setBits(16);
    EXPECT_EQ(original.getAudioTrackMediaInfoAtIndex(0)->getBits(), 24);
    EXPECT_FALSE(clone->isEqual(original));
}

TEST(FileMediaInfo, EqualityComparesNamesCaseSensitivelyButNotTheirNormalForm)
{
    CFileMediaInfo first(sMultiFileOwner());
    CFileMediaInfo second(nullptr);
    first.setFilename(CString("Caf\xC3\xA9.wav"));   // composed é
    second.setFilename(CString("Cafe\xCC\x81.wav")); // e and a combining acute accent
    // The bytes differ but both spell the same name, so they compare equal. The two also have
    // different owners, which shows that the owner takes no part in equality.
    EXPECT_TRUE(first.isEqual(second));

    second.setFilename(CString("CAF\xC3\x89.wav"));
    EXPECT_FALSE(first.isEqual(second));

    struct SChange
    {
        const char* mName;
        void (*mChange)(CFileMediaInfo& fileMediaInfo);
    };
    // Each entry changes one thing on a file info that otherwise matches, so a field left out of
    // the comparison makes exactly its own entry fail.
    const SChange changes[] = {
        {"type", [](CFileMediaInfo& f) { f.setFileTypeID('WAVE'); }},
        {"settings", [](CFileMediaInfo& f) { f.setFileSettings(CData("\x01", 1)); }},
        {"audio track", [](CFileMediaInfo& f) { f.addAudioTrackMediaInfo(); }},
        {"video track", [](CFileMediaInfo& f) { f.addVideoTrackMediaInfo(); }},
        {"metadata", [](CFileMediaInfo& f) { f.setUInt64('FIrs', 1); }},
    };
    for (const SChange& change : changes) {
        CFileMediaInfo changed(nullptr);
        // Starts from the same name, so that the change under test is the only difference.
        changed.setFilename(first.getFilename());
        change.mChange(changed);
        EXPECT_FALSE(changed.isEqual(first)) << change.mName;
    }
}

// Index 1 with one track is the first one past the end, and index 0 fails where there are no
// tracks at all. EXPECT_DEATH runs each call in a child process and matches the text against its
// error output, so the fatal message has to name the method.
TEST(FileMediaInfoDeathTest, ATrackIndexBeyondTheTracksIsFatal)
{
    CFileMediaInfo fileMediaInfo(nullptr);
    fileMediaInfo.addAudioTrackMediaInfo();
    EXPECT_DEATH(fileMediaInfo.getAudioTrackMediaInfoAtIndex(1), "getAudioTrackMediaInfoAtIndex");
    EXPECT_DEATH(fileMediaInfo.getVideoTrackMediaInfoAtIndex(0), "getVideoTrackMediaInfoAtIndex");
}
