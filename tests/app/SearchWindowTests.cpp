// The search window over a small database (a library Sounds holding Drums, with assets whose files
// exist): how it is built, what it keeps in the preferences and in its session file, how its panes follow
// the divider and the window, the events it answers, its copy settings and its keyboard order.
#include "SessionWindowTestSupport.h"

#include "../jobs/sourcelist/SourceListTestSupport.h"

#include "app/SearchWindowController.h"
#include "app/SearchWindowLaunch.h"
#include "app/SearchWindowState.h"
#include "framework/CEventRegistry.h"
#include "framework/CFolderX.h"
#include "jobs/copier/CMediaAssetCopier.h"
#include "jobs/copier/CMediaAssetCopierSettings.h"
#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/processor/CMediaAssetProcessorUI.h"
#include "jobs/session/CSearchSession.h"
#include "library/CDatabase.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaAssetSet.h"
#include "panels/JobInterfaceHooks.h"
#include "panels/JobProgressWindows.h"
#include "views/HYConstrainedViews.h"
#include "views/HYPathControl.h"
#include "views/HYSearchField.h"
#include "views/HYSearchMasterOutlineView.h"
#include "views/HYSplitView.h"
#include "views/HYTransportButtons.h"
#include "views/MenuAdditions.h"
#include "views/PlaybackControlsUIHelper.h"
#include "views/Status.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

using namespace sessionwindowtest;
namespace SearchState = SearchWindowState;

// Shared ground for the search window tests. Each test builds its windows through makeWindow,
// which keeps them in mWindows until TearDown or an earlier clear. A test that needs sounds calls
// makeLibraries first, because SetUp leaves the database empty.
class SearchWindowTests : public SessionWindowTest
{
protected:
    void SetUp() override
    {
        SessionWindowTest::SetUp();
        // The database is static and outlives a test, so it is reset here and again in TearDown.
        // Without that, libraries from one test would be counted in the next.
        CDatabase::resetForTesting();
        CSearchSession::setFileExtension(CString("brsf"));
        JobInterface::installHooks();
    }
    void TearDown() override
    {
        // The windows go before the base is torn down and the database is reset, since their lists
        // have been handed pointers to the database's assets.
        mWindows.clear();
        SessionWindowTest::TearDown();
        CDatabase::resetForTesting();
    }

    // The library Sounds with the child Drums; Drums holds Kick.wav and Snare.wav, Sounds holds Pad.wav.
    void makeLibraries()
    {
        // One call makes both folders. They must exist before addAsset runs, because an ofstream
        // creates a file but not the folders above it.
        std::filesystem::create_directories(mFolder + "/Sounds/Drums");
        mSounds = CDatabase::newMediaAssetLibrary(
            sourcelisttest::libraryDictionary("Sounds", mFolder + "/Sounds"), 0);
        mDrums =
            mSounds->newChildMediaAssetLibrary(sourcelisttest::childLibraryDictionary("Drums", "Drums"), 0);
        mKick = addAsset(mDrums, "Drums/Kick.wav");
        mSnare = addAsset(mDrums, "Drums/Snare.wav");
        mPad = addAsset(mSounds, "Pad.wav");
    }
    // The path is relative to the Sounds folder whichever library is passed, so an asset of Drums
    // needs the Drums/ prefix. Only the last part becomes the filename: Drums/Kick.wav is stored
    // as Kick.wav. Constructing the asset with its library is enough for
    // CDatabase::getAllMediaAssets to find it; nothing else registers it here.
    CMediaAsset* addAsset(CMediaAssetLibrary* library, const std::string& relativePath)
    {
        // The relative path is part of the content, so no two files hold the same bytes and a copy
        // can be told from its neighbours. The stream is a temporary, so the file is closed and
        // complete when the statement ends.
        std::ofstream(mFolder + "/Sounds/" + relativePath, std::ios::binary)
            << "the sound of " << relativePath << std::string(300, '~');
        auto* asset = new CMediaAsset(*library);
        auto* file = new CFileMediaInfo(nullptr);
        file->setFilename(CString(std::filesystem::path(relativePath).filename().string()));
        // The content is plain text and not a real sound, so the type is set by hand and not taken
        // from the file.
        file->setFileTypeID('WAVE');
        asset->addFileMediaInfo(file);
        return asset;
    }

    // Takes over the session and returns a reference that holds until mWindows is cleared. Adding
    // further windows leaves earlier references good, because the vector moves only the
    // unique_ptrs and not the controllers. With show false the window is built and its state
    // restored, but it is never put on screen.
    SearchWindowController& makeWindow(std::unique_ptr<CSearchSession> session, bool show = true)
    {
        ResultCode readError = 0;
        mWindows.push_back(std::make_unique<SearchWindowController>(std::move(session), &readError));
        EXPECT_EQ(readError, 0u);
        SearchWindowController& controller = *mWindows.back();
        controller.setDelegate(&mDelegate);
        if (show) {
            controller.showWindow();
            // A short run of the event loop lets the showing and the first layout happen before a
            // test reads sizes or the focus.
            uitest::pumpFor(0.05);
        }
        return controller;
    }
    // A search session file as Python writes it, with the root entries given as a dictionary's items.
    void writeSessionFileWith(const std::string& name, const std::string& entries)
    {
        // The entries are pasted in as Python source, so they use Python's quotes and may hold
        // hexadecimal numbers. The file is written by plistlib and not by the program, which keeps
        // the reading under test apart from the program's own writing.
        runPython("root = {" + entries +
                      "}\nplistlib.dump(root, open(sys.argv[1], 'wb'), fmt=plistlib.FMT_BINARY)\n",
                  docPath(name));
    }
    // Height of the lower pane. A collapsed pane gives 0, and so does a missing one, because
    // value() returns 0 for an index out of range; only the pane count tells the two apart.
    static int tabPaneHeight(SearchWindowController& controller)
    {
        return controller.horizontalSplitView()->sizes().value(1);
    }

    // Declared before mWindows so that it is destroyed after it: the controllers are given its
    // address.
    CRecordingDelegate mDelegate;
    std::vector<std::unique_ptr<SearchWindowController>> mWindows;
    // This and the four pointers after it stay null until makeLibraries has run.
    CMediaAssetLibrary* mSounds = nullptr;
    CMediaAssetLibrary* mDrums = nullptr;
    CMediaAsset* mKick = nullptr;
    CMediaAsset* mSnare = nullptr;
    CMediaAsset* mPad = nullptr;
};

TEST_F(SearchWindowTests, ANewWindowIsBuiltInItsOrderAndOpensUnmodifiedOnTheAssetInfo)
{
    makeLibraries();
    // Both preferences are set before the window is built, because the asset list takes its sort
    // from them during construction.
    CPreferences::set(SearchWindowController::kSortTypePref, UInt32('Dura'));
    CPreferences::set(SearchWindowController::kSortOrderPref, UInt32(2));
    SearchWindowController& controller = makeWindow(std::make_unique<CSearchSession>());
    SessionWindow* window = controller.sessionWindow();

    // The source list beside everything else.
    HYSplitView* vertical = controller.verticalSplitView();
    ASSERT_EQ(vertical->count(), 2);
    // In Qt a horizontal splitter sets its panes side by side, so the divider itself stands
    // upright.
    EXPECT_EQ(vertical->orientation(), Qt::Horizontal);
    EXPECT_EQ(vertical->widget(0), controller.verticalLeftSubview());
    EXPECT_TRUE(controller.verticalLeftSubview()->isAncestorOf(controller.searchMasterOutlineView()));
    EXPECT_EQ(controller.verticalLeftSubview()->minimumWidth(), 215);
    EXPECT_EQ(controller.verticalRightSubview()->minimumWidth(), 555);

    // The asset list above the tab pane; the middle pane is built and left out.
    HYSplitView* horizontal = controller.horizontalSplitView();
    ASSERT_EQ(horizontal->count(), 2);
    EXPECT_EQ(horizontal->widget(0), controller.horizontalTopSplitSubview());
    EXPECT_EQ(horizontal->widget(1), controller.horizontalBottomSplitSubview());
    // The middle pane exists as an object, but no split view holds it. That is why the count above
    // is 2 and the tab pane has index 1.
    EXPECT_EQ(controller.horizontalMiddleSplitSubview()->splitView(), nullptr);
    EXPECT_EQ(controller.horizontalTopSplitSubview()->minimumHeight(), 176);
    // Being collapsible lets the tab pane go to height 0, below its minimum, which the double
    // click on the divider relies on.
    EXPECT_TRUE(horizontal->isCollapsible(1));
    EXPECT_GT(controller.horizontalBottomSplitSubviewInitialDimension(), 0);
    // No divider position has been stored in this test, so the pane opens at its built height.
    EXPECT_EQ(tabPaneHeight(controller), controller.horizontalBottomSplitSubviewInitialDimension());

    // The search field's menu template: clear, separator, title, place of the recents.
    QMenu* searchMenu = controller.searchField()->searchMenuTemplate();
    ASSERT_NE(searchMenu, nullptr);
    std::vector<qint64> tags;
    for (QAction* item : searchMenu->actions())
        tags.push_back(MenuAdditions::tag(item));
    // The separator and the title share the tag 1000, so they can be told apart only by place or
    // kind. 1002 marks the clearing item and 1001 the place where the recents go.
    EXPECT_EQ(tags, (std::vector<qint64>{1002, 1000, 1000, 1001}));
    EXPECT_TRUE(searchMenu->actions()[1]->isSeparator());
    EXPECT_EQ(searchMenu->actions()[0]->text(), "Clear Recent Searches");
    EXPECT_TRUE(controller.searchField()->text().isEmpty());

    // The asset list: every option, the sort of the preferences, the normal contextual menu.
    HYMediaAssetsOutlineView* list = controller.mediaAssetsOutlineView();
    // 15 is 1 + 2 + 4 + 8, so the four lowest option bits are all set.
    EXPECT_EQ(list->options(), 15u);
    UInt32 sortType = 0;
    UInt32 sortOrder = 0;
    list->currentSortType(&sortType, &sortOrder);
    EXPECT_EQ(fourCharCodeText(sortType), "Dura");
    EXPECT_EQ(sortOrder, 2u);
    EXPECT_EQ(list->contextualMenu(), controller.mediaAssetsOutlineViewNormalContextualMenu());
    EXPECT_STREQ(list->sortTypePref().mKeyString, "searchSortType");

    EXPECT_TRUE(controller.addToCurrentBinButton()->isAddingToBin());
    EXPECT_FALSE(controller.removeFromCurrentBinButton()->isAddingToBin());
    // isVisibleTo asks whether the button, or a parent between it and the window, has been hidden.
    // The answer does not depend on the window being on screen.
    EXPECT_FALSE(controller.waveformEditButton()->isVisibleTo(window));

    // The tabs without the video preview, on the asset information.
    HYTabView* tabs = controller.tabView();
    std::vector<QString> identifiers;
    // A page is known by its object name and not by its label. These are the same words that the
    // session file stores for the selected tab.
    for (int index = 0; index < tabs->count(); index++)
        identifiers.push_back(tabs->widget(index)->objectName());
    EXPECT_EQ(identifiers, (std::vector<QString>{"assetInfo", "copy", "process"}));
    EXPECT_EQ(controller.selectedTabIdentifier(), "assetInfo");
    EXPECT_GT(tabs->minimumHeight(), 0);
    EXPECT_TRUE(
        controller.mediaInfosParentView()->isAncestorOf(controller.mediaInfosViewController()->view()));
    EXPECT_TRUE(controller.mediaAssetCopierSettingsParentView()->isAncestorOf(
        controller.mediaAssetCopierSettingsViewController()->view()));
    EXPECT_TRUE(controller.mediaAssetProcessSettingsParentView()->isAncestorOf(
        controller.mediaAssetProcessSettingsViewController()->view()));

    // The panels edit the session's own records.
    EXPECT_EQ(controller.mediaAssetCopierSettingsViewController()->settings(),
              &controller.searchSession()->getCopySettings());
    EXPECT_EQ(controller.mediaAssetProcessSettingsViewController()->settings(),
              &controller.searchSession()->getProcessSettings());

    // The status line on its grey.
    QColor grey = controller.statusBGView()->color();
    // The tolerance leaves room for colours held in eight bits: 0.664 of 255 rounds to 169, and
    // 169 / 255 is about 0.6627, which is 0.0013 away and still passes.
    EXPECT_NEAR(grey.redF(), 0.664, 0.002);
    EXPECT_NEAR(grey.greenF(), 0.664, 0.002);
    EXPECT_NEAR(grey.blueF(), 0.664, 0.002);
    EXPECT_EQ(grey.alphaF(), 1.0);
    EXPECT_EQ(controller.statusView()->status(), controller.status());

    // The source list has the keyboard; set-up changed nothing of the session.
    EXPECT_EQ(QApplication::focusWidget(), controller.searchMasterOutlineView());
    // Building the window fills in text, sort and tab through its controls. None of that may count
    // as an edit, or every new window would ask to be saved on closing.
    EXPECT_FALSE(controller.session()->isModified());
    EXPECT_FALSE(window->isWindowModified());
    uitest::saveGrab(window, "new");
}

TEST_F(SearchWindowTests, TheSessionFileKeepsTheWindowsStateAndGivesItBack)
{
    makeLibraries();
    // The file does not exist yet. A session may name such a file without a read error, and the
    // first save creates it.
    SearchWindowController& first = makeWindow(std::make_unique<CSearchSession>(docFile("kept.brsf")));
    first.searchField()->setText("snare");
    // The list is filled directly, so this test does not depend on a search having run for the
    // text above.
    first.mediaAssetsOutlineView()->setMediaAssets(CDatabase::getAllMediaAssets());
    // The false given here comes out as sort order 2, both in the file and in the reopened window.
    first.mediaAssetsOutlineView()->sortByColumn('FlNm', false);
    // The pages stand in the order assetInfo, copy, process, so index 1 is the copy page. The
    // assertion after it guards against a changed order.
    first.tabView()->setCurrentIndex(1);
    ASSERT_EQ(first.selectedTabIdentifier(), "copy");
    ASSERT_TRUE(first.saveAndReturnSuccess());

    // Python reads what was written: the window's keys, the waveform's settings among them, and neither
    // opened containers nor a selection, as there were none.
    std::string output =
        runPython("root = plistlib.load(open(sys.argv[1], 'rb'))\n"
                  "keys = ['masterListSettings', 'searchText', 'mediaFileBrowserSortProperty',\n"
                  "        'mediaFileBrowserSortOrder', 'mediaFileBrowserExpandedItems2',\n"
                  "        'mediaFileBrowserSelected', 'infoProcessingTabSelected',\n"
                  "        'mediaInfoViewSettings', 'mediaAssetAudioWaveformViewSettings',\n"
                  "        'proConvertSettingsViewSettings']\n"
                  "for key in keys:\n"
                  "    value = root.get(key, 'absent')\n"
                  "    if isinstance(value, int) and value > 0xFFFF:\n"
                  "        value = value.to_bytes(4, 'big').decode()\n"
                  "    if isinstance(value, dict): value = 'dict'\n"
                  "    print(key, '=', value)\n",
                  docPath("kept.brsf"));
    // The script turns any integer above 0xFFFF back into its four characters: the sort property
    // 0x466C4E6D prints as FlNm, while the order 2 is small enough to stay a number. A missing key
    // prints as absent, so a key that is not written is checked as strictly as one that is.
    EXPECT_EQ(output, "masterListSettings = dict\n"
                      "searchText = snare\n"
                      "mediaFileBrowserSortProperty = FlNm\n"
                      "mediaFileBrowserSortOrder = 2\n"
                      "mediaFileBrowserExpandedItems2 = absent\n"
                      "mediaFileBrowserSelected = absent\n"
                      "infoProcessingTabSelected = copy\n"
                      "mediaInfoViewSettings = dict\n"
                      "mediaAssetAudioWaveformViewSettings = dict\n"
                      "proConvertSettingsViewSettings = dict\n");

    // A selection is written; reopened, the window shows what was saved and has nothing to save.
    first.mediaAssetsOutlineView()->selectAll();
    // The second save replaces the first file. With all three assets selected, the key that was
    // absent before now holds three entries.
    ASSERT_TRUE(first.saveAndReturnSuccess());
    EXPECT_EQ(runPython("root = plistlib.load(open(sys.argv[1], 'rb'))\n"
                        "print(len(root['mediaFileBrowserSelected']))\n",
                        docPath("kept.brsf")),
              "3\n");
    // The first window is still open, but the second has a session of its own, so what it shows
    // can only have come from the file or the preferences.
    SearchWindowController& second = makeWindow(std::make_unique<CSearchSession>(docFile("kept.brsf")));
    EXPECT_EQ(second.searchField()->text(), "snare");
    EXPECT_EQ(second.selectedTabIdentifier(), "copy");
    UInt32 sortType = 0;
    UInt32 sortOrder = 0;
    second.mediaAssetsOutlineView()->currentSortType(&sortType, &sortOrder);
    EXPECT_EQ(fourCharCodeText(sortType), "FlNm");
    EXPECT_EQ(sortOrder, 2u);
    // Giving back the text, the tab and the sort must leave the session unmodified, just as for a
    // new window.
    EXPECT_FALSE(second.session()->isModified());
    EXPECT_FALSE(second.sessionWindow()->isWindowModified());
    uitest::saveGrab(second.sessionWindow(), "restored");
}

TEST_F(SearchWindowTests, AReopenedSessionKeepsItsSearchTextAndWhatItsRecentSearchFound)
{
    makeLibraries();
    SearchWindowController& first = makeWindow(std::make_unique<CSearchSession>(docFile("found.brsf")));
    HYSearchField* field = first.searchField();
    field->setFocus();
    // The keys are typed and followed by Return because that is what starts a search. The one
    // match asserted below shows that it ran, and that a lower-case snare finds Snare.wav.
    QTest::keyClicks(field, "snare");
    QTest::keyClick(field, Qt::Key_Return);
    uitest::pumpFor(0.02);
    ASSERT_EQ(first.mediaAssetsOutlineView()->allMediaAssets().getCount(), 1u);
    ASSERT_TRUE(first.saveAndReturnSuccess());
    // A sound added afterwards that the text would match: opening does not search again, the recent
    // search keeps the matches it found.
    addAsset(mSounds, "Snare roll.wav");

    SearchWindowController& second = makeWindow(std::make_unique<CSearchSession>(docFile("found.brsf")));
    EXPECT_EQ(second.searchField()->text(), "snare");
    // The count is asserted first because the next line reads entry 0.
    ASSERT_EQ(second.searchSession()->getRecentSearchCount(), 1u);
    const CMediaAssetArray kept = second.searchSession()->getRecentSearchAt(0)->getMediaAssets();
    ASSERT_EQ(kept.getCount(), 1u);
    // The pointers are compared: the match read from the file must lead back to the asset already
    // in the database, not to a second object with the same name.
    EXPECT_EQ(kept[0], mSnare);
    EXPECT_FALSE(second.session()->isModified());
}

TEST_F(SearchWindowTests, TheStoredStateChoosesTheSortAndTheTab)
{
    // Absent or 0: the preference.
    CDictionaryX state;
    // The second argument is the fallback, passed in by the caller, so these functions can be
    // checked without a window or any stored preference.
    EXPECT_EQ(SearchState::sortType(state, 'Dura'), UInt32('Dura'));
    state.setUInt32(CString(SearchState::kSortPropertyKey), 0);
    state.setUInt32(CString(SearchState::kSortOrderKey), 0);
    EXPECT_EQ(SearchState::sortType(state, 'Dura'), UInt32('Dura'));
    EXPECT_EQ(SearchState::sortOrder(state, 2), 2u);
    state.setUInt32(CString(SearchState::kSortPropertyKey), 'Titl');
    EXPECT_EQ(SearchState::sortType(state, 'Dura'), UInt32('Titl'));

    // Three keys can name the tab, read in this order: infoProcessingTabSelected,
    // infoProcessingTabDisplayed2, infoProcessingTabDisplayed. The two numbered keys count
    // differently: 2 is copy under the first of them but falls to assetInfo under the older one,
    // where 4 is copy. An unknown number gives assetInfo, while an unknown text gives process, and
    // the text is matched by case, so 'Copy' counts as unknown.
    struct STabCase
    {
        const char* mName;
        const char* mEntries;
        const char* mTab;
    } tabCases[] = {
        {"nothing", "", "assetInfo"},
        {"asset info", "'infoProcessingTabSelected': 'assetInfo'", "assetInfo"},
        {"video preview is gone", "'infoProcessingTabSelected': 'videoPreview'", "assetInfo"},
        {"copy", "'infoProcessingTabSelected': 'copy'", "copy"},
        {"process", "'infoProcessingTabSelected': 'process'", "process"},
        {"unknown text", "'infoProcessingTabSelected': 'Copy'", "process"},
        {"renumbered 3", "'infoProcessingTabDisplayed2': 3", "process"},
        {"renumbered 2", "'infoProcessingTabDisplayed2': 2", "copy"},
        {"renumbered other", "'infoProcessingTabDisplayed2': 5", "assetInfo"},
        {"numbered 3", "'infoProcessingTabDisplayed': 3", "process"},
        {"numbered 4", "'infoProcessingTabDisplayed': 4", "copy"},
        {"numbered 5", "'infoProcessingTabDisplayed': 5", "process"},
        {"numbered other", "'infoProcessingTabDisplayed': 2", "assetInfo"},
        {"renumbered before numbered", "'infoProcessingTabDisplayed2': 2, 'infoProcessingTabDisplayed': 3",
         "copy"},
        {"the newer key first", "'infoProcessingTabSelected': 'assetInfo', 'infoProcessingTabDisplayed2': 3",
         "assetInfo"},
    };
    for (const STabCase& test : tabCases) {
        // The cases share their checks, so the name is added to a failure message to tell which
        // one broke.
        SCOPED_TRACE(test.mName);
        // Each round overwrites the same file, so the window of the round before has to be gone by
        // then.
        writeSessionFileWith("tab.brsf", test.mEntries);
        SearchWindowController& controller =
            makeWindow(std::make_unique<CSearchSession>(docFile("tab.brsf")), false);
        EXPECT_EQ(controller.selectedTabIdentifier(), test.mTab);
        EXPECT_FALSE(controller.session()->isModified());
        // Destroys the controller, so the reference taken above must not be used after this.
        mWindows.clear();
    }

    // A file's stored sort wins over the preferences; 0 falls back to them.
    CPreferences::set(SearchWindowController::kSortTypePref, UInt32('Dura'));
    // 0x466C4E6D is the four characters FlNm. The order 0 counts as not stored, and as this test
    // sets no order preference, the result is that preference's unset value, 1.
    writeSessionFileWith("sort.brsf",
                         "'mediaFileBrowserSortProperty': 0x466C4E6D, 'mediaFileBrowserSortOrder': 0");
    SearchWindowController& controller =
        makeWindow(std::make_unique<CSearchSession>(docFile("sort.brsf")), false);
    UInt32 sortType = 0;
    UInt32 sortOrder = 0;
    controller.mediaAssetsOutlineView()->currentSortType(&sortType, &sortOrder);
    EXPECT_EQ(fourCharCodeText(sortType), "FlNm");
    EXPECT_EQ(sortOrder, 1u);
}

TEST_F(SearchWindowTests, AtItsFirstSizeAndAtItsSmallestEveryControlFits)
{
    // A first launch: nothing of the window's layout is stored.
    makeLibraries();
    // The name is changed before the window is built, so the first layout already has to find room
    // for the longer text.
    mSounds->setName(CString("Sound Effects Library"));
    SearchWindowController& controller = makeWindow(std::make_unique<CSearchSession>());
    SessionWindow* window = controller.sessionWindow();
    HYSearchMasterOutlineView* sources = controller.searchMasterOutlineView();

    // The source list shows its names and its search boxes; its other columns come after them.
    const int firstTwo = sources->header()->sectionSize(0) + sources->header()->sectionSize(1);
    // If the first two columns were wider than the viewport, the search boxes could be reached
    // only by scrolling sideways.
    EXPECT_GE(sources->viewport()->width(), firstTwo);
    // New settings split only what comes split: the Files pop-up says so.
    auto* files = window->findChild<HYPopUpButton*>("mAudioProFormatPopUpButton");
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->text(), "Like the source (split sources stay split)");
    uitest::checkEveryPageAtFirstAndSmallestSize(window);
}

TEST_F(SearchWindowTests, TheDividerCollapsesAndRestoresTheTabPaneAndTheLayoutIsTheUsers)
{
    auto pref = [](const SFloat32Pref& pref) { return CPreferences::getFloat(pref); };
    SearchWindowController& controller = makeWindow(std::make_unique<CSearchSession>());
    // The height is read from the window and not written as a number, since it can differ with
    // fonts and style. Every height below is given relative to it.
    const int built = controller.horizontalBottomSplitSubviewInitialDimension();
    ASSERT_GT(built, 0);

    // A real double click on the divider collapses the pane and stores 0.
    QSplitterHandle* handle = controller.horizontalSplitView()->handle(1);
    // Qt numbers a handle by the pane after it, and handle 0 is always hidden, so the divider
    // between panes 0 and 1 is handle 1. The controller's dividerDoubleClicked calls the same
    // divider 0.
    QTest::mouseDClick(handle, Qt::LeftButton, Qt::NoModifier, handle->rect().center());
    EXPECT_EQ(tabPaneHeight(controller), 0);
    // Two preferences work together: kVBarPosPref is the height now, 0 when collapsed, and
    // kVBarOpenedPosPref is the height while open.
    EXPECT_EQ(pref(SearchWindowController::kVBarPosPref), 0);
    uitest::saveGrab(controller.sessionWindow(), "collapsed");

    // A window opened now starts collapsed.
    SearchWindowController& collapsed = makeWindow(std::make_unique<CSearchSession>());
    EXPECT_EQ(tabPaneHeight(collapsed), 0);

    // Again: open at the height it had, which is stored.
    controller.dividerDoubleClicked(0, false);
    EXPECT_EQ(tabPaneHeight(controller), built);
    EXPECT_EQ(pref(SearchWindowController::kVBarPosPref), Float32(built));

    // Dragged larger, then Alt-double-click: the built height in both preferences.
    HYSplitView* split = controller.horizontalSplitView();
    // What the pane gains the list loses, so the sum stays the same and Qt has no reason to
    // rescale the sizes. QSplitter sends no splitterMoved for setSizes, so layOutPanes is called
    // and the event loop runs before the preference is read.
    split->setSizes({split->sizes()[0] - 40, built + 40});
    split->layOutPanes(true);
    uitest::pumpFor(0.05);
    EXPECT_EQ(pref(SearchWindowController::kVBarOpenedPosPref), Float32(built + 40));
    // The pane is open at built + 40, where a plain double click would collapse it. With Alt it
    // goes back to the built height instead and stays open.
    controller.dividerDoubleClicked(0, true);
    EXPECT_EQ(tabPaneHeight(controller), built);
    EXPECT_EQ(pref(SearchWindowController::kVBarPosPref), Float32(built));
    EXPECT_EQ(pref(SearchWindowController::kVBarOpenedPosPref), Float32(built));

    // A window opened now takes the height the pane had while open.
    split->setSizes({split->sizes()[0] - 60, built + 60});
    split->layOutPanes(true);
    uitest::pumpFor(0.05);
    SearchWindowController& taller = makeWindow(std::make_unique<CSearchSession>());
    EXPECT_EQ(tabPaneHeight(taller), built + 60);
    // Puts the pane back to its built height, so that the resize below starts from a known
    // division.
    controller.dividerDoubleClicked(0, true);

    // A taller window gives the asset list the difference.
    const int list = split->sizes()[0];
    controller.sessionWindow()->resize(controller.sessionWindow()->width(),
                                       controller.sessionWindow()->height() + 120);
    // The window system may deliver the new size on a later turn, so the test waits for it. All
    // 120 pixels must go to the list, and the tab pane keeps its height.
    ASSERT_TRUE(uitest::pumpUntil([&] { return split->sizes()[0] == list + 120; }));
    EXPECT_EQ(tabPaneHeight(controller), built);

    // The source list's width is the user's too, and never below its minimum.
    HYSplitView* vertical = controller.verticalSplitView();
    const int total = vertical->sizes()[0] + vertical->sizes()[1];
    vertical->setSizes({300, total - 300});
    vertical->layOutPanes(true);
    uitest::pumpFor(0.05);
    EXPECT_EQ(pref(SearchWindowController::kHBarPosPref), 300.0f);
    SearchWindowController& wider = makeWindow(std::make_unique<CSearchSession>());
    EXPECT_EQ(wider.verticalSplitView()->sizes()[0], 300);
    // 20 is below the source list's minimum of 215, so the stored width is raised to 215 when the
    // window opens.
    CPreferences::set(SearchWindowController::kHBarPosPref, 20.0f);
    SearchWindowController& narrow = makeWindow(std::make_unique<CSearchSession>());
    EXPECT_EQ(narrow.verticalSplitView()->sizes()[0], 215);
}

TEST_F(SearchWindowTests, EventsRefreshTheListsAndDriveTheCopySheet)
{
    makeLibraries();
    SearchWindowController& controller = makeWindow(std::make_unique<CSearchSession>());
    HYMediaAssetsOutlineView* list = controller.mediaAssetsOutlineView();
    list->setMediaAssets(CDatabase::getAllMediaAssets());
    ASSERT_EQ(list->allMediaAssets().getCount(), 3u);

    // Assets removed from the database leave the list.
    CMediaAssetArray removed;
    // The event carries the address of this local array, so it has to live until sendEvent
    // returns. The list is checked straight afterwards without running the event loop, because the
    // event is delivered within the call.
    removed.add(mSnare);
    CEvent removal(kEventClassCustom, kMediaAssetsRemovedEventKind);
    removal.setObjectParameter(kMediaAssetArrayEventParameter, &removed);
    CEventRegistry::sendEvent(removal);
    EXPECT_EQ(list->allMediaAssets().getCount(), 2u);
    EXPECT_FALSE(list->indexForMediaAsset(mSnare).isValid());

    // Updated, renamed assets show their new names; the settings notice only redraws.
    TPtrArray<CMediaInfo*> shown;
    shown.add(mKick);
    controller.mediaInfosViewController()->setMediaInfos(shown);
    QWidget* panes = controller.mediaInfosViewController()->view();
    // A name may stand in a label or in an edit field, so both kinds are searched. The match is on
    // part of the text: Kick.wav would also be found in Big Kick.wav, which is why the later check
    // asks for the whole new name.
    auto panesShow = [panes](const QString& text) {
        for (QLabel* label : panes->findChildren<QLabel*>())
            if (label->text().contains(text))
                return true;
        for (QLineEdit* field : panes->findChildren<QLineEdit*>())
            if (field->text().contains(text))
                return true;
        return false;
    };
    ASSERT_TRUE(panesShow("Kick.wav"));
    // Changes only the data. The list and the panes are told through the update event below.
    mKick->getFileMediaInfoAtIndex(0)->setFilename(CString("Big Kick.wav"));
    CMediaAssetArray updated;
    updated.add(mKick);
    CEvent update(kEventClassCustom, kMediaAssetsUpdatedEventKind);
    update.setObjectParameter(kMediaAssetArrayEventParameter, &updated);
    CEventRegistry::sendEvent(update);
    const int filenameColumn = list->tableColumnForMetadataItemID('FlNm');
    ASSERT_GE(filenameColumn, 0);
    // The asset's index gives the row, and siblingAtColumn moves along it to the filename column,
    // wherever that column stands.
    EXPECT_EQ(list->model()->data(list->indexForMediaAsset(mKick).siblingAtColumn(filenameColumn)).toString(),
              "Big Kick.wav");
    EXPECT_TRUE(panesShow("Big Kick.wav"));
    CEventRegistry::sendEvent(CEvent(kEventClassCustom, kSearchSessionSettingsChangedEventKind));
    // Still 2: the settings notice must not fill the list again or bring back the asset that was
    // removed.
    EXPECT_EQ(list->allMediaAssets().getCount(), 2u);

    // Each job's start resets its own sheet and shows the start text; its end takes that sheet down.
    struct SJobCase
    {
        const char* mName;
        JobProgressWindow* mSheet;
        OSType mStarted;
        OSType mFinished;
    } jobs[] = {
        {"copier", controller.mediaAssetCopierProgressWindow(), kCopierStartedEventKind,
         kCopierFinishedEventKind},
        {"processor", controller.mediaAssetProcessorProgressWindow(), kProcessorStartedEventKind,
         kProcessorFinishedEventKind},
    };
    for (const SJobCase& job : jobs) {
        SCOPED_TRACE(job.mName);
        ASSERT_NE(job.mSheet, nullptr);
        // Text from an earlier job is planted here so that the empty field checked below proves
        // the start event cleared the sheet.
        job.mSheet->sourceFilesTextField()->setText("left over");
        CString startText(std::string("Starting the ") + job.mName);
        CEvent started(kEventClassCustom, job.mStarted);
        started.setObjectParameter('InSt', &startText);
        // The event goes straight to this window's handler and not through the registry, so that
        // the result can be checked: 0 means handled.
        EXPECT_EQ(controller.eventHandlerBridge()->handleEvent(started), 0u);
        EXPECT_EQ(job.mSheet->processingMessageTextField()->text().toStdString(), startText.getUTF8String());
        EXPECT_TRUE(job.mSheet->sourceFilesTextField()->text().isEmpty());

        // No job runs here, so the test puts the sheet up itself. Waiting until it is visible
        // matters, because otherwise the check after the finish event could pass for a sheet that
        // never appeared.
        ASSERT_TRUE(JobInterface::showProgressSheet(controller.sessionWindow(), job.mSheet));
        ASSERT_TRUE(uitest::pumpUntil([&] { return job.mSheet->isVisible(); }));
        EXPECT_EQ(controller.eventHandlerBridge()->handleEvent(CEvent(kEventClassCustom, job.mFinished)), 0u);
        EXPECT_TRUE(uitest::pumpUntil([&] { return !job.mSheet->isVisible(); }));
    }

    // The copier's progress fills its sheet.
    CString source("Kick.wav");
    CString destination("Kick copy.wav");
    CEvent progress(kEventClassCustom, kCopierProgressEventKind);
    progress.setObjectParameter(kCopierSourceNameParameter, &source);
    progress.setObjectParameter(kCopierDestinationNameParameter, &destination);
    EXPECT_EQ(controller.eventHandlerBridge()->handleEvent(progress), 0u);
    EXPECT_EQ(controller.mediaAssetCopierProgressWindow()->sourceFilesTextField()->text(), "Kick.wav");
    EXPECT_EQ(controller.mediaAssetCopierProgressWindow()->destinationFilesTextField()->text(),
              "Kick copy.wav");

    // What the window does not follow goes to the base.
    EXPECT_EQ(controller.eventHandlerBridge()->handleEvent(CEvent(kEventClassCustom, 'Zzzz')),
              kEventNotHandledResult);
}

TEST_F(SearchWindowTests, AChosenCopyDestinationIsTheSessionsChangeAndTheNextWindowsStart)
{
    makeLibraries();
    std::filesystem::create_directories(mFolder + "/out");
    SearchWindowController& controller = makeWindow(std::make_unique<CSearchSession>());
    MediaAssetCopierSettingsViewController* copier = controller.mediaAssetCopierSettingsViewController();
    controller.tabView()->setCurrentIndex(1);

    // Stands in for the user: when a dialog comes up, a file dialog is pointed at the out folder
    // and accepted, and any other kind is left alone. It captures the fixture by reference.
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        if (auto* panel = qobject_cast<QFileDialog*>(dialog)) {
            panel->setDirectory(QString::fromStdString(mFolder + "/out"));
            panel->selectFile(QString::fromStdString(mFolder + "/out"));
            // QFileDialog declares accept as protected, while QDialog has it public, so the call
            // goes through the base class.
            static_cast<QDialog*>(panel)->accept();
        }
    });
    copier->setDestinationButton()->click();
    ASSERT_TRUE(uitest::pumpUntil([&] { return controller.session()->isModified(); }));
    EXPECT_EQ(controller.searchSession()->getCopySettings().mDestination.getPath(),
              CString(mFolder + "/out"));
    EXPECT_TRUE(controller.sessionWindow()->isWindowModified());
    uitest::saveGrab(controller.sessionWindow(), "copy-tab");

    // Kept in the preference at once: a new window starts there though the session was never saved.
    SearchWindowController& next = makeWindow(std::make_unique<CSearchSession>());
    EXPECT_EQ(next.searchSession()->getCopySettings().mDestination.getPath(), CString(mFolder + "/out"));
    EXPECT_FALSE(next.session()->isModified());

    // The copy honours the settings: the structure kept below the chosen folder, the bytes unchanged.
    copier->retainOriginalFolderStructureCheckBox()->click();
    ASSERT_TRUE(controller.searchSession()->getCopySettings().mRetainStructureEnabled);
    CMediaAssetArray assets;
    assets.add(mKick);
    SMediaAssetProcessorUIInfo uiInfo = JobInterface::getDefaultCopierUIInfo();
    uiInfo.mWindow = JobInterface::toRecordObject(controller.sessionWindow());
    // A result of 0 means only that the copy has started; the work goes on afterwards. The handler
    // bridge is passed along so that the copier's events reach this window.
    ASSERT_EQ(controller.searchSession()->startCopy(&uiInfo, controller.eventHandlerBridge(), assets), 0u);
    // The kept structure begins with the library's own folder, so the copy lands under
    // out/Sounds/Drums and not directly under out/Drums.
    std::string copied = mFolder + "/out/Sounds/Drums/Kick.wav";
    // Both conditions are needed. The file can exist before all its bytes are written, so the
    // comparison below has to wait until the session is no longer copying.
    ASSERT_TRUE(uitest::pumpUntil(
        [&] { return std::filesystem::exists(copied) && !controller.searchSession()->isCopying(); }));
    // cmp -s prints nothing and returns 0 only when both files hold the same bytes. The quotes
    // keep a folder name with spaces in one piece.
    EXPECT_EQ(std::system(("cmp -s '" + mFolder + "/Sounds/Drums/Kick.wav' '" + copied + "'").c_str()), 0);
}

TEST_F(SearchWindowTests, TabWalksFromTheSearchFieldThroughTheSourceListToTheAssetListAndTheTabs)
{
    makeLibraries();
    SearchWindowController& controller = makeWindow(std::make_unique<CSearchSession>());
    // Copy takes the focus only while it can copy: assets listed and a destination that exists.
    controller.searchSession()->getCopySettings().mDestination = CFolderX(CURLX(CString(mFolder), true, 0));
    CMediaAssetArray listed;
    listed.add(mKick);
    // Calls what the source list would call for a chosen entry, so the assets arrive by the
    // controller's own route and the copy button can follow.
    controller.hySearchMasterOutlineViewShowMediaAssets(controller.searchMasterOutlineView(), listed);
    // QApplication::focusWidget speaks only for the active window, so the window is activated
    // before the focus is set.
    controller.sessionWindow()->activateWindow();
    controller.searchField()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), controller.searchField());

    std::vector<QWidget*> reached;
    // The empty check lets the first round in, when there is nothing yet to compare with. The walk
    // ends once Tab returns to the first widget, and the limit of 200 steps stops it if the focus
    // never comes round.
    for (int step = 0; step < 200 && (reached.empty() || QApplication::focusWidget() != reached.front());
         step++) {
        reached.push_back(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // The focus may land on a container or on something inside it, and isAncestorOf does not count
    // a widget as its own ancestor, so both are tested. A container never reached gives -1, which
    // fails the comparisons below because the search field is at 0.
    auto firstReach = [&](QWidget* container) {
        for (size_t index = 0; index < reached.size(); index++)
            if ((reached[index] == container) || container->isAncestorOf(reached[index]))
                return int(index);
        return -1;
    };
    const int field = firstReach(controller.searchField());
    const int sources = firstReach(controller.searchMasterOutlineView());
    const int list = firstReach(controller.mediaAssetsOutlineView());
    const int tabs = firstReach(controller.tabView());
    const int copy = firstReach(controller.theCopyButton());
    EXPECT_EQ(field, 0);
    EXPECT_GT(sources, field);
    EXPECT_GT(list, sources);
    EXPECT_GT(tabs, list);
    EXPECT_GT(copy, tabs);
    // And round again to the search field.
    EXPECT_EQ(QApplication::focusWidget(), controller.searchField());
}

// The window passes every key on: a handler added before it gets them.
TEST_F(SearchWindowTests, TheWindowPassesEveryKeyOn)
{
    SearchWindowController& controller = makeWindow(std::make_unique<CSearchSession>());
    SessionWindow* window = controller.sessionWindow();
    // The controller is asked first; a handler behind it gets every key it was given.
    ASSERT_EQ(window->keyboardInputHandlerFirstResponder(), &controller);
    CRecordingKeyHandler behind;
    // The handler added last is asked first. The controller is therefore taken out and added again
    // after the recorder, which puts the recorder behind it: a key is recorded only if the
    // controller lets it pass.
    window->removeKeyboardInputHandler(&controller);
    window->addKeyboardInputHandler(&behind);
    window->addKeyboardInputHandler(&controller);
    for (int key : {Qt::Key_A, Qt::Key_Return, Qt::Key_F6}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(window, &press);
    }
    EXPECT_EQ(behind.mKeys, (std::vector<int>{Qt::Key_A, Qt::Key_Return, Qt::Key_F6}));
    // The recorder is a local and ends with this test, while the window lives until TearDown, so
    // it must be taken out of the window first.
    window->removeKeyboardInputHandler(&behind);
}

} // namespace

namespace {

TEST_F(SearchWindowTests, ALaunchedWindowGoesWithItsControllerHoweverItEnds)
{
    // Closed by the user, then dropped by the application before the controller has gone.
    QPointer<QWidget> closed = SearchWindowLaunch::makeSearchWindow(QString());
    // The QPointer becomes null by itself when the window is deleted, which lets the test ask
    // about a window that may already be gone.
    ASSERT_NE(closed, nullptr);
    ASSERT_NE(SearchWindowLaunch::controllerOfWindow(closed), nullptr);
    closed->close();
    // Closing has only scheduled the controller's end, so at this point the controller still
    // exists. Discarding must delete the window at once, without waiting for that turn.
    SearchWindowLaunch::discardWindow(closed);
    EXPECT_TRUE(closed.isNull());
    // Lets the scheduled end of the controller take its turn now that the window is already gone;
    // it must not touch or delete the window a second time.
    uitest::pumpFor(0.05);

    // Closed and left: the controller goes on a later turn and takes its window.
    QPointer<QWidget> left = SearchWindowLaunch::makeSearchWindow(QString());
    left->close();
    EXPECT_TRUE(uitest::pumpUntil([&] { return left.isNull(); }));

    // A session file that cannot be read opens no window.
    writeFile(docPath("broken.brsf"), "bplist00 but no more");
    // The file starts like a binary property list but has no valid content after that, so reading
    // fails and the launch returns null instead of an empty window.
    EXPECT_EQ(SearchWindowLaunch::makeSearchWindow(QString::fromStdString(docPath("broken.brsf"))), nullptr);
}

} // namespace
