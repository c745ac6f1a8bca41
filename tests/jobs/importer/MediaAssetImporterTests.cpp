// The importer job on trees of files made by sox: folders become child libraries (new ones that stay empty
// go again, top-level ones never), libraries finish depth first, every file taken is counted, files already
// in a library only refresh their information, a symbolic link back up the tree is not followed into an
// endless walk, and start, stop and pause behave at the edges. Most tests run the job on the main loop as
// the application does; those about single steps call doWork themselves.
#include "ImporterTestSupport.h"

#include "../../WaitUntil.h"

#include "framework/CHYApplication.h"
#include "framework/CURLX.h"
#include "jobs/importer/CMediaAssetImporter.h"
#include "library/CAudioTrackMediaInfo.h"
#include "media/MediaStartup.h"
#include "media/split/CSplitAudioFileRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace importertest;

namespace {

// Builds libraries over real folders and runs the importer on them. The static helpers return
// values or pointers and keep no state, so each test owns its libraries, listener and importer.
class MediaAssetImporter : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
        // The factory sets: stereo "L R" among them.
        CSplitAudioFileRegistry::loadExtensionSets(CArrayX());
    }

    static CFolderX folderAt(const std::string& path) { return CFolderX(CURLX(CString(path), true, 0)); }
    static CFileX fileAt(const std::string& path) { return CFileX(CURLX(CString(path), false, 0)); }

    // A top-level library for the folder.
    static std::unique_ptr<CMediaAssetLibrary> newLibrary(const std::string& path, const char* name)
    {
        // A null parent is what makes the library top-level, and such a library is kept even when
        // the import leaves it empty.
        auto library = std::make_unique<CMediaAssetLibrary>(nullptr, CDictionaryX(), 0);
        library->setName(CString(name));
        library->setLocation(folderAt(path));
        return library;
    }
    static CMediaAssetLibrary* newChild(CMediaAssetLibrary& parent, const std::string& path, const char* name)
    {
        // The child belongs to its parent, so the pointer is not for the caller to delete, and it
        // must not be used once an import has removed the child.
        CMediaAssetLibrary* child = parent.newChildMediaAssetLibrary(CDictionaryX(), 0);
        child->setName(CString(name));
        child->setLocation(folderAt(path));
        return child;
    }

    // Starts the job and runs the main loop until it says it is done.
    static void runImport(CMediaAssetImporter& importer, CImporterRecordingListener& listener)
    {
        // A fatal failure in here leaves this helper only; the calling test goes on with its next
        // line.
        ASSERT_EQ(importer.start(), kNoError);
        ASSERT_TRUE(testwait::waitUntil([&] { return listener.has(kImporterFinishedEventKind); }));
        EXPECT_FALSE(importer.isRunning());
    }

    static size_t indexOf(const CImporterRecordingListener& listener, OSType kind,
                          const std::string& libraryName)
    {
        // Finds the first event that matches. If there is none the test is marked as failed but
        // continues, and the size returned compares as later than every real event.
        for (size_t i = 0; i < listener.mEvents.size(); i++) {
            if ((listener.mEvents[i].mKind == kind) && (listener.mEvents[i].mLibraryName == libraryName))
                return i;
        }
        ADD_FAILURE() << "no event for " << libraryName;
        return listener.mEvents.size();
    }

    static std::vector<std::string> childNames(const CMediaAssetLibrary& library)
    {
        std::vector<std::string> names;
        for (UInt32 i = 0; i < library.getNumChildren(); i++)
            names.push_back(library.getChildAtIndex(i)->getName().getUTF8String());
        // Sorted so that the checks do not depend on the order in which the children were made. A
        // dot sorts before the letters, so ".cache" comes first.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(MediaAssetImporter, ImportsATreeDepthFirstWithoutFollowingALinkBackUp)
{
    namespace fs = std::filesystem;
    std::string root = pathOf("Sounds");
    fs::create_directories(root + "/Sub1/Deep");
    // This folder gets a text file and no audio, so its library is made, stays empty and is
    // removed again.
    fs::create_directories(root + "/Empty");
    // A hidden folder is walked although a hidden file is passed over: e.wav in here becomes an
    // asset, .hidden.wav below does not.
    fs::create_directories(root + "/.cache");
    fs::create_directories(pathOf("Elsewhere"));
    makeAudioFile(root + "/a.wav", 1);
    makeAudioFile(root + "/Rain.L.wav", 1);
    makeAudioFile(root + "/Rain.R.wav", 1);
    // Real audio, so that the name is the reason it is left out.
    fs::copy_file(root + "/a.wav", root + "/.hidden.wav");
    // The target is relative to the link's own folder, so this points at the a.wav beside it.
    fs::create_symlink("a.wav", root + "/link.wav");
    makeFile("Sounds/notes.txt", "no media");
    makeAudioFile(root + "/Sub1/b.wav", 1);
    makeAudioFile(root + "/Sub1/Deep/c.wav", 1);
    makeFile("Sounds/Empty/readme.txt", "no media");
    makeAudioFile(root + "/.cache/e.wav", 1);
    makeAudioFile(pathOf("Elsewhere/d.wav"), 2);
    // A link back up to the library's own folder, and two links to one folder outside the tree.
    fs::create_directory_symlink("..", root + "/Sub1/loop");
    // Both links lead to the same folder, whose d.wav must be imported once and not twice.
    fs::create_directory_symlink(pathOf("Elsewhere"), root + "/other");
    fs::create_directory_symlink(pathOf("Elsewhere"), root + "/other2");

    auto library = newLibrary(root, "Sounds");
    CImporterRecordingListener listener;
    CMediaAssetImporter importer;
    importer.setListener(&listener, 0);
    importer.addLibraryToImport(library.get(), kImportModeNewLibrary);
    runImport(importer, listener);

    // The tree: the empty folder is gone, the link back up made nothing, the outside folder came once.
    std::vector<std::string> children = childNames(*library);
    // Either of the two links may be the one that was followed, so both names are accepted in the
    // third place.
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0], ".cache");
    EXPECT_EQ(children[1], "Sub1");
    EXPECT_TRUE((children[2] == "other") || (children[2] == "other2")) << children[2];
    CMediaAssetLibrary* sub1 = library->findChildByPathKey(CString("Sub1"), false, CString("/"));
    ASSERT_NE(sub1, nullptr);
    EXPECT_EQ(childNames(*sub1), std::vector<std::string>{"Deep"});
    // a.wav is one asset and the pair Rain.L and Rain.R is the other.
    EXPECT_EQ(library->getNumMediaAssets(), 2u);
    // The two above plus b, c, e and d, one each from Sub1, Deep, .cache and the outside folder.
    EXPECT_EQ(library->getTotalNumMediaAssets(), 6u);

    // The events: started first, done last with every asset made, in between depth first.
    ASSERT_FALSE(listener.mEvents.empty());
    EXPECT_EQ(listener.mEvents.front().mKind, kImporterStartedEventKind);
    EXPECT_EQ(listener.ofKind(kImporterStartedEventKind).size(), 1u);
    const SRecordedEvent& done = listener.mEvents.back();
    ASSERT_EQ(done.mKind, kImporterFinishedEventKind);
    EXPECT_EQ(listener.ofKind(kImporterFinishedEventKind).size(), 1u);
    EXPECT_EQ(done.mImportedAssets.size(), 6u);
    std::vector<CMediaAsset*> imported;
    for (UInt32 i = 0; i < importer.getImportedAssets().getCount(); i++)
        imported.push_back(importer.getImportedAssets()[i]);
    // The event and the importer's own list must hold the same assets in the same order.
    EXPECT_EQ(done.mImportedAssets, imported);

    std::vector<SRecordedEvent> removed = listener.ofKind(kImporterLibraryRemovedEventKind);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].mLibraryName, "Empty");
    std::map<std::string, UInt32> finished;
    for (const SRecordedEvent& event : listener.ofKind(kImporterLibraryFinishedEventKind))
        finished[event.mLibraryName] = event.mCount;
    // Sounds, Sub1, Deep, .cache and the one outside folder; Empty is reported as removed instead.
    // The size is checked before the lookups below, because operator[] would add a missing name.
    EXPECT_EQ(finished.size(), 5u);
    EXPECT_EQ(finished["Sounds"], 2u);
    EXPECT_EQ(finished["Sub1"], 1u);
    EXPECT_EQ(finished["Deep"], 1u);
    EXPECT_EQ(finished[".cache"], 1u);
    EXPECT_TRUE(listener.ofKind(kImporterLibraryUpdatedEventKind).empty());

    size_t soundsDone = indexOf(listener, kImporterLibraryFinishedEventKind, "Sounds");
    size_t sub1Done = indexOf(listener, kImporterLibraryFinishedEventKind, "Sub1");
    size_t deepDone = indexOf(listener, kImporterLibraryFinishedEventKind, "Deep");
    size_t emptyDone = indexOf(listener, kImporterLibraryRemovedEventKind, "Empty");
    // A folder finishes after everything under it, so the order is Deep, Sub1, Sounds.
    EXPECT_LT(deepDone, sub1Done);
    EXPECT_LT(sub1Done, soundsDone);
    EXPECT_LT(emptyDone, soundsDone);
    // The top library's event comes right before the closing event of the whole job, with nothing
    // in between.
    EXPECT_EQ(soundsDone, listener.mEvents.size() - 2);
    // Siblings in ascending order: Empty's subtree before Sub1's.
    EXPECT_LT(emptyDone, deepDone);

    // Every walked folder says so first; every file taken counts, hidden files and links included.
    std::vector<std::string> walked;
    for (const SRecordedEvent& event : listener.ofKind(kImporterProgressEventKind)) {
        if (event.mText == "Reading contents...") {
            walked.push_back(event.mLibraryName);
            EXPECT_EQ(event.mAsset, nullptr);
        }
    }
    std::sort(walked.begin(), walked.end());
    // Sounds, Sub1, Deep, Empty, .cache and one of the two links. A walk through the loop, or
    // through the second link, would add to this number.
    EXPECT_EQ(walked.size(), 6u);
    EXPECT_EQ(walked[0], ".cache");
    EXPECT_LT(indexOf(listener, kImporterProgressEventKind, "Deep"), deepDone);
    // a, Rain.L, Rain.R, .hidden, link, notes; b; c; e; readme; d.
    EXPECT_EQ(importer.getFilesProcessed(), 11u);

    // Files that are passed over are still reported by name and counted, so that the progress
    // moves on, but the event carries no asset.
    for (const char* skipped : {".hidden.wav", "link.wav", "notes.txt"}) {
        bool reported = false;
        for (const SRecordedEvent& event : listener.ofKind(kImporterProgressEventKind)) {
            if (event.mText == skipped) {
                reported = true;
                EXPECT_EQ(event.mAsset, nullptr) << skipped;
                EXPECT_EQ(event.mLibraryName, "Sounds");
                EXPECT_GT(event.mFilesProcessed, 0u);
            }
        }
        EXPECT_TRUE(reported) << skipped;
    }

    // The split pair became one asset of two files.
    bool foundPair = false;
    for (const SRecordedEvent& event : listener.ofKind(kImporterProgressEventKind)) {
        // The comparison includes the order, so the left channel has to come first.
        if (event.mAssetFiles == std::vector<std::string>{"Rain.L.wav", "Rain.R.wav"})
            foundPair = true;
    }
    EXPECT_TRUE(foundPair);
}

TEST_F(MediaAssetImporter, RemovesOnlyNewEmptyChildLibraries)
{
    struct SCase
    {
        const char* mTitle;
        UInt32 mMode;
        bool mTopLevel;
        OSType mEvent;
        bool mKept;
    };
    // The same empty folder under each mode. Being removed takes both a mode that asks for it and
    // a parent to be removed from, which is why the last case keeps its library under the mode
    // that removes the first.
    const SCase cases[] = {
        {"a new child that stayed empty", kImportModeNewLibrary, false, kImporterLibraryRemovedEventKind,
         false},
        {"given files, remove when empty", kImportModeRemoveWhenEmpty, false,
         kImporterLibraryRemovedEventKind, false},
        {"a walked child kept when empty", kImportModeWalkFolder, false, kImporterLibraryFinishedEventKind,
         true},
        {"an update", kImportModeReportUpdate, false, kImporterLibraryUpdatedEventKind, true},
        {"a top-level library", kImportModeNewLibrary, true, kImporterLibraryFinishedEventKind, true},
    };
    std::filesystem::create_directories(pathOf("Parent/Child"));
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mTitle);
        // A parent of its own for each case, since a removal changes the number of children.
        auto parent = newLibrary(pathOf("Parent"), "Parent");
        // Declared outside the branch so that the library lives until the import is over.
        std::unique_ptr<CMediaAssetLibrary> topLevel;
        CMediaAssetLibrary* library;
        if (c.mTopLevel) {
            topLevel = newLibrary(pathOf("Parent/Child"), "Child");
            library = topLevel.get();
        } else
            library = newChild(*parent, pathOf("Parent/Child"), "Child");

        CImporterRecordingListener listener;
        CMediaAssetImporter importer;
        importer.setListener(&listener, 0);
        importer.addLibraryToImport(library, c.mMode);
        runImport(importer, listener);

        bool walked = (c.mMode & kImportModeWalkFolder) != 0;
        // Only a mode that walks the folder sends the "Reading contents..." event, hence four
        // events or three.
        ASSERT_EQ(listener.mEvents.size(), walked ? 4u : 3u) << "started, [reading contents], finished, done";
        // The last event closes the job, so the one for the library is the last but one.
        const SRecordedEvent& finish = listener.mEvents[listener.mEvents.size() - 2];
        EXPECT_EQ(finish.mKind, c.mEvent);
        EXPECT_EQ(finish.mLibraryName, "Child");
        if (!c.mTopLevel) {
            // A removed child must also be gone from its parent and not just be reported so.
            EXPECT_EQ(parent->getNumChildren(), c.mKept ? 1u : 0u);
        }
    }
}

TEST_F(MediaAssetImporter, StartWithAnEmptyQueueOnlyReportsThePreviousAssets)
{
    makeAudioFile(pathOf("one.wav"), 1);
    auto library = newLibrary(mFolder, "Folder");
    // The array holds pointers to files, so the file it points to is declared here and lives
    // through the run.
    TPtrArray<CFileX*> files;
    CFileX one = fileAt(pathOf("one.wav"));
    files.add(&one);

    CImporterRecordingListener listener;
    CMediaAssetImporter importer;
    importer.setListener(&listener, 0);
    importer.addLibraryToImport(library.get(), kImportModeGivenFiles, &files);
    runImport(importer, listener);
    ASSERT_EQ(importer.getImportedAssets().getCount(), 1u);
    CMediaAsset* asset = importer.getImportedAssets()[0];

    // Cleared so that what follows belongs to the second start alone.
    listener.mEvents.clear();
    // Nothing is queued any more, so start reports within the call itself: the event is checked
    // without giving the main loop a turn, and no started event comes.
    ASSERT_EQ(importer.start(), kNoError);
    ASSERT_EQ(listener.mEvents.size(), 1u);
    EXPECT_EQ(listener.mEvents[0].mKind, kImporterFinishedEventKind);
    // The list of imported assets is kept from the first run and handed out again.
    EXPECT_EQ(listener.mEvents[0].mImportedAssets, std::vector<CMediaAsset*>{asset});
    EXPECT_FALSE(importer.isRunning());
}

TEST_F(MediaAssetImporter, StopFinishesEveryQueuedRecord)
{
    for (const char* name : {"x.L.wav", "y.wav", "z.wav"})
        makeAudioFile(pathOf(name), 1);
    // The vector is complete before any address is taken from it. Adding to it later could move
    // the files and leave the pointers dangling.
    std::vector<CFileX> fileObjects = {fileAt(pathOf("x.L.wav")), fileAt(pathOf("y.wav")),
                                       fileAt(pathOf("z.wav"))};
    TPtrArray<CFileX*> files;
    for (CFileX& file : fileObjects)
        files.add(&file);

    // Before the first step: every record finishes with nothing made.
    {
        // The libraries are declared before the importer, so they are destroyed after it.
        auto first = newLibrary(mFolder, "First");
        auto second = newLibrary(mFolder, "Second");
        CImporterRecordingListener listener;
        CMediaAssetImporter importer;
        importer.setListener(&listener, 0);
        importer.addLibraryToImport(first.get(), kImportModeGivenFiles, &files);
        importer.addLibraryToImport(second.get(), kImportModeReportUpdate, &files);
        ASSERT_EQ(importer.start(), kNoError);
        importer.stop();
        // The started event and one event for each record. A job that is stopped sends no closing
        // event.
        ASSERT_EQ(listener.mEvents.size(), 3u);
        EXPECT_EQ(listener.mEvents[0].mKind, kImporterStartedEventKind);
        // Collected by name because the order of the two records is left open.
        std::map<std::string, OSType> kinds;
        for (size_t i = 1; i < 3; i++) {
            kinds[listener.mEvents[i].mLibraryName] = listener.mEvents[i].mKind;
            EXPECT_EQ(listener.mEvents[i].mCount, 0u);
        }
        EXPECT_EQ(kinds["First"], kImporterLibraryFinishedEventKind);
        EXPECT_EQ(kinds["Second"], kImporterLibraryUpdatedEventKind);
        EXPECT_FALSE(importer.isRunning());
        // Nothing is left to do: the main loop brings no more events.
        testwait::waitUntil([] { return false; }, 0.05);
        // A short turn of the main loop has passed, so a step still scheduled would have shown
        // itself here.
        EXPECT_EQ(listener.mEvents.size(), 3u);
    }

    // Asked by the listener in the middle of a file: the current record finishes with what it made so
    // far (the pending split file is dropped), then the rest.
    {
        auto first = newLibrary(mFolder, "First");
        auto second = newLibrary(mFolder, "Second");
        CImporterRecordingListener listener;
        CMediaAssetImporter importer;
        importer.setListener(&listener, 0);
        // The first asset comes when y.wav ends the group of x.L.wav, so stop is called from
        // inside the importer's own step while y.wav is pending.
        listener.mOnEvent = [&](const SRecordedEvent& event) {
            if ((event.mKind == kImporterProgressEventKind) && (event.mAsset != nullptr))
                importer.stop();
        };
        importer.addLibraryToImport(first.get(), kImportModeGivenFiles, &files);
        importer.addLibraryToImport(second.get(), kImportModeGivenFiles, &files);
        ASSERT_EQ(importer.start(), kNoError);
        ASSERT_TRUE(testwait::waitUntil(
            [&] { return listener.ofKind(kImporterLibraryFinishedEventKind).size() == 2; }));
        // The stopped job must not close with a finished event. The extra wait gives a late one
        // the chance to arrive before the check.
        testwait::waitUntil([] { return false; }, 0.05);
        EXPECT_FALSE(listener.has(kImporterFinishedEventKind));
        std::vector<SRecordedEvent> finished = listener.ofKind(kImporterLibraryFinishedEventKind);
        // y.wav ended x.L.wav's group: one asset, then the stop; z.wav never came.
        EXPECT_EQ(finished[0].mCount, 1u);
        // The second record had not begun when the stop came, yet it still gets its event, with a
        // count of 0.
        EXPECT_EQ(finished[1].mCount, 0u);
        // Which library came first is left open, so the assets of both are added up.
        EXPECT_EQ(first->getNumMediaAssets() + second->getNumMediaAssets(), 1u);
        // x.L.wav and y.wav were taken; z.wav and the whole second record were not.
        EXPECT_EQ(importer.getFilesProcessed(), 2u);
    }
}

TEST_F(MediaAssetImporter, AFileAlreadyInTheLibraryOnlyRefreshesItsInformation)
{
    std::string folder = pathOf("Known");
    std::filesystem::create_directories(folder);
    makeAudioFile(folder + "/a.wav", 1);
    makeAudioFile(folder + "/b.wav", 1);
    auto library = newLibrary(folder, "Known");
    {
        CImporterRecordingListener listener;
        CMediaAssetImporter importer;
        importer.setListener(&listener, 0);
        importer.addLibraryToImport(library.get(), kImportModeWalkFolder);
        runImport(importer, listener);
    }
    ASSERT_EQ(library->getNumMediaAssets(), 2u);
    CMediaAsset* a = library->getMediaAssetAtIndex(0);
    // Makes sure that the first asset is the one whose file is replaced below, as the later checks
    // rest on it.
    ASSERT_EQ(a->getFileMediaInfoAtIndex(0)->getFilename().getUTF8String(), "a.wav");
    // A marker that is not in the file. It can survive the second import only if the refresh
    // leaves the asset's annotations alone.
    auto* marker = new CMarker();
    marker->mName = CString("kept");
    a->getMediaFileMetadata().mMarkers.add(marker);

    // a.wav becomes stereo; c.wav is new.
    makeAudioFile(folder + "/a.wav", 2);
    makeAudioFile(folder + "/c.wav", 1);
    CImporterRecordingListener listener;
    CMediaAssetImporter importer;
    importer.setListener(&listener, 0);
    // The modes are flags and can be joined: this walks the folder and reports the library as
    // updated instead of finished.
    importer.addLibraryToImport(library.get(), kImportModeWalkFolder | kImportModeReportUpdate);
    runImport(importer, listener);

    ASSERT_EQ(library->getNumMediaAssets(), 3u);
    // The same object, not a new asset in the same place, so pointers held elsewhere stay good.
    EXPECT_EQ(library->getMediaAssetAtIndex(0), a);
    EXPECT_EQ(a->getNumFileMediaInfos(), 1u);
    // The file was mono at the first import, so 2 shows that the information was read anew.
    EXPECT_EQ(a->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0)->getChannels(), 2u);
    ASSERT_EQ(a->getMediaFileMetadata().mMarkers.getCount(), 1u);
    EXPECT_EQ(a->getMediaFileMetadata().mMarkers[0]->mName.getUTF8String(), "kept");
    // Known files are refreshed without a progress event of their own.
    for (const SRecordedEvent& event : listener.ofKind(kImporterProgressEventKind)) {
        EXPECT_NE(event.mText, "a.wav");
        EXPECT_NE(event.mText, "b.wav");
    }
    std::vector<SRecordedEvent> updated = listener.ofKind(kImporterLibraryUpdatedEventKind);
    ASSERT_EQ(updated.size(), 1u);
    // Of the three files walked c.wav alone is new, so the library's count and the imported list
    // are both 1, while all three count as processed.
    EXPECT_EQ(updated[0].mCount, 1u);
    EXPECT_EQ(importer.getImportedAssets().getCount(), 1u);
    EXPECT_EQ(importer.getFilesProcessed(), 3u);
}

TEST_F(MediaAssetImporter, StepsRunInTheImportersAlertMode)
{
    makeAudioFile(pathOf("one.wav"), 1);
    auto library = newLibrary(mFolder, "Folder");
    CPreferences::set(kImporterErrorReportingModePref, UInt32(1));
    // The application's mode differs from the one expected during the steps, so a step that failed
    // to switch would show.
    CHYApplication::setAlertMode(CHYApplication::kAlertModeAlert);

    CImporterRecordingListener listener;
    std::vector<SInt32> modes;
    listener.mOnEvent = [&](const SRecordedEvent& event) {
        // The started event is left out because it is sent from start itself, before any step has
        // run.
        if (event.mKind != kImporterStartedEventKind)
            modes.push_back(CHYApplication::getAlertMode());
    };
    CMediaAssetImporter importer;
    importer.setListener(&listener, 0);
    importer.addLibraryToImport(library.get(), kImportModeWalkFolder);
    runImport(importer, listener);

    // Removed before the checks, so the setting is gone whatever they find. A failure inside
    // runImport leaves that helper only, so this line is still reached.
    CPreferences::removeValue(kImporterErrorReportingModePref);
    // Without this, a run that recorded no mode would pass the loop below unnoticed.
    EXPECT_FALSE(modes.empty());
    for (SInt32 mode : modes)
        EXPECT_EQ(mode, CHYApplication::kAlertModeLogWindow);
    // The importer's mode holds for a step and is put back afterwards.
    EXPECT_EQ(CHYApplication::getAlertMode(), CHYApplication::kAlertModeAlert);
    CHYApplication::setAlertMode(CHYApplication::kAlertModeLogFileOnly);
}

TEST_F(MediaAssetImporter, ATimerTickTakesManyFilesAndPauseStopsBetweenFiles)
{
    std::string folder = pathOf("Many");
    std::filesystem::create_directories(folder);
    makeAudioFile(folder + "/tone000.wav", 1);
    constexpr int kFileCount = 40;
    for (int i = 1; i < kFileCount; i++) {
        char name[32];
        // Three digits make the sorted order of the names the same as the order of the numbers.
        std::snprintf(name, sizeof(name), "/tone%03d.wav", i);
        std::filesystem::copy_file(folder + "/tone000.wav", folder + name);
    }
    auto library = newLibrary(folder, "Many");

    CImporterRecordingListener listener;
    CMediaAssetImporter importer;
    // A budget no tick reaches on a loaded machine: the ticks end at the pause and at the end only.
    importer.setStepSeconds(60.0);
    bool pauseAsked = false;
    listener.mOnEvent = [&](const SRecordedEvent& event) {
        // The pause is asked for once. Pausing at each asset would end every tick after a single
        // file and spoil the count of ticks below.
        if (!pauseAsked && (event.mKind == kImporterProgressEventKind) && (event.mAsset != nullptr)) {
            pauseAsked = true;
            importer.pause();
        }
    };
    importer.setListener(&listener, 0);
    importer.addLibraryToImport(library.get(), kImportModeWalkFolder);
    ASSERT_EQ(importer.start(), kNoError);

    // The first asset is made when the second file ends the first's group: the pause ends the tick there.
    for (int i = 0; !pauseAsked && (i < 100); i++)
        importer.doWork();
    EXPECT_TRUE(pauseAsked);
    // tone000 waits for possible partners, and tone001 has another base name and ends that group.
    // The pause takes effect after this second file even though the 60 seconds are far from used
    // up.
    EXPECT_EQ(importer.getFilesProcessed(), 2u);

    int ticks = 0;
    // The job still counts as running while paused, and calling doWork by hand carries on with it.
    // The limit keeps a job that makes no progress from hanging the test.
    while (importer.isRunning() && (ticks < 1000)) {
        importer.doWork();
        ticks++;
    }
    EXPECT_EQ(importer.getFilesProcessed(), UInt32(kFileCount));
    EXPECT_EQ(library->getNumMediaAssets(), UInt32(kFileCount));
    // 38 files were left after the pause. At one file to a tick that would take at least 38 ticks,
    // so fewer than 20 proves that a tick takes many.
    EXPECT_LT(ticks, kFileCount / 2);
    EXPECT_TRUE(listener.has(kImporterFinishedEventKind));
}

TEST(MediaAssetImporterQueue, OrdersDescendantsAfterTheirFoldersAndGreaterPathsFirst)
{
    struct SCase
    {
        const char* mFirst;
        const char* mSecond;
        int mSign;
    };
    // A positive result places the first path after the second. Read from its end, a queue in this
    // order gives /Sounds/A before /Sounds/B and both before /Sounds, which is the order the tree
    // test sees its libraries finish in.
    const SCase cases[] = {
        {"/Sounds/Rain", "/Sounds", 1},
        {"/Sounds", "/Sounds/Rain", -1},
        // No separator is looked for.
        {"/Sounds/Rain", "/Sounds/Ra", 1},
        {"/Sounds/A", "/Sounds/B", 1},
        {"/Sounds/B", "/Sounds/A", -1},
        {"/Sounds/A", "/Sounds/A", 0},
    };
    for (const SCase& c : cases) {
        SInt32 result = CMediaAssetImporter::compareQueuePaths(CString(c.mFirst), CString(c.mSecond));
        // Reduces the result to 1, 0 or -1, since only its sign matters.
        EXPECT_EQ((result > 0) - (result < 0), c.mSign) << c.mFirst << " vs " << c.mSecond;
    }
}

TEST(MediaAssetImporterQueue, PassesOverSystemFoldersAtTheRoot)
{
    struct SCase
    {
        const char* mPath;
        bool mSkipped;
    };
    // The whole path is compared, with case: /volumes, /Volumes2 and /runs are walked. A folder
    // inside a listed one does not match by itself, as /private/sounds shows. The leading dot
    // counts directly under the root only, so /.Trashes is passed over and /home/me/.cache is not.
    const SCase cases[] = {
        {"/Volumes", true},
        {"/private", true},
        {"/cores", true},
        {"/Network", true},
        {"/proc", true},
        {"/sys", true},
        {"/dev", true},
        {"/run", true},
        {"/.Trashes", true},
        {"/volumes", false},
        {"/Volumes2", false},
        {"/home/me/.cache", false},
        {"/private/sounds", false},
        {"/runs", false},
        {"/home/me/proc", false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CMediaAssetImporter::isSkippedFolderPath(CString(c.mPath)), c.mSkipped) << c.mPath;
}

} // namespace
