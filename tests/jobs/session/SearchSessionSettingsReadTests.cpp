// The copy and process settings a search session takes from its file: the file's own, checked as at
// construction (an output no writer can write becomes integer PCM WAVE), and the defaults where the file
// holds none, whatever the session held before the read.
#include "SessionTestSupport.h"

#include "framework/AppPreferences.h"
#include "framework/SDictionaryStorage.h"
#include "jobs/copier/CMediaAssetCopierSettings.h"
#include "jobs/session/CSearchSession.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CDatabase.h"
#include "media/MediaStartup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Sessions here are read from files in the test's folder. The extension is set for each test
// before any session is made.
class SearchSessionSettingsRead : public sessiontest::CSessionTest
{
protected:
    void SetUp() override
    {
        sessiontest::CSessionTest::SetUp();
        startupMediaLayer();
        CDatabase::resetForTesting();
        CSearchSession::setFileExtension(CString("brsf"));
    }
    void TearDown() override
    {
        CDatabase::resetForTesting();
        sessiontest::CSessionTest::TearDown();
    }

    // Process settings other than the defaults, stored as the last ones, so that every new session
    // starts with them.
    static void storeLastProcessSettings()
    {
        CMediaAssetProcessSettings stored;
        // Differs from the default, which is off, so a test can tell from this one flag whether
        // the stored settings were taken.
        stored.mNormalizeEnabled = true;
        SDictionaryStorage* storage = SDictionaryStorage::create();
        setAppDictionaryValue(kSearchLastProcessSettingsPref, stored.writeToDictionary(*storage));
        // The dictionary is written through this storage, so it is disposed of only once the
        // preference has been set.
        storage->dispose();
    }
};

TEST_F(SearchSessionSettingsRead, AnOutputNoWriterCanWriteIsCheckedAfterTheRead)
{
    {
        // This session ends with the block, so the one below can get the values from the file
        // alone.
        CSearchSession session(docFile("odd.brsf"));
        CFileMediaInfo& output = session.getProcessSettings().mFileMediaInfo;
        // Changed after construction, when the constructor's check has already run, so it is the
        // later read that has to deal with this output.
        output.setFileTypeID('ZZZZ');
        CAudioTrackMediaInfo* track = output.getAudioTrackMediaInfoAtIndex(0);
        if (track == nullptr)
            track = output.addAudioTrackMediaInfo();
        track->setCodecTypeID('ZZZZ');
        track->setBits(24);
        track->setSampleRate(96000.0f);
        track->setDataIsBigEndian(false);
        session.getProcessSettings().mNormalizeEnabled = true;
        ASSERT_EQ(session.writeToFile(), kNoError);
    }
    CSearchSession session(docFile("odd.brsf"));
    ASSERT_EQ(session.readFromFile(), kNoError);
    const CMediaAssetProcessSettings& settings = session.getProcessSettings();
    // A session that ignored the file would also show a WAVE output. This flag, on only in the
    // file, rules that out.
    EXPECT_TRUE(settings.mNormalizeEnabled) << "the file's settings were read";
    EXPECT_EQ(settings.mFileMediaInfo.getFileTypeID(), UInt32('WAVE'));
    const CAudioTrackMediaInfo* track = settings.mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
    ASSERT_NE(track, nullptr);
    // Each value checked from here differs from the one written (24 bits, 96000, little-endian),
    // so the track's format is replaced as a whole and not just its codec.
    EXPECT_EQ(track->getCodecTypeID(), UInt32('NONE'));
    EXPECT_EQ(track->getBits(), 0);
    EXPECT_EQ(track->getSampleRate(), 0.0f);
    EXPECT_TRUE(track->isDataBigEndian());
}

TEST_F(SearchSessionSettingsRead, AFileWithoutSettingsGivesTheDefaults)
{
    // Has to come before the session is constructed, because construction is when the stored
    // settings are taken.
    storeLastProcessSettings();
    runPython("plistlib.dump({\"mediaAssetBins\": [{\"uniqueID\": \"a\", \"name\": \"A\"}]},"
              " open(sys.argv[1], \"wb\"), fmt=plistlib.FMT_BINARY)\n",
              docPath("bare.bwsf"));

    CSearchSession session(docFile("bare.bwsf"));
    // Moved away from its default on purpose: a read that left the copy settings alone would be
    // caught by the check below.
    session.getCopySettings().mRetainStructureEnabled = true;
    // Makes sure the flag is on before the read. Otherwise finding it off afterwards would prove
    // nothing.
    ASSERT_TRUE(session.getProcessSettings().mNormalizeEnabled) << "the stored settings were taken";
    ASSERT_EQ(session.readFromFile(), kNoError);
    EXPECT_FALSE(session.getCopySettings().mRetainStructureEnabled);
    EXPECT_FALSE(session.getProcessSettings().mNormalizeEnabled);
    EXPECT_EQ(session.getProcessSettings().mFileMediaInfo.getFileTypeID(), UInt32('WAVE'));
}

} // namespace
