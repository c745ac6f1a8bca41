// The search window's command rules, checked without a window: buttons, status texts, which files reveal
// and open-with act on (and that open-with hands names over untouched), the open-with submenus, the export's
// file name and what a drop hands on.
#include "../toolbox/FileTestSupport.h"
#include "SessionWindowTestSupport.h"

#include "app/SearchWindowCommandRules.h"
#include "framework/CFolderX.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaAssetSet.h"
#include "library/COpenWithApplicationsRegistry.h"

#include <QMenu>
#include <QMimeData>

#include <filesystem>
#include <fstream>
#include <memory>

#include <sys/stat.h>

using namespace SearchWindowCommandRules;

namespace {

// Checks the functions of SearchWindowCommandRules mostly against tables of inputs and expected
// results. The fixture adds a library folder on disk under mFolder, with helpers that make assets,
// list file paths and write small shell scripts. Tests that start programs read what those scripts
// wrote to learn which arguments arrived. The list of open-with applications is static state
// shared by the whole process, so the fixture unloads it both before and after each test.
class SearchWindowCommandRulesTest : public sessionwindowtest::SessionWindowTest
{
protected:
    // The base class is set up first here and torn down last in TearDown, so the library exists
    // only while what the base class prepares is in place.
    void SetUp() override
    {
        SessionWindowTest::SetUp();
        COpenWithApplicationsRegistry::unload();
        std::filesystem::create_directories(mFolder + "/lib");
        mLibrary = std::make_unique<CMediaAssetLibrary>(nullptr, CDictionaryX(), 0);
        mLibrary->setName(CString("Lib"));
        mLibrary->setLocation(CFolderX(CURLX(CString(mFolder + "/lib"), true, 0)));
    }
    void TearDown() override
    {
        COpenWithApplicationsRegistry::unload();
        mLibrary.reset();
        SessionWindowTest::TearDown();
    }

    std::string libraryPath(const std::string& name) const { return mFolder + "/lib/" + name; }

    // An asset of the library with a file per name, each with one audio track of the codec; the files
    // named in present are made on disk.
    CMediaAsset* asset(const std::vector<std::string>& names, const std::vector<std::string>& present,
                       UInt32 codec = CAudioTrackMediaInfo::kCodecTypeIntegerPCM, bool withTrack = true)
    {
        // A name left out of present gives an asset whose file is missing. The four bytes written
        // only make the file exist; it is no playable recording, so these tests cannot rely on its
        // contents.
        for (const std::string& name : present)
            std::ofstream(libraryPath(name)) << "RIFF";
        auto* made = new CMediaAsset(*mLibrary);
        for (const std::string& name : names) {
            auto* fileInfo = new CFileMediaInfo(nullptr);
            fileInfo->setFilename(CString(name));
            // Without a track the codec argument has no effect.
            if (withTrack)
                fileInfo->addAudioTrackMediaInfo()->setCodecTypeID(codec);
            made->addFileMediaInfo(fileInfo);
        }
        // Called last, when the files are on disk and the asset knows their names, so that
        // availability is judged on the finished asset.
        made->updateAvailability();
        return made;
    }

    static CMediaAssetArray array(std::initializer_list<CMediaAsset*> assets)
    {
        CMediaAssetArray result;
        for (CMediaAsset* each : assets)
            result.add(each);
        return result;
    }

    // Keeps the order of the array, so a comparison with the result checks the order of the files
    // as well as their names.
    static std::vector<std::string> paths(const TIArray<CFileX>& files)
    {
        std::vector<std::string> result;
        for (UInt32 i = 0; i < files.getCount(); i++)
            result.push_back(files[i].getURL().getFilesystemPath().getUTF8String());
        return result;
    }

    // A stand-in application: a script that writes its arguments, one a line, to "<its path>.out".
    CFolderX makeApplication(const std::string& name) const
    {
        std::string path = mFolder + "/" + name;
        // The list is written to a .tmp file and then renamed, so a reader waiting for the .out
        // file does not meet a half-written one. Quoting "$@" keeps each argument whole: a name
        // with spaces stays on one line.
        std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\n"
                               "mv \"$0.tmp\" \"$0.out\"\n";
        ::chmod(path.c_str(), 0755);
        return CFolderX(CURLX(CString(path), false, CURLX::kPathStylePOSIX));
    }

    // The assets made by asset() are constructed on this library, so it has to exist before the
    // first of them is made.
    std::unique_ptr<CMediaAssetLibrary> mLibrary;
};

TEST_F(SearchWindowCommandRulesTest, ButtonStates)
{
    using I = SButtonInputs;
    using S = SButtonStates;
    // Each row of the table starts from a fresh base in which everything is allowed and states
    // only how it differs, so no row can affect another. Changing the base changes the meaning of
    // every row.
    auto inputs = [](std::function<void(I&)> change) {
        // Three listed, one selected, nothing running, both destinations present.
        I base;
        base.mListedCount = 3;
        base.mSelectedCount = 1;
        // Given apart from mSelectedCount because the two differ when nothing is selected: the row
        // for that case has 0 selected and 3 acted on, the whole list.
        base.mActionCount = 1;
        base.mEditable = true;
        base.mCopyDestinationExists = true;
        base.mProcessDestinationOption = CMediaAssetProcessSettings::kDestinationFolder;
        base.mProcessDestinationExists = true;
        change(base);
        return base;
    };
    // Fields not set here, such as mAddToBinHidden and the two destination-missing flags, keep the
    // defaults of SButtonStates.
    auto states = [](std::function<void(S&)> change) {
        S base;
        base.mSearchInDisplayedAssetsEnabled = true;
        base.mAddToBinEnabled = true;
        base.mRemoveFromBinHidden = true;
        base.mWaveformEditEnabled = true;
        base.mNewSetEnabled = true;
        base.mPlaybackEnabled = true;
        base.mCopyEnabled = true;
        base.mProcessEnabled = true;
        change(base);
        return base;
    };
    const struct
    {
        const char* mName;
        I mInputs;
        S mExpected;
    } cases[] = {
        {"all enabled", inputs([](I&) {}), states([](S&) {})},
        {"all selected in the bin: remove shows, add hides", inputs([](I& i) { i.mAllInBin = true; }),
         states([](S& s) {
             // Only the visibility of the two buttons swaps; the add button is still expected to
             // be enabled while it is hidden.
             s.mAddToBinHidden = true;
             s.mRemoveFromBinHidden = false;
         })},
        {"protected first track", inputs([](I& i) { i.mEditable = false; }),
         states([](S& s) { s.mWaveformEditEnabled = false; })},
        {"nothing selected: the listed assets are acted on", inputs([](I& i) {
             i.mSelectedCount = 0;
             i.mActionCount = 3;
         }),
         states([](S& s) {
             // Adding to the bin and making a set need a real selection, while playback, editing,
             // copying and processing fall back on the three listed assets.
             s.mAddToBinEnabled = false;
             s.mNewSetEnabled = false;
         })},
        {"nothing listed", inputs([](I& i) {
             i.mListedCount = 0;
             i.mSelectedCount = 0;
             i.mActionCount = 0;
             i.mEditable = false;
         }),
         states([](S& s) {
             s.mSearchInDisplayedAssetsEnabled = false;
             s.mAddToBinEnabled = false;
             s.mWaveformEditEnabled = false;
             s.mNewSetEnabled = false;
             s.mPlaybackEnabled = false;
             s.mCopyEnabled = false;
             s.mProcessEnabled = false;
         })},
        {"playing: no copy or process", inputs([](I& i) { i.mPlaybackActive = true; }), states([](S& s) {
             s.mCopyEnabled = false;
             s.mProcessEnabled = false;
         })},
        {"a job runs: no playback, copy or process", inputs([](I& i) { i.mBusy = true; }), states([](S& s) {
             // A running job turns playback off too, whereas in the row before, where playback
             // itself is active, its button has to stay enabled.
             s.mPlaybackEnabled = false;
             s.mCopyEnabled = false;
             s.mProcessEnabled = false;
         })},
        {"copy destination gone", inputs([](I& i) { i.mCopyDestinationExists = false; }), states([](S& s) {
             s.mCopyEnabled = false;
             s.mCopyDestinationMissing = true;
         })},
        {"process destination folder gone", inputs([](I& i) { i.mProcessDestinationExists = false; }),
         states([](S& s) {
             s.mProcessEnabled = false;
             s.mProcessDestinationMissing = true;
         })},
        {"both gone while playing: each still says why", inputs([](I& i) {
             i.mPlaybackActive = true;
             i.mCopyDestinationExists = false;
             i.mProcessDestinationExists = false;
         }),
         states([](S& s) {
             s.mCopyEnabled = false;
             s.mProcessEnabled = false;
             // The missing flags depend on the destinations alone, so they are set even though
             // playback has already disabled both buttons.
             s.mCopyDestinationMissing = true;
             s.mProcessDestinationMissing = true;
         })},
        {"process next to the sources needs no folder", inputs([](I& i) {
             i.mProcessDestinationOption = CMediaAssetProcessSettings::kDestinationSameAsSource;
             i.mProcessDestinationExists = false;
         }),
         states([](S&) {})},
        {"an unknown destination option", inputs([](I& i) { i.mProcessDestinationOption = 7; }),
         states([](S& s) { s.mProcessEnabled = false; })},
    };
    // Compared field by field, so that a failure names both the field and the row. A field added
    // to SButtonStates is checked only once it has a line of its own here.
    for (const auto& each : cases) {
        S got = buttonStates(each.mInputs);
        EXPECT_EQ(got.mSearchInDisplayedAssetsEnabled, each.mExpected.mSearchInDisplayedAssetsEnabled)
            << each.mName;
        EXPECT_EQ(got.mAddToBinHidden, each.mExpected.mAddToBinHidden) << each.mName;
        EXPECT_EQ(got.mAddToBinEnabled, each.mExpected.mAddToBinEnabled) << each.mName;
        EXPECT_EQ(got.mRemoveFromBinHidden, each.mExpected.mRemoveFromBinHidden) << each.mName;
        EXPECT_EQ(got.mWaveformEditEnabled, each.mExpected.mWaveformEditEnabled) << each.mName;
        EXPECT_EQ(got.mNewSetEnabled, each.mExpected.mNewSetEnabled) << each.mName;
        EXPECT_EQ(got.mPlaybackEnabled, each.mExpected.mPlaybackEnabled) << each.mName;
        EXPECT_EQ(got.mCopyEnabled, each.mExpected.mCopyEnabled) << each.mName;
        EXPECT_EQ(got.mProcessEnabled, each.mExpected.mProcessEnabled) << each.mName;
        EXPECT_EQ(got.mCopyDestinationMissing, each.mExpected.mCopyDestinationMissing) << each.mName;
        EXPECT_EQ(got.mProcessDestinationMissing, each.mExpected.mProcessDestinationMissing) << each.mName;
    }

    // The same rule on real settings and folders. In these three cases usable and missing are
    // opposites, but they are separate answers: for the unknown option 7 above, processing is off
    // and yet no folder is expected to be reported missing.
    CMediaAssetProcessSettings settings;
    settings.mDestFolderOption = CMediaAssetProcessSettings::kDestinationFolder;
    settings.mDestFolder = CFolderX(CURLX(CString(mFolder + "/lib"), true, 0));
    EXPECT_TRUE(processDestinationUsable(settings));
    EXPECT_FALSE(processDestinationMissing(settings));
    settings.mDestFolder = CFolderX(CURLX(CString(mFolder + "/gone"), true, 0));
    EXPECT_FALSE(processDestinationUsable(settings));
    EXPECT_TRUE(processDestinationMissing(settings));
    // mDestFolder still names the folder that is gone; with this option it must have no influence.
    settings.mDestFolderOption = CMediaAssetProcessSettings::kDestinationSameAsSource;
    EXPECT_TRUE(processDestinationUsable(settings));
    EXPECT_FALSE(processDestinationMissing(settings));
}

TEST_F(SearchWindowCommandRulesTest, UsableEditableAndInBin)
{
    CMediaAsset* present = asset({"a.wav"}, {"a.wav"});
    CMediaAsset* secondPresent = asset({"b.wav"}, {"b.wav"});
    CMediaAsset* protectedAsset = asset({"p.m4p"}, {"p.m4p"}, 'drms');
    CMediaAsset* missing = asset({"gone.wav"}, {});
    // Its file is on disk but it has no audio track, which separates having a file from having
    // something to edit.
    CMediaAsset* trackless = asset({"t.wav"}, {"t.wav"}, 0, false);
    CMediaAsset* fileless = asset({}, {});

    EXPECT_TRUE(isUsable(present));
    EXPECT_FALSE(isUsable(missing));
    // An asset without any files must not pass as having all its files present.
    EXPECT_FALSE(isUsable(fileless));
    EXPECT_FALSE(anyUsable(array({missing, fileless})));
    EXPECT_TRUE(anyUsable(array({missing, present})));

    // One editable asset is enough, wherever it stands: a protected one followed by a plain one
    // gives true. A missing file, a lacking audio track or an empty array gives false.
    const struct
    {
        const char* mName;
        CMediaAssetArray mAssets;
        bool mEditable;
    } editable[] = {
        {"plain", array({present}), true},
        {"protected only", array({protectedAsset}), false},
        {"protected first, then a plain one", array({protectedAsset, present}), true},
        {"a missing plain one", array({missing}), false},
        {"no audio track", array({trackless}), false},
        {"nothing", array({}), false},
    };
    for (const auto& each : editable)
        EXPECT_EQ(anyEditable(each.mAssets), each.mEditable) << each.mName;

    CMediaAssetBin bin(CString("Bin"));
    bin.addMediaAsset(present);
    bin.addMediaAsset(secondPresent);
    EXPECT_TRUE(allInBin(array({present, secondPresent}), &bin));
    EXPECT_FALSE(allInBin(array({present, missing}), &bin));
    // Plain logic would call all of an empty array contained. The answer has to be false, or
    // having no assets at all would read as everything being in the bin.
    EXPECT_FALSE(allInBin(array({}), &bin));
    EXPECT_FALSE(allInBin(array({present}), nullptr));
}

TEST_F(SearchWindowCommandRulesTest, StatusTextsAndRevealTitle)
{
    // With a selection its count is shown together with the word "selected"; with none, the second
    // number is shown alone. Only 1 takes the singular, so {0, 1} gives "1 sound" and {0, 0} gives
    // "0 sounds".
    const struct
    {
        UInt32 mSelected;
        UInt32 mAction;
        const char* mExpected;
    } cases[] = {
        {1, 1, "1 sound selected"}, {4, 4, "4 sounds selected"}, {0, 1, "1 sound"},
        {0, 7, "7 sounds"},         {0, 0, "0 sounds"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(statusText(each.mSelected, each.mAction).toStdString(), each.mExpected)
            << each.mSelected << "/" << each.mAction;
    // Zero and one share a title, which is compared without fixing its wording; the plural form
    // starts at 2.
    EXPECT_EQ(revealItemTitle(0), revealItemTitle(1));
    EXPECT_NE(revealItemTitle(1), revealItemTitle(2));
    EXPECT_EQ(revealItemTitle(2).toStdString(), "Show All in File Manager");
}

TEST_F(SearchWindowCommandRulesTest, RevealTakesTheFirstFileOfUsableAssetsOpenWithEveryFile)
{
    CMediaAsset* split = asset({"s.L.wav", "s.R.wav"}, {"s.L.wav", "s.R.wav"});
    CMediaAsset* missing = asset({"gone.wav"}, {});
    CMediaAsset* single = asset({"one.wav"}, {"one.wav"});
    CMediaAssetArray selection = array({split, missing, single});

    TIArray<CFileX> revealed;
    filesToReveal(selection, revealed);
    // Three assets with four files give two paths: the split asset adds only its first file and
    // the missing asset none.
    EXPECT_EQ(paths(revealed), (std::vector<std::string>{libraryPath("s.L.wav"), libraryPath("one.wav")}));

    TIArray<CFileX> opened;
    filesToOpen(selection, opened);
    // Opening leaves nothing out: both files of the split asset and even the missing gone.wav are
    // expected, in the order of the selection.
    EXPECT_EQ(paths(opened), (std::vector<std::string>{libraryPath("s.L.wav"), libraryPath("s.R.wav"),
                                                       libraryPath("gone.wav"), libraryPath("one.wav")}));

    // The file manager is out of reach here: its stand-in is given the folder that holds the file.
    CEnvironmentOverride environment;
    std::filesystem::create_directories(mFolder + "/bin");
    std::ofstream(mFolder + "/bin/xdg-open")
        << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + mFolder + "/revealed'\n";
    ::chmod((mFolder + "/bin/xdg-open").c_str(), 0755);
    // The bus address names a socket that does not exist, so a reveal over D-Bus cannot succeed
    // and has to end in xdg-open. The test's bin folder stands first in PATH, so the script above
    // is found before an installed xdg-open.
    environment.set("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + mFolder + "/no-bus").c_str());
    environment.set("PATH", (mFolder + "/bin:/usr/bin:/bin").c_str());
    // The script appends, so a call made for the missing asset would leave a line of its own. Only
    // the folder of one.wav is expected.
    revealInFinder(array({missing}));
    revealInFinder(array({single}));
    EXPECT_EQ(waitForLines(mFolder + "/revealed", 1), std::vector<std::string>{"file://" + mFolder + "/lib"});
}

TEST_F(SearchWindowCommandRulesTest, OpenWithHandsEveryNameOverAsItStands)
{
    // Names a shell would take apart or run.
    const std::vector<std::string> names = {"two words.wav", "it's \"quoted\".wav", "$(touch pwned).wav",
                                            "; touch pwned2 #.wav", "*.wav"};
    CMediaAsset* first = asset({names[0], names[1]}, {names[0], names[1]});
    CMediaAsset* second = asset({names[2]}, {names[2]});
    // These two files are never created, yet their names must be handed over like the others.
    CMediaAsset* third = asset({names[3], names[4]}, {});
    // Two applications are registered so that the index matters: index 1 must start "player", the
    // second one added, and leave "other" alone.
    COpenWithApplicationsRegistry::addOpenWithApplication(makeApplication("other"));
    COpenWithApplicationsRegistry::addOpenWithApplication(makeApplication("player"));

    EXPECT_EQ(openWithApplication(array({first, second, third}), 1), kNoError);
    std::vector<std::string> expected;
    for (const std::string& name : names)
        expected.push_back(libraryPath(name));
    // The script runs in a process of its own, so its output is waited for before the checks that
    // certain files do not exist. Five names spread over three assets have to arrive as five
    // arguments in their original order.
    EXPECT_EQ(waitForLines(mFolder + "/player.out", expected.size()), expected);
    EXPECT_FALSE(std::filesystem::exists(mFolder + "/other.out"));
    // A shell that expanded $(touch pwned) would create the file in its working directory, so both
    // the test's own directory and the library folder are looked at.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists(libraryPath("pwned")));
    // No such application: nothing starts.
    EXPECT_EQ(openWithApplication(array({first}), 2), kNoError);
}

TEST_F(SearchWindowCommandRulesTest, OpenWithSubmenus)
{
    // The title comes from the last path component, also when a slash follows it. A name ending in
    // ".app" loses each ".app" in it, so "My.app Tools.app" becomes "My Tools". In
    // "editor.application" the same letters do not end the name, and it stays whole.
    const struct
    {
        const char* mPath;
        const char* mTitle;
    } titles[] = {
        {"/usr/bin/audacity", "audacity"}, {"/Apps/Sound Editor.app", "Sound Editor"},
        {"/Apps/Editor.app/", "Editor"},   {"/Apps/My.app Tools.app", "My Tools"},
        {"/opt/snapp", "snapp"},           {"/opt/editor.application", "editor.application"},
    };
    for (const auto& each : titles)
        EXPECT_EQ(openWithApplicationTitle(QString::fromUtf8(each.mPath)).toStdString(), each.mTitle)
            << each.mPath;

    QMenu normal;
    QMenu pro;
    // An entry from before the reload must be gone afterwards: the menu is refilled, not added to.
    normal.addAction(QStringLiteral("left over"));
    reloadOpenWithApplicationMenus({&normal, &pro});
    for (QMenu* menu : {&normal, &pro}) {
        // Asserted rather than expected, because the next lines index into the actions.
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions()[0]->text().toStdString(), "No Applications");
        EXPECT_FALSE(menu->actions()[0]->isEnabled());
    }

    // Added in an order that is not alphabetical for a comparison ignoring case, so the checks
    // below show that the menu keeps the order of the registry.
    COpenWithApplicationsRegistry::addOpenWithApplication(makeApplication("Wave Editor.app"));
    COpenWithApplicationsRegistry::addOpenWithApplication(makeApplication("player"));
    reloadOpenWithApplicationMenus({&normal, &pro});
    for (QMenu* menu : {&normal, &pro}) {
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->actions()[0]->text().toStdString(), "Wave Editor");
        EXPECT_EQ(menu->actions()[1]->text().toStdString(), "player");
        for (int i = 0; i < 2; i++) {
            EXPECT_TRUE(menu->actions()[i]->isEnabled());
            // The item carries its index in the registry, the same number openWithApplication
            // takes. The items share one object name, so this number alone tells which application
            // is meant.
            EXPECT_EQ(menu->actions()[i]->data().toUInt(), UInt32(i));
            EXPECT_EQ(menu->actions()[i]->objectName().toStdString(), kOpenWithApplicationAction);
        }
    }
}

TEST_F(SearchWindowCommandRulesTest, ExportFileNames)
{
    EXPECT_EQ(proposedCSVFileName().toStdString(), "Untitled.csv");
    // The extension is added only when the chosen file name has none. A typed .txt is kept, and
    // the dot in the folder name "rain.v2" does not count as an extension of "sounds".
    const struct
    {
        const char* mChosen;
        const char* mWritten;
    } cases[] = {
        {"/tmp/sounds", "/tmp/sounds.csv"},
        {"/tmp/sounds.csv", "/tmp/sounds.csv"},
        {"/tmp/sounds.txt", "/tmp/sounds.txt"},
        {"/tmp/rain.v2/sounds", "/tmp/rain.v2/sounds.csv"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(csvExportPath(QString::fromUtf8(each.mChosen)).toStdString(), each.mWritten)
            << each.mChosen;
}

TEST_F(SearchWindowCommandRulesTest, DroppedURLs)
{
    // The URLs are compared as text, which keeps their order and makes a failure readable.
    auto texts = [](const QList<QUrl>& urls) {
        std::vector<std::string> result;
        for (const QUrl& url : urls)
            result.push_back(url.toString().toStdString());
        return result;
    };
    const QUrl web(QStringLiteral("https://example.com/rain.wav"));
    const QUrl a = QUrl::fromLocalFile(QStringLiteral("/sounds/a b.wav"));
    const QUrl b = QUrl::fromLocalFile(QStringLiteral("/sounds/b.wav"));
    // Two or more files win over a web URL, while a single file gives way to it: {web, a} gives
    // web, but {b, web, a} gives b and a. A web URL with no file beside it gives nothing.
    const struct
    {
        const char* mName;
        QList<QUrl> mGiven;
        QList<QUrl> mExpected;
    } cases[] = {
        {"one file", {a}, {a}},
        {"one file and a URL: the URL", {web, a}, {web}},
        {"several files, in order, without the URL", {b, web, a}, {b, a}},
        {"no file names", {web}, {}},
        {"nothing", {}, {}},
    };
    for (const auto& each : cases) {
        QMimeData data;
        // For an empty list setUrls is not called at all, so this case covers data that carries no
        // URLs in any form.
        if (!each.mGiven.isEmpty())
            data.setUrls(each.mGiven);
        EXPECT_EQ(texts(droppedURLs(&data)), texts(each.mExpected)) << each.mName;
    }
    EXPECT_TRUE(droppedURLs(nullptr).isEmpty());
}

} // namespace
