// The iTunes library import through its windows: the library file found in the music folder or chosen in
// the open panel, the application-modal window of each phase, libraries announced, the database saved (read
// back by plistlib) or the alert of a failed import, cancelling, stopping, pausing and resuming. The
// libraries are written by Python's plistlib over files made by sox.
#include "ImportUITestSupport.h"

#include "app/ITunesLibraryImporterUI.h"
#include "app/ITunesLibraryImporterWindows.h"
#include "app/ImportedAssetFields.h"
#include "framework/CMacOSApplication.h"
#include "jobs/itunes/CITunesLibraryImporter.h"
#include "library/CMediaAssetSet.h"
#include "views/HYPathControl.h"

#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <map>
#include <set>

namespace {

using namespace importuitest;
using ITunesUI = ITunesLibraryImporterUI;

// The tests drive the import from beginImport until its shared instance is gone, over library
// files that a generated Python script writes from STrack entries. Dialogs that the presenter
// shows are passed to answer(), which records them and replies as the test has set beforehand:
// mChosenFile for the open panel, mChooseAnswer for the window that proposes a library. The import
// goes on after beginImport has returned, so a test has to pump the loop, by waitForTheEnd or with
// a condition of its own, before it reads the records or the database.
struct STrack
{
    int mID;
    std::string mName;
    std::string mPath; // below the test's folder
};

class ITunesImportUI : public ImportUITest
{
protected:
    void SetUp() override
    {
        ImportUITest::SetUp();
        // The variable has to be set before the tests start, since a string can't be made from a
        // null pointer. The folder it leads to is deleted and made anew by these tests.
        mMusic = std::string(std::getenv("BRINDLEWOOD_APP_TEST_HOME")) + "/music";
        std::error_code error;
        std::filesystem::remove_all(mMusic, error);
        // The library files are put below mMusic, so the program's own idea of the music folder
        // has to be the same path; otherwise the import would look elsewhere.
        ASSERT_EQ(CFolderX::getUserMusicFolder().getPath().getUTF8String(), mMusic);
        CPresenter::setScriptedAnswerer([this](QDialog* dialog) { answer(dialog); });
    }
    void TearDown() override
    {
        // A test that failed halfway can leave an import running. It is stopped while the fixture
        // still exists, because the answerer set in SetUp calls back into it; the short pump then
        // lets pending events run before the base class cleans up.
        if (ITunesUI* shared = ITunesUI::getSharedInstance())
            shared->importerStop();
        uitest::pumpFor(0.05);
        ImportUITest::TearDown();
    }

    void answer(QDialog* dialog)
    {
        // Message boxes come without an object name here and are recorded as "alert".
        std::string name = dialog->objectName().isEmpty() ? "alert" : dialog->objectName().toStdString();
        mShown.push_back(name);
        if (dialog->windowModality() != Qt::ApplicationModal)
            mNotAppModal.insert(name);
        // insert reports true only for a name not seen before, so a window shown repeatedly is
        // pictured once. File dialogs are left out.
        if (mPictured.insert(name).second && (qobject_cast<QFileDialog*>(dialog) == nullptr))
            uitest::saveGrab(dialog, name);
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            mAlerts.push_back(sAlertText(box));
            QTest::keyClick(box, Qt::Key_Return);
        } else if (auto* panel = qobject_cast<QFileDialog*>(dialog)) {
            // An empty path stands for the user cancelling the panel.
            if (mChosenFile.empty())
                panel->reject();
            else {
                panel->selectFile(QString::fromStdString(mChosenFile));
                // QFileDialog declares accept protected, while it is public in QDialog. The call
                // is virtual, so the file dialog's version still runs.
                static_cast<QDialog*>(panel)->accept(); // the dialog's own check of the name, as Open does
            }
        } else if (auto* choose = dynamic_cast<ChooseITunesDatabaseWindow*>(dialog)) {
            // The texts are read before the reply, which may close the window.
            mChooseMessage = choose->mMessage1TextField->text().toStdString();
            mChooseURL = choose->mPathControl->url().toLocalFile().toStdString();
            // Any other value, such as the empty string, leaves the window open for the test to
            // act on.
            if (mChooseAnswer == "return")
                QTest::keyClick(choose, Qt::Key_Return);
            else if (mChooseAnswer == "other")
                choose->mSelectOtherButton->click();
        }
        if (mOnShown)
            mOnShown(dialog);
    }

    void makeAudio(const std::string& name) const
    {
        std::filesystem::create_directories(std::filesystem::path(pathOf(name)).parent_path());
        // sox takes the format from the extension, so the same call makes WAVE and AIFF files. It
        // makes no folders, hence the step before.
        sRun("sox -n -r 44100 -c 2 '" + pathOf(name) + "' synth 0.05 sine 440");
    }
    // The library by plistlib, at the path; locations are file URLs below the test's folder.
    void writeLibrary(const std::string& path, const std::vector<STrack>& tracks,
                      const std::map<std::string, std::vector<int>>& playlists) const
    {
        // Names and paths are put into Python string literals as they are, so they must not
        // contain single quotes or backslashes. The base folder and the output path are passed as
        // arguments instead.
        std::string script = "import plistlib, sys, urllib.parse\n"
                             "def url(p): return 'file://localhost' + urllib.parse.quote(p)\n"
                             "base = sys.argv[1]\n"
                             "tracks = {}\n";
        // The persistent ID is padded to 16 digits: 14 zeros and the number plus 10, so track 1
        // ends in 11 and track 60 in 70. From track 90 on it would be one digit too long.
        for (const STrack& track : tracks)
            script += "tracks['" + std::to_string(track.mID) +
                      "'] = {'Track ID': " + std::to_string(track.mID) + ", 'Name': '" + track.mName +
                      "', 'Location': url(base + '/" + track.mPath + "'), 'Persistent ID': '00000000000000" +
                      std::to_string(10 + track.mID) + "'}\n";
        script += "playlists = [{'Name': 'Library', 'Master': True, 'Playlist Items': []}]\n";
        // A map is walked in the order of its keys, so the playlists are written sorted by name,
        // after the master playlist.
        for (const auto& [name, ids] : playlists) {
            script += "playlists.append({'Name': '" + name + "', 'Playlist Items': [";
            for (int id : ids)
                script += "{'Track ID': " + std::to_string(id) + "}, ";
            script += "]})\n";
        }
        script += "library = {'Major Version': 1, 'Library Persistent ID': '0123456789ABCDEF', "
                  "'Music Folder': url(base + '/Music/'), 'Tracks': tracks, 'Playlists': playlists}\n"
                  "with open(sys.argv[2], 'wb') as f: plistlib.dump(library, f)\n";
        std::string scriptPath = pathOf("make-library.py");
        // The stream is a temporary that is closed at the end of this statement, so the script is
        // complete on disk before Python reads it.
        std::ofstream(scriptPath) << script;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        sRun("python3 '" + scriptPath + "' '" + mFolder + "' '" + path + "'");
    }
    // Three tracks with files, one without, and a playlist.
    void writeGoodLibrary(const std::string& path)
    {
        makeAudio("Music/Artist/one.wav");
        makeAudio("Music/Artist/two.wav");
        makeAudio("Music/three.aiff");
        writeLibrary(path,
                     {{1, "One", "Music/Artist/one.wav"},
                      {2, "Two", "Music/Artist/two.wav"},
                      {3, "Three", "Music/three.aiff"},
                      {4, "Gone", "Music/gone.wav"}},
                     {{"Mix", {1, 3}}});
    }
    void waitForTheEnd()
    {
        // The shared instance going away is the sign that the import is over, so this has to be
        // called after beginImport; before it, the condition would hold at once. A failed
        // assertion leaves only this helper, and the test goes on.
        ASSERT_TRUE(uitest::pumpUntil([] { return ITunesUI::getSharedInstance() == nullptr; }));
        uitest::pumpFor(0.05);
    }
    static bool anyWindowVisible()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible())
                return true;
        return false;
    }
    int shownCount(const std::string& name) const
    {
        int count = 0;
        for (const std::string& shown : mShown)
            count += (shown == name) ? 1 : 0;
        return count;
    }
    std::string iTunesFolder() const { return mMusic + "/iTunes"; }

    std::string mMusic;
    std::vector<std::string> mShown;
    std::set<std::string> mNotAppModal;
    std::set<std::string> mPictured;
    std::vector<std::string> mAlerts;
    std::string mChosenFile;
    std::string mChooseAnswer = "return";
    std::string mChooseMessage;
    std::string mChooseURL;
    std::function<void(QDialog*)> mOnShown;
};

TEST_F(ITunesImportUI, TheProposedFileIsTheLibraryFileElseTheOlderName)
{
    struct SCase
    {
        bool mITunesFolder;
        bool mLibrary;
        bool mMusicLibrary;
        const char* mProposed; // "" for none
    };
    const SCase cases[] = {
        {false, false, false, ""},
        {true, false, false, ""},
        {true, true, false, "iTunes Library.xml"},
        {true, false, true, "iTunes Music Library.xml"},
        {true, true, true, "iTunes Library.xml"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mProposed);
        std::error_code error;
        std::filesystem::remove_all(mMusic, error);
        std::filesystem::create_directories(mMusic);
        if (c.mITunesFolder)
            std::filesystem::create_directories(iTunesFolder());
        // The content is no library at all: the search is expected to go by the file's name, not
        // by what is inside.
        if (c.mLibrary)
            std::ofstream(iTunesFolder() + "/iTunes Library.xml") << "x";
        if (c.mMusicLibrary)
            std::ofstream(iTunesFolder() + "/iTunes Music Library.xml") << "x";
        std::optional<CFileX> proposed = ITunesUI::findProposedDatabaseFile();
        // For the empty string the first character is the terminating zero, so the expected path
        // is empty too, which is also what a missing result is turned into below.
        std::string expected = *c.mProposed ? iTunesFolder() + "/" + c.mProposed : "";
        EXPECT_EQ(proposed ? proposed->getURL().getFilesystemPath().getUTF8String() : "", expected);
    }
}

TEST_F(ITunesImportUI, TheFoundLibraryIsImportedThroughEveryPhaseAndSaved)
{
    // Enough files that the import phase lasts more than one turn of the loop.
    std::vector<STrack> tracks = {{1, "One", "Music/Artist/one.wav"},
                                  {2, "Two", "Music/Artist/two.wav"},
                                  {3, "Three", "Music/three.aiff"},
                                  {4, "Gone", "Music/gone.wav"}};
    for (int id = 5; id < 45; id++) {
        tracks.push_back(
            {id, "Take " + std::to_string(id), "Music/Takes/take " + std::to_string(id) + ".wav"});
        makeAudio(tracks.back().mPath);
    }
    makeAudio("Music/Artist/one.wav");
    makeAudio("Music/Artist/two.wav");
    makeAudio("Music/three.aiff");
    writeLibrary(iTunesFolder() + "/iTunes Library.xml", tracks, {{"Mix", {1, 3}}});
    // The log has to exist before the import starts in order to record the libraries being added.
    CLibraryEventLog events;

    ITunesUI::beginImport();
    waitForTheEnd();

    // The choose window named the application and showed the file; Return took the default, the import.
    EXPECT_EQ(mChooseMessage.find("<APPNAME>"), std::string::npos);
    EXPECT_NE(mChooseMessage.find(CMacOSApplication::getDisplayName().getUTF8String()), std::string::npos);
    EXPECT_EQ(mChooseURL, iTunesFolder() + "/iTunes Library.xml");
    // One window per phase, each application-modal.
    for (const char* phase : {"ChooseITunesDatabaseWindow", "ITunesLibraryImporterStatusWindow",
                              "ReadingITunesLibraryTracksWindow", "ImportingAssetsIntoDatabaseWindow",
                              "ReadingITunesLibraryPlaylistsWindow"})
        EXPECT_EQ(shownCount(phase), 1) << phase;
    EXPECT_TRUE(mNotAppModal.empty());
    EXPECT_TRUE(mAlerts.empty());
    EXPECT_FALSE(anyWindowVisible());

    CMediaAssetLibrary* library = CDatabase::findMediaAssetLibraryByName(CString("iTunes Library"));
    ASSERT_NE(library, nullptr);
    // Forty takes, numbered 5 to 44, and the three named tracks with files make 43. The track
    // "Gone" is in the library file but has no audio file, so it adds no asset.
    EXPECT_EQ(library->getTotalNumMediaAssets(), 43u);
    // The library file holds two playlists, but the master one must not become a set. "Mix" names
    // tracks 1 and 3, hence its two assets.
    ASSERT_EQ(CDatabase::getNumMediaAssetSets(), 1u);
    EXPECT_EQ(CDatabase::getMediaAssetSetAtIndex(0)->getName().getUTF8String(), "Mix");
    EXPECT_EQ(CDatabase::getMediaAssetSetAtIndex(0)->getNumMediaAssets(), 2u);
    // The libraries the import made were announced by the interface object.
    int announced = 0;
    for (const SLibraryEvent& event : events.mEvents)
        announced +=
            ((event.mKind == kMediaAssetLibraryAddedEventKind) && (event.mSender != nullptr)) ? 1 : 0;
    EXPECT_GE(announced, 2);
    // Saved and analysed.
    std::string saved = savedLibraries();
    EXPECT_EQ(saved.substr(0, saved.find('\n')), "iTunes Library 1");
    EXPECT_EQ(sAnalyzer().mAssetsAdded, 43u);
}

TEST_F(ITunesImportUI, ASecondBeginImportDoesNothingAndEscapeCancels)
{
    writeGoodLibrary(iTunesFolder() + "/iTunes Music Library.xml");
    mChooseAnswer = "";
    ITunesUI::beginImport();
    ITunesUI* shared = ITunesUI::getSharedInstance();
    ASSERT_NE(shared, nullptr);
    ITunesUI::beginImport();
    EXPECT_EQ(ITunesUI::getSharedInstance(), shared);
    ASSERT_TRUE(uitest::pumpUntil([&] { return shownCount("ChooseITunesDatabaseWindow") == 1; }));
    // A second window from the repeated call would need some turns of the loop to appear, so it is
    // given time before the list is checked.
    uitest::pumpFor(0.1);
    EXPECT_EQ(mShown, std::vector<std::string>{"ChooseITunesDatabaseWindow"});
    EXPECT_EQ(mChooseURL, iTunesFolder() + "/iTunes Music Library.xml");

    QTest::keyClick(shared->chooseITunesDatabaseWindow(), Qt::Key_Escape);
    // Escape ends the import within the key event itself, without another turn of the loop. The
    // pumping after it would bring up an open panel if cancelling led to one.
    EXPECT_EQ(ITunesUI::getSharedInstance(), nullptr);
    waitForTheEnd();
    EXPECT_EQ(mShown, std::vector<std::string>{"ChooseITunesDatabaseWindow"});
    EXPECT_FALSE(anyWindowVisible());
    EXPECT_EQ(CDatabase::getNumMediaAssetLibraries(), 0u);
}

TEST_F(ITunesImportUI, CancellingTheOpenPanelEndsWithoutAWindow)
{
    // No iTunes folder: the open panel comes at once.
    ITunesUI::beginImport();
    // mChosenFile is still empty, so answer() rejects the panel.
    waitForTheEnd();
    EXPECT_EQ(mShown, std::vector<std::string>{"selectITunesLibraryFilePanel"});
    EXPECT_FALSE(anyWindowVisible());
    EXPECT_FALSE(std::filesystem::exists(databasePath()));
}

TEST_F(ITunesImportUI, AFailedImportEndsWithItsAlertAndNothingSaved)
{
    struct SCase
    {
        const char* mName;
        bool mValidLibrary;
        bool mViaChooseWindow; // a library is found, and "Choose Other…" picks this one
        const char* mMessage;
    };
    const SCase cases[] = {
        {"invalid", false, false, "The file is not an iTunes library."},
        {"invalid-other", false, true, "The file is not an iTunes library."},
        {"no-tracks", true, false, "No tracks were found."},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::error_code error;
        // Without a music folder no library is proposed and the open panel comes at once. This
        // also undoes the library made for the case before, so "no-tracks" never meets the window
        // for which mChooseAnswer is still "other".
        std::filesystem::remove_all(mMusic, error);
        mShown.clear();
        mAlerts.clear();
        mChosenFile = pathOf(std::string(c.mName) + ".xml");
        // The valid library lists one track whose file does not exist, so reading succeeds and yet
        // nothing is left to import.
        if (c.mValidLibrary)
            writeLibrary(mChosenFile, {{1, "Gone", "Music/gone.wav"}}, {});
        else
            std::ofstream(mChosenFile) << "this is no property list";
        if (c.mViaChooseWindow) {
            // The library found is a good one, so the failure expected below proves that the file
            // chosen in the panel was read in its place.
            writeGoodLibrary(iTunesFolder() + "/iTunes Library.xml");
            mChooseAnswer = "other";
        }

        ITunesUI::beginImport();
        waitForTheEnd();
        ASSERT_EQ(mAlerts.size(), 1u);
        // The alert's text is compared up to the first bar; without a bar, find gives npos and
        // substr returns the whole text.
        EXPECT_EQ(mAlerts[0].substr(0, mAlerts[0].find('|')), c.mMessage);
        EXPECT_EQ(shownCount("ImportingAssetsIntoDatabaseWindow"), 0);
        EXPECT_FALSE(anyWindowVisible());
        EXPECT_FALSE(std::filesystem::exists(databasePath()));
        EXPECT_EQ(CDatabase::getNumMediaAssetLibraries(), 0u);
    }
}

TEST_F(ITunesImportUI, PauseAndResumeActOnTheWindowShownAndEscapeStops)
{
    // No window current: the buttons stay as they are.
    {
        ITunesUI idle;
        idle.importerPause();
        for (ITunesLibraryImporterStatusWindow* window :
             {idle.iTunesLibraryImporterStatusWindow(),
              static_cast<ITunesLibraryImporterStatusWindow*>(idle.readingITunesLibraryTracksWindow()),
              static_cast<ITunesLibraryImporterStatusWindow*>(idle.readingITunesLibraryPlaylistsWindow()),
              static_cast<ITunesLibraryImporterStatusWindow*>(idle.importingAssetsIntoDatabaseWindow())}) {
            // isHidden tells the button's own state even while its window is not shown. isVisible
            // would be false for both buttons here and prove nothing.
            EXPECT_FALSE(window->mPauseButton->isHidden());
            EXPECT_TRUE(window->mResumeButton->isHidden());
        }
    }

    // Many tracks of one file: the tracks phase lasts long enough to be paused.
    makeAudio("Music/loop.wav");
    std::vector<STrack> tracks;
    for (int id = 1; id <= 60; id++)
        tracks.push_back({id, "Loop " + std::to_string(id), "Music/loop.wav"});
    mChosenFile = pathOf("Loops.xml");
    writeLibrary(mChosenFile, tracks, {});
    ITunesUI::beginImport();
    ITunesUI* shared = ITunesUI::getSharedInstance();
    ASSERT_NE(shared, nullptr);
    ReadingITunesLibraryTracksWindow* tracksWindow = shared->readingITunesLibraryTracksWindow();
    // The pause acts on the current status window, so the click has to wait until the tracks
    // window is the one.
    ASSERT_TRUE(uitest::pumpUntil([&] { return shared->currentStatusWindow() == tracksWindow; }));
    tracksWindow->mPauseButton->click();
    EXPECT_TRUE(tracksWindow->mPauseButton->isHidden());
    EXPECT_FALSE(tracksWindow->mResumeButton->isHidden());
    // The window of a later phase keeps its pause button: pausing changes only the window shown.
    EXPECT_FALSE(shared->importingAssetsIntoDatabaseWindow()->mPauseButton->isHidden());
    // Being paused is shown by the progress standing still for 0.3 seconds. The maximum of 60 is
    // the number of tracks in the file, although they all share one audio file.
    int held = tracksWindow->mProgressIndicator->value();
    uitest::pumpFor(0.3);
    EXPECT_EQ(tracksWindow->mProgressIndicator->value(), held);
    EXPECT_EQ(tracksWindow->mProgressIndicator->maximum(), 60);
    uitest::saveGrab(tracksWindow, "paused");
    tracksWindow->mResumeButton->click();
    EXPECT_FALSE(tracksWindow->mPauseButton->isHidden());

    // Escape stops: the window goes at once, nothing is asked and the later phases never come.
    ASSERT_EQ(shared->currentStatusWindow(), tracksWindow);
    // The key goes to the tracks window, so the assertion before it makes sure that the resumed
    // import has not moved on to another phase.
    QTest::keyClick(tracksWindow, Qt::Key_Escape);
    EXPECT_FALSE(tracksWindow->isVisible());
    EXPECT_EQ(ITunesUI::getSharedInstance(), nullptr);
    waitForTheEnd();
    // Later phases or an alert would need time to show, so the loop runs on before their absence
    // is checked.
    uitest::pumpFor(0.2);
    EXPECT_TRUE(mAlerts.empty());
    EXPECT_FALSE(anyWindowVisible());
    EXPECT_EQ(shownCount("ImportingAssetsIntoDatabaseWindow"), 0);
    EXPECT_EQ(CDatabase::getNumMediaAssetLibraries(), 0u);
}

TEST_F(ITunesImportUI, TheCommentRowFollowsItsPreference)
{
    for (SInt32 flag : {0, 1}) {
        // The preference is set before the object is made, so each round gets windows built under
        // its own value: with 0 the row is hidden, with 1 it is not.
        CPreferences::set(kImporterImportFinderCommentFlagPref, flag);
        ITunesUI ui;
        ImportedAssetFields& fields = ui.importingAssetsIntoDatabaseWindow()->fields();
        EXPECT_EQ(fields.mDatabaseSpotlightCommentsTextField->isHidden(), flag == 0);
        EXPECT_EQ(fields.mDatabaseSpotlightCommentsTitleTextField->isHidden(), flag == 0);
        // This window has no field for the disc track index, whatever the preference, so code that
        // works on these fields has to allow for a null pointer.
        EXPECT_EQ(fields.mDatabaseDiscTrackIndexTextField, nullptr);
    }
}

} // namespace
