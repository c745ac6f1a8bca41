// Renaming an asset's file from the search window, as a person reaches it: only the deliberate ways open
// the file-name editor (a plain click on a selected row is a click, and the keys typed next belong to the
// transport or remove the asset), a name typed without its extension keeps the file's own, a changed
// extension is asked about, and a name the file can't take is refused with the reason. The files in the
// library's folder are checked afterwards.
#include "../CommandOutput.h"
#include "../EditorWarnings.h"
#include "SearchWindowMenusTestSupport.h"

#include "jobs/importer/ImportFileIdentification.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "library/CMetadataRegistry.h"
#include "library/CSmartItemSet.h"
#include "views/PlaybackControlsUIHelper.h"

#include <QLineEdit>
#include <QStyleHints>

#include <iterator>
#include <utility>

using namespace searchwindowtest;

namespace {

class SearchWindowRenameTest : public SearchWindowMenusTest
{
protected:
    // An asset of a short recording made by sox, identified as an import identifies it.
    CMediaAsset* addRecording(const std::string& name)
    {
        library();
        testcommand::sRun("sox -D -n -r 22050 -c 1 -b 16 '" + libraryPath(name) + "' synth 0.5 sine 440");
        CFileX file(library()->getLocation(), CString(name));
        auto* fileInfo = new CFileMediaInfo(nullptr);
        CMediaFileMetadata metadata;
        EXPECT_TRUE(identifyFileForImport(0, file, *fileInfo, metadata)) << name;
        // With its overview, as after the background analysis: the overview pane has nothing to analyse.
        if (CAudioTrackMediaInfo* track = fileInfo->getAudioTrackMediaInfoAtIndex(0)) {
            const std::vector<Float32> silence(4096, 0.0f);
            track->getAudioWaveformOverview().addFloatSamples(silence.data(), UInt32(silence.size()), 1);
            track->getAudioWaveformOverview().flush();
        }
        auto* asset = new CMediaAsset(*library());
        asset->addFileMediaInfo(fileInfo);
        asset->updateAvailability();
        return asset;
    }

    // An asset of the given files, made on disk, each of one audio track; none makes an asset without files.
    CMediaAsset* addFiles(const std::vector<std::string>& names)
    {
        auto* asset = new CMediaAsset(*library());
        for (const std::string& name : names) {
            std::ofstream(libraryPath(name), std::ios::binary) << "the sound of " << name;
            auto* file = new CFileMediaInfo(nullptr);
            file->setFilename(CString(name));
            file->setFileTypeID('WAVE');
            file->addAudioTrackMediaInfo();
            asset->addFileMediaInfo(file);
        }
        asset->updateAvailability();
        return asset;
    }

    static QModelIndex nameCell(SearchWindowController& controller, CMediaAsset* asset)
    {
        HYMediaAssetsOutlineView* list = controller.mediaAssetsOutlineView();
        const int column = list->tableColumnForMetadataItemID('FlNm');
        EXPECT_GE(column, 0);
        return list->indexForMediaAsset(asset).siblingAtColumn(column);
    }

    // A click on the asset's file-name cell, after long enough for it to be no part of a double click.
    static void clickName(SearchWindowController& controller, CMediaAsset* asset,
                          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        uitest::pumpFor(QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0 + 0.1);
        HYMediaAssetsOutlineView* list = controller.mediaAssetsOutlineView();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                          list->visualRect(nameCell(controller, asset)).center());
    }

    // The window active and its asset list holding the focus, as after a click into it.
    static void focusList(SearchWindowController& controller)
    {
        QWidget* window = controller.sessionWindow();
        window->activateWindow();
        ASSERT_TRUE(uitest::pumpUntil([window] { return QApplication::activeWindow() == window; }));
        controller.mediaAssetsOutlineView()->setFocus();
        ASSERT_TRUE(uitest::pumpUntil([&] { return controller.mediaAssetsOutlineView()->hasFocus(); }));
    }

    // The editor open in the asset list, if any.
    static QLineEdit* openEditor(SearchWindowController& controller)
    {
        HYMediaAssetsOutlineView* list = controller.mediaAssetsOutlineView();
        if (!list->isEditing())
            return nullptr;
        for (QLineEdit* editor : list->viewport()->findChildren<QLineEdit*>())
            if (editor->isVisible())
                return editor;
        return nullptr;
    }

    std::set<std::string> filesOnDisk() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mFolder + "/Sounds"))
            names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(SearchWindowRenameTest, APlainClickOnASelectedRowIsAClickAndTheKeysAfterItAreTheWindows)
{
    CPreferences::set(kDisplayConfirmRemoveAssetAlertPref, SInt32(1));
    CMediaAsset* rain = addRecording("rain_on_tin_roof.wav");
    addRecording("thunder_distant_roll.wav");
    SearchWindowController& controller = makeMenuWindow();
    selectSources(controller, {library()});
    HYMediaAssetsOutlineView* list = controller.mediaAssetsOutlineView();
    PlaybackControlsUIHelper* playback = controller.playbackControlsUIHelper();
    focusList(controller);

    // One click selects the row, the next one on it (well apart, no double click) opens nothing, also
    // once the toolkit's delay for a slow second click has passed.
    clickName(controller, rain);
    ASSERT_EQ(names(list->selectedMediaAssets()), std::set<std::string>{"rain_on_tin_roof.wav"});
    clickName(controller, rain);
    uitest::pumpFor(2 * QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0);
    uitest::saveGrab(controller.sessionWindow(), "clicked-twice");
    EXPECT_FALSE(list->isEditing());
    EXPECT_EQ(openEditor(controller), nullptr);

    // K and Space play and pause: they type no name.
    ASSERT_TRUE(playback->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K);
    EXPECT_EQ(playback->state(), PlaybackControlsUIHelper::kStatePlaying);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K);
    EXPECT_NE(playback->state(), PlaybackControlsUIHelper::kStatePlaying);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(playback->state(), PlaybackControlsUIHelper::kStatePlaying);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_NE(playback->state(), PlaybackControlsUIHelper::kStatePlaying);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_J);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(
        uitest::pumpUntil([&] { return playback->state() == PlaybackControlsUIHelper::kStateStopped; }));
    uitest::pumpFor(0.1);
    EXPECT_FALSE(list->isEditing());
    EXPECT_EQ(filesOnDisk(), (std::set<std::string>{"rain_on_tin_roof.wav", "thunder_distant_roll.wav"}));
    EXPECT_EQ(rain->getFileMediaInfoAtIndex(0)->getFilename(), CString("rain_on_tin_roof.wav"));

    // Delete removes the asset from the database (asked first), and leaves its file where it is.
    mAnswers = {0, 0};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    ASSERT_TRUE(uitest::pumpUntil([this] { return library()->getAllMediaAssets().getCount() == 1; }));
    EXPECT_EQ(names(library()->getAllMediaAssets()), std::set<std::string>{"thunder_distant_roll.wav"});
    EXPECT_EQ(mAlerts.size(), 2u);
    EXPECT_EQ(filesOnDisk(), (std::set<std::string>{"rain_on_tin_roof.wav", "thunder_distant_roll.wav"}));
}

TEST_F(SearchWindowRenameTest, AltClickTheDoubleClickEditReturnAndF2OpenTheNameEditor)
{
    CMediaAsset* rain = addFiles({"Rain.wav"});
    addFiles({"Thunder.wav"});
    SearchWindowController& controller = makeMenuWindow();
    selectSources(controller, {library()});
    HYMediaAssetsOutlineView* list = controller.mediaAssetsOutlineView();
    const UInt32 savedAction = HYMediaAssetsOutlineView::doubleClickAction();
    enum ETrigger { kAltClick, kDoubleClickEdit, kReturn, kF2, kReturnFromTheFirstColumn };
    for (ETrigger trigger : {kAltClick, kDoubleClickEdit, kReturn, kF2, kReturnFromTheFirstColumn}) {
        SCOPED_TRACE(int(trigger));
        focusList(controller);
        switch (trigger) {
        case kAltClick:
            clickName(controller, rain, Qt::AltModifier);
            break;
        case kDoubleClickEdit: {
            HYMediaAssetsOutlineView::setDoubleClickAction(2);
            uitest::pumpFor(QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0 + 0.1);
            const QPoint point = list->visualRect(nameCell(controller, rain)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, point);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, point);
            break;
        }
        case kReturn:
        case kF2:
            clickName(controller, rain);
            QTest::keyClick(list, trigger == kReturn ? Qt::Key_Return : Qt::Key_F2);
            break;
        case kReturnFromTheFirstColumn:
            // Arrow keys leave the current cell in the first column, which shows nothing to edit: Return
            // then edits the row's file name.
            list->setCurrentIndex(list->indexForMediaAsset(rain).siblingAtColumn(0));
            QTest::keyClick(list, Qt::Key_Return);
            break;
        }
        ASSERT_TRUE(uitest::pumpUntil([&] { return openEditor(controller) != nullptr; }));
        EXPECT_EQ(list->currentIndex(), nameCell(controller, rain));
        QLineEdit* editor = openEditor(controller);
        EXPECT_EQ(editor->text(), "Rain.wav");
        QTest::keyClick(editor, Qt::Key_Escape);
        ASSERT_TRUE(uitest::pumpUntil([&] { return !list->isEditing(); }));
        HYMediaAssetsOutlineView::setDoubleClickAction(savedAction);
    }
    EXPECT_TRUE(mAlerts.empty());
    EXPECT_EQ(filesOnDisk(), (std::set<std::string>{"Rain.wav", "Thunder.wav"}));
}

TEST_F(SearchWindowRenameTest, TheTypedNameKeepsTheExtensionAndIsRefusedWithItsReason)
{
    struct SCase
    {
        const char* mName;
        const char* mTyped;
        // The buttons pressed, in order, on the alerts that come.
        std::vector<int> mAnswers;
        // The name the asset and its file have afterwards.
        const char* mResult;
        // A piece of each alert's informative text; none when the window says nothing.
        std::vector<const char*> mSaid;
    };
    const SCase cases[] = {
        {"a new name", "Drizzle.wav", {}, "Drizzle.wav", {}},
        {"a name without the extension keeps the file's", "Drizzle", {}, "Drizzle.wav", {}},
        {"the same name", "Rain.wav", {}, "Rain.wav", {}},
        {"the same name without its extension", "Rain", {}, "Rain.wav", {}},
        {"another extension, kept", "Drizzle.aiff", {0}, "Drizzle.aiff.wav", {".wav"}},
        {"another extension, taken", "Drizzle.aiff", {1}, "Drizzle.aiff", {".aiff"}},
        {"another extension, cancelled", "Drizzle.aiff", {2}, "Rain.wav", {".aiff"}},
        {"the extension in capitals", "Drizzle.WAV", {}, "Drizzle.WAV", {}},
        // Another file of the folder is never replaced, also when the extension completes its name.
        {"the name of another file", "Thunder.wav", {0}, "Rain.wav", {"already has this name"}},
        {"the name of another file without extension", "Thunder", {0}, "Rain.wav", {"already has this name"}},
        {"a name holding a folder", "../Drizzle.wav", {0}, "Rain.wav", {"slash"}},
        {"no name", "", {0}, "Rain.wav", {"empty"}},
        {"blanks", "   ", {0}, "Rain.wav", {"empty"}},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        startCaseAfresh();
        CMediaAsset* rain = addFiles({"Rain.wav"});
        addFiles({"Thunder.wav"});
        SearchWindowController& controller = makeMenuWindow();
        selectSources(controller, {library()});
        select(controller, {rain});

        HYMediaAssetsOutlineView* list = controller.mediaAssetsOutlineView();
        // The item is offered for the selection; it is then triggered as its menu does, with the window
        // active again (a popup that closes under the offscreen platform leaves no window active, and an
        // editor closes with its window's activation).
        QAction* item = openMenuAt(controller, "renameAsset");
        ASSERT_TRUE(item->isEnabled());
        QTest::keyClick(MenuAdditions::menuOfItem(item), Qt::Key_Escape);
        QWidget* window = controller.sessionWindow();
        // The platform's word that the popup went (no window active) arrives later than the popup goes.
        (void)uitest::pumpUntil([window] { return QApplication::activeWindow() != window; }, 0.5);
        window->activateWindow();
        ASSERT_TRUE(uitest::pumpUntil([window] { return QApplication::activeWindow() == window; }));
        item->trigger();
        ASSERT_TRUE(uitest::pumpUntil([list] { return list->isEditing(); }));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), "Rain.wav");
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, QString::fromUtf8(test.mTyped));
        mAnswers = test.mAnswers;
        QTest::keyClick(editor, Qt::Key_Return);
        if (!test.mSaid.empty()) {
            ASSERT_TRUE(uitest::pumpUntil([&] { return mAlerts.size() >= test.mSaid.size(); }));
        }
        EXPECT_TRUE(uitest::pumpUntil([window] { return !CPresenter::hasSheet(window); }));
        uitest::pumpFor(0.05);

        ASSERT_EQ(mAlerts.size(), test.mSaid.size());
        for (size_t i = 0; i < test.mSaid.size(); i++) {
            EXPECT_NE(mAlerts[i].find("Rain.wav"), std::string::npos) << mAlerts[i];
            EXPECT_NE(mAlertInfos[i].find(test.mSaid[i]), std::string::npos) << mAlertInfos[i];
        }
        EXPECT_EQ(rain->getFileMediaInfoAtIndex(0)->getFilename(), CString(test.mResult));
        EXPECT_EQ(filesOnDisk(), (std::set<std::string>{test.mResult, "Thunder.wav"}));
        std::ifstream thunder(libraryPath("Thunder.wav"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(thunder), {}), "the sound of Thunder.wav");
        std::ifstream renamed(libraryPath(test.mResult));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(renamed), {}), "the sound of Rain.wav");
        EXPECT_FALSE(std::filesystem::exists(mFolder + "/Drizzle.wav"));
        EXPECT_EQ(names(list->allMediaAssets()), (std::set<std::string>{test.mResult, "Thunder.wav"}));
    }
}

TEST_F(SearchWindowRenameTest, AnAssetOfSeveralFilesOrNoneIsNotOfferedAndIsRefusedForWhatItIs)
{
    CMediaAsset* pair = addFiles({"surf.L.wav", "surf.R.wav"});
    CMediaAsset* fileless = addFiles({});
    CMediaAsset* rain = addFiles({"Rain.wav"});
    SearchWindowController& controller = makeMenuWindow();
    selectSources(controller, {library()});
    HYMediaAssetsOutlineView* list = controller.mediaAssetsOutlineView();
    EXPECT_EQ(nameCell(controller, pair).data().toString(), "surf.L.wav, surf.R.wav");

    // Neither the menu nor a deliberate edit offers their names.
    HYMediaAssetsOutlineView::setDoubleClickAction(2);
    for (CMediaAsset* asset : {pair, fileless}) {
        SCOPED_TRACE(asset == pair ? "pair" : "no file");
        select(controller, {asset});
        EXPECT_FALSE(openMenuAt(controller, "renameAsset")->isEnabled());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        focusList(controller);
        clickName(controller, asset, Qt::AltModifier);
        QTest::keyClick(list, Qt::Key_F2);
        QTest::keyClick(list, Qt::Key_Return);
        const QPoint point = list->visualRect(nameCell(controller, asset)).center();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        uitest::pumpFor(0.1);
        EXPECT_FALSE(list->isEditing());
    }

    // Reached anyway, here by a second file joining the asset while its name is edited: the alert says
    // what stands in the way, and no file moves.
    select(controller, {rain});
    focusList(controller);
    clickName(controller, rain, Qt::AltModifier);
    ASSERT_TRUE(uitest::pumpUntil([&] { return openEditor(controller) != nullptr; }));
    QLineEdit* editor = openEditor(controller);
    auto* second = new CFileMediaInfo(nullptr);
    second->setFilename(CString("Rain.R.wav"));
    rain->addFileMediaInfo(second);
    std::ofstream(libraryPath("Rain.R.wav")) << "the right side";
    editor->setText("Drizzle.wav");
    mAnswers = {0};
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(uitest::pumpUntil([this] { return !mAlerts.empty(); }));
    EXPECT_NE(mAlertInfos.front().find("several files"), std::string::npos) << mAlertInfos.front();
    EXPECT_EQ(mAlertInfos.front().find("slash"), std::string::npos) << mAlertInfos.front();
    EXPECT_EQ(filesOnDisk(), (std::set<std::string>{"surf.L.wav", "surf.R.wav", "Rain.wav", "Rain.R.wav"}));
}

TEST_F(SearchWindowRenameTest, ARenameThatTakesTheRowOutOfTheShownSmartSetLeavesTheEditorToOpenAgain)
{
    CMediaAsset* rain = addFiles({"Rain.wav"});
    CMediaAsset* shower = addFiles({"Rain shower.wav"});
    CMediaAsset* thunder = addFiles({"Thunder.wav"});
    // The smart set of the files whose name holds "Rain".
    auto* rainy = new CMediaAssetSet(nullptr, CMediaAssetSet::kFlagNewSmartSet, CDictionaryX());
    rainy->setName(CString("Rainy"));
    CArrayX rules;
    rules += CDatabase::getMetadataRegistry().getItem('FlNm')->newRuleFromString(2, CString("Rain"));
    rainy->setSmartItemSet(CSmartItemSet(CSmartItemSet::kInclusionMethodAll, rules));
    CDatabase::addMediaAssetSet(rainy);
    CDatabase::updateSmartMediaAssetSets(library()->getMediaAssets());
    SearchWindowController& controller = makeMenuWindow();
    selectSources(controller, {rainy});
    HYMediaAssetsOutlineView* list = controller.mediaAssetsOutlineView();
    ASSERT_EQ(names(list->allMediaAssets()), (std::set<std::string>{"Rain.wav", "Rain shower.wav"}));
    CEditorWarnings warnings;

    // Renamed to a name without "Rain", the asset leaves the set and its row the list.
    focusList(controller);
    select(controller, {rain});
    clickName(controller, rain);
    QTest::keyClick(list, Qt::Key_F2);
    ASSERT_TRUE(uitest::pumpUntil([&] { return openEditor(controller) != nullptr; }));
    QLineEdit* editor = openEditor(controller);
    editor->setText("Drizzle.wav");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(uitest::pumpUntil([&] { return !list->indexForMediaAsset(rain).isValid(); }));
    uitest::pumpFor(0.05);
    uitest::saveGrab(controller.sessionWindow(), "renamed-out-of-the-smart-set");
    EXPECT_EQ(names(list->allMediaAssets()), std::set<std::string>{"Rain shower.wav"});
    EXPECT_FALSE(list->isEditing());
    EXPECT_EQ(openEditor(controller), nullptr);
    // The keys go on to the list.
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(warnings.take(), std::vector<std::string>());

    // Every deliberate way opens the editor again, in the set and in the library.
    enum ETrigger { kF2, kReturn, kMenu };
    struct SCase
    {
        const char* mName;
        const void* mSource;
        CMediaAsset* mAsset;
        ETrigger mTrigger;
    };
    const SCase cases[] = {
        {"F2 in the set", rainy, shower, kF2},
        {"Return in the set", rainy, shower, kReturn},
        {"the menu in the set", rainy, shower, kMenu},
        {"F2 in the library", library(), thunder, kF2},
        {"the menu in the library", library(), rain, kMenu},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        selectSources(controller, {test.mSource});
        focusList(controller);
        select(controller, {test.mAsset});
        clickName(controller, test.mAsset);
        if (test.mTrigger == kMenu) {
            QAction* item = openMenuAt(controller, "renameAsset");
            ASSERT_TRUE(item->isEnabled());
            QTest::keyClick(MenuAdditions::menuOfItem(item), Qt::Key_Escape);
            focusList(controller);
            item->trigger();
        } else {
            QTest::keyClick(list, test.mTrigger == kF2 ? Qt::Key_F2 : Qt::Key_Return);
        }
        ASSERT_TRUE(uitest::pumpUntil([&] { return openEditor(controller) != nullptr; }));
        EXPECT_EQ(list->currentIndex(), nameCell(controller, test.mAsset));
        uitest::saveGrab(controller.sessionWindow(), std::string("editor-again-") + test.mName);
        QTest::keyClick(openEditor(controller), Qt::Key_Escape);
        ASSERT_TRUE(uitest::pumpUntil([&] { return !list->isEditing(); }));
        EXPECT_EQ(warnings.take(), std::vector<std::string>());
    }
    EXPECT_TRUE(mAlerts.empty());
    EXPECT_EQ(filesOnDisk(), (std::set<std::string>{"Drizzle.wav", "Rain shower.wav", "Thunder.wav"}));
}

} // namespace
