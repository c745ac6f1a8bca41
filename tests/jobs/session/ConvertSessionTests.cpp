// The convert session: its file, how added folders and files become libraries, its event table, when it
// lets background analysis run, the check of stored process settings and what it announces when it goes.
#include "SessionTestSupport.h"

#include "../../WaitUntil.h"
#include "../importer/ImporterTestSupport.h"

#include "framework/AppPreferences.h"
#include "framework/CDictionaryX.h"
#include "framework/CEventRegistry.h"
#include "framework/CFolderX.h"
#include "framework/SDictionaryStorage.h"
#include "jobs/analyzer/CMediaAssetAnalyzer.h"
#include "jobs/importer/CMediaAssetImporter.h"
#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/session/CAudioConvertSession.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CMediaAssetLibrary.h"
#include "library/MediaAssetAnalyzerHooks.h"
#include "media/MediaStartup.h"
#include "media/split/CSplitAudioFileRegistry.h"

#include <memory>

namespace {

using namespace sessiontest;

// Turns a POSIX path string into a folder object. The flag passed as true here is false in
// sFileAt, which is how a URL is marked as naming a folder or a file.
CFolderX sFolderAt(const std::string& path)
{
    return CFolderX(CURLX(CString(path), true, CURLX::kPathStylePOSIX));
}

CFileX sFileAt(const std::string& path)
{
    return CFileX(CURLX(CString(path), false, CURLX::kPathStylePOSIX));
}

// Gives a folder's path back as plain text, so that the tests can compare it directly with what
// audioPath() built.
std::string sPathOf(const CFolderX& folder)
{
    return folder.getURL().getFilesystemPath().getUTF8String();
}

// Receives the broadcasts of removed assets while it lives, with what each names at delivery.
class CRemovedAssetsRecorder : public CEventHandler
{
public:
    // Registration lasts as long as the object. To catch what a session sends while it is
    // destroyed, the recorder has to be declared outside the session's scope, as the destruction
    // test does.
    CRemovedAssetsRecorder()
    {
        CEventRegistry::addHandler(makeEventClassAndKind(kEventClassCustom, kMediaAssetsRemovedEventKind), this);
    }
    ~CRemovedAssetsRecorder() override { CEventRegistry::removeHandlerFromAll(this); }
    UInt64 handleEvent(const CEvent& event) override
    {
        const auto* assets =
            static_cast<const CMediaAssetArray*>(event.getObjectParameter(kMediaAssetArrayEventParameter));
        // An event without an asset array still adds an empty list, so the number of entries stays
        // the number of broadcasts received.
        std::vector<std::string> names;
        // The assets must still be whole: their file names are read here.
        for (UInt32 i = 0; (assets != nullptr) && (i < assets->getCount()); i++)
            names.push_back((*assets)[i]->getFilenamesString().getUTF8String());
        mBroadcasts.push_back(names);
        // A broadcast sent without a sender is kept as nullptr rather than skipped, so that
        // mSenders[i] belongs to mBroadcasts[i].
        mSenders.push_back(event.hasParameter(kEventRegistrySenderParameter)
                               ? event.getObjectParameter(kEventRegistrySenderParameter)
                               : nullptr);
        return 0;
    }

    // One entry per broadcast in order of arrival, each with the file names of its assets. Names
    // are stored instead of pointers because the assets may be gone by the time a test looks.
    std::vector<std::vector<std::string>> mBroadcasts;
    std::vector<const void*> mSenders;
};

// Receives the broadcasts of updated assets while it lives (after every session made before it), and
// keeps their senders.
class CUpdatedAssetsRecorder : public CEventHandler
{
public:
    CUpdatedAssetsRecorder()
    {
        CEventRegistry::addHandler(makeEventClassAndKind(kEventClassCustom, kMediaAssetsUpdatedEventKind), this);
    }
    ~CUpdatedAssetsRecorder() override { CEventRegistry::removeHandlerFromAll(this); }
    UInt64 handleEvent(const CEvent& event) override
    {
        // Stores nullptr when no sender was given. The pointers are kept to be compared by address
        // and are not followed.
        mSenders.push_back(event.hasParameter(kEventRegistrySenderParameter)
                               ? event.getObjectParameter(kEventRegistrySenderParameter)
                               : nullptr);
        return 0;
    }

    std::vector<const void*> mSenders;
};

class ConvertSessionTest : public CSessionTest
{
protected:
    void SetUp() override
    {
        CSessionTest::SetUp();
        startupMediaLayer();
        CSplitAudioFileRegistry::loadExtensionSets(CArrayX());
        // This extension is the one getSaveName() appends to an untitled session's name, and the
        // one the tests' session files carry.
        CAudioConvertSession::setFileExtension(CString("brcf"));
        // The parent of the test folders. Tests that need files on disk call makeAudioFolder;
        // several others add paths below it that are not created, since they check the session's
        // lists without importing.
        std::filesystem::create_directories(mFolder + "/audio");
    }

    std::string audioPath(const std::string& name) const { return mFolder + "/audio/" + name; }
    // A folder of audio with one short file per name.
    void makeAudioFolder(const std::string& folder, std::initializer_list<const char*> names) const
    {
        // Creates missing parents as well and accepts a folder that exists, so "A" and then
        // "A/sub" can be made by two calls.
        std::filesystem::create_directories(audioPath(folder));
        for (const char* name : names)
            importertest::makeAudioFile(audioPath(folder + "/" + name), 1);
    }

    // Imports and waits for the importer's end; listener records everything the session passes on.
    static void runImport(CAudioConvertSession& session, CSessionRecordingListener& listener)
    {
        // The count is taken before the start, so that the end of an earlier import isn't mistaken
        // for this one: after one finished import, the wait goes on until the count is 2. A
        // time-out records a failure but returns from this helper alone, and the calling test
        // carries on.
        size_t before = listener.count(kImporterFinishedEventKind);
        session.startImport();
        ASSERT_TRUE(testwait::waitUntil([&] { return listener.count(kImporterFinishedEventKind) > before; }));
    }

    // Searches the recorded kinds from the given position. A kind that isn't found gives the
    // length of the list, which compares as later than every real position.
    static size_t firstIndexOf(const CSessionRecordingListener& listener, OSType kind, size_t from = 0)
    {
        for (size_t i = from; i < listener.mKinds.size(); i++)
            if (listener.mKinds[i] == kind)
                return i;
        return listener.mKinds.size();
    }
};

TEST_F(ConvertSessionTest, ExtensionsAndUntitledName)
{
    // Registering adds a second accepted extension beside the one SetUp set and doesn't replace
    // it: both are accepted below, while getSaveName() still uses "brcf". The comparison is
    // case-sensitive, so "BRCF" is refused, and so is an empty extension.
    CAudioConvertSession::registerFileExtension(CString("bwcf"));
    struct SCase {
        const char* extension;
        bool accepted;
    } cases[] = {{"brcf", true}, {"bwcf", true}, {"BRCF", false}, {"brsf", false}, {"", false}};
    for (const SCase& test : cases)
        EXPECT_EQ(CAudioConvertSession::isSessionFileExtension(CString(test.extension)), test.accepted)
            << test.extension;

    CAudioConvertSession session;
    EXPECT_EQ(session.getName(), CString("Untitled"));
    EXPECT_EQ(session.getSaveName(), CString("Untitled.brcf"));
}

TEST_F(ConvertSessionTest, SavedLibrariesAndSettingsReadBackWithOtherKeysKept)
{
    makeAudioFolder("A", {"one.wav"});
    // Declared outside the block so that it outlives the session, which is given a pointer to it.
    CSessionRecordingListener listener;
    {
        CAudioConvertSession session;
        session.setListener(&listener);
        TPtrArray<CFolderX*> folders;
        CFolderX folder = sFolderAt(audioPath("A"));
        folders.add(&folder);
        session.addFolders(folders);
        runImport(session, listener);
        ASSERT_EQ(session.getMediaAssets().getCount(), 1u);
        session.getProcessSettings().mNormalizeEnabled = true;
        // A session made without a file has to be given one before writeToFile() has a place to
        // write to.
        session.setFile(docFile("s.brcf"));
        ASSERT_EQ(session.writeToFile(), kNoError);
    }

    // Another program's key beside ours, added to the saved file.
    runPython("path = sys.argv[1]\n"
              "root = plistlib.load(open(path, 'rb'))\n"
              "assert sorted(root) == ['DBMediaObjectConvertSettings', 'libraries'], sorted(root)\n"
              "assert len(root['libraries']) == 1 and isinstance(root['libraries'][0], dict)\n"
              "root['windowFrame'] = {'x': 10, 'y': [1.5, 2.5]}\n"
              "plistlib.dump(root, open(path, 'wb'), fmt=plistlib.FMT_BINARY)\n",
              docPath("s.brcf"));

    // A separate session object, so everything checked below must have come through the file.
    // Constructing it on the file doesn't load the contents; readFromFile() does.
    CAudioConvertSession session(docFile("s.brcf"));
    ASSERT_EQ(session.readFromFile(), kNoError);
    CMediaAssetArray assets = session.getMediaAssets();
    ASSERT_EQ(assets.getCount(), 1u);
    EXPECT_EQ(assets[0]->getFilenamesString(), CString("one.wav"));
    EXPECT_EQ(sPathOf(session.getLibraries()[0]->getLocation()), audioPath("A"));
    EXPECT_TRUE(session.getProcessSettings().mNormalizeEnabled);
    // Reading fills in libraries and settings, yet the session still counts as unchanged, because
    // it equals its file.
    EXPECT_FALSE(session.isModified());

    // Writes over the file that now holds the foreign windowFrame key. The key has to survive a
    // read and a write by a session that has no use for it, with its nesting and number types
    // intact: a whole 10 turned into a real would print as 10.0 and fail the comparison.
    ASSERT_EQ(session.writeToFile(), kNoError);
    EXPECT_EQ(runPython("root = plistlib.load(open(sys.argv[1], 'rb'))\n"
                        "print(sorted(root), root['windowFrame'])\n",
                        docPath("s.brcf")),
              "['DBMediaObjectConvertSettings', 'libraries', 'windowFrame'] {'x': 10, 'y': [1.5, 2.5]}\n");
}

TEST_F(ConvertSessionTest, AFolderAlreadyInTheSessionIsUpdatedNotDoubled)
{
    // One file in A and one in its subfolder import as a single library with one child and two
    // assets, the state both rounds of the loop start from.
    makeAudioFolder("A", {"one.wav"});
    makeAudioFolder("A/sub", {"two.wav"});
    CSessionRecordingListener listener;
    CAudioConvertSession session;
    session.setListener(&listener);
    CFolderX folderA = sFolderAt(audioPath("A"));
    session.addFolders(TPtrArray<CFolderX*>{&folderA});
    runImport(session, listener);
    ASSERT_EQ(session.getLibraries().getCount(), 1u);
    CMediaAssetLibrary* library = session.getLibraries()[0];
    ASSERT_EQ(library->getNumChildren(), 1u);

    // The library's own folder, then the folder of its child.
    CFolderX folderSub = sFolderAt(audioPath("A/sub"));
    for (CFolderX* folder : {&folderA, &folderSub}) {
        SCOPED_TRACE(sPathOf(*folder));
        listener.mKinds.clear();
        // Adding the folder the first time and importing it may have left the mark set, so it is
        // cleared for the next check to show what this addFolders() call does.
        session.setModified(false);
        session.addFolders(TPtrArray<CFolderX*>{folder});
        // Checked before the import runs, since an updated library reported by the importer marks
        // the session modified as well and would hide a missing mark from addFolders().
        EXPECT_TRUE(session.isModified());
        EXPECT_EQ(session.getLibraries().getCount(), 1u);
        runImport(session, listener);
        // Queued for an update (which finishes with 'Imp3'), and nothing was added.
        EXPECT_GE(listener.count(kImporterLibraryUpdatedEventKind), 1u);
        // Still one.wav and two.wav. Had the subfolder been taken in a second time, two.wav would
        // be counted twice and the total would be 3.
        EXPECT_EQ(session.getMediaAssets().getCount(), 2u);
    }
}

TEST_F(ConvertSessionTest, FilesMakeOneLibraryPerRunOfOneFolder)
{
    // The folders come in the order A, B, A. The files don't exist on disk: the grouping is worked
    // out from their paths.
    CFileX a1 = sFileAt(audioPath("A/1.wav")), b1 = sFileAt(audioPath("B/1.wav")),
           a2 = sFileAt(audioPath("A/2.wav"));
    CAudioConvertSession session;
    // A new library begins wherever a file's folder differs from that of the file before it. The
    // second file of A follows one of B, so it gets a third library and doesn't join the first.
    session.addFiles(TPtrArray<CFileX*>{&a1, &b1, &a2});
    const TPtrArray<CMediaAssetLibrary*>& libraries = session.getLibraries();
    ASSERT_EQ(libraries.getCount(), 3u);
    EXPECT_EQ(sPathOf(libraries[0]->getLocation()), audioPath("A"));
    EXPECT_EQ(sPathOf(libraries[1]->getLocation()), audioPath("B"));
    EXPECT_EQ(sPathOf(libraries[2]->getLocation()), audioPath("A"));
    EXPECT_TRUE(session.isModified());
}

TEST_F(ConvertSessionTest, EventTable)
{
    // Differs from the 0 expected without a listener, so a result of 77 shows that the listener's
    // own answer was passed back.
    constexpr UInt64 kListenerAnswer = 77;
    struct SCase {
        OSType kind;
        // Whether the session passes the event to its listener; if not, it answers that the event
        // wasn't handled.
        bool forwarded;
        bool marksModified;
    } cases[] = {
        {kImporterStartedEventKind, true, false},      {kImporterLibraryFinishedEventKind, true, false},
        {kImporterLibraryRemovedEventKind, true, false}, {kProcessorStartedEventKind, true, false},
        {kProcessorProgressEventKind, true, false},     {kProcessorItemWrittenEventKind, true, false},
        {kImporterLibraryUpdatedEventKind, true, true}, {kImporterProgressEventKind, true, true},
        {kImporterFinishedEventKind, true, false},      {kProcessorFinishedEventKind, true, false},
        {kProcessorItemBegunEventKind, false, false},   {'Zzzz', false, false},
    };
    for (bool withListener : {true, false}) {
        for (const SCase& test : cases) {
            // The kind has no terminating zero, hence the explicit length of 4. The bytes are
            // taken in memory order, so on a little-endian machine 'Zzzz' appears in the trace as
            // "zzzZ".
            SCOPED_TRACE(std::string(reinterpret_cast<const char*>(&test.kind), 4) +
                         (withListener ? " with listener" : " without listener"));
            // A new session for each row, so that a modified mark left by one event can't carry
            // over to the next.
            CAudioConvertSession session;
            CSessionRecordingListener listener;
            listener.mAnswer = kListenerAnswer;
            if (withListener)
                session.setListener(&listener);
            CMediaAssetArray none;
            CEvent event(test.kind);
            // Set for every kind to keep the loop uniform. The import's end thus arrives with an
            // empty list of assets instead of none at all.
            event.setObjectParameter(kImporterAssetsParameter, &none);
            listener.mKinds.clear();
            // Three results are possible: not handled for a kind that isn't forwarded, even with a
            // listener; the listener's 77 for a forwarded one; and 0 for a forwarded one when
            // nobody listens.
            UInt64 expected = !test.forwarded ? kEventNotHandledResult : (withListener ? kListenerAnswer : 0);
            EXPECT_EQ(session.handleEvent(event), expected);
            EXPECT_EQ(listener.count(test.kind), (test.forwarded && withListener) ? 1u : 0u);
            // The mark depends on the kind alone: it is expected with and without a listener.
            EXPECT_EQ(session.isModified(), test.marksModified);
        }
    }
}

TEST_F(ConvertSessionTest, UpdatedAssetsOfItsOwnLibrariesMarkItModifiedUnlessItsOwnJobsSentThem)
{
    CAudioConvertSession session;
    CFolderX folder = sFolderAt(audioPath("A"));
    session.addFolders(TPtrArray<CFolderX*>{&folder});
    // Constructing an asset on a library is enough to put it there; no separate add is needed.
    CMediaAsset* ours = new CMediaAsset(*session.getLibraries()[0]);
    CMediaAssetLibrary elsewhere(nullptr, CDictionaryX(), 0);
    CMediaAsset* foreign = new CMediaAsset(elsewhere);

    struct SCase {
        const char* what;
        CMediaAsset* asset;
        // Compared by address with the session's own analyzer and importer. The last row passes
        // the unrelated library merely as a pointer that is neither of them.
        const void* sender;
        bool marksModified;
    } cases[] = {
        {"its analyzer", ours, &session.getAnalyzer(), false},
        {"its importer", ours, &session.getImporter(), false},
        {"another asset", foreign, nullptr, false},
        {"its asset, no sender", ours, nullptr, true},
        {"its asset, another sender", ours, &elsewhere, true},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.what);
        session.setModified(false);
        CMediaAssetArray assets(test.asset, false);
        CEvent event(kMediaAssetsUpdatedEventKind);
        event.setObjectParameter(kMediaAssetArrayEventParameter, &assets);
        // Sent through the registry, as a real announcement would be, and not handed to the
        // session directly. Delivery is finished when the call returns, so the mark can be checked
        // at once.
        CEventRegistry::sendEvent(event, test.sender);
        EXPECT_EQ(session.isModified(), test.marksModified);
    }
    EXPECT_TRUE(session.containsAnyMediaAsset(CMediaAssetArray(ours, false)));
    EXPECT_FALSE(session.containsAnyMediaAsset(CMediaAssetArray(foreign, false)));
}

TEST_F(ConvertSessionTest, RemovedAssetsAreAnnouncedAndLeaveTheirLibrary)
{
    CAudioConvertSession session;
    CFolderX folder = sFolderAt(audioPath("A"));
    session.addFolders(TPtrArray<CFolderX*>{&folder});
    CMediaAssetLibrary* library = session.getLibraries()[0];
    CMediaAsset* kept = new CMediaAsset(*library);
    CMediaAsset* removed = new CMediaAsset(*library);
    // Adding the folder marked the session modified; cleared here so that the final check sees the
    // removal's mark.
    session.setModified(false);

    CRemovedAssetsRecorder recorder;
    CMediaAssetArray assets(removed, false);
    session.removeMediaAssets(assets);
    ASSERT_EQ(recorder.mBroadcasts.size(), 1u);
    // The session names itself as the sender, which lets other receivers tell where the removal
    // came from.
    EXPECT_EQ(recorder.mSenders[0], static_cast<const void*>(&session));
    EXPECT_EQ(session.getMediaAssets().getCount(), 1u);
    EXPECT_EQ(session.getMediaAssets()[0], kept);
    EXPECT_TRUE(session.isModified());
}

TEST_F(ConvertSessionTest, DestructionAnnouncesEveryLibrarysAssetsBeforeDeletingIt)
{
    makeAudioFolder("A", {"one.wav"});
    makeAudioFolder("A/sub", {"two.wav"});
    makeAudioFolder("B", {"three.wav"});
    CSessionRecordingListener listener;
    CRemovedAssetsRecorder recorder;
    {
        CAudioConvertSession session;
        session.setListener(&listener);
        CFolderX a = sFolderAt(audioPath("A")), b = sFolderAt(audioPath("B"));
        session.addFolders(TPtrArray<CFolderX*>{&a, &b});
        runImport(session, listener);
        ASSERT_EQ(session.getMediaAssets().getCount(), 3u);
    }
    // One broadcast per library, in list order; a child library's assets go with its parent's.
    ASSERT_EQ(recorder.mBroadcasts.size(), 2u);
    // Sorted in a copy, because the order of the assets within one library's broadcast isn't part
    // of what is checked; the order of the broadcasts is.
    std::vector<std::string> first = recorder.mBroadcasts[0];
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::string>{"one.wav", "two.wav"}));
    EXPECT_EQ(recorder.mBroadcasts[1], std::vector<std::string>{"three.wav"});
}

TEST_F(ConvertSessionTest, StoredOutputsThisBuildCannotWriteBecomeWAVEIntegerPCM)
{
    CMediaAssetProcessSettings stored;
    stored.mFileMediaInfo.setFileTypeID('Zzzz');
    // The settings may start without an audio track, and track 0 is used next.
    if (stored.mFileMediaInfo.getNumAudioTrackMediaInfos() == 0)
        stored.mFileMediaInfo.addAudioTrackMediaInfo();
    // The codec is already the one a reset would choose, so it is the file type that makes this
    // output unwritable.
    stored.mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->setCodecTypeID('NONE');
    SDictionaryStorage* storage = SDictionaryStorage::create();
    CDictionaryX dictionary = stored.writeToDictionary(*storage);
    storage->dispose();
    // Recognises the fallback output. The track count is tested before track 0 is read, so
    // settings without a track give false.
    auto isReset = [](CAudioConvertSession& session) {
        const CFileMediaInfo& output = session.getProcessSettings().mFileMediaInfo;
        return (output.getFileTypeID() == UInt32('WAVE')) && (output.getNumAudioTrackMediaInfos() > 0) &&
               (output.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID() == UInt32('NONE'));
    };

    // The last settings of the preferences, when a session is made.
    setAppDictionaryValue(kConvertLastProcessSettingsPref, dictionary);
    {
        CAudioConvertSession session;
        EXPECT_TRUE(isReset(session));
    }

    // The settings of a session file, when it is read, over writable ones from the preferences.
    stored.mFileMediaInfo.setFileTypeID('AIFF');
    storage = SDictionaryStorage::create();
    setAppDictionaryValue(kConvertLastProcessSettingsPref, stored.writeToDictionary(*storage));
    storage->dispose();
    // 0x5A7A7A7A is 'Zzzz' as a number: Z is 0x5A and z is 0x7A. The stored settings hold no audio
    // track either, so the reset has to supply one for isReset to hold.
    runPython("plistlib.dump({'libraries': [], 'DBMediaObjectConvertSettings': {'fileMediaInfo': {'fileTypeID': "
              "0x5A7A7A7A}}}, open(sys.argv[1], 'wb'), fmt=plistlib.FMT_BINARY)\n",
              docPath("z.brcf"));
    CAudioConvertSession session(docFile("z.brcf"));
    EXPECT_EQ(session.getProcessSettings().mFileMediaInfo.getFileTypeID(), UInt32('AIFF'));
    ASSERT_EQ(session.readFromFile(), kNoError);
    EXPECT_TRUE(isReset(session));
}

TEST_F(ConvertSessionTest, SettingsSavedAsLastAreTheNextNewSessionsSettings)
{
    {
        CAudioConvertSession session;
        // Confirms the starting value, so that the true found in the second session can only stem
        // from the save.
        EXPECT_FALSE(session.getProcessSettings().mNormalizeEnabled);
        session.getProcessSettings().mNormalizeEnabled = true;
        session.saveProcessSettingsAsLast();
    }
    CAudioConvertSession session;
    EXPECT_TRUE(session.getProcessSettings().mNormalizeEnabled);
    // Stored at once, as a dictionary an independent reader finds.
    EXPECT_EQ(runPython("prefs = plistlib.load(open(sys.argv[1], 'rb'))\n"
                        "print(prefs['convertLastProcessSettings']['normalizeEnabled'])\n",
                        domainPath()),
              "True\n");
}

TEST_F(ConvertSessionTest, AnalysisWaitsForTheImportAndFollowsThePreference)
{
    makeAudioFolder("A", {"one.wav"});
    CSessionRecordingListener listener;
    CAudioConvertSession session;
    session.setListener(&listener);
    // A new analyzer looks at its empty queue once and says so.
    ASSERT_TRUE(testwait::waitUntil([&] { return listener.count(kMediaAssetAnalyzerDoneEventKind) > 0; }));

    // The imported asset is analysed only once the import has ended.
    CFolderX folder = sFolderAt(audioPath("A"));
    session.addFolders(TPtrArray<CFolderX*>{&folder});
    // Drops the first look at the empty queue, so that the positions compared further down count
    // from the moment the import is about to start.
    listener.mKinds.clear();
    // Made after the session, so the session gets each broadcast first: once the analyzer shows up
    // in mSenders, the session has already dealt with that event and its mark can be judged.
    CUpdatedAssetsRecorder updates;
    runImport(session, listener);
    // Clears the marks left by adding the folder and by the import's progress, before the
    // analyzer's announcement is looked at.
    session.setModified(false);
    ASSERT_TRUE(testwait::waitUntil([&] { return listener.count(kMediaAssetAnalyzerDoneEventKind) > 0; }));
    // The analyzer's own announcement of what it measured reached the session, which ignored it.
    const void* analyzer = &session.getAnalyzer();
    // A wait of its own, because the analyzer's done event doesn't by itself show that its update
    // broadcast has been delivered.
    ASSERT_TRUE(testwait::waitUntil([&] {
        return std::find(updates.mSenders.begin(), updates.mSenders.end(), analyzer) != updates.mSenders.end();
    }));
    EXPECT_FALSE(session.isModified());
    size_t importEnd = firstIndexOf(listener, kImporterFinishedEventKind);
    EXPECT_LT(importEnd, firstIndexOf(listener, kMediaAssetAnalyzerBegunEventKind));
    // Searching from the start and searching from the import's end must find the same position; an
    // analysis begun during the import would make the first search stop earlier.
    EXPECT_EQ(firstIndexOf(listener, kMediaAssetAnalyzerBegunEventKind, 0),
              firstIndexOf(listener, kMediaAssetAnalyzerBegunEventKind, importEnd));
    EXPECT_GT(session.getMediaAssets()[0]->getAudioPeakValue(0), 0.0f);

    // An import or a processing run that has nothing to do ends at once, and leaves analysis running.
    listener.mKinds.clear();
    session.startImport();
    ASSERT_TRUE(testwait::waitUntil([&] { return listener.count(kMediaAssetAnalyzerDoneEventKind) > 0; }));
    listener.mKinds.clear();
    ASSERT_EQ(session.startProcessing(nullptr, CMediaAssetArray(), nullptr), kNoError);
    ASSERT_TRUE(testwait::waitUntil([&] { return listener.count(kMediaAssetAnalyzerDoneEventKind) > 0; }));

    // The preferences window's change wakes it again.
    listener.mKinds.clear();
    // Parked first, so that the done event awaited below comes from the settings change and not
    // from analysis that was running anyway.
    session.pauseBackgroundAnalysis();
    // A static call with no session named: the live session has to learn of the change by itself.
    CAudioConvertSession::postSettingsChanged();
    ASSERT_TRUE(testwait::waitUntil([&] { return listener.count(kMediaAssetAnalyzerDoneEventKind) > 0; }));

    // With background analysis turned off, nothing the session does wakes it.
    CPreferences::set(kConvertAnalyzeImportedAssetsInBackgroundPref, UInt32(0));
    CAudioConvertSession::postSettingsChanged();
    // Cleared after the change is posted, so events recorded up to then don't count against the
    // calls that follow, which would wake the analyzer if the preference were on.
    listener.mKinds.clear();
    session.resumeBackgroundAnalysis();
    session.stopImport();
    session.pauseProcessing();
    session.stopProcessing();
    CMediaAssetArray none;
    CEvent finished(kImporterFinishedEventKind);
    finished.setObjectParameter(kImporterAssetsParameter, &none);
    (void)session.handleEvent(finished);
    (void)session.handleEvent(CEvent(kProcessorFinishedEventKind));
    // The condition is never true, so this waits its full time and gives an unwanted event the
    // chance to arrive before the count is checked.
    testwait::waitUntil([] { return false; }, 0.2);
    EXPECT_EQ(listener.count(kMediaAssetAnalyzerDoneEventKind), 0u);
}

} // namespace
