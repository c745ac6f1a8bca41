// Identifying files for import: names that say "no media" are passed over in silence, every other file is
// logged with its size and what the registry found, and an identified file carries its size, dates,
// comment, resource fork size and (when asked) the disc, track and index its name holds. Files are made by
// sox; the sizes and dates are checked against stat.
#include "ImporterTestSupport.h"

#include "../../LogCapture.h"

#include "framework/CURLX.h"
#include "jobs/importer/ImportFileIdentification.h"
#include "library/CAudioTrackMediaInfo.h"
#include "media/MediaStartup.h"
#include "platform/ResourceForkSidecar.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace importertest;

namespace {

// The lines of a log capture without their time stamps ("<stamp>: <text>").
std::vector<std::string> sLogTexts(const std::string& log)
{
    // The cut is made at the first ": " of a line, which ends the stamp, so later ones stay:
    // "<stamp>: Trying to ID file: /x" gives "Trying to ID file: /x". A line without ": " is kept
    // whole, so the number of texts equals the number of lines logged.
    std::vector<std::string> texts;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        size_t separator = line.find(": ");
        texts.push_back((separator == std::string::npos) ? line : line.substr(separator + 2));
    }
    return texts;
}

// Seconds since 2001-01-01 UTC of a time stamp.
double sSince2001(const struct timespec& time)
{
    // 978307200 is the 11323 days from 1970-01-01 to 2001-01-01 times 86400 seconds. For
    // present-day times a double resolves about a tenth of a microsecond here, so the nanoseconds
    // are rounded and callers compare with a tolerance.
    return double(time.tv_sec) - 978307200.0 + double(time.tv_nsec) * 1e-9;
}

// Runs identifyFileForImport on files in the test folder. Each call of identify builds its own
// CFileX and metadata, so a result can carry over between calls only through the info the caller
// passes in or through the file itself.
class ImportFileIdentification : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
    }

    // The false marks the path as a file's; the folder paths in the importer tests pass true
    // there.
    CFileX fileAt(const std::string& name) const { return CFileX(CURLX(CString(pathOf(name)), false, 0)); }

    // Identifies the file with the options; the log's lines (without stamps) go to log.
    bool identify(const std::string& name, UInt8 options, CFileMediaInfo& info, std::vector<std::string>& log)
    {
        CFileX file = fileAt(name);
        // The metadata is dropped on return: these tests look at the file information and the log
        // alone.
        CMediaFileMetadata metadata;
        // The capture begins right before the call and is taken right after it, so the lines
        // belong to this one identification.
        CLogCapture capture;
        bool identified = identifyFileForImport(options, file, info, metadata);
        // The log is replaced, not appended to, so a test can hand in the same vector for several
        // files.
        log = sLogTexts(capture.take());
        return identified;
    }
};

TEST_F(ImportFileIdentification, PassesOverNamesOfFilesWithoutMediaInSilence)
{
    struct SCase
    {
        const char* mName;
        bool mSkipped;
    };
    // Case does not matter (Read Me.TXT, cover.JPG), a leading dot is enough (.hidden.wav), and
    // the last extension decides (take.wav.p). The extension has to match as a whole: take.p is
    // passed over while take.pw is not, and a bare "p" has no extension at all.
    const SCase cases[] = {
        {".DS_Store", true},  {"Read Me.TXT", true}, {"take.p", true},      {"notes.txt", true},
        {"cover.JPG", true},  {"lib.pch++", true},   {"a.acd-bak", true},   {".hidden.wav", true},
        {"take.wav", false},  {"take", false},       {"take.pw", false},    {"Read Me", false},
        {"take.wav.p", true}, {"p", false},          {"archive.zip", true}, {"sheet.xslx", true},
    };
    // The check works on the name alone; no files exist under these names yet.
    for (const SCase& c : cases)
        EXPECT_EQ(isFilenameSkippedForImport(CString(c.mName)), c.mSkipped) << c.mName;

    // Skipped files are not looked at: even a real WAVE file under such a name logs nothing.
    makeAudioFile(pathOf("real.wav"), 1);
    // The copies hold the same audio as real.wav, so a refusal can come from the name only and not
    // from the content.
    for (const char* name : {".DS_Store", "Read Me.TXT", "take.p"}) {
        std::filesystem::copy_file(pathOf("real.wav"), pathOf(name));
        CFileMediaInfo info(nullptr);
        std::vector<std::string> log;
        EXPECT_FALSE(identify(name, 3, info, log)) << name;
        EXPECT_TRUE(log.empty()) << name;
    }
}

TEST_F(ImportFileIdentification, LogsTheFileAndWhatTheRegistryFound)
{
    makeAudioFile(pathOf("tone.wav"), 1);
    struct stat status;
    // The size is asked of the file system instead of being written down here, since it depends on
    // the header sox writes.
    ASSERT_EQ(::stat(pathOf("tone.wav").c_str(), &status), 0);

    CFileMediaInfo info(nullptr);
    std::vector<std::string> log;
    ASSERT_TRUE(identify("tone.wav", 0, info, log));
    // A file with a single track takes two lines: the attempt, then the registry's result. A file
    // with several tracks adds a line for each, as the MPEG-4 test below shows.
    ASSERT_EQ(log.size(), 2u);
    // Below 4098 bytes the size is the plain count.
    ASSERT_LT(status.st_size, 4098);
    // 80 samples of 2 bytes plus a header come to a few hundred bytes at most, far under the
    // limit, so the count is expected in plain bytes and without a fraction.
    EXPECT_EQ(log[0], "Trying to ID file: " + pathOf("tone.wav") +
                          ", size: " + std::to_string(status.st_size) + " bytes");
    // The four spaces are part of the logged text and set the result off under the attempt. With
    // one track the line holds two parts joined by a slash.
    EXPECT_EQ(log[1], "    WAVE/None");
    EXPECT_EQ(info.getFilename().getUTF8String(), "tone.wav");

    // A larger file in binary units.
    makeAudioFile(pathOf("long.wav"), 2, 1.0);
    ASSERT_TRUE(identify("long.wav", 0, info, log));
    ASSERT_FALSE(log.empty());
    ASSERT_EQ(::stat(pathOf("long.wav").c_str(), &status), 0);
    std::smatch match;
    // regex_match has to cover the whole line, so any text after the unit fails too. The first
    // group is the path and the second the number; the space before KiB is optional.
    ASSERT_TRUE(std::regex_match(log[0], match, std::regex("Trying to ID file: (.*), size: ([0-9.]+) ?KiB")))
        << log[0];
    EXPECT_EQ(match[1].str(), pathOf("long.wav"));
    // One second of 8000 stereo frames is 32000 bytes plus the header, a little over 31 KiB. The
    // tolerance covers a number rounded to two decimals.
    EXPECT_NEAR(std::stod(match[2].str()), double(status.st_size) / 1024.0, 0.01);

    // A file of no known type is logged as tried, and nothing more.
    makeFile("noise.wav", std::string(3000, 'x'));
    // The name ends in .wav but the content is 3000 letters, so the extension alone must not be
    // enough to identify a file. A new info keeps the results of the earlier files out.
    CFileMediaInfo unknown(nullptr);
    EXPECT_FALSE(identify("noise.wav", 0, unknown, log));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "Trying to ID file: " + pathOf("noise.wav") + ", size: 3000 bytes");
    // Further lines are allowed, as long as none of them reports a WAVE result.
    for (const std::string& line : log)
        EXPECT_EQ(line.find("    WAVE"), std::string::npos) << line;
}

TEST_F(ImportFileIdentification, LogsEveryTrackOfAFileOfSeveral)
{
    // Two audio tracks in one MPEG-4 file.
    sRun("ffmpeg -v error -f lavfi -i 'sine=frequency=440:duration=0.2' -f lavfi -i "
        "'sine=frequency=660:duration=0.2' -map 0 -map 1 -c:a aac -b:a 64k " +
        quoted(pathOf("two.m4a")));
    CFileMediaInfo info(nullptr);
    std::vector<std::string> log;
    ASSERT_TRUE(identify("two.m4a", 0, info, log));
    ASSERT_EQ(info.getNumAudioTrackMediaInfos(), 2u);
    // The attempt, the line for the file itself, and one line for each of the two tracks.
    ASSERT_EQ(log.size(), 4u);
    // Searching backwards from position 0 can match at the start only, so a result of 0 means that
    // the line begins with the text.
    EXPECT_EQ(log[1].rfind("    ", 0), 0u);
    // The fifth character is no space: the file's line is indented by exactly four, the track
    // lines below it by eight.
    EXPECT_NE(log[1].substr(4, 1), " ");
    // Unlike the "WAVE/None" of a single track, the file's line has no slash here, as the tracks
    // have lines of their own.
    EXPECT_EQ(log[1].find('/'), std::string::npos);
    EXPECT_EQ(log[2].rfind("        Audio Track 1: ", 0), 0u) << log[2];
    EXPECT_EQ(log[3].rfind("        Audio Track 2: ", 0), 0u) << log[3];
    // Something has to follow the label; its wording is left open.
    EXPECT_GT(log[3].size(), std::string("        Audio Track 2: ").size());
}

TEST_F(ImportFileIdentification, DecodesDiscTrackAndIndexFromNamesOnlyWhenAsked)
{
    struct SCase
    {
        const char* mName;
        bool mDecoded;
        const char* mDisc;
        UInt16 mTrack;
        UInt16 mIndex;
        const char* mDiscTrackIndex;
    };
    // A name must have exactly three parts between underscores, the last two of them numbers:
    // My_Disc_03_12 has four and Disc1_03 has two. Track 0 and index 100 are refused, track 99 is
    // taken. The joined form pads to two digits, so Disc1_3_7 becomes Disc1_03_07.
    const SCase cases[] = {
        {"Disc1_03_12.wav", true, "Disc1", 3, 12, "Disc1_03_12"},
        {"Disc1_3_7.aif", true, "Disc1", 3, 7, "Disc1_03_07"},
        {"CD_99_1.wav", true, "CD", 99, 1, "CD_99_01"},
        {"My_Disc_03_12.wav", false, "", 0, 0, ""},
        {"Disc1_00_12.wav", false, "", 0, 0, ""},
        {"Disc1_03_100.wav", false, "", 0, 0, ""},
        {"Disc1_ab_12.wav", false, "", 0, 0, ""},
        {"Disc1_03.wav", false, "", 0, 0, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        makeAudioFile(pathOf(c.mName), 1);
        CFileMediaInfo info(nullptr);
        std::vector<std::string> log;
        // A name that does not fit is no failure: the file is still identified and merely lacks
        // the items.
        ASSERT_TRUE(identify(c.mName, kImporterOptionDecodeFilenames, info, log));
        // The four items come together or not at all, so a half-decoded name such as Disc1_ab_12
        // must not leave its disc behind.
        EXPECT_EQ(info.hasValue('DBdi'), c.mDecoded);
        EXPECT_EQ(info.hasValue('DBtr'), c.mDecoded);
        EXPECT_EQ(info.hasValue('DBin'), c.mDecoded);
        EXPECT_EQ(info.hasValue('DBdt'), c.mDecoded);
        if (c.mDecoded) {
            EXPECT_EQ(info.getString('DBdi').getUTF8String(), c.mDisc);
            EXPECT_EQ(info.getUInt16('DBtr'), c.mTrack);
            EXPECT_EQ(info.getUInt16('DBin'), c.mIndex);
            EXPECT_EQ(info.getString('DBdt').getUTF8String(), c.mDiscTrackIndex);
        }

        // The same file without the option, in a new info, shows that the items come from the
        // option and not from the file's content.
        CFileMediaInfo undecoded(nullptr);
        ASSERT_TRUE(identify(c.mName, 0, undecoded, log));
        EXPECT_FALSE(undecoded.hasValue('DBdi'));
        EXPECT_FALSE(undecoded.hasValue('DBdt'));
    }
}

TEST_F(ImportFileIdentification, StoresTheFileFacts)
{
    makeAudioFile(pathOf("facts.wav"), 2);
    // statx is used because plain stat on Linux gives no creation time.
    struct statx facts;
    ASSERT_EQ(
        ::statx(AT_FDCWD, pathOf("facts.wav").c_str(), 0, STATX_SIZE | STATX_MTIME | STATX_BTIME, &facts), 0);

    CFileMediaInfo info(nullptr);
    std::vector<std::string> log;
    ASSERT_TRUE(identify("facts.wav", 0, info, log));
    EXPECT_EQ(info.getUInt64(kImportDataForkSizeItemID), facts.stx_size);
    struct timespec modified = {time_t(facts.stx_mtime.tv_sec), long(facts.stx_mtime.tv_nsec)};
    EXPECT_NEAR(info.getFloat64(kImportModificationDateItemID), sSince2001(modified), 1e-3);
    // Not every file system records a creation time. The mask tells whether statx filled it in; if
    // not, the modification time is expected in its place.
    struct timespec created = modified;
    if ((facts.stx_mask & STATX_BTIME) != 0)
        created = {time_t(facts.stx_btime.tv_sec), long(facts.stx_btime.tv_nsec)};
    EXPECT_NEAR(info.getFloat64(kImportCreationDateItemID), sSince2001(created), 1e-3);
    // No comment and no sidecar: neither item.
    EXPECT_FALSE(info.hasValue(kImportFinderCommentItemID));
    EXPECT_FALSE(info.hasValue(kImportResourceForkSizeItemID));
}

TEST_F(ImportFileIdentification, TakesTheCommentOnlyWhenAskedAndNotEmpty)
{
    makeAudioFile(pathOf("commented.wav"), 1);
    // identify opens the file through a CFileX of its own, so the comment it finds must have been
    // stored with the file and not just in this object.
    CFileX file = fileAt("commented.wav");
    ASSERT_EQ(file.setFinderComment(CString("Rain on a tin roof")), kNoError);

    // Each call gets its own info, so that a comment taken by one call cannot show up in the check
    // of another.
    CFileMediaInfo with(nullptr), without(nullptr);
    std::vector<std::string> log;
    ASSERT_TRUE(identify("commented.wav", kImporterOptionImportFinderComments, with, log));
    EXPECT_EQ(with.getString(kImportFinderCommentItemID).getUTF8String(), "Rain on a tin roof");
    ASSERT_TRUE(identify("commented.wav", 0, without, log));
    EXPECT_FALSE(without.hasValue(kImportFinderCommentItemID));

    ASSERT_EQ(file.setFinderComment(CString()), kNoError);
    CFileMediaInfo empty(nullptr);
    // The option is still on, so the missing item can be due to the empty comment only.
    ASSERT_TRUE(identify("commented.wav", kImporterOptionImportFinderComments, empty, log));
    EXPECT_FALSE(empty.hasValue(kImportFinderCommentItemID));
}

TEST_F(ImportFileIdentification, TakesTheResourceForkSizeFromTheSidecar)
{
    makeAudioFile(pathOf("forked.wav"), 1);
    int error = 0;
    std::vector<std::uint8_t> fork(1234, 0x5A);
    ASSERT_TRUE(platform::writeResourceFork(pathOf("forked.wav"), fork, 'WAVE', 'hxcv', error));

    CFileMediaInfo info(nullptr);
    std::vector<std::string> log;
    ASSERT_TRUE(identify("forked.wav", 0, info, log));
    // The size is the number of bytes in the fork, 1234. It is taken with options 0, so unlike the
    // comment it needs no option.
    EXPECT_EQ(info.getUInt64(kImportResourceForkSizeItemID), 1234u);

    // An empty fork counts as none.
    ASSERT_TRUE(platform::writeResourceFork(pathOf("forked.wav"), {}, 'WAVE', 'hxcv', error));
    // The sidecar was written a second time with no bytes. The item must then be missing instead
    // of present with a value of 0.
    CFileMediaInfo empty(nullptr);
    ASSERT_TRUE(identify("forked.wav", 0, empty, log));
    EXPECT_FALSE(empty.hasValue(kImportResourceForkSizeItemID));
}

} // namespace
