// A database the program saved reads back whole after every kind of import and edit: a folder import, an
// iTunes library import (a track outside its music folder, a missing one, playlists), sets, a smart set,
// renames, tag edits and removals, one after another as a user's day goes. After each, the saved file is
// walked from its root by plistlib (every object reached) and the next launch's load raises no alarm.
#include "../../LogCapture.h"
#include "../../PropertyListReach.h"
#include "../../WaitUntil.h"
#include "ImporterTestSupport.h"

#include "framework/CURLX.h"
#include "jobs/importer/CMediaAssetImporter.h"
#include "jobs/itunes/CITunesLibraryImporter.h"
#include "library/CDatabase.h"
#include "library/CDatabaseUI.h"
#include "library/CMediaAssetSet.h"
#include "library/CMetadataItem.h"
#include "library/CMetadataRegistry.h"
#include "library/CSmartItemSet.h"
#include "media/MediaStartup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

using namespace importertest;

namespace {

// Lets a test wait for an iTunes import and then judge it. Events of other kinds are ignored, and
// every event is answered with kNoError.
class CITunesImportEndListener : public CEventHandler
{
public:
    UInt64 handleEvent(const CEvent& event) override
    {
        // The result is stored before mEnded is set, because the waiting test polls mEnded and
        // reads mResult straight after.
        if (event.getKind() == kITunesImportEndedEventKind) {
            mResult = event.getParameter(kITunesImportResultParameter, 'ucom', 8);
            mEnded = true;
        }
        return kNoError;
    }
    bool mEnded = false;
    // Starts with all bits set, so a result that was never delivered can't pass for the 0 that a
    // good import gives.
    UInt64 mResult = ~UInt64(0);
};

// Gives each test an empty start: no saved database file, and removals answered by a hook instead
// of a user. The helpers run imports to their end, and saveAndReadBack closes each step.
class SavedDatabaseReadBack : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
        CDatabase::resetForTesting();
        // With an error code given, remove reports a failure there instead of throwing, and a file
        // that isn't there counts as no error.
        std::error_code error;
        std::filesystem::remove(savedPath(), error);
        // A removal keeps its assets' files, as the user answers.
        SDatabaseInterfaceHooks hooks;
        hooks.mConfirmMoveMediaAssetFilesToTrash = [](const CMediaAssetArray&, bool& moveToTrash) {
            moveToTrash = false;
            return true;
        };
        CDatabaseUI::setInterfaceHooks(hooks);
    }
    void TearDown() override
    {
        // The hooks are set through a static call and would outlive this fixture, so default ones
        // are put back before the base class cleans up.
        CDatabaseUI::setInterfaceHooks(SDatabaseInterfaceHooks());
        CDatabase::resetForTesting();
        std::error_code error;
        std::filesystem::remove(savedPath(), error);
        CTestFolderFixture::TearDown();
    }

    // Asked of CDatabase rather than built here, so the file deleted, walked and loaded follows
    // wherever the database keeps it.
    static std::string savedPath()
    {
        return CDatabase::findLocalDatabaseFile(true).getURL().getFilesystemPath().getUTF8String();
    }

    // The name serves both as the folder below the test's folder and as the library's name, which
    // is why library("Takes") finds the result later. The listener is set before start so that the
    // finishing event can't be missed, and the wait keeps both locals alive until then.
    void importFolder(const std::string& name)
    {
        CDictionaryX dictionary;
        dictionary.setString(CString("name"), CString(name));
        dictionary.setString(CString("locationPath"), CString(pathOf(name)));
        CMediaAssetLibrary* library = CDatabase::newMediaAssetLibrary(dictionary, 0);
        CImporterRecordingListener listener;
        CMediaAssetImporter importer;
        importer.setListener(&listener, 0);
        importer.addLibraryToImport(library, kImportModeNewLibrary);
        ASSERT_EQ(importer.start(), kNoError);
        ASSERT_TRUE(testwait::waitUntil([&] { return listener.has(kImporterFinishedEventKind); }));
    }

    // Library.xml by plistlib: tracks by their paths below the test's folder, playlists by track numbers.
    void importITunesLibrary(const std::vector<std::string>& tracks,
                             const std::vector<std::pair<std::string, std::vector<int>>>& playlists)
    {
        // Paths and playlist names are pasted between single quotes in the Python text, so they
        // must hold no quote or backslash. The url function escapes what a URL needs escaped.
        std::string script = "import plistlib, sys, urllib.parse\n"
                             "base = sys.argv[1]\n"
                             "def url(p): return 'file://localhost' + urllib.parse.quote(base + '/' + p)\n"
                             "tracks = {}\n";
        for (size_t i = 0; i < tracks.size(); i++) {
            // Track numbers are positions counted from 1, so a playlist of {1, 2, 5} means the
            // first, second and fifth path given.
            std::string id = std::to_string(i + 1);
            // The persistent ID is padded to 16 digits: 14 zeros, one more for tracks 1 to 9, then
            // the number. This holds up to track 99.
            script += "tracks['" + id + "'] = {'Track ID': " + id + ", 'Name': 'Track " + id +
                      "', 'Artist': 'Someone', 'Location': url('" + tracks[i] +
                      "'), 'Persistent ID': '00000000000000" + (i < 9 ? "0" : "") + id +
                      "', 'Artwork Count': 0, 'Rating': 60}\n";
        }
        script += "playlists = [{'Name': 'Library', 'Master': True, 'Playlist Items': []}]\n";
        for (const auto& [name, members] : playlists) {
            script += "playlists.append({'Name': '" + name + "', 'Playlist Items': [";
            for (int member : members)
                script += "{'Track ID': " + std::to_string(member) + "}, ";
            script += "]})\n";
        }
        // Music Folder is the Music folder below the base, which puts a track such as
        // Elsewhere/outside.wav outside it.
        script += "library = {'Major Version': 1, 'Library Persistent ID': '0123456789ABCDEF', "
                  "'Music Folder': url('Music/'), 'Tracks': tracks, 'Playlists': playlists}\n"
                  "with open(base + '/Library.xml', 'wb') as f: plistlib.dump(library, f)\n";
        makeFile("make-library.py", script);
        sRun("python3 '" + pathOf("make-library.py") + "' '" + mFolder + "'");

        // Declared before the importer, so it is destroyed after it and the importer never holds a
        // listener that is gone.
        CITunesImportEndListener listener;
        CITunesLibraryImporter importer(
            CFileX(CURLX(CString(pathOf("Library.xml")), false, CURLX::kPathStylePOSIX)), &listener);
        ASSERT_EQ(importer.start(), kNoError);
        ASSERT_TRUE(testwait::waitUntil([&] { return listener.mEnded; }));
        ASSERT_EQ(listener.mResult, 0u);
    }

    // Looked up by its present name each time, since saveAndReadBack resets and reloads the
    // database between steps; a pointer kept from an earlier step must not be used.
    static CMediaAssetLibrary* library(const char* name)
    {
        return CDatabase::findMediaAssetLibraryByName(CString(name));
    }
    // Gives the first set with this name, or null when there is none.
    static CMediaAssetSet* set(const char* name)
    {
        for (UInt32 i = 0; i < CDatabase::getNumMediaAssetSets(); i++)
            if (CDatabase::getMediaAssetSetAtIndex(i)->getName() == CString(name))
                return CDatabase::getMediaAssetSetAtIndex(i);
        return nullptr;
    }

    // Saves; the file's objects must all be reached from its root. Then loads it as the next launch does:
    // whole, with what was saved.
    void saveAndReadBack()
    {
        // Counted before the save, because the reset below comes before the loaded database is
        // compared with these numbers.
        UInt32 assets = CDatabase::getTotalNumMediaAssets();
        UInt32 libraries = CDatabase::getNumMediaAssetLibraries();
        UInt32 sets = CDatabase::getNumMediaAssetSets();
        CDatabase::save();
        CDatabase::waitUntilIdle();
        ASSERT_FALSE(CDatabase::lastSaveFailed());
        // Just the first line of the walk is compared; the whole text is printed on a failure to
        // show which objects were left out.
        std::string walk = testplist::sUnreachedObjects(savedPath());
        EXPECT_EQ(walk.substr(0, walk.find('\n')), "unreached 0") << walk;

        // Resetting first makes the load start afresh, so the counts below speak for the file and
        // not for what was in memory.
        CDatabase::resetForTesting();
        // Capturing starts before the load and ends once the database is idle, so messages from
        // its background work are caught too.
        CLogCapture capture;
        ASSERT_TRUE(CDatabase::loadLocalDatabase());
        ASSERT_TRUE(testwait::waitUntil([] { return !CDatabase::isBusy(); }));
        CDatabase::waitUntilIdle();
        std::string log = capture.take();
        EXPECT_EQ(log.find("named by nothing"), std::string::npos) << log;
        EXPECT_EQ(log.find("could be read only in part"), std::string::npos) << log;
        EXPECT_EQ(log.find("could not be read"), std::string::npos) << log;
        EXPECT_EQ(CDatabase::getTotalNumMediaAssets(), assets);
        EXPECT_EQ(CDatabase::getNumMediaAssetLibraries(), libraries);
        EXPECT_EQ(CDatabase::getNumMediaAssetSets(), sets);
        // Loading a whole file must not by itself leave something to save.
        EXPECT_FALSE(CDatabase::needsSaving());
    }
};

} // namespace

TEST_F(SavedDatabaseReadBack, EveryImportAndEditSavesAFileThatReadsBackWhole)
{
    // Music/Artist/missing.wav is left out on purpose: the iTunes library names it, but no such
    // file is made.
    for (const char* name : {"Takes/a.wav", "Takes/b.wav", "Takes/Sub/c.wav", "Music/Artist/one.wav",
                             "Music/Artist/two.wav", "Music/Other/three.wav", "Elsewhere/outside.wav"}) {
        std::filesystem::create_directories(std::filesystem::path(pathOf(name)).parent_path());
        makeAudioFile(pathOf(name), 2);
    }
    struct SStep
    {
        const char* mName;
        std::function<void()> mDo;
    };
    // The order matters, as each step works on what the earlier ones left and saved. "Takes" is
    // used for the set before it is renamed, and the smart set exists before the tags that fill
    // it.
    const SStep steps[] = {
        {"a folder import", [&] { importFolder("Takes"); }},
        {"an iTunes library import",
         [&] {
             // By number, Mix holds one.wav, two.wav and the missing track, while Outside holds
             // outside.wav before three.wav.
             importITunesLibrary({"Music/Artist/one.wav", "Music/Artist/two.wav", "Music/Other/three.wav",
                                  "Elsewhere/outside.wav", "Music/Artist/missing.wav"},
                                 {{"Mix", {1, 2, 5}}, {"Outside", {4, 3}}});
             ASSERT_NE(library("iTunes Library"), nullptr);
             ASSERT_NE(set("Mix"), nullptr);
         }},
        {"a set",
         [&] {
             ASSERT_NE(CDatabase::newMediaAssetSet(CString("Picks"), nullptr,
                                                   library("Takes")->getAllMediaAssets()),
                       nullptr);
         }},
        {"a smart set",
         [&] {
             CArrayX rules;
             // The tag edits later store "keep this one", so this rule has to match a part of the
             // value for the set to fill.
             rules += CDatabase::getMetadataRegistry().getItem('DBu1')->newRuleFromString(2, CString("keep"));
             auto* smart = new CMediaAssetSet(nullptr, CMediaAssetSet::kFlagNewSmartSet, CDictionaryX());
             smart->setName(CString("Kept"));
             smart->setSmartItemSet(CSmartItemSet(CSmartItemSet::kInclusionMethodAll, rules));
             CDatabase::addMediaAssetSet(smart);
             CDatabase::updateSmartMediaAssetSets(CDatabase::getAllMediaAssets());
         }},
        {"renames",
         [&] {
             library("Takes")->setName(CString("Field Takes"));
             set("Mix")->setName(CString("Evening Mix"));
         }},
        {"tag edits",
         [&] {
             // Tagging every second asset, at 0, 2, 4 and so on, leaves the smart set some to take
             // and some to pass over. It is updated here so that the save includes its new
             // members.
             CMediaAssetArray assets = CDatabase::getAllMediaAssets();
             for (UInt32 i = 0; i < assets.getCount(); i += 2)
                 assets[i]->setString('DBu1', CString("keep this one"));
             CDatabase::updateSmartMediaAssetSets(assets);
         }},
        {"removals",
         [&] {
             CMediaAssetArray assets;
             // Needs at least one asset in the iTunes library. The hook from SetUp answers the
             // question about the files.
             assets.add(library("iTunes Library")->getAllMediaAssets()[0]);
             ASSERT_TRUE(CDatabase::removeMediaAssets(assets, false));
             CDatabase::removeMediaAssetSet(set("Outside"));
         }},
    };
    // Saving after every step, not just at the end, ties a damaged file to the edit that caused
    // it; the trace names that step.
    for (const SStep& step : steps) {
        SCOPED_TRACE(step.mName);
        step.mDo();
        saveAndReadBack();
    }
    // These look at the database as loaded from the last file. Takes alone gave three assets, so
    // at least two were tagged, and the removal took one: Kept can't be empty.
    ASSERT_NE(set("Kept"), nullptr);
    EXPECT_GT(set("Kept")->getNumMediaAssets(), 0u);
    EXPECT_NE(library("Field Takes"), nullptr);
    EXPECT_NE(set("Evening Mix"), nullptr);
}
