// The search session: its bins and current bin, its recent searches, how it keeps them clean when assets
// leave the database, its file (checked with an independent property-list reader and read back from
// files made by one), and how it passes the processor's events on.
#include "../../LogCapture.h"
#include "../../WaitUntil.h"
#include "../JobTestSupport.h"
#include "SessionTestSupport.h"

#include "framework/CArrayX.h"
#include "framework/CEventRegistry.h"
#include "framework/CFolderX.h"
#include "framework/CURLX.h"
#include "framework/AppPreferences.h"
#include "framework/SDictionaryStorage.h"
#include "jobs/copier/CMediaAssetCopierSettings.h"
#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/processor/CMediaAssetProcessorUI.h"
#include "jobs/session/CSearchSession.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CDatabase.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaAssetSet.h"
#include "media/MediaStartup.h"
#include "platform/MainLoop.h"
#include "platform/PreferencesDomain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using jobtest::sUTF8;

// What a receiver of the session's broadcasts sees.
struct SBroadcast
{
    OSType mKind;
    // Kept for comparing addresses only; a bin removed during a broadcast may already be deleted
    // when the test looks at the log.
    const void* mObject;
    const void* mSender;
};

// Records the registry's broadcasts in order and can let a test act from inside one through
// mReaction. It also listens for settings changes, which belong to no particular session.
class CSessionBroadcastLog : public CEventHandler
{
public:
    CSessionBroadcastLog()
    {
        for (OSType kind : {kSearchSessionBinAddedEventKind, kSearchSessionBinChangedEventKind,
                            kSearchSessionRecentSearchAddedEventKind, kSearchSessionRecentSearchChangedEventKind,
                            kSearchSessionSettingsChangedEventKind})
            CEventRegistry::addHandler(makeEventClassAndKind(kEventClassCustom, kind), this);
    }
    // Takes the log out of the registry for every kind registered above, so no broadcast can reach
    // it after its scope has ended.
    ~CSessionBroadcastLog() override { CEventRegistry::removeHandlerFromAll(this); }

    UInt64 handleEvent(const CEvent& event) override
    {
        const void* object = nullptr;
        // Looks under both keys and does not note which one matched; the kind tells bins from
        // searches. Should both be present, the recent search wins because it comes second.
        for (OSType key : {kSearchSessionBinParameter, kSearchSessionRecentSearchParameter})
            if (event.hasParameter(key))
                object = event.getObjectParameter(key);
        const void* sender = event.hasParameter(kEventRegistrySenderParameter)
                                 ? event.getObjectParameter(kEventRegistrySenderParameter)
                                 : nullptr;
        // Recorded before the reaction runs, so a broadcast caused by the reaction would stand
        // after the one that led to it.
        mSeen.push_back({event.getKind(), object, sender});
        // Most tests set no reaction, and calling an empty std::function would throw.
        if (mReaction)
            mReaction(event);
        return 0;
    }

    std::vector<OSType> kinds() const
    {
        std::vector<OSType> kinds;
        for (const SBroadcast& seen : mSeen)
            kinds.push_back(seen.mKind);
        return kinds;
    }

    std::vector<SBroadcast> mSeen;
    // Runs inside the broadcast, while the session is still in the middle of its own work, which
    // is what the clean-up test needs.
    std::function<void(const CEvent&)> mReaction;
};

// The window: it records the modified flags and the events the session passes on.
class CWindowDouble : public CEventHandler
{
public:
    UInt64 handleEvent(const CEvent& event) override
    {
        // Modified flags go to their own list and are answered with 0, so mKinds holds just the
        // other events and a test can compare it without filtering.
        if (event.getKind() == kSessionModifiedEventKind) {
            mModified.push_back(UInt32(event.getParameter(kSessionModifiedParameter, kEventParameterTypeUInt32, 4)));
            return 0;
        }
        mKinds.push_back(event.getKind());
        return mAnswer;
    }

    std::vector<UInt32> mModified;
    std::vector<OSType> mKinds;
    // Returned for each event except the modified flag. A test sets a recognizable value to see
    // whether the window's answer comes back through the session.
    UInt64 mAnswer = 0;
};

// Builds a library "Lib" with three assets backed by small files, plus an empty folder "out" for
// copies. Tests name assets by index: 0 is kick.wav, 1 snare.wav, 2 hat.wav.
class SearchSession : public sessiontest::CSessionTest
{
protected:
    void SetUp() override
    {
        sessiontest::CSessionTest::SetUp();
        startupMediaLayer();
        CDatabase::resetForTesting();
        // What the application sets up at launch.
        static const bool sRegistered = [] {
            // The initializer of a local static runs once per process, so the extensions are set
            // up by the first test and stay in force for the later ones. "brsf" is the one given
            // to unsaved sessions; "bwsf" is accepted as well.
            CSearchSession::setFileExtension(CString("brsf"));
            CSearchSession::registerFileExtension(CString("bwsf"));
            return true;
        }();
        (void)sRegistered;

        makeFolder("lib");
        makeFolder("out");
        mLibrary = CDatabase::newMediaAssetLibrary(CDictionaryX(), 2);
        mLibrary->setName(CString("Lib"));
        mLibrary->setLocation(folderAt("lib"));
        // The order fixes the indexes used by assets(), and many expected lists below depend on
        // it.
        for (const char* name : {"kick.wav", "snare.wav", "hat.wav"})
            mAssets.push_back(addAsset(name));
    }
    void TearDown() override
    {
        CDatabase::resetForTesting();
        sessiontest::CSessionTest::TearDown();
    }

    std::string pathOf(const std::string& name) const { return mFolder + "/" + name; }
    void makeFolder(const std::string& name) const { std::filesystem::create_directories(pathOf(name)); }
    void makeFile(const std::string& name, const std::string& contents) const
    {
        // Replaces what the file held, and the temporary stream closes it before the function
        // returns.
        std::ofstream(pathOf(name), std::ios::binary | std::ios::trunc) << contents;
    }

    // The second argument of CURLX is the one difference from fileAt besides the type: true for a
    // folder, false for a file.
    CFolderX folderAt(const std::string& name) const { return CFolderX(CURLX(CString(pathOf(name)), true, 0)); }
    CFileX fileAt(const std::string& name) const { return CFileX(CURLX(CString(pathOf(name)), false, 0)); }

    // Writes the file into the library's folder first, then makes an asset with a single file of
    // that name. The caller gets a plain pointer and must not delete it; the fixture does not
    // either.
    CMediaAsset* addAsset(const char* name)
    {
        makeFile(std::string("lib/") + name, "not audio");
        auto* asset = new CMediaAsset(*mLibrary);
        auto* file = new CFileMediaInfo(nullptr);
        file->setFilename(CString(name));
        file->setFileTypeID('WAVE');
        asset->addFileMediaInfo(file);
        return asset;
    }
    // Keeps the order of the indexes, so the result can be compared by position. There is no range
    // check: an index must be from 0 to 2.
    CMediaAssetArray assets(std::initializer_list<int> indexes) const
    {
        CMediaAssetArray array;
        for (int index : indexes)
            array.add(mAssets[size_t(index)]);
        return array;
    }
    // Lists names in the collection's own order and keeps repeats, so comparing the result checks
    // order and duplicates as well as membership.
    static std::vector<std::string> filenamesOf(const CMediaAssetCollection& collection)
    {
        std::vector<std::string> names;
        for (UInt32 i = 0; i < collection.getNumMediaAssets(); i++)
            names.push_back(sUTF8(collection.getMediaAssetAtIndex(i)->getFilenamesString()));
        return names;
    }
    static std::vector<std::string> binNamesOf(const CSearchSession& session)
    {
        std::vector<std::string> names;
        for (UInt32 i = 0; i < session.getMediaAssetBinCount(); i++)
            names.push_back(sUTF8(session.getMediaAssetBinAt(i)->getName()));
        return names;
    }

    // The root of a session file as the standard library's property-list reader sees it: every root key
    // with its kind, the bins and recent searches with their texts and asset counts, and one copy setting.
    std::string describeFile(const std::string& name) const
    {
        // The root keys are sorted, so their order in the file does not matter. Bins and searches
        // are optional here, but the copy settings are read directly, and so is the current bin's
        // key once there is a bin: without them the script stops with a KeyError.
        return runPython("root = plistlib.load(open(sys.argv[1], \"rb\"))\n"
                         "print(sorted((k, type(v).__name__) for k, v in root.items()))\n"
                         "for b in root.get(\"mediaAssetBins\", []):\n"
                         "    print(\"bin\", b[\"name\"], b[\"uniqueID\"] == root[\"currentMediaAssetBinUniqueKey\"],"
                         " len(b.get(\"mediaAssets\", [])))\n"
                         "for s in root.get(\"mediaAssetRecentSearches\", []):\n"
                         "    print(\"search\", s[\"searchString\"], len(s.get(\"mediaAssets\", [])))\n"
                         "print(\"copy\", root[\"DBMediaObjectCopySettings\"][\"retainStructureEnabled\"])\n",
                         pathOf(name));
    }
    // A session file written by the standard library's writer, its root given as a Python expression.
    void writeSessionFile(const std::string& name, const std::string& root) const
    {
        // The root is pasted into the script as it stands, so it has to be a valid Python
        // expression made of types plistlib can write.
        runPython("plistlib.dump(" + root + ", open(sys.argv[1], \"wb\"), fmt=plistlib.FMT_BINARY)\n",
                  pathOf(name));
    }

    CMediaAssetLibrary* mLibrary = nullptr;
    // Pointers to the library's assets, valid until the database is reset in TearDown.
    std::vector<CMediaAsset*> mAssets;
};

TEST_F(SearchSession, ANewSessionHasOneCurrentDefaultBinAndTheFileExtensions)
{
    CSearchSession session;
    ASSERT_EQ(session.getMediaAssetBinCount(), 1u);
    EXPECT_EQ(sUTF8(session.getMediaAssetBinAt(0)->getName()), "Default Bin");
    // Compares addresses, so the current bin has to be the listed object itself and not another
    // one of the same name.
    EXPECT_EQ(session.getCurrentMediaAssetBin(), session.getMediaAssetBinAt(0));
    EXPECT_EQ(session.getRecentSearchCount(), 0u);
    // Creating the default bin does not count as a change; a window just opened has nothing to
    // save.
    EXPECT_FALSE(session.isModified());
    EXPECT_EQ(sUTF8(session.getSaveName()), "Untitled.brsf");

    struct
    {
        const char* mExtension;
        // The comparison is exact: "brsf" is accepted and "BRSF" is not, and an empty extension is
        // no session file.
        bool mAccepted;
    } const cases[] = {{"brsf", true}, {"bwsf", true}, {"BRSF", false}, {"brcf", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(CSearchSession::isSessionFileExtension(CString(c.mExtension)), c.mAccepted) << c.mExtension;
}

TEST_F(SearchSession, BinsAreAddedAnnouncedMadeCurrentAndRemoved)
{
    CSearchSession session;
    CWindowDouble window;
    // The window and the log hear different things: the listener gets the modified flags, the
    // registry's handlers get the announcements.
    session.setListener(&window);
    CSessionBroadcastLog log;
    CMediaAssetBin* first = session.getCurrentMediaAssetBin();

    CMediaAssetBin* drums = session.newMediaAssetBin(CString("Drums"));
    CMediaAssetBin* pads = session.newMediaAssetBin(CString("Pads"));
    EXPECT_EQ(binNamesOf(session), (std::vector<std::string>{"Default Bin", "Drums", "Pads"}));
    ASSERT_EQ(log.mSeen.size(), 2u);
    EXPECT_EQ(log.mSeen[0].mKind, kSearchSessionBinAddedEventKind);
    EXPECT_EQ(log.mSeen[0].mObject, drums);
    EXPECT_EQ(log.mSeen[0].mSender, &session);
    EXPECT_EQ(log.mSeen[1].mObject, pads);
    // The second addition reports the flag again although the session was already modified, hence
    // two entries and not one.
    EXPECT_EQ(window.mModified, (std::vector<UInt32>{1, 1}));
    // Adding a bin does not make it current.
    EXPECT_EQ(session.getCurrentMediaAssetBin(), first);

    EXPECT_TRUE(session.setCurrentMediaAssetBin(pads));
    EXPECT_EQ(session.getCurrentMediaAssetBin(), pads);
    // Removing the current bin makes the first remaining one current; removing another keeps it.
    EXPECT_TRUE(session.removeMediaAssetBin(pads));
    // At this point "Default Bin" and "Drums" remain, and the first of them takes over.
    EXPECT_EQ(session.getCurrentMediaAssetBin(), first);
    EXPECT_TRUE(session.setCurrentMediaAssetBin(drums));
    // Even the bin the session was born with can go, as long as another one stays.
    EXPECT_TRUE(session.removeMediaAssetBin(first));
    EXPECT_EQ(binNamesOf(session), (std::vector<std::string>{"Drums"}));
    EXPECT_EQ(session.getCurrentMediaAssetBin(), drums);
    EXPECT_EQ(log.mSeen.size(), 2u) << "making current and removing announce nothing";
    // Two bins added, two made current and two removed give six reports of the flag, while the log
    // still holds just the two additions.
    EXPECT_EQ(window.mModified.size(), 6u);

    // The last bin stays, and a bin of no session is neither made current nor deleted.
    CMediaAssetBin stranger(CString("Stranger"));
    // Emptied so that the check after the refusals sees whatever those four calls might have sent.
    window.mModified.clear();
    // Has to start before the refused calls, because the two messages are looked for in what is
    // logged between here and take().
    CLogCapture capture;
    EXPECT_FALSE(session.removeMediaAssetBin(drums));
    // The stranger lives on the stack, so a session that deleted whatever it was handed would
    // crash here.
    EXPECT_FALSE(session.removeMediaAssetBin(&stranger));
    EXPECT_FALSE(session.setCurrentMediaAssetBin(&stranger));
    EXPECT_FALSE(session.setCurrentMediaAssetBin(nullptr));
    std::string logged = capture.take();
    EXPECT_NE(logged.find("the last bin is kept"), std::string::npos) << logged;
    EXPECT_NE(logged.find("not one of its bins"), std::string::npos) << logged;
    EXPECT_EQ(session.getCurrentMediaAssetBin(), drums);
    EXPECT_EQ(session.getMediaAssetBinCount(), 1u);
    // A refused operation changes nothing, so it must not mark the session as modified either.
    EXPECT_TRUE(window.mModified.empty());
    // Shows that the refused calls, null included, left a current bin that still works.
    session.addMediaAssetsToCurrentBin(assets({0}));
    EXPECT_EQ(filenamesOf(*drums), (std::vector<std::string>{"kick.wav"}));
}

TEST_F(SearchSession, TheCurrentBinTakesAssetsOnceAndGivesThemBack)
{
    CSearchSession session;
    CSessionBroadcastLog log;
    CMediaAssetBin* bin = session.getCurrentMediaAssetBin();

    session.addMediaAssetsToCurrentBin(assets({0, 1}));
    // snare.wav is already there, so just hat.wav is appended and the first two keep their places.
    session.addMediaAssetsToCurrentBin(assets({1, 2}));
    EXPECT_EQ(filenamesOf(*bin), (std::vector<std::string>{"kick.wav", "snare.wav", "hat.wav"}));
    session.removeMediaAssetsFromCurrentBin(assets({0, 2}));
    EXPECT_EQ(filenamesOf(*bin), (std::vector<std::string>{"snare.wav"}));
    EXPECT_TRUE(session.isModified());
    // One announcement for each of the three calls, however many assets a call moved. The second
    // call announces too, though one of its two assets was a duplicate.
    ASSERT_EQ(log.mSeen.size(), 3u);
    for (const SBroadcast& seen : log.mSeen) {
        EXPECT_EQ(seen.mKind, kSearchSessionBinChangedEventKind);
        EXPECT_EQ(seen.mObject, bin);
        EXPECT_EQ(seen.mSender, &session);
    }
}

TEST_F(SearchSession, RecentSearchesAreAddedAnnouncedAndRemovedQuietly)
{
    CSearchSession session;
    CSessionBroadcastLog log;

    CMediaAssetRecentSearch* search = session.addRecentSearch(CString("kick OR snare"), assets({0, 1}));
    ASSERT_EQ(session.getRecentSearchCount(), 1u);
    // The session hands out the same object it returned when adding, so a window may hold on to
    // the pointer until the search is removed.
    EXPECT_EQ(session.getRecentSearchAt(0), search);
    EXPECT_EQ(sUTF8(search->getSearchString()), "kick OR snare");
    EXPECT_EQ(filenamesOf(*search), (std::vector<std::string>{"kick.wav", "snare.wav"}));
    ASSERT_EQ(log.mSeen.size(), 1u);
    EXPECT_EQ(log.mSeen[0].mKind, kSearchSessionRecentSearchAddedEventKind);
    EXPECT_EQ(log.mSeen[0].mObject, search);
    EXPECT_EQ(log.mSeen[0].mSender, &session);

    // Adding the search set the flag; it is cleared so that the removal has to set it by itself.
    session.setModified(false);
    EXPECT_TRUE(session.removeRecentSearch(search));
    EXPECT_EQ(session.getRecentSearchCount(), 0u);
    EXPECT_TRUE(session.isModified());
    // The search may be deleted by now, so the session has to look the pointer up in its list
    // without following it.
    EXPECT_FALSE(session.removeRecentSearch(search)) << "already gone";
    // Still just the addition: neither the removal nor the refused second one announces anything.
    EXPECT_EQ(log.mSeen.size(), 1u);
}

TEST_F(SearchSession, AssetsLeavingTheDatabaseLeaveEveryBinAndRecentSearch)
{
    struct
    {
        const char* mName;
        // Indexes of the assets that leave the database. Taking 0 and 2 away leaves snare.wav in
        // each bin and in the search.
        std::vector<int> mRemoved;
        std::vector<std::string> mLeftInBins;
    } const cases[] = {
        {"held by the bins", {0, 2}, {"snare.wav"}},
        // Nothing held them: every bin and search is still announced and the session is modified.
        {"held by nothing", {}, {"kick.wav", "snare.wav", "hat.wav"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        CSearchSession session;
        CMediaAssetBin* first = session.getCurrentMediaAssetBin();
        session.addMediaAssetsToCurrentBin(assets({0, 1, 2}));
        CMediaAssetBin* second = session.newMediaAssetBin(CString("Second"));
        // Needed because assets go to the current bin only; without the switch the second bin
        // would stay empty.
        session.setCurrentMediaAssetBin(second);
        session.addMediaAssetsToCurrentBin(assets({0, 1, 2}));
        CMediaAssetRecentSearch* search = session.addRecentSearch(CString("wav"), assets({0, 1, 2}));
        // The preparations modified the session, so the flag is cleared to show that the clean-up
        // sets it, even when no asset was taken out.
        session.setModified(false);

        CSessionBroadcastLog log;
        CMediaAssetArray removed;
        for (int index : c.mRemoved)
            removed.add(mAssets[size_t(index)]);
        // Sent through the registry and not to the session directly, so the test also shows that a
        // session listens for removals by itself.
        CEvent event(kEventClassCustom, kMediaAssetsRemovedEventKind);
        // The event carries the array's address, so the array has to stay alive until sendEvent
        // has returned.
        event.setObjectParameter(kMediaAssetArrayEventParameter, &removed);
        CEventRegistry::sendEvent(event, this);

        EXPECT_EQ(filenamesOf(*first), c.mLeftInBins);
        EXPECT_EQ(filenamesOf(*second), c.mLeftInBins);
        EXPECT_EQ(filenamesOf(*search), c.mLeftInBins);
        EXPECT_TRUE(session.isModified());
        // Two bins and one search give three announcements in both cases: bins first, in the
        // session's order, then the searches.
        ASSERT_EQ(log.mSeen.size(), 3u);
        EXPECT_EQ(log.mSeen[0].mKind, kSearchSessionBinChangedEventKind);
        EXPECT_EQ(log.mSeen[0].mObject, first);
        EXPECT_EQ(log.mSeen[1].mObject, second);
        EXPECT_EQ(log.mSeen[2].mKind, kSearchSessionRecentSearchChangedEventKind);
        EXPECT_EQ(log.mSeen[2].mObject, search);
    }
}

TEST_F(SearchSession, TheDatabaseRemovingAssetsCleansTheSession)
{
    CSearchSession session;
    session.addMediaAssetsToCurrentBin(assets({0, 1}));
    session.addRecentSearch(CString("kick"), assets({0}));
    // Takes the route the database itself uses, where the test above builds the event by hand.
    CDatabase::sendMediaAssetsRemoved(assets({0}));
    EXPECT_EQ(filenamesOf(*session.getCurrentMediaAssetBin()), (std::vector<std::string>{"snare.wav"}));
    // The search stays in the list with no assets left; losing its last asset does not remove it.
    EXPECT_EQ(session.getRecentSearchAt(0)->getNumMediaAssets(), 0u);
}

// A receiver of the announcements may remove bins and recent searches while the session still walks its
// lists: those are passed over, never touched after they were deleted.
TEST_F(SearchSession, AReceiverRemovingBinsDuringTheCleanUpIsSafe)
{
    CSearchSession session;
    CMediaAssetBin* first = session.getCurrentMediaAssetBin();
    // Lies between two bins that stay, so its removal shifts the position of "Third" while the
    // session is going through them.
    CMediaAssetBin* second = session.newMediaAssetBin(CString("Second"));
    CMediaAssetBin* third = session.newMediaAssetBin(CString("Third"));
    CMediaAssetRecentSearch* search1 = session.addRecentSearch(CString("one"), assets({0}));
    CMediaAssetRecentSearch* search2 = session.addRecentSearch(CString("two"), assets({0}));

    CSessionBroadcastLog log;
    // Captures the locals by reference, so it may run only while they exist; the one event that
    // triggers it is sent further down in this test.
    log.mReaction = [&](const CEvent& event) {
        if (event.getKind() != kSearchSessionBinChangedEventKind)
            return;
        // Acts on the first bin's announcement alone. Reacting to the third bin's as well would
        // ask for the same removals again, and the session would refuse them.
        if (event.getObjectParameter(kSearchSessionBinParameter) == first) {
            EXPECT_TRUE(session.removeMediaAssetBin(second));
            // The searches come after the bins, so this one is deleted before the clean-up gets to
            // it.
            EXPECT_TRUE(session.removeRecentSearch(search1));
        }
    };
    CMediaAssetArray removed = assets({0});
    CEvent event(kEventClassCustom, kMediaAssetsRemovedEventKind);
    event.setObjectParameter(kMediaAssetArrayEventParameter, &removed);
    CEventRegistry::sendEvent(event, this);

    // Of the three bins and two searches, one each was removed on the way, which leaves first,
    // third and search2. The removals themselves announce nothing.
    ASSERT_EQ(log.mSeen.size(), 3u);
    EXPECT_EQ(log.mSeen[0].mObject, first);
    EXPECT_EQ(log.mSeen[1].mObject, third);
    EXPECT_EQ(log.mSeen[2].mObject, search2);
    // search2 moved up when search1 was removed. A walk by plain index could have skipped it and
    // left its asset in place.
    EXPECT_EQ(search2->getNumMediaAssets(), 0u);
    EXPECT_EQ(binNamesOf(session), (std::vector<std::string>{"Default Bin", "Third"}));
}

TEST_F(SearchSession, TheFileHoldsBinsCurrentBinSearchesAndSettings)
{
    CSearchSession session(fileAt("plain.brsf"));
    session.addMediaAssetsToCurrentBin(assets({0, 1}));
    CMediaAssetBin* picks = session.newMediaAssetBin(CString("Picks"));
    // Makes "Picks" current before hat.wav is added, which is why the file shows two assets in the
    // default bin and one in "Picks".
    session.setCurrentMediaAssetBin(picks);
    session.addMediaAssetsToCurrentBin(assets({2}));
    session.getCopySettings().mRetainStructureEnabled = true;
    ASSERT_EQ(session.writeToFile(), kNoError);
    // A successful write clears the modified flag that the changes above had set.
    EXPECT_FALSE(session.isModified());

    // No recent searches: no key for them.
    EXPECT_EQ(describeFile("plain.brsf"),
              "[('DBMediaObjectCopySettings', 'dict'), ('DBMediaObjectProcessSettings', 'dict'), "
              "('currentMediaAssetBinUniqueKey', 'str'), ('mediaAssetBins', 'list')]\n"
              "bin Default Bin False 2\n"
              "bin Picks True 1\n"
              "copy True\n");

    session.addRecentSearch(CString("hat"), assets({2}));
    // Written to the same file again: the new contents replace the old, so the bins appear once
    // and the key for the searches is added.
    ASSERT_EQ(session.writeToFile(), kNoError);
    // Compared with the first description, just the searches' key and the line for "hat" are new.
    EXPECT_EQ(describeFile("plain.brsf"),
              "[('DBMediaObjectCopySettings', 'dict'), ('DBMediaObjectProcessSettings', 'dict'), "
              "('currentMediaAssetBinUniqueKey', 'str'), ('mediaAssetBins', 'list'), "
              "('mediaAssetRecentSearches', 'list')]\n"
              "bin Default Bin False 2\n"
              "bin Picks True 1\n"
              "search hat 1\n"
              "copy True\n");
}

TEST_F(SearchSession, ASavedSessionReadsBackWithItsAssets)
{
    {
        // This session ends with the block, so what the next one shows comes from the file and not
        // from shared objects.
        CSearchSession session(fileAt("round.brsf"));
        session.addMediaAssetsToCurrentBin(assets({0, 1}));
        session.setCurrentMediaAssetBin(session.newMediaAssetBin(CString("Picks")));
        session.addMediaAssetsToCurrentBin(assets({2}));
        session.addRecentSearch(CString("snare"), assets({1}));
        session.getCopySettings().mLimitFilenameLengthEnabled = true;
        // Set away from its default, as the copy setting above is, so that finding it on after the
        // read shows it came from the file.
        session.getProcessSettings().mNormalizeEnabled = true;
        ASSERT_EQ(session.writeToFile(), kNoError);
    }
    CSearchSession session(fileAt("round.brsf"));
    CWindowDouble window;
    session.setListener(&window);
    ASSERT_EQ(session.readFromFile(), kNoError);
    EXPECT_EQ(binNamesOf(session), (std::vector<std::string>{"Default Bin", "Picks"}));
    // A new session starts with its bin at index 0 current, so index 1 can only come from the
    // stored key.
    EXPECT_EQ(session.getCurrentMediaAssetBin(), session.getMediaAssetBinAt(1));
    // The library is still in the database, so the stored assets are found again and keep their
    // order within each bin.
    EXPECT_EQ(filenamesOf(*session.getMediaAssetBinAt(0)), (std::vector<std::string>{"kick.wav", "snare.wav"}));
    EXPECT_EQ(filenamesOf(*session.getMediaAssetBinAt(1)), (std::vector<std::string>{"hat.wav"}));
    ASSERT_EQ(session.getRecentSearchCount(), 1u);
    EXPECT_EQ(sUTF8(session.getRecentSearchAt(0)->getSearchString()), "snare");
    EXPECT_EQ(filenamesOf(*session.getRecentSearchAt(0)), (std::vector<std::string>{"snare.wav"}));
    EXPECT_TRUE(session.getCopySettings().mLimitFilenameLengthEnabled);
    EXPECT_TRUE(session.getProcessSettings().mNormalizeEnabled);
    // Filling the session from its file is not a change by the user and must not ask for saving.
    EXPECT_FALSE(session.isModified());
    // The session's own keys are not kept as extra settings.
    EXPECT_EQ(session.getExtraSettings().getCount(), 0u);

    // The file stays readable while this session holds it: read anew, and opened by another window.
    ASSERT_EQ(session.readFromFile(), kNoError);
    // A second read replaces what the first one brought: two bins and one search, not four and
    // two.
    EXPECT_EQ(binNamesOf(session), (std::vector<std::string>{"Default Bin", "Picks"}));
    EXPECT_EQ(session.getRecentSearchCount(), 1u);
    // Opened while the first session on the same file still exists, so neither that session nor
    // its reads may lock others out.
    CSearchSession other(fileAt("round.brsf"));
    ASSERT_EQ(other.readFromFile(), kNoError);
    EXPECT_EQ(binNamesOf(other), (std::vector<std::string>{"Default Bin", "Picks"}));
}

TEST_F(SearchSession, ReadingChoosesTheCurrentBinAndAlwaysLeavesOne)
{
    struct
    {
        const char* mName;
        // A Python expression for the file's root, since the file is made by the independent
        // writer and may hold things a session would not write.
        const char* mRoot;
        std::vector<std::string> mBins;
        // Index of the expected current bin. With bins "a" and "b", the stored key "b" gives 1,
        // while the unknown key "z" or no key gives 0.
        size_t mCurrent;
    } const cases[] = {
        {"the stored key", "{\"mediaAssetBins\": [{\"uniqueID\": \"a\", \"name\": \"A\"}, "
                           "{\"uniqueID\": \"b\", \"name\": \"B\"}], \"currentMediaAssetBinUniqueKey\": \"b\"}",
         {"A", "B"}, 1},
        {"a key of no bin", "{\"mediaAssetBins\": [{\"uniqueID\": \"a\", \"name\": \"A\"}, "
                            "{\"uniqueID\": \"b\", \"name\": \"B\"}], \"currentMediaAssetBinUniqueKey\": \"z\"}",
         {"A", "B"}, 0},
        {"no key", "{\"mediaAssetBins\": [{\"uniqueID\": \"a\", \"name\": \"A\"}, "
                   "{\"uniqueID\": \"b\", \"name\": \"B\"}]}",
         {"A", "B"}, 0},
        {"no bins", "{\"currentMediaAssetBinUniqueKey\": \"a\"}", {"Default Bin"}, 0},
        {"an empty bin list", "{\"mediaAssetBins\": []}", {"Default Bin"}, 0},
        {"bins of the wrong kind", "{\"mediaAssetBins\": \"A\", \"currentMediaAssetBinUniqueKey\": 3}",
         {"Default Bin"}, 0},
        {"only bins of the wrong kind", "{\"mediaAssetBins\": [1, \"A\", [2]]}", {"Default Bin"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        // Each case overwrites the same file, so a case must write it before its session reads.
        writeSessionFile("case.bwsf", c.mRoot);
        CSearchSession session(fileAt("case.bwsf"));
        // Wrong kinds are no read error. A text in place of the list, or a list whose entries are
        // no dictionaries, counts as having no bins, and the default bin steps in.
        ASSERT_EQ(session.readFromFile(), kNoError);
        EXPECT_EQ(binNamesOf(session), c.mBins);
        // Also stops the case if there is no such bin, before the line below adds to it.
        ASSERT_EQ(session.getCurrentMediaAssetBin(), session.getMediaAssetBinAt(UInt32(c.mCurrent)));
        EXPECT_EQ(session.getRecentSearchCount(), 0u);
        // The current bin takes assets whatever the file held.
        session.addMediaAssetsToCurrentBin(assets({0}));
        EXPECT_EQ(filenamesOf(*session.getCurrentMediaAssetBin()), (std::vector<std::string>{"kick.wav"}));
    }
}

TEST_F(SearchSession, TheProcessorsEventsButItemBegunGoToTheWindow)
{
    CSearchSession session;
    struct
    {
        OSType mKind;
        // The result expected while a window listens. 7 is the window's own answer handed back;
        // kEventNotHandledResult means the session kept out of it.
        UInt64 mWithWindow;
        UInt64 mWithout;
    } const cases[] = {
        {kProcessorStartedEventKind, 7, 0},      {kProcessorProgressEventKind, 7, 0},
        {kProcessorItemWrittenEventKind, 7, 0},  {kProcessorFinishedEventKind, 7, 0},
        {kProcessorItemBegunEventKind, kEventNotHandledResult, kEventNotHandledResult},
        {'Cpy1', kEventNotHandledResult, kEventNotHandledResult},
        {'XXXX', kEventNotHandledResult, kEventNotHandledResult},
    };
    CWindowDouble window;
    // Any value that differs from the answer given without a window would do; it proves that the
    // result comes from the window.
    window.mAnswer = 7;
    for (const auto& c : cases) {
        CEvent event(kEventClassCustom, c.mKind);
        // Without a listener, an event of the kinds passed on is still taken as handled and
        // answered with 0.
        EXPECT_EQ(session.handleEvent(event), c.mWithout) << c.mKind;
        session.setListener(&window);
        EXPECT_EQ(session.handleEvent(event), c.mWithWindow) << c.mKind;
        // The next case starts without a window again, and its first check depends on that.
        session.setListener(nullptr);
    }
    // Four of the seven kinds arrived, once each and in the table's order; the begun item, 'Cpy1'
    // and 'XXXX' did not.
    EXPECT_EQ(window.mKinds, (std::vector<OSType>{kProcessorStartedEventKind, kProcessorProgressEventKind,
                                                  kProcessorItemWrittenEventKind, kProcessorFinishedEventKind}));

    // A run without assets ends at once, and its end reaches the window through the session.
    session.setListener(&window);
    window.mKinds.clear();
    window.mAnswer = 0;
    SMediaAssetProcessorUIInfo uiInfo;
    // The finish event is checked right after this call with no main loop in between, so an empty
    // run has to end before startProcessing returns.
    ASSERT_EQ(session.startProcessing(&uiInfo, CMediaAssetArray(), nullptr), kNoError);
    EXPECT_EQ(window.mKinds, (std::vector<OSType>{kProcessorFinishedEventKind}));
    EXPECT_FALSE(session.isProcessing());
}

TEST_F(SearchSession, ACopyUsesTheSessionsSettingsAndReportsToItsOwnListener)
{
    CSearchSession session;
    CWindowDouble window;
    session.setListener(&window);
    // Given to startCopy, while the session's own window stays separate, so the test can tell
    // which of the two receives the copier's events.
    CWindowDouble copyListener;
    // Set in the session alone and not passed to startCopy, so files arriving in "out" show that
    // the session's copy settings were used.
    session.getCopySettings().mDestination = folderAt("out");
    SMediaAssetProcessorUIInfo uiInfo;

    ASSERT_EQ(session.startCopy(&uiInfo, &copyListener, assets({0, 1})), kNoError);
    // Checked again and again while the main loop runs. It captures the listener by reference and
    // sees each event as it arrives.
    auto finished = [&] {
        return std::count(copyListener.mKinds.begin(), copyListener.mKinds.end(), OSType('Cpy3')) > 0;
    };
    // The copy goes on after startCopy has returned and needs the main loop to report. The time
    // limit turns a copy that does not finish into a failure instead of a hang.
    ASSERT_TRUE(platform::runMainLoopUntil(finished, testwait::kDefaultTimeoutSeconds));
    EXPECT_EQ(copyListener.mKinds.front(), OSType('Cpy1'));
    // Two assets were given, and the copier reports 'Cpy2' twice.
    EXPECT_EQ(std::count(copyListener.mKinds.begin(), copyListener.mKinds.end(), OSType('Cpy2')), 2);
    // Compares the contents and not just the name, so an empty file left at the destination would
    // not pass.
    EXPECT_EQ(contentsOf(pathOf("out/kick.wav")), "not audio");
    EXPECT_EQ(contentsOf(pathOf("out/snare.wav")), "not audio");
    EXPECT_FALSE(session.isCopying());
    EXPECT_TRUE(window.mKinds.empty()) << "the session is not the copier's listener";
}

TEST_F(SearchSession, SettingsChangesAreBroadcastWithoutSender)
{
    CSessionBroadcastLog log;
    // Called on the class with no session in existence, which is why there is no sender to name.
    CSearchSession::postSettingsChanged();
    ASSERT_EQ(log.mSeen.size(), 1u);
    EXPECT_EQ(log.mSeen[0].mKind, kSearchSessionSettingsChangedEventKind);
    EXPECT_EQ(log.mSeen[0].mSender, nullptr);
}

TEST_F(SearchSession, ProcessSettingsComeFromTheLastStoredAndAreChecked)
{
    // No stored settings: the defaults, with an output a writer can write.
    {
        // This block has to come first: the later ones store settings, and then a new session
        // would no longer start from the defaults.
        CSearchSession session;
        const CFileMediaInfo& output = session.getProcessSettings().mFileMediaInfo;
        EXPECT_EQ(output.getFileTypeID(), UInt32('WAVE'));
        ASSERT_NE(output.getAudioTrackMediaInfoAtIndex(0), nullptr);
        EXPECT_EQ(output.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID(), UInt32('NONE'));
    }
    // Settings a window stored are taken by the next session.
    {
        CSearchSession session;
        session.getProcessSettings().mNormalizeEnabled = true;
        session.getProcessSettings().mDestFolder = folderAt("out");
        // Until this call the changes belong to this session alone; it stores them where the next
        // session's constructor looks.
        session.saveProcessSettingsAsLast();
    }
    {
        CSearchSession session;
        EXPECT_TRUE(session.getProcessSettings().mNormalizeEnabled);
        // The destination folder survives the way through the preferences too, not just the plain
        // flag.
        EXPECT_EQ(sUTF8(session.getProcessSettings().mDestFolder.getPath()), pathOf("out"));
    }
    // A destination that has gone, with an older stored destination that names no folder that can be
    // found: the outputs never go to the root of the disk.
    {
        CMediaAssetProcessSettings stored;
        // "gone" is not created on disk, so the stored destination cannot be found when the
        // session is made.
        stored.mDestFolder = folderAt("gone");
        SDictionaryStorage* storage = SDictionaryStorage::create();
        setAppDictionaryValue(kSearchLastProcessSettingsPref, stored.writeToDictionary(*storage));
        storage->dispose();
        // Five bytes that are no usable folder reference, so falling back on the older preference
        // fails as well.
        CPreferences::setData(kSearchLastConvertDestinationPref, CData("alias", 5));

        CSearchSession session;
        std::string destination = sUTF8(session.getProcessSettings().mDestFolder.getPath());
        // The test does not fix which folder is chosen instead; it just excludes the root and the
        // folder that is missing.
        EXPECT_NE(destination, "/");
        EXPECT_NE(destination, pathOf("gone"));
    }
    // An output no writer of the program can write becomes integer PCM WAVE.
    {
        CMediaAssetProcessSettings stored;
        // Stored straight into the preference and not through a session, so the impossible output
        // is still there when the constructor reads it.
        stored.mFileMediaInfo.setFileTypeID('ZZZZ');
        CAudioTrackMediaInfo* track = stored.mFileMediaInfo.addAudioTrackMediaInfo();
        track->setCodecTypeID('ZZZZ');
        track->setBits(24);
        track->setSampleRate(96000.0f);
        track->setChannelMap(2);
        track->setDataIsBigEndian(false);
        SDictionaryStorage* storage = SDictionaryStorage::create();
        setAppDictionaryValue(kSearchLastProcessSettingsPref, stored.writeToDictionary(*storage));
        storage->dispose();

        CSearchSession session;
        const CFileMediaInfo& output = session.getProcessSettings().mFileMediaInfo;
        EXPECT_EQ(output.getFileTypeID(), UInt32('WAVE'));
        const CAudioTrackMediaInfo* checked = output.getAudioTrackMediaInfoAtIndex(0);
        // Stops here if the check left no track, since the lines below follow the pointer.
        ASSERT_NE(checked, nullptr);
        EXPECT_EQ(checked->getCodecTypeID(), UInt32('NONE'));
        // The whole format is dropped along with the codec: 24 bits, 96000, channel map 2 and
        // little-endian become 0, 0, 0 and big-endian.
        EXPECT_EQ(checked->getBits(), 0);
        EXPECT_EQ(checked->getSampleRate(), 0.0f);
        EXPECT_EQ(checked->getChannelMap(), 0);
        EXPECT_TRUE(checked->isDataBigEndian());
    }
}

} // namespace
