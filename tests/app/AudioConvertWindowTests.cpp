/*
 * Drives the convert window through its real widgets and checks what it shows, stores and writes.
 * A test makes a session, either new, filled with short imported sounds or read from a file that
 * Python wrote, gives it to a controller and then clicks, types or calls the controller. State
 * passes from one window to the next through the preferences and from one session to the next
 * through its file, so tests set preferences or write the file before they build the window. Work
 * that ends later in the event loop is waited for by pumping until a condition holds.
 */
#include "AudioConvertWindowTestSupport.h"

#include "app/AudioConvertWindowController.h"
#include "app/AudioConvertWindowState.h"
#include "framework/CFolderX.h"
#include "jobs/importer/ImportRecords.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CMediaAssetLibrary.h"
#include "panels/MediaAssetProcessSettingsViewController.h"
#include "views/HYConstrainedViews.h"
#include "views/HYSplitView.h"
#include "views/HYTransportButtons.h"
#include "views/MediaInfosViewController.h"
#include "views/MenuAdditions.h"
#include "views/PlaybackControlsUIHelper.h"
#include "views/Status.h"

#include <QAction>
#include <QPushButton>

#include <cstdio>
#include <filesystem>

namespace {

using namespace sessionwindowtest;
namespace ConvertState = AudioConvertWindowState;

// Adds to the shared fixture the means to write a session file with chosen root entries and to
// measure the lower pane.
class AudioConvertWindowTests : public convertwindowtest::AudioConvertWindowTest
{
protected:
    // A session file as Python writes it: no libraries, default settings and the root entries given as a
    // Python dictionary's items.
    void writeSessionFileWith(const std::string& name, const std::string& entries)
    {
        // The entries are pasted in behind a comma, which Python also accepts before the closing
        // brace, so an empty string gives a valid dictionary. The script names plistlib and sys
        // without importing them and counts on runPython for that.
        runPython("root = {'libraries': [], 'DBMediaObjectConvertSettings': {}, " + entries +
                      "}\nplistlib.dump(root, open(sys.argv[1], 'wb'), fmt=plistlib.FMT_BINARY)\n",
                  docPath(name));
    }
    int bottomHeight(AudioConvertWindowController& controller) const
    {
        // Pane 0 is the list and pane 1 the lower one. A collapsed pane gives 0, and so does
        // value(1) if there were no second pane.
        return controller.splitView()->sizes().value(1);
    }
};

TEST_F(AudioConvertWindowTests, ANewSessionIsBuiltAsTheWindowShowsIt)
{
    // Both preferences are set before the window exists, as a new session has no stored sort of
    // its own and the list has to take it from here.
    CPreferences::set(AudioConvertWindowController::kSortTypePref, UInt32('Dura'));
    CPreferences::set(AudioConvertWindowController::kSortOrderPref, UInt32(2));
    auto controller = makeWindow(std::make_unique<CAudioConvertSession>());
    SessionWindow* window = controller->sessionWindow();

    // The list above the tabs; the waveform's pane is built and left out.
    HYSplitView* split = controller->splitView();
    // Stops the test on a wrong count, since the lines below ask for both panes by index.
    ASSERT_EQ(split->count(), 2);
    EXPECT_EQ(split->widget(0), controller->topSplitSubview());
    EXPECT_EQ(split->widget(1), controller->bottomSplitSubview());
    EXPECT_EQ(controller->middleSplitSubview()->splitView(), nullptr);
    EXPECT_EQ(controller->topSplitSubview()->minimumHeight(), 145);
    EXPECT_NE(controller->waveformView(), nullptr);

    HYMediaAssetsOutlineView* list = controller->mediaAssetsOutlineView();
    // The options are compared as a whole, so a further option switched on in the list fails here
    // as well.
    EXPECT_EQ(list->options(), UInt64(HYMediaAssetsOutlineView::kOptionTracksAsChildRows));
    UInt32 sortType = 0;
    UInt32 sortOrder = 0;
    list->currentSortType(&sortType, &sortOrder);
    EXPECT_EQ(fourCharCodeText(sortType), "Dura");
    EXPECT_EQ(sortOrder, 2u);
    EXPECT_EQ(list->contextualMenu()->objectName(), "mMediaAssetsOutlineViewNormalContextualMenu");
    EXPECT_EQ(QApplication::focusWidget(), list);

    HYTabView* tabs = controller->infoProcessingTabView();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->widget(0)->objectName(), ConvertState::kAssetInfoTab);
    EXPECT_EQ(tabs->widget(1)->objectName(), ConvertState::kProcessTab);
    EXPECT_EQ(tabs->tabText(1), "Convert");
    EXPECT_EQ(controller->selectedTabIdentifier(), ConvertState::kAssetInfoTab);
    EXPECT_GT(tabs->minimumHeight(), 0);
    EXPECT_TRUE(controller->mediaInfosViewController()->view()->isVisibleTo(window));
    EXPECT_TRUE(controller->processSettingsViewController()->view()->isAncestorOf(
                    controller->processSettingsViewController()->view()) ||
                tabs->widget(1)->isAncestorOf(controller->processSettingsViewController()->view()));
    EXPECT_EQ(controller->processButton()->text(), "Convert");
    EXPECT_FALSE(window->findChild<QPushButton*>("mOpenInWaveformEditorButton")->isVisible());
    // The status view has to show the controller's own status, whichever that is for an empty
    // session.
    EXPECT_EQ(controller->statusView()->status(), controller->status());

    // Building the window and restoring its state must not count as a change, or closing an
    // untouched window could ask to save.
    EXPECT_FALSE(controller->session()->isModified());
    EXPECT_FALSE(window->isWindowModified());
    // Qt keeps the "[*]" in the title as the place for its modified mark and hands it back here as
    // it was set.
    EXPECT_EQ(window->windowTitle(), "Untitled[*]");
    uitest::saveGrab(window, "new");
}

TEST_F(AudioConvertWindowTests, AnOlderFileOpensTranslatedAndIsSavedWithTheNewerKeysOnly)
{
    // 0x20202042 is the four-character code of three spaces and a B, an older name for the sort by
    // FlNm, and the tab number 3 stands for the process tab. The last key belongs to no part of
    // the window and has to survive the save.
    writeSessionFileWith("older.brcf", "'File Data Browser Sort Property': 0x20202042, "
                                       "'Info Processing Tab Displayed': 3, 'File List Selected': [], "
                                       "'someoneElsesKey': 'kept'");
    auto controller = makeWindow(std::make_unique<CAudioConvertSession>(docFile("older.brcf")));
    UInt32 sortType = 0;
    UInt32 sortOrder = 0;
    controller->mediaAssetsOutlineView()->currentSortType(&sortType, &sortOrder);
    EXPECT_EQ(fourCharCodeText(sortType), "FlNm");
    // The file names a sort property but no order, so 1 is what the window falls back on.
    EXPECT_EQ(sortOrder, 1u);
    EXPECT_EQ(controller->selectedTabIdentifier(), ConvertState::kProcessTab);
    // Translating older keys while opening is no change by the user: the session stays unmodified.
    EXPECT_FALSE(controller->session()->isModified());

    // Writes back to the file it was opened from, which the script below then reads.
    controller->saveSession();
    // Integers above 0xFFFF are printed as their four characters, so the sort property reads FlNm
    // while the order stays a plain 1. Dictionaries and lists shrink to a word, as what counts
    // here is which keys are present: the three older ones must be gone.
    std::string output = runPython(
        "root = plistlib.load(open(sys.argv[1], 'rb'))\n"
        "for key in sorted(root):\n"
        "    value = root[key]\n"
        "    if isinstance(value, int) and value > 0xFFFF: value = value.to_bytes(4, 'big').decode()\n"
        "    if isinstance(value, dict): value = 'dict'\n"
        "    if isinstance(value, list): value = 'list'\n"
        "    print(key, '=', value)\n",
        docPath("older.brcf"));
    // No selection and no opened containers: those keys are not written.
    EXPECT_EQ(output, "DBMediaObjectConvertSettings = dict\n"
                      "infoProcessingTabSelected = process\n"
                      "libraries = list\n"
                      "mediaFileBrowserSortOrder = 1\n"
                      "mediaFileBrowserSortProperty = FlNm\n"
                      "mediaInfoViewSettings = dict\n"
                      "proConvertSettingsViewSettings = dict\n"
                      "someoneElsesKey = kept\n");
}

TEST_F(AudioConvertWindowTests, TheStoredStateChoosesTheSortAndTheTab)
{
    // Checks the translation functions directly first, without a window, and then the choice of
    // the tab through session files.
    struct SSortCase
    {
        UInt32 mStored;
        const char* mItem;
    } sortCases[] = {{'   0', "ARte"}, {'   1', "AChn"}, {'   2', "ABts"}, {'   3', "Dura"},
                     {'   4', "BtRt"}, {'   5', "FlTy"}, {'   6', "ACdc"}, {'   B', "FlNm"},
                     {'   V', "APek"}, {'   W', "ARMS"}, {'   7', "   7"}, {'Titl', "Titl"}};
    // Codes with no newer counterpart come back as they went in: the digit 7 behind three spaces
    // stays itself, and so does Titl, which is a newer code already.
    for (const SSortCase& test : sortCases)
        EXPECT_EQ(fourCharCodeText(ConvertState::translatedSortType(test.mStored)), test.mItem);

    // The newer key wins over the older one, which wins over the preference.
    CDictionaryX state;
    // With an empty state the second argument, which stands for the preference, comes back
    // unchanged.
    EXPECT_EQ(ConvertState::sortType(state, 'Dura'), UInt32('Dura'));
    EXPECT_EQ(ConvertState::sortOrder(state, 1), 1u);
    state.setUInt32(CString(ConvertState::kOlderSortPropertyKey), '   5');
    state.setUInt32(CString(ConvertState::kOlderSortOrderKey), 2);
    // The older value is translated on its way out: 5 behind three spaces becomes FlTy.
    EXPECT_EQ(ConvertState::sortType(state, 'Dura'), UInt32('FlTy'));
    EXPECT_EQ(ConvertState::sortOrder(state, 1), 2u);
    state.setUInt32(CString(ConvertState::kSortPropertyKey), 'Titl');
    state.setUInt32(CString(ConvertState::kSortOrderKey), 1);
    EXPECT_EQ(ConvertState::sortType(state, 'Dura'), UInt32('Titl'));
    // The fallback is 2 here and the older key holds 2 as well, so a 1 can come from the newer key
    // alone.
    EXPECT_EQ(ConvertState::sortOrder(state, 2), 1u);

    struct STabCase
    {
        // The entries go into the file's root dictionary as Python text. Text and numbers fall
        // back differently: an unknown text leads to the process tab, while a number other than 3
        // leads to the asset information.
        const char* mName;
        const char* mEntries;
        const char* mTab;
    } tabCases[] = {
        {"nothing", "", ConvertState::kAssetInfoTab},
        {"asset info", "'infoProcessingTabSelected': 'assetInfo'", ConvertState::kAssetInfoTab},
        {"video preview is gone", "'infoProcessingTabSelected': 'videoPreview'", ConvertState::kAssetInfoTab},
        {"process", "'infoProcessingTabSelected': 'process'", ConvertState::kProcessTab},
        {"unknown text", "'infoProcessingTabSelected': 'waveform'", ConvertState::kProcessTab},
        {"older number 3", "'infoProcessingTabDisplayed': 3", ConvertState::kProcessTab},
        {"older other number", "'infoProcessingTabDisplayed': 1", ConvertState::kAssetInfoTab},
        {"the newer key first", "'infoProcessingTabSelected': 'assetInfo', 'infoProcessingTabDisplayed': 3",
         ConvertState::kAssetInfoTab},
        {"oldest number 3", "'Info Processing Tab Displayed': 3", ConvertState::kProcessTab},
    };
    for (const STabCase& test : tabCases) {
        SCOPED_TRACE(test.mName);
        // The same file is overwritten for each case. The controller of the case before is gone by
        // then, as it lives inside the loop's body.
        writeSessionFileWith("tab.brcf", test.mEntries);
        // Left unshown: the tab has to be chosen while the window is built, not when it first
        // appears.
        auto controller = makeWindow(std::make_unique<CAudioConvertSession>(docFile("tab.brcf")), false);
        EXPECT_EQ(controller->selectedTabIdentifier(), test.mTab);
    }
}

TEST_F(AudioConvertWindowTests, AFileThatCannotBeReadStillBuildsTheWindowAndReportsTheFailure)
{
    // Begins with the signature of a binary property list but has nothing valid behind it, so the
    // reading has to fail on the contents.
    writeFile(docPath("broken.brcf"), "bplist00 but no more");
    ResultCode readError = 0;
    // Built by hand because makeWindow expects a read error of 0, and here the error is the point.
    AudioConvertWindowController controller(std::make_unique<CAudioConvertSession>(docFile("broken.brcf")),
                                            &readError);
    EXPECT_NE(readError, 0u);
    // The controller must be usable after the failure, with an empty list and the tab of a session
    // that stored nothing.
    EXPECT_EQ(controller.mediaAssetsOutlineView()->allMediaAssets().getCount(), 0u);
    EXPECT_EQ(controller.selectedTabIdentifier(), ConvertState::kAssetInfoTab);
    // No longer bound to the file it could not read: a save asks for a name.
    EXPECT_FALSE(controller.session()->getFile().exists());
}

TEST_F(AudioConvertWindowTests, AtItsFirstSizeAndAtItsSmallestEveryControlFits)
{
    auto controller = makeWindow(std::make_unique<CAudioConvertSession>());
    SessionWindow* window = controller->sessionWindow();
    auto* files = window->findChild<HYPopUpButton*>("mAudioProFormatPopUpButton");
    ASSERT_NE(files, nullptr);
    // The longest texts decide whether a control fits, so the pop-up is first checked to show its
    // full default entry.
    EXPECT_EQ(files->text(), "Like the source (split sources stay split)");
    uitest::checkEveryPageAtFirstAndSmallestSize(window);
}

TEST_F(AudioConvertWindowTests, TheDividerCollapsesAndRestoresTheLowerPane)
{
    auto controller = makeWindow(sessionWithAssets(3));
    int built = controller->bottomSplitSubviewInitialDimension();
    // The built height is what the checks below compare with. Were it 0, an open pane could not be
    // told from a collapsed one.
    ASSERT_GT(built, 0);
    ASSERT_EQ(bottomHeight(*controller), built);
    auto pref = [](const SFloat32Pref& pref) { return CPreferences::getFloat(pref); };

    // A real double click on the divider collapses the pane and stores 0.
    QSplitterHandle* handle = controller->splitView()->handle(1);
    // Qt numbers the handle after the widget to its right or below, and handle 0 stays hidden, so
    // the divider between panes 0 and 1 is handle 1. The controller's dividerDoubleClicked counts
    // dividers from 0 and calls the same one 0.
    QTest::mouseDClick(handle, Qt::LeftButton, Qt::NoModifier, handle->rect().center());
    EXPECT_EQ(bottomHeight(*controller), 0);
    EXPECT_EQ(pref(AudioConvertWindowController::kHSeparatorPosPref), 0);
    uitest::saveGrab(controller->sessionWindow(), "collapsed");

    // Again: back to where it was open.
    controller->dividerDoubleClicked(0, false);
    EXPECT_EQ(bottomHeight(*controller), built);
    // The position preference holds 0 while the pane is collapsed and its height once it is open
    // again. The height to return to has a preference of its own, checked further down.
    EXPECT_EQ(pref(AudioConvertWindowController::kHSeparatorPosPref), Float32(built));

    // Dragged larger, then Alt-double-click: the built height in both preferences.
    controller->splitView()->setSizes({controller->splitView()->sizes()[0] - 40, built + 40});
    // The list gave up the 40 pixels that the lower pane took, so the total is unchanged. After
    // this layout the opened height has to be in its preference without a double click.
    controller->splitView()->layOutPanes(true);
    uitest::pumpFor(0.05);
    EXPECT_EQ(pref(AudioConvertWindowController::kHSeparatorOpenedPosPref), Float32(built + 40));
    // The second argument stands for the Alt key: instead of collapsing the pane, it brings back
    // the built height and forgets the dragged one.
    controller->dividerDoubleClicked(0, true);
    EXPECT_EQ(bottomHeight(*controller), built);
    EXPECT_EQ(pref(AudioConvertWindowController::kHSeparatorPosPref), Float32(built));
    EXPECT_EQ(pref(AudioConvertWindowController::kHSeparatorOpenedPosPref), Float32(built));

    // A taller window gives the list what the split view grows by: the lower pane keeps its height. (The
    // split view's growth, not the window's, is the measure: the bars around it may still settle by a few
    // pixels on a loaded machine.)
    int list = controller->splitView()->sizes()[0];
    // Both starting heights are taken before the resize, as the wait below compares growth and not
    // absolute sizes.
    int split = controller->splitView()->height();
    controller->sessionWindow()->resize(controller->sessionWindow()->width(),
                                        controller->sessionWindow()->height() + 120);
    // Both conditions are read in the same round. If the split view ends up 123 pixels taller, the
    // list must be 123 taller too, which leaves nothing for the lower pane.
    bool grown = uitest::pumpUntil([&] {
        int grownBy = controller->splitView()->height() - split;
        return (grownBy >= 120) && (controller->splitView()->sizes()[0] == list + grownBy);
    });
    ASSERT_TRUE(grown) << "list " << list << " -> " << controller->splitView()->sizes()[0] << ", split view "
                       << split << " -> " << controller->splitView()->height();
    EXPECT_EQ(bottomHeight(*controller), built);

    // The next window opens as this one was left: collapsed.
    controller->dividerDoubleClicked(0, false);
    // The first window is still open, so what the second one knows of the collapse reaches it
    // through the stored preferences.
    auto next = makeWindow(std::make_unique<CAudioConvertSession>());
    EXPECT_EQ(bottomHeight(*next), 0);
}

// Each window opens its lower pane as the last one left it: a stored height never hides the Info and
// Convert tabs unless the user collapsed them, and a collapsed pane keeps a divider one can see and
// double-click to open it again.
TEST_F(AudioConvertWindowTests, AStoredDividerPositionHidesTheTabsOnlyWhenTheyWereCollapsed)
{
    auto pref = [](const SFloat32Pref& pref) { return CPreferences::getFloat(pref); };
    // Takes the opened height first and the position second. Not-a-number in either one stands for
    // a preference with nothing stored.
    auto store = [](Float32 opened, Float32 position) {
        CPreferences::set(AudioConvertWindowController::kHSeparatorOpenedPosPref, opened);
        CPreferences::set(AudioConvertWindowController::kHSeparatorPosPref, position);
    };
    int built = 0;
    int divider = 0;
    {
        auto first = makeWindow(sessionWithAssets(2));
        built = first->bottomSplitSubviewInitialDimension();
        // Kept to check at the end that a divider thickened by a collapse gets back to this
        // thickness.
        divider = first->splitView()->handle(1)->height();
        // The cases below count on this: a stored height of 80 has to lie below the built height
        // to be raised to it.
        ASSERT_GT(built, 100);
        EXPECT_EQ(bottomHeight(*first), built);
        // Merely opening a window already stores the height it opened with.
        EXPECT_EQ(pref(AudioConvertWindowController::kHSeparatorOpenedPosPref), Float32(built));
        first->doClose();
    }
    // Later windows, as later launches of the program: each opens as the last was closed.
    for (int launch = 0; launch < 3; launch++) {
        SCOPED_TRACE(launch);
        // Each session gets a folder of its own. The import takes in a folder whole, so a session
        // of one sound in a folder where two lie would list two and fail the count in
        // sessionWithAssets.
        auto later = makeWindow(sessionWithAssets(2, "later" + std::to_string(launch)));
        EXPECT_EQ(bottomHeight(*later), built);
        EXPECT_TRUE(later->infoProcessingTabView()->isVisible());
        // The tab view fills the pane, so a pane that is open but leaves the tabs cut short would
        // show here.
        EXPECT_EQ(later->infoProcessingTabView()->height(), built);
        uitest::saveGrab(later->sessionWindow(), "launch " + std::to_string(launch));
        later->doClose();
    }

    // A layout that squeezes the pane to nothing, without a double click or a drag on the divider, is no
    // collapse: the next window still shows the tabs.
    {
        auto squeezed = makeWindow(sessionWithAssets(1, "squeezed"));
        HYSplitView* split = squeezed->splitView();
        // All the room goes to the list and none to the lower pane, which gives the same sizes as
        // a collapse without the user having asked for it.
        split->setSizes({split->availableSize(), 0});
        split->layOutPanes(true);
        // Without a pane really at 0, the check on the next window would prove nothing.
        ASSERT_EQ(bottomHeight(*squeezed), 0);
        squeezed->doClose();
        auto next = makeWindow(sessionWithAssets(1, "after squeezed"));
        EXPECT_EQ(bottomHeight(*next), built);
        next->doClose();
    }

    const Float32 none = std::nanf("");
    // The most the list leaves the pane: the window's split view less the list's minimum and a divider.
    const int most = -1;
    struct SCase
    {
        const char* mName;
        // The height to return to when a collapsed pane is opened, and the current position, in
        // which 0 means collapsed by the user. The expected height may be the marker -1, which no
        // pane can have.
        Float32 mOpened;
        Float32 mPosition;
        int mHeight;
    };
    const SCase cases[] = {
        {"nothing stored", none, none, built},
        {"left taller", Float32(built + 40), Float32(built + 40), built + 40},
        {"left lower than the tabs go", 80, 80, built},
        {"taller than the window holds", 5000, 5000, most},
        {"collapsed with an opened height", Float32(built + 40), 0, 0},
        {"collapsed with nothing opened stored", none, 0, 0},
    };
    for (const SCase& stored : cases) {
        SCOPED_TRACE(stored.mName);
        // Stored before the window is made, since the heights are taken up while it opens.
        store(stored.mOpened, stored.mPosition);
        auto controller = makeWindow(sessionWithAssets(1, std::string("case") + stored.mName));
        HYSplitView* split = controller->splitView();
        int expected = stored.mHeight;
        // Worked out here because it depends on this window. With 600 pixels to share and a list
        // minimum of 145, a stored 5000 would come down to 455.
        if (expected == most)
            expected = split->availableSize() - controller->topSplitSubview()->minimumHeight();
        EXPECT_EQ(bottomHeight(*controller), expected);
        // The cases with an open pane end here; the two collapsed ones go on to open it again.
        if (expected > 0)
            continue;
        // Collapsed: the divider stays where one can see it and take it, above the transport.
        QSplitterHandle* handle = split->handle(1);
        EXPECT_TRUE(handle->isVisible());
        // The divider may get its thickness in a later layout pass, so the test waits for it.
        EXPECT_TRUE(uitest::pumpUntil([&] {
            return handle->height() >= HYSplitView::kCollapsedDividerThickness;
        })) << handle->height();
        // The divider's lower edge, in the split view's coordinates, has to lie within 2 pixels of
        // the bottom, so the divider is neither cut off nor left floating.
        EXPECT_GE(handle->mapTo(split, QPoint(0, handle->height())).y(), split->height() - 2);
        uitest::saveGrab(controller->sessionWindow(), std::string("collapsed, ") + stored.mName);
        QTest::mouseDClick(handle, Qt::LeftButton, Qt::NoModifier, handle->rect().center());
        // With nothing stored the pane opens to its built height, otherwise to the stored one,
        // here built + 40. A not-a-number is unequal even to itself, hence isnan and not a
        // comparison with none.
        const int opened = std::isnan(stored.mOpened) ? built : int(stored.mOpened);
        EXPECT_EQ(bottomHeight(*controller), opened);
        EXPECT_EQ(pref(AudioConvertWindowController::kHSeparatorPosPref), Float32(opened));
        // Once the pane is open, the extra thickness has to go again, or the divider would take
        // room from the panes.
        EXPECT_TRUE(uitest::pumpUntil([&] { return handle->height() == divider; }))
            << "open, the divider is as thin as before: " << handle->height() << " for " << divider;
        uitest::saveGrab(controller->sessionWindow(), std::string("opened again, ") + stored.mName);
    }
}

TEST_F(AudioConvertWindowTests, ClosingAModifiedSessionAsksOnlyWhenThePreferenceSaysSo)
{
    struct SCase
    {
        // A question is expected when both the preference is on and the session is modified; the
        // second and third case each take away one of the two.
        const char* mName;
        SInt32 mDisplaySaveAlert;
        bool mModified;
        bool mAsks;
    } cases[] = {
        {"asked", 1, true, true},
        {"preference off", 0, true, false},
        {"unmodified", 1, false, false},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        CPreferences::set(kConvertDisplaySaveAlertPref, test.mDisplaySaveAlert);
        // Assigned in place, so the address handed to the next controller stays that of the
        // fixture's member, while the count of closed windows starts anew for each case.
        mDelegate = convertwindowtest::CConvertDelegate();
        auto controller = makeWindow(std::make_unique<CAudioConvertSession>());
        controller->session()->setModified(test.mModified);
        // The answer is set up in the cases that expect no question as well, so that one asked by
        // mistake shows in mQuestion.
        answerDialogs(2, std::nullopt);
        controller->closeWindow();
        // The close may finish after closeWindow has returned, so the test waits for the delegate
        // to hear of it before it looks at the window.
        ASSERT_TRUE(uitest::pumpUntil([&] { return mDelegate.mClosed > 0; }));
        EXPECT_EQ(!mQuestion.empty(), test.mAsks);
        EXPECT_FALSE(controller->sessionWindow()->isVisible());
        // No document may be left behind, not even in the case where the user was asked.
        EXPECT_TRUE(docNames().empty());
    }
}

TEST_F(AudioConvertWindowTests, MenuItemsFollowTheListAndTheSheet)
{
    // Two windows side by side, one without assets and one with two, show which items depend on
    // the list.
    auto empty = makeWindow(std::make_unique<CAudioConvertSession>());
    auto controller = makeWindow(sessionWithAssets(2));
    // The action's name goes in both as the text and as the object name. The item has no parent,
    // so the caller owns it and wraps it in a unique_ptr.
    auto item = [](const char* action) {
        auto* result = new QAction(action);
        result->setObjectName(action);
        return result;
    };
    std::unique_ptr<QAction> importItem(item(AudioConvertWindowController::kImportFilesFoldersAction));
    std::unique_ptr<QAction> metadataItem(item(AudioConvertWindowController::kImportMetadataAction));
    std::unique_ptr<QAction> removeItem(item(AudioConvertWindowController::kRemoveAssetsFromSessionAction));
    std::unique_ptr<QAction> revealItem(item(AudioConvertWindowController::kRevealInFinderAction));
    std::unique_ptr<QAction> csvItem(item(AudioConvertWindowController::kExportAssetListAsCSVAction));
    std::unique_ptr<QAction> saveItem(item(SessionWindowController::kSaveSessionAction));

    EXPECT_FALSE(empty->validateMenuItem(csvItem.get()));
    EXPECT_FALSE(empty->validateMenuItem(metadataItem.get()));
    EXPECT_TRUE(controller->validateMenuItem(csvItem.get()));
    EXPECT_TRUE(controller->validateMenuItem(metadataItem.get()));
    // The background analysis of the imported files marks the session modified as it stores its results.
    controller->session()->setModified(false);
    // Saving is offered for a modified session, so an unmodified one has to disable the item.
    EXPECT_FALSE(controller->validateMenuItem(saveItem.get()));

    // Nothing selected.
    EXPECT_FALSE(controller->validateMenuItem(removeItem.get()));
    EXPECT_FALSE(controller->validateMenuItem(revealItem.get()));
    HYMediaAssetsOutlineView* list = controller->mediaAssetsOutlineView();
    list->setCurrentIndex(list->indexForMediaAsset(list->allMediaAssets()[0]));
    EXPECT_TRUE(controller->validateMenuItem(removeItem.get()));
    EXPECT_TRUE(controller->validateMenuItem(revealItem.get()));
    // The selected asset's file is gone: still removable, not revealable.
    TIArray<CFileX> files;
    list->selectedMediaAssets()[0]->getFiles(files);
    std::filesystem::remove(files[0].getURL().getFilesystemPath().getUTF8String());
    // The file was deleted behind the asset's back, so the asset is told to look again before the
    // items are checked.
    list->selectedMediaAssets()[0]->updateAvailability();
    EXPECT_TRUE(controller->validateMenuItem(removeItem.get()));
    EXPECT_FALSE(controller->validateMenuItem(revealItem.get()));

    EXPECT_TRUE(controller->validateMenuItem(importItem.get()));
    auto* sheet = new QDialog(controller->sessionWindow());
    // An open sheet blocks importing into its window. Without this ASSERT, a sheet that failed to
    // open would look like a wrong menu state.
    ASSERT_TRUE(CPresenter::showSheet(controller->sessionWindow(), sheet, nullptr));
    EXPECT_FALSE(controller->validateMenuItem(importItem.get()));
    // Ending the sheet has to be enough to enable the item again. The sheet is deleted by hand
    // before the last check.
    sheet->done(0);
    delete sheet;
    EXPECT_TRUE(controller->validateMenuItem(importItem.get()));
}

// A convert window that records the keys it is shown and takes the ones it is told to.
class CKeyRecordingController : public AudioConvertWindowController
{
public:
    using AudioConvertWindowController::AudioConvertWindowController;
    // Returning true marks the key as taken, which keeps it from the handlers that follow in the
    // chain. The base class is not called, so its own key handling plays no part in this test.
    bool keyDown(QKeyEvent* event) override
    {
        mKeys.push_back(event->key());
        return event->key() == mTakenKey;
    }
    std::vector<int> mKeys;
    // Starts as 0, which is neither of the keys sent here, so nothing is taken until a test sets
    // it.
    int mTakenKey = 0;
};

TEST_F(AudioConvertWindowTests, TabReachesEveryPartAndKeysReachTheControllerFirst)
{
    // Into the sources' folders: Process can start, so Tab reaches it.
    auto session = sessionWithAssets(1);
    session->getProcessSettings().mDestFolderOption = CMediaAssetProcessSettings::kDestinationSameAsSource;
    // Built directly because makeWindow makes the plain controller, whose keys cannot be observed.
    // No delegate is set.
    CKeyRecordingController controller(std::move(session), nullptr);
    controller.showWindow();
    uitest::pumpFor(0.05);
    SessionWindow* window = controller.sessionWindow();
    // The asset information page shows controls once an asset is selected.
    HYMediaAssetsOutlineView* list = controller.mediaAssetsOutlineView();
    list->setCurrentIndex(list->indexForMediaAsset(list->displayedMediaAssets()[0]));
    uitest::pumpFor(0.05);
    // Qt gives keyboard focus to widgets of the active window, so the window is activated before
    // the list asks for it.
    window->activateWindow();
    list->setFocus();

    // Tab walks from the list through the tabs and the panel to the transport.
    std::vector<QWidget*> reached;
    // Ends when the focus is back at the widget it started from. The limit of 200 steps ends the
    // loop if some widget keeps the focus or the walk never closes its circle.
    for (int step = 0; step < 200 && (reached.empty() || QApplication::focusWidget() != reached.front());
         step++) {
        reached.push_back(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Counts a part as reached if the focus was on the part itself or on a widget inside it, since
    // a container often passes the focus on to a child.
    auto reachedInside = [&](QWidget* container) {
        for (QWidget* widget : reached)
            if ((widget == container) || container->isAncestorOf(widget))
                return true;
        return false;
    };
    EXPECT_TRUE(reachedInside(controller.mediaAssetsOutlineView()));
    EXPECT_TRUE(reachedInside(controller.infoProcessingTabView()->tabBar()));
    EXPECT_TRUE(reachedInside(controller.infoProcessingTabView()->widget(0)));
    // The transport's enabled controls (playing waits for a selection the player has been given).
    EXPECT_TRUE(reachedInside(window->findChild<QWidget*>("mLoopButton")));
    EXPECT_TRUE(reachedInside(window->findChild<QWidget*>("mPlaybackVolumeView")));
    EXPECT_TRUE(reachedInside(controller.processButton()));
    // The walk took place with the first tab in front, where the Convert page is hidden and out of
    // reach for Tab, so that page is brought forward and given the focus directly.
    controller.infoProcessingTabView()->setCurrentIndex(1);
    controller.processSettingsViewController()->view()->setFocus();
    EXPECT_TRUE(
        controller.processSettingsViewController()->view()->isAncestorOf(QApplication::focusWidget()) ||
        controller.processSettingsViewController()->view() == QApplication::focusWidget());

    // The controller is asked before anything else in the window; the next one in the window's keyboard
    // chain sees what the controller left.
    CRecordingKeyHandler next;
    // Added after the controller was built, so it stands behind the controller in the chain.
    window->addKeyboardInputHandler(&next);
    controller.mTakenKey = Qt::Key_F5;
    QKeyEvent taken(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    // Sent straight to the window and handled before the call returns, so it does not matter which
    // widget has the focus.
    QApplication::sendEvent(window, &taken);
    QKeyEvent passed(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier);
    QApplication::sendEvent(window, &passed);
    // The whole list is compared, so the Tab presses of the walk must not be in it either. The
    // controller saw both keys; the handler behind it saw F6, as F5 was taken.
    EXPECT_EQ(controller.mKeys, (std::vector<int>{Qt::Key_F5, Qt::Key_F6}));
    EXPECT_EQ(next.mKeys, std::vector<int>{Qt::Key_F6});
    // The handler is a local that dies before the controller does, so the window must let go of it
    // first.
    window->removeKeyboardInputHandler(&next);
}

TEST_F(AudioConvertWindowTests, TwentyAssetsOnEachTab)
{
    auto controller = makeWindow(sessionWithAssets(20));
    // A fixed size makes the saved pictures comparable from run to run.
    controller->sessionWindow()->resize(900, 640);
    HYMediaAssetsOutlineView* list = controller->mediaAssetsOutlineView();
    ASSERT_EQ(list->allMediaAssets().getCount(), 20u);
    // Picked by its place in the displayed order, which follows the sort, so this is the fourth
    // row on the screen.
    list->setCurrentIndex(list->indexForMediaAsset(list->displayedMediaAssets()[3]));
    uitest::pumpFor(0.1);
    uitest::saveGrab(controller->sessionWindow(), "asset-info");
    // Also sets up the save below, which has to write process as the selected tab.
    controller->infoProcessingTabView()->setCurrentIndex(1);
    uitest::pumpFor(0.1);
    uitest::saveGrab(controller->sessionWindow(), "process");

    // Saved with a selection: the selection is written, the tab too.
    answerDialogs(std::nullopt, std::string("Twenty"));
    // The dialog is answered with the bare name Twenty; the brcf extension has to be added by the
    // save itself.
    controller->saveSessionAs();
    ASSERT_TRUE(uitest::pumpUntil([&] { return std::filesystem::exists(docPath("Twenty.brcf")); }));
    // One selected asset, the process tab and one library. A session saved without a selection
    // leaves the selection key out altogether, as the test of the older file shows.
    EXPECT_EQ(runPython("root = plistlib.load(open(sys.argv[1], 'rb'))\n"
                        "print(len(root['mediaFileBrowserSelected']), root['infoProcessingTabSelected'],\n"
                        "      len(root['libraries']))\n",
                        docPath("Twenty.brcf")),
              "1 process 1\n");
}

} // namespace
