// Assets and libraries that leave the database while a window asks something about them. A library of three
// WAVE files is imported and saved; then, while window A shows a sheet or a question over them (or Import
// Metadata's library step is up), one of them goes (window B removes it, an update of the library removes
// it once its file went) or the whole library goes (a folder handed over by a second launch replaces it);
// then the sheet or question is answered. What it does reaches what is still in the database and nothing
// else, nothing is said when none is left, and what changed since the last save is saved at the next save.
#include "SearchWindowMenusTestSupport.h"

#include "../CommandOutput.h"
#include "../views/MediaInfoTestSupport.h"

#include "app/FileActions.h"
#include "app/ImportUpdateFoldersFilesToDatabaseUI.h"
#include "app/MetadataImporterController.h"
#include "app/MetadataImporterStepWindows.h"
#include "jobs/copier/CMediaAssetCopierSettings.h"
#include "library/MediaAssetAnalyzerHooks.h"
#include "platform/InstanceRequest.h"
#include "tags/id3/CID3TagMetadataItems.h"
#include "tags/id3/ID3TagFrameRecords.h"
#include "views/HYConstrainedViews.h"
#include "views/HYMediaAssetLibrariesOutlineView.h"
#include "views/MetadataPictureSheets.h"

#include <QCheckBox>
#include <QImage>

namespace {

using namespace searchwindowtest;

// How the assets go while the sheet is up.
enum class EWay {
    // Window B: Delete, Remove and Keep File.
    kRemovedInAnotherWindow,
    // b.wav deleted on disk; window B: Library ▸ Update Library, Remove.
    kRemovedByUpdate,
    // A second launch hands over a folder; "Name the Library": Sounds, Replace.
    kLibraryReplacedBySecondLaunch,
};

struct SCase
{
    const char* mName;
    UInt32 mItemID;
    EWay mWay;
    // The saved database afterwards: "<library> <file> <marked or plain>" per asset.
    const char* mSaved;
};

const SCase sCases[] = {
    {"CommentsRemovedInAnotherWindow", 'COMM', EWay::kRemovedInAnotherWindow,
     "Sounds a.wav marked\nSounds c.wav marked\n"},
    {"CommentsRemovedByAnUpdate", 'COMM', EWay::kRemovedByUpdate,
     "Sounds a.wav marked\nSounds c.wav marked\n"},
    {"CommentsLibraryReplaced", 'COMM', EWay::kLibraryReplacedBySecondLaunch,
     "Sounds d.wav plain\nSounds e.wav plain\n"},
    {"PictureRemovedInAnotherWindow", 'APIC', EWay::kRemovedInAnotherWindow,
     "Sounds a.wav marked\nSounds c.wav marked\n"},
    {"PictureRemovedByAnUpdate", 'APIC', EWay::kRemovedByUpdate,
     "Sounds a.wav marked\nSounds c.wav marked\n"},
    {"PictureLibraryReplaced", 'APIC', EWay::kLibraryReplacedBySecondLaunch,
     "Sounds d.wav plain\nSounds e.wav plain\n"},
};

void PrintTo(const SCase& c, std::ostream* os)
{
    *os << c.mName;
}

class SearchWindowGoneAssetsTest : public SearchWindowMenusTest
{
protected:
    void SetUp() override
    {
        SearchWindowMenusTest::SetUp();
        // No background analysis of what is imported (an earlier test may have left the application's
        // analyser in place): the database changes only as the test changes it.
        CMediaAssetAnalyzerHooks::setHooks(SMediaAssetAnalyzerHooks());
    }
    void TearDown() override
    {
        SearchWindowMenusTest::TearDown();
        // The database these tests saved is not the next test's.
        std::error_code error;
        std::filesystem::remove(std::string(std::getenv("XDG_DATA_HOME")) + "/Halcyra/Asset Database.hydb",
                                error);
    }

    // The sheet stays up for the test to fill, and so does the next alert when it is to be held; the
    // library-name window names the new library, or picks "Sounds" to replace; the import's status window
    // runs on; other alerts are answered from the script.
    void answerDialog(QDialog* dialog) override
    {
        if (qobject_cast<MetadataEditSheet*>(dialog) != nullptr ||
            dialog->objectName() == "ImportUpdateFoldersFilesStatusWindow")
            return;
        if (mHoldNextAlert && (qobject_cast<QMessageBox*>(dialog) != nullptr)) {
            mHoldNextAlert = false;
            mHeldAlert = qobject_cast<QMessageBox*>(dialog);
            return;
        }
        if (dialog->objectName() == "libraryNameForImportWindow") {
            if (mReplaceSounds) {
                auto* name = dialog->findChild<QLineEdit*>("libraryNameTextField");
                name->selectAll();
                QTest::keyClicks(name, "Sounds");
                uitest::saveGrab(dialog, "name-the-library");
            }
            dialog->findChild<QPushButton*>(mReplaceSounds ? "replaceButton" : "theNewButton")->click();
            return;
        }
        SearchWindowMenusTest::answerDialog(dialog);
    }

    std::string soundsPath(const std::string& name = "") const { return mFolder + "/Sounds/" + name; }

    // Short sox files of the names in the folder, imported into the database as a user imports a folder,
    // the import waited for.
    void importFolder(const std::string& folder, const std::vector<std::string>& names)
    {
        std::filesystem::create_directories(mFolder + "/" + folder);
        for (const std::string& name : names)
            testcommand::sRun("sox -n -r 8000 -b 16 -c 1 '" + mFolder + "/" + folder + "/" + name +
                              "' synth 0.05 sine 440");
        TArray<CFolderX> folders;
        folders.add(CFolderX(CURLX(CString(mFolder + "/" + folder), true, 0)));
        ASSERT_TRUE(CDatabase::addFoldersAndFiles(folders, TArray<CFileX>()));
        waitForTheImport();
    }
    static void waitForTheImport()
    {
        ASSERT_TRUE(uitest::pumpUntil(
            [] { return ImportUpdateFoldersFilesToDatabaseUI::getRunningInstance() == nullptr; }));
        // The finished import is released on a later turn of the loop.
        uitest::pumpFor(0.05);
        // Its end started a save, whose thread may still be writing on a loaded machine: until it has
        // ended, the libraries it writes still count as unsaved.
        ASSERT_TRUE(uitest::pumpUntil([] { return !CDatabase::isBusy(); }));
    }

    // The library Sounds of a.wav, b.wav and c.wav, imported and saved.
    void importSounds()
    {
        importFolder("Sounds", {"a.wav", "b.wav", "c.wav"});
        ASSERT_NE(sounds(), nullptr);
        ASSERT_EQ(sounds()->getNumMediaAssets(), 3u);
        CDatabase::save();
        CDatabase::waitUntilIdle();
        ASSERT_FALSE(CDatabase::needsSaving());
    }

    // Window B selects the asset and removes it with Delete, Remove and Keep File.
    void removeInAnotherWindow(const std::string& name)
    {
        SearchWindowController& b = makeMenuWindow();
        selectSources(b, {sounds()});
        select(b, {assetNamed(name)});
        mAnswers = {0, 0};
        HYMediaAssetsOutlineView* list = b.mediaAssetsOutlineView();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Delete);
        ASSERT_TRUE(uitest::pumpUntil([&] { return assetNamed(name) == nullptr; }));
    }

    // A second launch hands over the folder More of d.wav and e.wav; in "Name the Library" Sounds is picked
    // and replaced.
    void replaceSoundsBySecondLaunch()
    {
        FileActions::SHooks hooks;
        hooks.mStartupIsComplete = [] { return true; };
        FileActions fileActions(mShellWindows, hooks);
        std::filesystem::create_directories(mFolder + "/More");
        for (const char* name : {"d.wav", "e.wav"})
            testcommand::sRun("sox -n -r 8000 -b 16 -c 1 '" + mFolder + "/More/" + name +
                              "' synth 0.05 sine 330");
        platform::SCommandLineResult launch =
            platform::parseInstanceCommandLine({mFolder + "/More"}, mFolder, 0);
        ASSERT_TRUE(launch.mRequest.has_value()) << launch.mError;
        mReplaceSounds = true;
        fileActions.requestArrived(*launch.mRequest);
        waitForTheImport();
        ASSERT_EQ(assetNamed("a.wav"), nullptr);
        ASSERT_NE(assetNamed("d.wav"), nullptr);
    }

    // Window A over Sounds, its three assets selected.
    SearchWindowController& windowOverAllSounds()
    {
        SearchWindowController& a = makeMenuWindow();
        selectSources(a, {sounds()});
        select(a, {assetNamed("a.wav"), assetNamed("b.wav"), assetNamed("c.wav")});
        return a;
    }

    // The job the button starts asks whether to replace the existing file; while the question is up
    // window B removes b.wav, then Replace is answered.
    void replaceOnceBIsRemoved(QAbstractButton* start, const std::string& existing)
    {
        mHoldNextAlert = true;
        QTest::mouseClick(start, Qt::LeftButton);
        ASSERT_TRUE(uitest::pumpUntil([&] { return !mHeldAlert.isNull(); }));
        EXPECT_NE(mHeldAlert->text().toStdString().find(existing), std::string::npos)
            << mHeldAlert->text().toStdString();
        uitest::saveGrab(mHeldAlert, "asked");
        removeInAnotherWindow("b.wav");
        QTest::mouseClick(mHeldAlert->findChild<QPushButton*>("alertButton1"), Qt::LeftButton);
    }

    static CMediaAssetLibrary* sounds() { return CDatabase::findMediaAssetLibraryByName(CString("Sounds")); }
    static CMediaAsset* assetNamed(const std::string& name)
    {
        const CMediaAssetArray assets = CDatabase::getAllMediaAssets();
        for (UInt32 i = 0; i < assets.getCount(); i++)
            if (assets[i]->getFileMediaInfoAtIndex(0)->getFilename().getUTF8String() == name)
                return assets[i];
        return nullptr;
    }

    // Window A's sheet of the item, opened over the selected assets from the Info tab's ID3 pane by a
    // click on the item's edit button.
    static MetadataEditSheet* openSheet(SearchWindowController& controller, UInt32 itemID)
    {
        controller.tabView()->setCurrentIndex(0);
        EXPECT_EQ(controller.selectedTabIdentifier(), "assetInfo");
        MediaInfoMediaAssetsView* view = controller.mediaInfosViewController()->mediaInfoMediaAssetsView();
        mediainfotest::choosePane(view, mediainfotest::familyName(kID3TagFamilyID));
        uitest::pumpFor(0.1);
        MediaInfoMediaAssetsMetadataPaneView* pane = view->mediaInfoMediaAssetsMetadataPaneView();
        EXPECT_EQ(pane->mediaAssets().getCount(), 3u);
        const QPoint button = mediainfotest::editButtonOfRow(pane, mediainfotest::rowOf(pane, itemID));
        QTest::mouseClick(pane->tableView()->viewport(), Qt::LeftButton, {}, button);
        MetadataEditSheet* sheet = pane->metadataUIHelper()->sheetForMetadataItemID(itemID);
        EXPECT_TRUE(uitest::pumpUntil([sheet] { return sheet->isVisible(); }));
        return sheet;
    }

    // What the user types into the sheet: the comment's text, or a picture dropped on the image view and
    // its description.
    void fillSheet(MetadataEditSheet* sheet, const QString& marker)
    {
        if (auto* picture = qobject_cast<ID3AttachedPictureWindow*>(sheet)) {
            QImage image(24, 16, QImage::Format_RGB32);
            image.fill(QColor(200, 40, 40));
            const QString path = QString::fromStdString(mFolder + "/picture.png");
            ASSERT_TRUE(image.save(path, "PNG"));
            ASSERT_TRUE(picture->imageView()->takeImageFile(path));
            picture->descriptionTextField()->selectAll();
            QTest::keyClicks(picture->descriptionTextField(), marker);
        } else {
            auto* twoFields = qobject_cast<MetadataTwoFieldSheet*>(sheet);
            ASSERT_NE(twoFields, nullptr);
            twoFields->secondTextField()->selectAll();
            QTest::keyClicks(twoFields->secondTextField(), marker);
        }
    }

    // Whether the asset holds the marker in the item's value.
    static bool holdsMarker(CMediaAsset* asset, UInt32 itemID, const std::string& marker)
    {
        if (itemID == 'APIC') {
            SID3TagAttachedPicture* picture = CID3TagAttachedPictureMetadataItem::getPicture(*asset);
            const bool held = (picture != nullptr) && (picture->mDescription.getUTF8String() == marker) &&
                              !picture->mImageData.isEmpty();
            SID3TagAttachedPicture::destroy(picture);
            return held;
        }
        SID3TagComments* comments = CID3TagCommentsMetadataItem::getComments(*asset);
        const bool held = (comments != nullptr) && (comments->mText.getUTF8String() == marker);
        SID3TagComments::destroy(comments);
        return held;
    }

    // The saved database as plistlib reads it: "<library> <file> <marked or plain>" per asset, whether the
    // marker is anywhere in what the asset keeps (texts, or bytes in one of the encodings a tag frame uses).
    std::string savedAssets(const std::string& marker) const
    {
        const std::string script = mFolder + "/saved.py";
        std::ofstream(script)
            << "import plistlib,sys\n"
               "d=plistlib.load(open(sys.argv[1],'rb'))\n"
               "m=sys.argv[2]\n"
               "def has(v):\n"
               "    if isinstance(v,(bytes,bytearray)):\n"
               "        return any(m.encode(e) in v for e in ('utf-8','utf-16-le','utf-16-be'))\n"
               "    if isinstance(v,str): return m in v\n"
               "    if isinstance(v,dict): return any(has(x) for x in v.values())\n"
               "    if isinstance(v,list): return any(has(x) for x in v)\n"
               "    return False\n"
               "for l in d['objectLibraries']:\n"
               "    for a in l.get('mediaAssets',[]):\n"
               "        f=','.join(x.get('filename','?') for x in a.get('fileInfos',[]))\n"
               "        print(l.get('name','?'),f,'marked' if has(a) else 'plain')\n";
        return testcommand::sRun("python3 '" + script + "' '" + std::getenv("XDG_DATA_HOME") +
                                 "/Halcyra/Asset Database.hydb' '" + marker + "' | sort");
    }

    bool mReplaceSounds = false;
    bool mHoldNextAlert = false;
    QPointer<QMessageBox> mHeldAlert;
};

class InfoPaneSheetOverGoneAssetsTest : public SearchWindowGoneAssetsTest,
                                        public testing::WithParamInterface<SCase>
{
};

TEST_P(InfoPaneSheetOverGoneAssetsTest, TheEditReachesOnlyTheAssetsStillInTheDatabaseAndIsSaved)
{
    const SCase& c = GetParam();
    const std::string marker = "typed after the sheet opened";
    importSounds();

    SearchWindowController& a = makeMenuWindow();
    selectSources(a, {sounds()});
    select(a, {assetNamed("a.wav"), assetNamed("b.wav"), assetNamed("c.wav")});
    MetadataEditSheet* sheet = openSheet(a, c.mItemID);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->isVisible());

    switch (c.mWay) {
    case EWay::kRemovedInAnotherWindow:
        removeInAnotherWindow("b.wav");
        break;
    case EWay::kRemovedByUpdate: {
        SearchWindowController& b = makeMenuWindow();
        selectSources(b, {sounds()});
        std::filesystem::remove(soundsPath("b.wav"));
        mAnswers = {1};
        ASSERT_TRUE(choose(b, "mbUpdateLibrary"));
        waitForTheImport();
        ASSERT_EQ(assetNamed("b.wav"), nullptr);
        break;
    }
    case EWay::kLibraryReplacedBySecondLaunch:
        replaceSoundsBySecondLaunch();
        break;
    }
    ASSERT_TRUE(sheet->isVisible());
    fillSheet(sheet, QString::fromStdString(marker));
    uitest::saveGrab(sheet, "sheet");
    const size_t alertsBefore = mAlerts.size();
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    ASSERT_TRUE(uitest::pumpUntil([&] { return !sheet->isVisible(); }));
    uitest::pumpFor(0.05);
    uitest::saveGrab(a.sessionWindow(), "after");

    // Written into the assets that are left of those the sheet was opened on, and nowhere else; no alert
    // about it.
    EXPECT_EQ(mAlerts.size(), alertsBefore);
    const CMediaAssetArray left = CDatabase::getAllMediaAssets();
    for (UInt32 i = 0; i < left.getCount(); i++) {
        const std::string name = left[i]->getFileMediaInfoAtIndex(0)->getFilename().getUTF8String();
        EXPECT_EQ(holdsMarker(left[i], c.mItemID, marker), (name == "a.wav") || (name == "c.wav")) << name;
    }

    // What changed since the last save (the end of an import saves) is saved with the next one; an edit
    // that reached nothing changed nothing.
    EXPECT_EQ(CDatabase::needsSaving(), c.mWay != EWay::kLibraryReplacedBySecondLaunch);
    CDatabase::save();
    CDatabase::waitUntilIdle();
    EXPECT_EQ(savedAssets(marker), c.mSaved);
}

// Window A copies the three assets into a folder that holds a.wav already. While it asks whether to
// replace that copy, window B removes b; answered, the copier copies a and c and leaves b out.
TEST_F(SearchWindowGoneAssetsTest, TheCopierLeavesOutAnAssetRemovedWhileItAsks)
{
    importSounds();
    const std::string copies = mFolder + "/Copies";
    std::filesystem::create_directories(copies);
    std::ofstream(copies + "/a.wav") << "an older copy";
    SearchWindowController& a = windowOverAllSounds();
    a.searchSession()->getCopySettings().mDestination = CFolderX(CURLX(CString(copies), true, 0));
    a.updateUI();

    replaceOnceBIsRemoved(a.theCopyButton(), "a.wav");
    ASSERT_TRUE(uitest::pumpUntil([&] { return !a.searchSession()->isCopying(); }));
    uitest::pumpFor(0.05);
    uitest::saveGrab(a.sessionWindow(), "copied");

    for (const char* name : {"a.wav", "c.wav"})
        EXPECT_EQ(
            testcommand::sRun("cmp '" + soundsPath(name) + "' '" + copies + "/" + name + "' && echo same"),
            "same\n")
            << name;
    EXPECT_FALSE(std::filesystem::exists(copies + "/b.wav"));
}

// The same when the asset asked about is the one removed: Replace, with or without Apply to all, leaves its
// older copy as it was and copies the others; nothing is told about the asset that went.
TEST_F(SearchWindowGoneAssetsTest, TheCopierLeavesOutTheAssetItAsksAboutWhenItIsRemoved)
{
    for (bool applyToAll : {false, true}) {
        SCOPED_TRACE(applyToAll ? "Replace for all" : "Replace");
        TearDown();
        SetUp();
        importSounds();
        const std::string copies = mFolder + "/Copies";
        std::filesystem::remove_all(copies);
        std::filesystem::create_directories(copies);
        for (const char* name : {"a.wav", "b.wav"})
            std::ofstream(copies + "/" + name) << "an older copy of " << name;
        SearchWindowController& a = windowOverAllSounds();
        a.searchSession()->getCopySettings().mDestination = CFolderX(CURLX(CString(copies), true, 0));
        a.updateUI();

        mHoldNextAlert = true;
        QTest::mouseClick(a.theCopyButton(), Qt::LeftButton);
        ASSERT_TRUE(uitest::pumpUntil([&] { return !mHeldAlert.isNull(); }));
        EXPECT_EQ(mHeldAlert->text().toStdString(), "The file \"a.wav\" already exists.");
        removeInAnotherWindow("a.wav");
        const size_t alertsBefore = mAlerts.size();
        if (applyToAll)
            mHeldAlert->checkBox()->setChecked(true);
        // Replace; without Apply to all the question about b is answered Replace too.
        QTest::mouseClick(mHeldAlert->findChild<QPushButton*>("alertButton1"), Qt::LeftButton);
        ASSERT_TRUE(uitest::pumpUntil([&] { return !a.searchSession()->isCopying(); }));
        uitest::pumpFor(0.05);
        uitest::saveGrab(a.sessionWindow(), applyToAll ? "asked-removed-all" : "asked-removed");

        const std::vector<std::string> asked(mAlerts.begin() + alertsBefore, mAlerts.end());
        EXPECT_EQ(asked, applyToAll ? std::vector<std::string>{}
                                    : std::vector<std::string>{"The file \"b.wav\" already exists."});
        std::ifstream older(copies + "/a.wav");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(older), std::istreambuf_iterator<char>()),
                  "an older copy of a.wav");
        for (const char* name : {"b.wav", "c.wav"})
            EXPECT_EQ(testcommand::sRun("cmp '" + soundsPath(name) + "' '" + copies + "/" + name +
                                        "' && echo same"),
                      "same\n")
                << name;
        EXPECT_EQ(testcommand::sRun("ls -A '" + copies + "'"), "a.wav\nb.wav\nc.wav\n");
    }
}

// The same for a conversion to FLAC into a folder that holds a.flac already: a and c are converted, b
// is left out.
TEST_F(SearchWindowGoneAssetsTest, TheProcessorLeavesOutAnAssetRemovedWhileItAsks)
{
    importSounds();
    const std::string converted = mFolder + "/Converted";
    std::filesystem::create_directories(converted);
    std::ofstream(converted + "/a.flac") << "an older conversion";
    SearchWindowController& a = windowOverAllSounds();
    setFLACOutput(a.searchSession()->getProcessSettings(), converted);
    a.updateUI();

    replaceOnceBIsRemoved(a.processButton(), "a.flac");
    ASSERT_TRUE(uitest::pumpUntil([&] { return !a.searchSession()->isProcessing(); }));
    uitest::pumpFor(0.05);

    for (const char* name : {"a.flac", "c.flac"})
        EXPECT_EQ(testcommand::sRun("flac -t -s '" + converted + "/" + name + "' && echo ok"), "ok\n")
            << name;
    EXPECT_FALSE(std::filesystem::exists(converted + "/b.flac"));
}

// Database ▸ Import Metadata: Sounds is chosen in the library step when a folder handed over by a second
// launch replaces it. The step's list shows the libraries there are with none chosen, and goes on with the
// new Sounds once it is chosen.
TEST_F(SearchWindowGoneAssetsTest, TheMetadataImportersLibraryStepFollowsAReplacedLibrary)
{
    importSounds();
    MetadataImporterController controller;
    controller.beginForDatabaseWithHYMetadataRegistry(&CDatabase::getMetadataRegistry());
    MetadataImporterSetupForDatabaseWindow* step = controller.metadataImporterSetupForDatabaseWindow();
    ASSERT_TRUE(uitest::pumpUntil([step] { return step->isVisible(); }));
    auto* libraries = step->findChild<HYMediaAssetLibrariesOutlineView*>("mSelectLibraryOutlineView");
    auto* selectFile = step->findChild<QPushButton*>("mSelectFileButton");
    ASSERT_NE(libraries, nullptr);
    const QModelIndex row = libraries->model()->index(0, 0);
    ASSERT_EQ(libraries->libraryAtIndex(row), sounds());
    QTest::mouseClick(libraries->viewport(), Qt::LeftButton, {}, libraries->visualRect(row).center());
    ASSERT_TRUE(selectFile->isEnabled());

    replaceSoundsBySecondLaunch();
    uitest::saveGrab(step, "replaced");
    ASSERT_EQ(libraries->model()->rowCount(), 1);
    EXPECT_EQ(libraries->libraryAtIndex(libraries->model()->index(0, 0)), sounds());
    EXPECT_FALSE(libraries->selectionModel()->hasSelection());
    EXPECT_FALSE(selectFile->isEnabled());

    QTest::mouseClick(libraries->viewport(), Qt::LeftButton, {},
                      libraries->visualRect(libraries->model()->index(0, 0)).center());
    EXPECT_TRUE(selectFile->isEnabled());
    QTest::keyClick(step, Qt::Key_Escape);
}

INSTANTIATE_TEST_SUITE_P(Ways, InfoPaneSheetOverGoneAssetsTest, testing::ValuesIn(sCases),
                         [](const testing::TestParamInfo<SCase>& info) {
                             return std::string(info.param.mName);
                         });

} // namespace
