// The preferences window on real widgets over a preferences folder of the test's own: every control shows
// and stores its preference, OK writes them all and Cancel writes nothing and puts the editors back.
#include "PreferencesWindowTestSupport.h"
#include "app/PreferencesWindowController.h"
#include "framework/CEventRegistry.h"
#include "framework/CTimeInfo.h"
#include "jobs/naming/CNamingOptionsRegistry.h"
#include "jobs/session/CAudioConvertSession.h"
#include "jobs/session/CSearchSession.h"
#include "library/ApplicationMetadataItems.h"
#include "library/CAudioDisplaySettings.h"
#include "library/CDatabase.h"
#include "library/CDatabaseMetadataItems.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMetadataItemViewInfos.h"
#include "library/CMetadataRegistry.h"
#include "media/split/CSplitAudioFileRegistry.h"
#include "panels/NamingOptionsViewController.h"
#include "panels/PanelTexts.h"
#include "panels/SplitAudioFileExtensionSetsViewController.h"
#include "views/HYMediaAssetsOutlineView.h"
#include "views/HYOutlineView.h"
#include "views/HYTableView.h"
#include "views/HYViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

using preferencestest::PreferencesWindowTest;

// Stored value → shown control → stored again after an untouched OK, for the check boxes and pop-ups,
// under their stored keys (misspelled ones included).
TEST_F(PreferencesWindowTest, ControlsShowAndStoreTheirPreferencesUnderTheirKeys)
{
    struct SCase
    {
        // Written out as a literal instead of being taken from a named record, so a key renamed in
        // the program fails here even if its own reads and writes still agree.
        const char* mKey;
        SInt32 mStored;
        const char* mControl;
        int mShown; // check box: 1 on, 0 off; pop-up: index
    };
    // Each row is one round trip. The first stores 0 under its key, expects the box off, and
    // expects 0 again after OK. The last stores 2, expects the box off, and therefore expects 0
    // back instead of 2.
    const SCase cases[] = {
        {"importerImportFinderCommentFlag", 0, "mGeneralImportSpotlightCommentsCheckBox", 0},
        {"importerErrorReportingMode", 1, "mGeneralImportErrorReportingPopUpButton", 1},
        {"mediaFileBrowserDisplayHelp", 0, "mGeneralDisplayHelpInAssetListCheckBox", 0},
        {"converterSilent", 1, "mGeneralProcessingLogErrorsAndContinueProcessingCheckBox", 1},
        {"converterProcessingInfoInFinderCommen", 1,
         "mGeneralProcessingPutProcessingInfoInSpotlightCommentsCheckBox", 1},
        {"converterAutoBoundOutputFormat", 0, "mGeneralProcessingAutomaticallyMakeOutputFormatValidCheckBox",
         0},
        {"converterMakeFIlenamesConformToProtools", 1, "mGeneralProcessingSplitFilesNamingPopUpButton", 1},
        {"databaseAnalyzeAssetsInBackground", 0, "mDatabaseAnalyzeAssetsCheckBox", 0},
        {"convertAnalyzeImportedAssetsInBackground", 0, "mConvertAnalyzeImportedAssetsCheckBox", 0},
        {"convertDisplaySaveAlert", 0, "mConvertDisplayAlertForUnsavedChangesCheckBox", 0},
        // A check box is on only for exactly 1.
        {"converterSilent", 2, "mGeneralProcessingLogErrorsAndContinueProcessingCheckBox", 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mKey);
        // Drops the window of the previous row, so window() builds a new one and no control can
        // carry over what an earlier case showed.
        mWindow.reset();
        const SUInt32Pref pref{{c.mKey}, 0};
        // The value has to be stored before show(), since the controls are compared with it as
        // soon as the window is up.
        CPreferences::set(pref, c.mStored);
        show();
        QWidget* control = window().findChild<QWidget*>(QString::fromUtf8(c.mControl));
        // findChild looks the control up by object name and gives null when no widget has it; the
        // casts below need a real control, so the test ends here in that case.
        ASSERT_NE(control, nullptr);
        // The table names check boxes and pop-ups and nothing else, so whatever is not a QCheckBox
        // can be cast to QComboBox without a further test.
        if (auto* box = qobject_cast<QCheckBox*>(control))
            EXPECT_EQ(box->isChecked() ? 1 : 0, c.mShown);
        else
            EXPECT_EQ(static_cast<QComboBox*>(control)->currentIndex(), c.mShown);
        window().closeWindowAndSaveChanges();
        // An untouched OK stores what the control shows, not what was read. For the row storing 2
        // the box is off, so 0 is expected; the other rows hold 0 or 1 and come back unchanged.
        EXPECT_EQ(CPreferences::getSInt32(pref), c.mStored == 2 ? 0 : c.mStored);
    }
}

// The item at each place names the time unit of that number, whose texts the transport and the waveform
// show: the clock and compact items show an example as that unit writes it.
TEST_F(PreferencesWindowTest, EachTimeReferenceItemNamesItsUnit)
{
    show();
    QComboBox* units = window().mGeneralDisplayTimeReferencePopUpButton;
    // The index of an item is the number of its unit, so the pop-up needs one entry for each
    // number from 0 up to the last timecode unit. A missing or extra entry would shift the units
    // stored for the items after it.
    ASSERT_EQ(units->count(), int(CAudioDisplaySettings::kTimeUnitsTimecode30) + 1);
    // 3725.25 s is 1 h 2 min 5.25 s (3600 + 120 + 5.25), so hours, minutes, seconds and a fraction
    // are all non-zero and a format that drops one of them gives a different text. The value is
    // exact in a Float32.
    const CTimeInfo example(3725.25f);
    for (UInt32 unit = CAudioDisplaySettings::kTimeUnitsClock;
         unit <= CAudioDisplaySettings::kTimeUnitsCompactHundredths; unit++) {
        // The expected text comes from the same flags and formatter the unit uses, so a changed
        // time format has to be followed by the item's example.
        QString text = QString::fromStdString(
            example.getString(CAudioDisplaySettings::getTimeInfoFlagsForUnits(unit, false)).getUTF8String());
        // Both parentheses are part of the search, so the example must match as a whole; a shorter
        // text that is just the beginning or end of another unit's example does not pass.
        EXPECT_TRUE(units->itemText(int(unit)).contains("(" + text + ")"))
            << units->itemText(int(unit)).toStdString() << " / " << text.toStdString();
    }
    // The sample and timecode items are checked by their names alone, as the loop above covers
    // just the units from clock to compact hundredths.
    EXPECT_EQ(units->itemText(int(CAudioDisplaySettings::kTimeUnitsSamples)), "Samples");
    for (UInt32 unit = CAudioDisplaySettings::kTimeUnitsTimecode24;
         unit <= CAudioDisplaySettings::kTimeUnitsTimecode30; unit++)
        EXPECT_TRUE(units->itemText(int(unit)).startsWith("Timecode")) << unit;

    // The chosen item is the unit stored.
    units->setCurrentIndex(int(CAudioDisplaySettings::kTimeUnitsCompactHundredths));
    window().closeWindowAndSaveChanges();
    // Read through the owner's getter and not through the preference key, so this covers the value
    // the program uses after OK.
    EXPECT_EQ(CAudioDisplaySettings::getDefaultHUnits(),
              UInt32(CAudioDisplaySettings::kTimeUnitsCompactHundredths));
    // The default units outlive this window, so they are set back to the clock for the tests that
    // run later in the same process.
    CAudioDisplaySettings::setDefaultHUnits(CAudioDisplaySettings::kTimeUnitsClock);
}

// The slider counts milliseconds while the preference holds seconds, and the text beside it shows
// seconds with two decimals. The second half covers the sample-rate pop-up, whose last entry
// stands for the stored value -20 and also catches rates the pop-up does not offer.
TEST_F(PreferencesWindowTest, ReadAheadAndInternalRateShowAndStoreAsStored)
{
    // Defaults: 0.25 s shows as 250 ms and "0.25s".
    show();
    EXPECT_EQ(window().mGeneralPlaybackReadAheadBufferSizeSlider->value(), 250);
    EXPECT_EQ(window().mGeneralPlaybackReadAheadBufferSizeTextField->text(), QStringLiteral("0.25s"));
    uitest::saveGrab(&window(), "general");
    // Moving the slider has to change the text at once, before OK: 1500 ms is 1.5 s, written as
    // "1.50s".
    window().mGeneralPlaybackReadAheadBufferSizeSlider->setValue(1500);
    EXPECT_EQ(window().mGeneralPlaybackReadAheadBufferSizeTextField->text(), QStringLiteral("1.50s"));
    window().closeWindowAndSaveChanges();
    // The slider's 1500 is stored as 1500 / 1000 = 1.5 seconds, not as milliseconds.
    EXPECT_DOUBLE_EQ(CPreferences::getDouble(kPrefReadAheadBufferTime), 1.5);

    struct SCase
    {
        // The rate in the preferences before the window opens.
        Float32 mStored;
        int mShown;
        int mChosen; // -1: untouched
        // The rate expected in the preferences after OK.
        Float32 mSaved;
    };
    // 22050 is not among the entries, so entry 6 is shown and an untouched OK replaces it with
    // -20. The fourth row starts at -20, picks entry 3 and saves 96000. The others are offered
    // rates that must survive an untouched OK.
    const SCase cases[] = {
        {22050, 6, -1, -20}, {48000, 1, -1, 48000}, {192000, 5, -1, 192000},
        {-20, 6, 3, 96000},  {44100, 0, -1, 44100},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mStored);
        // The window is not rebuilt between rows, unlike in the check box test, so the rate is set
        // while it is closed and the next show() has to read the preference afresh.
        CPreferences::set(kPrefInternalSampleRate, c.mStored);
        show();
        EXPECT_EQ(window().mGeneralProcessingSampleRatePopUpButton->currentIndex(), c.mShown);
        if (c.mChosen >= 0)
            window().mGeneralProcessingSampleRatePopUpButton->setCurrentIndex(c.mChosen);
        window().closeWindowAndSaveChanges();
        // The rates are whole numbers that a Float32 holds exactly, so plain equality is enough.
        EXPECT_EQ(CPreferences::getFloat(kPrefInternalSampleRate), c.mSaved);
    }
}

// One pop-up stands for two list classes, HYOutlineView and HYTableView, while the asset list has
// a pop-up of its own. OK has to pass the first choice to both classes and keep the second apart
// from it.
TEST_F(PreferencesWindowTest, OtherListsDoubleClickGoesToBothListBases)
{
    // Set through the outline class alone, which has to be enough for the pop-up to show entry 1.
    HYOutlineView::setDoubleClickAction(1);
    show();
    EXPECT_EQ(window().mGeneralEditingDoubleClickInOtherListsPopUpButton->currentIndex(), 1);
    // The two pop-ups get different entries, 0 and 2, so that crossing them over would show in the
    // checks after OK.
    window().mGeneralEditingDoubleClickInOtherListsPopUpButton->setCurrentIndex(0);
    window().mGeneralEditingDoubleClickInAssetListPopUpButton->setCurrentIndex(2);
    window().closeWindowAndSaveChanges();
    EXPECT_EQ(HYOutlineView::doubleClickAction(), 0u);
    EXPECT_EQ(HYTableView::doubleClickAction(), 0u);
    EXPECT_EQ(HYMediaAssetsOutlineView::doubleClickAction(), 2u);
}

// Each choice of the asset list's double-click pop-up is what a double click on a row then does: the row
// plays, its cell is edited, or nothing happens.
TEST_F(PreferencesWindowTest, TheAssetListsDoubleClickChoicesAreWhatTheListDoes)
{
    // Counts the requests to play that the list sends, so no player is needed to tell whether a
    // double click plays.
    struct SListener : HYMediaAssetsOutlineViewListener
    {
        int mPlays = 0;
        void hyMediaAssetsOutlineViewPlaySelectedMediaAssets(HYMediaAssetsOutlineView*) override { mPlays++; }
    } listener;
    // The editable flag matters for the "Edits the value" turn, which needs a cell that accepts an
    // editor. The columns are given the address of this local, so it is declared before them and
    // before the list and goes after both.
    CStringMetadataItem title('TIT2', CString("Title"), CString("Title"),
                              CMetadataItem::kFlagDisplayable | CMetadataItem::kFlagEditable);
    CMetadataItemViewInfos columns(CString("doubleClickTestColumns"));
    columns.addMetadataItem(&title, true, true, false, 200);
    CMediaAssetLibrary library(nullptr, CDictionaryX(), 0);
    auto* song = new CMediaAsset(library);
    song->setString('TIT2', CString("Song"));
    QWidget listWindow;
    listWindow.resize(400, 200);
    // The list is a local whose parent is another local. Declared after listWindow, it is
    // destroyed first and takes itself out of the parent; in the other order the parent would
    // delete an object on the stack.
    HYMediaAssetsOutlineView list(&listWindow);
    list.resize(400, 200);
    list.setListener(&listener);
    // The sort and column preferences use keys of this test's own, so the list neither reads nor
    // changes those of a real window.
    list.setSortTypePref(SUInt32Pref{{"doubleClickTestSortType"}, 0});
    list.setSortOrderPref(SUInt32Pref{{"doubleClickTestSortOrder"}, 1});
    list.setup(&columns, nullptr, SPref{"doubleClickTestDisplayedColumns"}, 'TIT2', 1);
    list.setMediaAssets(CMediaAssetArray(song, false));
    listWindow.show();
    // The row comes from the song and the column from the item's ID, so the clicks do not rely on
    // where the list puts the title column.
    const QModelIndex cell =
        list.indexForMediaAsset(song).siblingAtColumn(list.tableColumnForMetadataItemID('TIT2'));
    // Taken after listWindow is shown, and reused for each choice, so the row must stay where it
    // is throughout the loop.
    const QPoint point = list.visualRect(cell).center();

    // The entries are found by the words a person reads, not by index, which ties each text to the
    // behaviour it promises. The editing choice comes last.
    for (const char* choice : {"Does nothing", "Plays the sound", "Edits the value"}) {
        SCOPED_TRACE(choice);
        mWindow.reset();
        show();
        QComboBox* popUp = window().mGeneralEditingDoubleClickInAssetListPopUpButton;
        const int index = popUp->findText(QString::fromUtf8(choice));
        ASSERT_GE(index, 0);
        popUp->setCurrentIndex(index);
        // The list was set up before this OK, so it has to follow the action that is current when
        // the double click arrives and not one remembered from setup.
        window().closeWindowAndSaveChanges();
        // Cleared here so that the count covers just the clicks of this choice.
        listener.mPlays = 0;
        // An item view handles the mouse in its viewport, so the events go there and not to the
        // list itself. The single click comes first, as it does when a person double-clicks, and
        // must not play or edit by itself.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, point);
        // Exactly one request is expected for "Plays the sound"; a second one would mean that the
        // single click played as well.
        EXPECT_EQ(listener.mPlays, std::string(choice) == "Plays the sound" ? 1 : 0);
        EXPECT_EQ(list.isEditing(), std::string(choice) == "Edits the value");
        // Closes the editor the last choice opened. Hidden line edits are passed over, since an
        // item view may keep a closed editor until its deferred deletion runs.
        for (QLineEdit* editor : list.viewport()->findChildren<QLineEdit*>())
            if (editor->isVisible())
                QTest::keyClick(editor, Qt::Key_Escape);
        // The list must be out of editing before the next choice is tried, or before the song is
        // taken away after the last one.
        ASSERT_TRUE(uitest::pumpUntil([&] { return !list.isEditing(); }));
    }
    // Empties the list while the library, the song and the title item all still exist.
    list.setMediaAssets(CMediaAssetArray());
}

// OK writes everything once the batch closes: the domain file holds every value afterwards, read by an
// independent reader; Cancel writes nothing at all.
TEST_F(PreferencesWindowTest, OkWritesTheFileAndCancelWritesNothing)
{
    show();
    window().mGeneralProcessingLogErrorsAndContinueProcessingCheckBox->setChecked(true);
    // The text fields count from 0 and the user items from 1, so field 3 is the title of user item
    // 4, stored as databaseUser4Title.
    window().mDatabaseMetadataColumnTitleTextFields[3]->setText(QStringLiteral("Mood"));
    window().closeWindow();
    // The test's folder starts without a preferences file, so the mere existence of one here would
    // show that Cancel wrote something.
    EXPECT_FALSE(exists(domainPath()));
    // The rapid-convert settings exist just while the window is open: null after Cancel, present
    // after the next show(), and null again after OK.
    EXPECT_EQ(window().rapidConvertSettings(), nullptr);

    show();
    EXPECT_NE(window().rapidConvertSettings(), nullptr);
    // The same window is opened again without a rebuild, so the box checked before Cancel has to
    // be read back from the preferences as off.
    EXPECT_FALSE(window().mGeneralProcessingLogErrorsAndContinueProcessingCheckBox->isChecked());
    window().mGeneralProcessingLogErrorsAndContinueProcessingCheckBox->setChecked(true);
    window().mDatabaseMetadataColumnTitleTextFields[3]->setText(QStringLiteral("Mood"));
    window().closeWindowAndSaveChanges();
    EXPECT_EQ(window().rapidConvertSettings(), nullptr);
    // Python's plistlib reads the file from disk, so a value that is merely held in the memory of
    // CPreferences cannot pass for a written one.
    std::string output = runPython(
        "import plistlib,sys\n"
        "d=plistlib.load(open(sys.argv[1],'rb'))\n"
        "print(d.get('converterSilent'), d.get('databaseUser4Title'), 'rapidConvertProcessSettings' in d,"
        " 'searchColumnSettings' in d, d.get('converterInternalProcessingSampleRate'))\n",
        domainPath());
    // "1" is the checked box and "Mood" the typed title, then come the two settings keys that must
    // be present. The rate was not touched, so -20.0 shows that OK writes unchanged settings too,
    // and as a real: an integer would print as -20.
    EXPECT_EQ(output, "1 Mood True True -20.0\n");
    // The registry's item takes the title along with the file, and under both name indices, 0 and
    // 1.
    EXPECT_EQ(CDatabase::getMetadataRegistry().getItem(getDatabaseUserItemID(4))->getName(0),
              CString("Mood"));
    EXPECT_EQ(CDatabase::getMetadataRegistry().getItem(getDatabaseUserItemID(4))->getName(1),
              CString("Mood"));
}

// Works on the tree of column choices directly, without the list widget. A choice on a group goes
// down to its leaves, a choice on a leaf changes the state worked out for its group, and OK is
// available just while at least one item is searched.
TEST_F(PreferencesWindowTest, ColumnTreesShowTriStatesAndKeepOneSearchedItem)
{
    show();
    window().mTabView->setCurrentIndex(4);
    CMetadataItemViewInfoConfigurators& tree = *window().searchConfigurators();
    ASSERT_GT(tree.getCount(), 0u);
    // A group whose leaves offer the search choice.
    CMetadataItemViewInfoConfigurator* group = nullptr;
    // Takes the first group with at least two children and a searchable item below it. Two
    // children are needed because a single leaf could not give the group a mixed state.
    for (UInt32 index = 0; index < tree.getCount() && !group; ++index)
        if (tree[index]->getChildren().getCount() > 1 && tree[index]->hasSearchableItem())
            group = tree[index];
    ASSERT_NE(group, nullptr);
    CMetadataItemViewInfoConfigurator* leaf = group->getChildren()[0];

    // The states are 0 for none, 1 for all and -1 for some. Switching the group off gives 0,
    // switching one of its several leaves on gives -1, and switching the group on gives 1.
    window().setColumnChoice(true, group, PreferencesWindowController::kDisplayedColumn, false);
    EXPECT_EQ(PreferencesWindowController::displayedState(*group), 0);
    window().setColumnChoice(true, leaf, PreferencesWindowController::kDisplayedColumn, true);
    EXPECT_EQ(PreferencesWindowController::displayedState(*leaf), 1);
    EXPECT_EQ(PreferencesWindowController::displayedState(*group), -1);
    window().setColumnChoice(true, group, PreferencesWindowController::kDisplayedColumn, true);
    EXPECT_EQ(PreferencesWindowController::displayedState(*group), 1);
    uitest::saveGrab(&window(), "search-columns");

    // Unchecking the last searched item: the alert, and OK off; checking one: OK on.
    for (UInt32 index = 0; index < tree.getCount(); ++index)
        tree[index]->setSearched(false);
    // The loop above cleared the searched marks on the nodes themselves and not through
    // setColumnChoice, so no alert came up. The leaf found here then becomes the one searched item
    // of the whole tree.
    CMetadataItemViewInfoConfigurator* last = nullptr;
    for (UInt32 index = 0; index < group->getChildren().getCount() && !last; ++index)
        if (group->getChildren()[index]->hasSearchableItem())
            last = group->getChildren()[index];
    ASSERT_NE(last, nullptr);
    window().setColumnChoice(true, last, PreferencesWindowController::kSearchedColumn, true);
    // The group was picked for having more than one child, so one searched leaf makes its state
    // mixed, -1.
    EXPECT_EQ(PreferencesWindowController::searchedState(*group),
              group->getChildren().getCount() > 1 ? -1 : 1);
    EXPECT_TRUE(window().mOKButton->isEnabled());
    QString alertText;
    // The alert is modal and holds up setColumnChoice until it is answered, so the answer is
    // queued beforehand and runs in the alert's own event loop. Without it the test would wait
    // forever.
    QTimer::singleShot(0, [&] {
        // If no alert is up the pointer is null and alertText stays empty, so the comparison below
        // fails instead of the test crashing.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box) {
            alertText = box->text();
            box->buttons().first()->click();
        }
    });
    // Returns once the queued click has closed the alert, which is why alertText can be checked on
    // the next line.
    window().setColumnChoice(true, last, PreferencesWindowController::kSearchedColumn, false);
    EXPECT_EQ(alertText, QStringLiteral("No column is searched."));
    // The choice itself stands after the alert: nothing is searched now, and OK stays off until an
    // item is checked again.
    EXPECT_FALSE(window().mOKButton->isEnabled());
    window().setColumnChoice(true, last, PreferencesWindowController::kSearchedColumn, true);
    EXPECT_TRUE(window().mOKButton->isEnabled());

    // Cancel takes every pending choice back.
    window().setColumnChoice(true, group, PreferencesWindowController::kDisplayedColumn, false);
    // Read from the view info and not from the node: the node already holds the pending "off",
    // while the view info keeps what the program uses until OK.
    bool wasShown = leaf->getViewInfo()->isDisplayed();
    window().closeWindow();
    // The leaf is used after the window has closed, so Cancel has to put the nodes back in place
    // and not build a new tree. Its pending state must again equal that of the view info.
    EXPECT_EQ(PreferencesWindowController::displayedState(*leaf), wasShown ? 1 : 0);
    EXPECT_EQ(leaf->getViewInfo()->isDisplayed(), wasShown);
}

// The list's own check boxes: a group's "displayed" box sets its leaves, the cells show the tri-states,
// and "searched" has a box only where an item can be searched.
TEST_F(PreferencesWindowTest, ColumnListCheckBoxesEditThePendingChoices)
{
    show();
    window().mTabView->setCurrentIndex(5);
    // In this model column 0 holds the name, column 1 the "displayed" box and column 2 the
    // "searched" box.
    QAbstractItemModel* model = window().mConvertOutlineView->model();
    ASSERT_NE(model, nullptr);
    int groupRow = -1;
    int plainRow = -1;
    for (int row = 0; row < model->rowCount(); ++row) {
        QModelIndex index = model->index(row, 0);
        // The group needs two children, so that one can be on and the other off, and a box in its
        // "searched" column. The first row that fits is kept.
        if (groupRow < 0 && model->rowCount(index) > 1 &&
            (model->flags(index.siblingAtColumn(2)) & Qt::ItemIsUserCheckable))
            groupRow = row;
        // A row whose "searched" cell cannot be checked, to see that no box is drawn there.
        if (plainRow < 0 && !(model->flags(index.siblingAtColumn(2)) & Qt::ItemIsUserCheckable))
            plainRow = row;
    }
    ASSERT_GE(groupRow, 0);
    ASSERT_GE(plainRow, 0);
    // An invalid check state makes the view draw no box at all; Qt::Unchecked would draw an empty
    // one.
    EXPECT_FALSE(model->data(model->index(plainRow, 2), Qt::CheckStateRole).isValid());

    QModelIndex group = model->index(groupRow, 0);
    // Goes through the model with the check-state role, the same call an item view makes when a
    // person clicks the box.
    model->setData(group.siblingAtColumn(1), Qt::Unchecked, Qt::CheckStateRole);
    // Lets the event loop run, so that any update the change has queued is done before the cells
    // are read.
    uitest::pumpFor(0.05);
    for (int child = 0; child < model->rowCount(group); ++child)
        EXPECT_EQ(model->data(model->index(child, 1, group), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // With the leaves all off, switching on the first one alone must make the group partially
    // checked.
    model->setData(model->index(0, 1, group), Qt::Checked, Qt::CheckStateRole);
    uitest::pumpFor(0.05);
    EXPECT_EQ(model->data(group.siblingAtColumn(1), Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
    window().mConvertOutlineView->expand(group);
    uitest::saveGrab(&window(), "convert-columns");

    // OK applies the choices to the convert window's column set.
    const CMetadataItemViewInfoConfigurator* firstLeaf = nullptr;
    // The model row and the tree node are matched by the group's name. The loop does not stop at a
    // match, so this relies on no two top-level groups sharing a name.
    for (UInt32 index = 0; index < window().convertConfigurators()->getCount(); ++index)
        if (toQString((*window().convertConfigurators())[index]->getName()) == model->data(group).toString())
            firstLeaf = (*window().convertConfigurators())[index]->getChildren()[0];
    // Without a match there is no leaf to look at after OK, so the test ends here.
    ASSERT_NE(firstLeaf, nullptr);
    const CMetadataItemViewInfoConfigurator* secondLeaf = nullptr;
    for (UInt32 index = 0; index < window().convertConfigurators()->getCount(); ++index)
        if (toQString((*window().convertConfigurators())[index]->getName()) == model->data(group).toString())
            secondLeaf = (*window().convertConfigurators())[index]->getChildren()[1];
    window().closeWindowAndSaveChanges();
    // Child 0 was switched on after the group was switched off, and child 1 was left off. The view
    // infos, which OK fills from the pending choices, must now say the same.
    EXPECT_TRUE(firstLeaf->getViewInfo()->isDisplayed());
    EXPECT_FALSE(secondLeaf->getViewInfo()->isDisplayed());
}

// Tab walks every control of the general pane, in reading order.
TEST_F(PreferencesWindowTest, TabReachesEveryGeneralControl)
{
    show();
    window().mTabView->setCurrentIndex(0);
    // The walk begins at the first control of the pane, so its result can be compared with the
    // expected order from index 0.
    QList<QWidget*> chain =
        processsettingstest::tabChain(window().mGeneralImportSpotlightCommentsCheckBox, 40);
    // The text beside the read-ahead slider has no place in this order, since it takes no focus. A
    // control added to the pane has to be added here at its reading position.
    QList<QWidget*> expected = {window().mGeneralImportSpotlightCommentsCheckBox,
                                window().mGeneralImportErrorReportingPopUpButton,
                                window().mGeneralDisplayTimeReferencePopUpButton,
                                window().mGeneralDisplayHelpInAssetListCheckBox,
                                window().mGeneralEditingDoubleClickInAssetListPopUpButton,
                                window().mGeneralEditingDoubleClickInOtherListsPopUpButton,
                                window().mGeneralPlaybackReadAheadBufferSizeSlider,
                                window().mGeneralProcessingLogErrorsAndContinueProcessingCheckBox,
                                window().mGeneralProcessingPutProcessingInfoInSpotlightCommentsCheckBox,
                                window().mGeneralProcessingAutomaticallyMakeOutputFormatValidCheckBox,
                                window().mGeneralProcessingSplitFilesNamingPopUpButton,
                                window().mGeneralProcessingSampleRatePopUpButton};
    ASSERT_GE(chain.size(), expected.size());
    // Just the start of the chain is pinned to this order; whatever follows the pane's controls
    // may come in a different order.
    EXPECT_EQ(chain.mid(0, expected.size()), expected);
    // The two buttons must be reachable as well, wherever they come after the pane's controls.
    EXPECT_TRUE(chain.contains(window().mOKButton));
    EXPECT_TRUE(chain.contains(window().mCancelButton));
}

// A title typed in the database pane must reach the metadata registry with OK and not before, and
// the search columns must then give it as the name of the user item.
TEST_F(PreferencesWindowTest, UserTitleRetitlesTheSearchColumnAfterOk)
{
    show();
    // Field 0 belongs to user item 1.
    window().mDatabaseMetadataColumnTitleTextFields[0]->setText(QStringLiteral("Genre Notes"));
    uitest::saveGrab(&window(), "database");
    // Not before OK.
    EXPECT_NE(CDatabase::getMetadataRegistry().getItem(getDatabaseUserItemID(1))->getName(0),
              CString("Genre Notes"));
    window().closeWindowAndSaveChanges();
    auto info =
        CMetadataItemViewInfos::getSearchColumnSettings().getMetadataItemViewInfo(getDatabaseUserItemID(1));
    // The column may be missing from the search settings, so the result is tested before it is
    // dereferenced.
    ASSERT_TRUE(info.hasValue());
    EXPECT_EQ((*info)->getMetadataItem().getName(0), CString("Genre Notes"));
}

// A search list open behind the window: the renamed user column shows its new title once OK told it.
TEST_F(PreferencesWindowTest, SearchListColumnShowsTheNewUserTitleAfterOk)
{
    const UInt32 itemID = getDatabaseUserItemID(7);
    show();
    // The user item's leaf, shown.
    CMetadataItemViewInfoConfigurator* leaf = nullptr;
    // A lambda cannot call itself by name, so it is held in a std::function that it captures by
    // reference. It walks the tree to any depth.
    std::function<void(const CMetadataItemViewInfoConfigurators&)> find =
        [&](const CMetadataItemViewInfoConfigurators& nodes) {
            for (UInt32 index = 0; index < nodes.getCount(); ++index) {
                // A node without a view info, such as a group, has no item to compare and is
                // skipped, but its children are still searched.
                if (nodes[index]->getViewInfo() &&
                    nodes[index]->getViewInfo()->getMetadataItem().getItemID() == itemID)
                    leaf = nodes[index];
                find(nodes[index]->getChildren());
            }
        };
    find(*window().searchConfigurators());
    ASSERT_NE(leaf, nullptr);
    // Switched on and stored with OK before the list is made, so that the list's setup gives this
    // item a column.
    window().setColumnChoice(true, leaf, PreferencesWindowController::kDisplayedColumn, true);
    window().closeWindowAndSaveChanges();

    HYMediaAssetsOutlineView list;
    list.setup(&CMetadataItemViewInfos::getSearchColumnSettings(), &CDatabase::getMetadataRegistry(),
               SPref{"searchWindowDisplayedColumns"}, 0, 1);
    list.resize(600, 200);
    list.show();
    // A negative number means the list has no such column, and then there would be no header to
    // watch.
    int column = list.tableColumnForMetadataItemID(itemID);
    ASSERT_GE(column, 0);

    show();
    // Field 6 belongs to user item 7, the item whose column the list shows.
    window().mDatabaseMetadataColumnTitleTextFields[6]->setText(QStringLiteral("Take Notes"));
    window().closeWindowAndSaveChanges();
    // The window does not touch the list itself; the list hears of the change through a notice, so
    // the header is given time to follow.
    EXPECT_TRUE(uitest::pumpUntil([&] {
        // Looked up anew at each try, since the list may rebuild its columns and move this one
        // while it updates.
        int now = list.tableColumnForMetadataItemID(itemID);
        return now >= 0 &&
               list.model()->headerData(now, Qt::Horizontal).toString() == QStringLiteral("Take Notes");
    }));
}

// Everything OK tells the program, in order, with the preferences already in the file when the first
// notice arrives: the naming options' own broadcast inside the batch, then convert settings, search
// settings, the waveform and media-info views, and the asset lists.
class CNoticeLog : public CEventHandler
{
public:
    // The function tells whether the file has been written and is asked at the arrival of each
    // notice, which is how the log can tell a notice from inside the batch from one after it.
    CNoticeLog(std::function<bool()> fileWritten) : mFileWritten(std::move(fileWritten))
    {
        for (OSType kind : {OSType('NORU'), OSType('ACSa'), OSType('DBA2'), OSType('SeSa')})
            CEventRegistry::addHandler(makeEventClassAndKind(kEventClassCustom, kind), this);
    }
    // The registry was given this object's address for four kinds of event, so it has to be taken
    // out before the object goes.
    ~CNoticeLog() override { CEventRegistry::removeHandlerFromAll(this); }
    UInt64 handleEvent(const CEvent& event) override
    {
        OSType kind = event.getKind();
        // The four characters are taken from the highest byte down, so 'ACSa' is logged as "ACSa",
        // followed by "+" if the file was already written and by "-" if not.
        mSeen.push_back(std::string{char(kind >> 24), char(kind >> 16), char(kind >> 8), char(kind)} +
                        (mFileWritten() ? "+" : "-"));
        return 0;
    }
    std::function<bool()> mFileWritten;
    // Shared by the events and by the lambdas of the test below, so that all notices land in one
    // list in the order they arrive.
    std::vector<std::string> mSeen;
};

// Three ways of telling the program are put into one log: custom events, the two update functions,
// and the notification for the asset lists. The log's order is then the order of OK's
// announcements.
TEST_F(PreferencesWindowTest, OkAnnouncesInOrderAfterOneBatch)
{
    show();
    window().mGeneralProcessingLogErrorsAndContinueProcessingCheckBox->setChecked(true);
    // Background analysis turned off: the database stops it ('DBA2') as soon as the batch is written.
    window().mDatabaseAnalyzeAssetsCheckBox->setChecked(false);
    // The file is new to this test's folder, so finding the key in its text means that the batch
    // has been written.
    CNoticeLog log([] {
        return exists(domainPath()) && contentsOf(domainPath()).find("converterSilent") != std::string::npos;
    });
    // These functions are kept outside the window and refer to the local log, so they have to be
    // cleared before the test ends.
    PreferencesWindowController::setUpdateNotices(
        {[&] { log.mSeen.push_back("waveform"); }, [&] { log.mSeen.push_back("mediaInfos"); }});
    // Declared after the log its callback writes to, so it is destroyed before the log.
    HYViewController observer;
    observer.addNotificationObserverForName(
        CString(HYMediaAssetsOutlineView::kPreferencesWereUpdatedNotification), nullptr,
        [&](const CString&, const void*, void*) { log.mSeen.push_back("assetLists"); });
    window().closeWindowAndSaveChanges();
    // Cleared right after OK. In the Cancel part below, the log is still reached by the four
    // events and the asset lists' notification.
    PreferencesWindowController::setUpdateNotices({});
    // 'NORU' comes from within the batch: nothing is in the file yet.
    EXPECT_EQ(log.mSeen, (std::vector<std::string>{"NORU-", "ACSa+", "DBA2+", "SeSa+", "waveform",
                                                   "mediaInfos", "assetLists"}));

    // Cancel tells nobody.
    log.mSeen.clear();
    show();
    window().closeWindow();
    EXPECT_TRUE(log.mSeen.empty());
}

// ---------------------------------------------------------------------------------------------------------
// Naming options.

TEST_F(PreferencesWindowTest, NamingOptionsEditCopiesUntilOk)
{
    show();
    window().mTabView->setCurrentIndex(1);
    NamingOptionsViewController& naming = *window().mGeneralNamingOptionsViewController;
    // Two counts are kept because the pane works on copies: OK in the sheet changes the copies,
    // and the registry changes only with OK in the window.
    size_t before = naming.editNamingOptions().size();
    UInt32 registryBefore = CNamingOptionsRegistry::getNamingOptionCount();

    // A new option cancelled is not added.
    naming.newNamingOption();
    // The pane uses one sheet for all its edits, so this reference stays good through the later
    // calls that open it again.
    NamingOptionSettingsWindow& sheet = *naming.namingOptionSettingsWindow();
    EXPECT_EQ(sheet.nameTextField()->text(), QStringLiteral("New Naming Option"));
    EXPECT_EQ(sheet.separatorTextField()->text(), QStringLiteral("_"));
    // An assertion, since the next line takes element 0.
    ASSERT_EQ(sheet.parameterViewListView()->parameterViewsArray().size(), 1u);
    auto* row =
        static_cast<NamingOptionItemParameterView*>(sheet.parameterViewListView()->parameterViewsArray()[0]);
    EXPECT_EQ(row->popUpButton()->selectedItem()->text(), QStringLiteral("Filename"));
    // An option needs at least one item, so its single row either has no minus button or one that
    // is off.
    EXPECT_TRUE(row->minusButton() == nullptr || !row->minusButton()->isEnabled());
    sheet.cancel();
    EXPECT_EQ(naming.editNamingOptions().size(), before);

    // A new option confirmed, with a text row and a metadata row.
    naming.newNamingOption();
    sheet.nameTextField()->setText(QStringLiteral("Take"));
    sheet.parameterViewListView()->addParameter();
    ASSERT_EQ(sheet.parameterViewListView()->parameterViewsArray().size(), 2u);
    auto* textRow =
        static_cast<NamingOptionItemParameterView*>(sheet.parameterViewListView()->parameterViewsArray()[1]);
    // An added row starts as the source file name, like the row a new option begins with.
    EXPECT_EQ(textRow->namingOptionItem().getTypeID(), CNamingOptionItem::kTypeSourceFileName);
    QAction* textItem = textRow->popUpButton()->itemArray()[1];
    // Calls the handler of the pop-up directly with the chosen action, so no menu has to be
    // opened. Entry 1 turns the row into a text row, which swaps the display field for one that
    // can be typed in.
    textRow->popUpButtonItemChanged(textItem);
    // isHidden tells whether the field itself was hidden, whatever its parents do, so the answer
    // does not depend on the sheet already being on screen.
    EXPECT_FALSE(textRow->editTextField()->isHidden());
    EXPECT_TRUE(textRow->displayTextField()->isHidden());
    textRow->editTextField()->setText(QStringLiteral("mix"));
    sheet.parameterViewListView()->addParameter();
    auto* metadataRow =
        static_cast<NamingOptionItemParameterView*>(sheet.parameterViewListView()->parameterViewsArray()[2]);
    QAction* family = nullptr;
    // An entry with a filled submenu is a family of metadata items. The loop runs on, so the last
    // such family is used.
    for (QAction* entry : metadataRow->popUpButton()->itemArray())
        if (entry->menu() && !entry->menu()->actions().isEmpty())
            family = entry;
    ASSERT_NE(family, nullptr);
    QAction* metadataItem = family->menu()->actions().first();
    metadataRow->popUpButtonItemChanged(metadataItem);
    // A submenu item cannot be the pop-up's own selection, so the pop-up shows the family and the
    // display field beside it names the item chosen.
    EXPECT_EQ(metadataRow->popUpButton()->selectedItem(), family);
    EXPECT_EQ(metadataRow->displayTextField()->text(), metadataItem->text());
    EXPECT_TRUE(metadataRow->editTextField()->isHidden());
    uitest::pumpFor(0.1);
    uitest::saveGrab(&sheet, "naming-sheet");
    sheet.ok();
    ASSERT_EQ(naming.editNamingOptions().size(), before + 1);
    // A new option goes to the end of the copies.
    const CNamingOption& added = *naming.editNamingOptions().back();
    EXPECT_EQ(added.getName(), CString("Take"));
    ASSERT_EQ(added.getNamingOptionItemCount(), 3u);
    EXPECT_EQ(added.getNamingOptionItemAtIndex(1).getText(), CString("mix"));
    // The action carries the item's type ID as its data, and the option has to store that same ID.
    EXPECT_EQ(added.getNamingOptionItemAtIndex(2).getTypeID(), metadataItem->data().toUInt());
    // Not yet in the registry.
    EXPECT_EQ(CNamingOptionsRegistry::getNamingOptionCount(), registryBefore);

    // Editing a copy, typing, then cancelling the sheet leaves it.
    naming.tableView()->selectRow(int(before));
    EXPECT_TRUE(naming.editButton()->isEnabled());
    naming.editNamingOption();
    // Editing fills the sheet's rows again, so the row is fetched anew; the pointers taken while
    // the option was made are not used any more.
    auto* editRow =
        static_cast<NamingOptionItemParameterView*>(sheet.parameterViewListView()->parameterViewsArray()[1]);
    editRow->editTextField()->setText(QStringLiteral("typed"));
    sheet.cancel();
    // Text typed in the sheet must not touch the option until the sheet's OK, so the word entered
    // earlier is still there.
    EXPECT_EQ(naming.editNamingOptions().back()->getNamingOptionItemAtIndex(1).getText(), CString("mix"));
    uitest::saveGrab(&window(), "naming");

    // Cancelling the window: the copies come back from the registry.
    naming.disallowSpacesCheckBox()->setChecked(true);
    window().closeWindow();
    // "Take" was confirmed in its sheet but not by the window, so it goes with the other copies
    // and the old count returns.
    EXPECT_EQ(naming.editNamingOptions().size(), before);
    EXPECT_FALSE(naming.disallowSpacesCheckBox()->isChecked());

    // OK hands the copies to the registry and stores the check box.
    show();
    naming.newNamingOption();
    naming.namingOptionSettingsWindow()->ok();
    naming.disallowSpacesCheckBox()->setChecked(true);
    window().closeWindowAndSaveChanges();
    // This time the window's OK follows, so the one option confirmed in the sheet reaches the
    // registry.
    EXPECT_EQ(CNamingOptionsRegistry::getNamingOptionCount(), registryBefore + 1);
    EXPECT_TRUE(CNamingOptionsRegistry::getDisallowSpacesInFilenames());
    // The record's default is 0, so a 1 can come only from a value stored under this key.
    EXPECT_EQ(CPreferences::getSInt32(SUInt32Pref{{"disallowSpacesInFilenames"}, 0}), 1);
}

// ---------------------------------------------------------------------------------------------------------
// Split-file extension sets.

TEST_F(PreferencesWindowTest, ExtensionSetsEditAndCancelRestoresTheSavedSets)
{
    show();
    window().mTabView->setCurrentIndex(2);
    SplitAudioFileExtensionSetsViewController& sets =
        *window().mGeneralSplitAudioFileExtensionSetsViewController;
    // Taken before any change: the pane edits the registry itself, not copies as the naming pane
    // does, so closing the window with Cancel has to bring these sets back.
    std::vector<QString> saved = extensionSetDescriptions();
    UInt32 count = CSplitAudioFileRegistry::getExtensionSetCount(0);

    // New then Cancel removes it; New then OK keeps it, not default.
    sets.newExtensionSet();
    // The set is in the registry as soon as New opens the sheet, before any OK. Cancel in the
    // sheet therefore has to remove it again.
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetCount(0), count + 1);
    sets.extensionListWindow()->cancel();
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetCount(0), count);
    sets.newExtensionSet();
    uitest::saveGrab(sets.extensionListWindow(), "extension-sheet");
    sets.extensionListWindow()->ok();
    ASSERT_EQ(CSplitAudioFileRegistry::getExtensionSetCount(0), count + 1);
    // With a channel count as the last argument, the index counts just the sets of that count.
    // Index 1 is thus the second stereo set, the one just added, and index 0 the one that was
    // there before.
    CSplitAudioFileExtensionSet* added = CSplitAudioFileRegistry::getExtensionSetAtIndex(1, nullptr, 2);
    ASSERT_NE(added, nullptr);
    CSplitAudioFileExtensionSet* first = CSplitAudioFileRegistry::getExtensionSetAtIndex(0, nullptr, 2);
    EXPECT_FALSE(CSplitAudioFileRegistry::isDefaultExtensionSet(added));

    // The count New's sheet gives the set.
    struct SCase
    {
        int mChannels;
        const char* mDescription;
        bool mLayouts;
    };
    // Each row sets the sheet's channel count and expects extensions numbered from 1. Counts 9 and
    // 10 have no layouts to offer, so their pop-up stays empty.
    const SCase cases[] = {{4, "1,2,3,4", true},
                           {1, "1", true},
                           {9, "1,2,3,4,5,6,7,8,9", false},
                           {10, "1,2,3,4,5,6,7,8,9,10", false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mChannels);
        sets.newExtensionSet();
        ExtensionListWindow& sheet = *sets.extensionListWindow();
        sheet.channelsStepper()->setValue(c.mChannels);
        // The sheet has one row for each channel, so its table must grow or shrink with the
        // stepper.
        EXPECT_EQ(sheet.tableView()->model()->rowCount(), c.mChannels);
        EXPECT_EQ(sheet.channelMapPopUpButton()->count() > 0, c.mLayouts);
        sheet.ok();
        // A set of a new count goes after the sets of that count.
        UInt32 ofCount = CSplitAudioFileRegistry::getExtensionSetCount(UInt16(c.mChannels));
        // Guards the index below: ofCount is unsigned, and 0 - 1 would wrap round to a huge
        // number.
        ASSERT_GT(ofCount, 0u);
        CSplitAudioFileExtensionSet* made =
            CSplitAudioFileRegistry::getExtensionSetAtIndex(ofCount - 1, nullptr, UInt32(c.mChannels));
        EXPECT_EQ(made->getDescription().getUTF8String(), c.mDescription);
        EXPECT_EQ(made->getChannelCount(), c.mChannels);
        EXPECT_FALSE(CSplitAudioFileRegistry::isDefaultExtensionSet(made));
        if (!c.mLayouts) {
            // Without a layout the channel map holds the plain count, so a set of 9 channels has
            // the map 9.
            EXPECT_EQ(made->getChannelMap(), UInt16(c.mChannels));
        }
    }

    // Editing then Cancel leaves layout and extensions; the sheet shows its changes, the set gets them
    // only with OK.
    UInt16 mapBefore = added->getChannelMap();
    sets.beginEditsForSplitAudioFileExtensionSet(added);
    ExtensionListWindow& sheet = *sets.extensionListWindow();
    // The sheet keeps this model from one edit to the next, so the pointer is used again for the
    // second edit below.
    auto* model = sheet.tableView()->model();
    model->setData(model->index(0, 0), QStringLiteral("Lt"));
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), QStringLiteral("Lt"));
    // The sheet already shows "Lt" while the set still has "1", so the typed text is held by the
    // sheet until OK.
    EXPECT_EQ(added->getExtensionAtIndex(0).getUTF8String(), "1");
    sheet.channelMapPopUpButton()->setCurrentIndex(sheet.channelMapPopUpButton()->count() - 1);
    sheet.cancel();
    EXPECT_EQ(added->getChannelMap(), mapBefore);
    EXPECT_EQ(added->getDescription().getUTF8String(), "1,2");
    sets.beginEditsForSplitAudioFileExtensionSet(added);
    model->setData(model->index(0, 0), QStringLiteral("Lt"));
    sheet.ok();
    // Row 0 was the only one changed, so the second extension is still "2".
    EXPECT_EQ(added->getDescription().getUTF8String(), "Lt,2");
    EXPECT_EQ(added->getChannelCount(), 2);

    // Checking "default" on the second stereo set moves the mark, and the tool tips follow.
    sets.reloadTable();
    int addedRow = -1;
    // The table lists the sets in registry order, so the registry index of the set is also its
    // row. It is found by address, since descriptions need not be unique.
    for (UInt32 row = 0; row < CSplitAudioFileRegistry::getExtensionSetCount(0); ++row)
        if (CSplitAudioFileRegistry::getExtensionSetAtIndex(row) == added)
            addedRow = int(row);
    ASSERT_GE(addedRow, 0);
    QAbstractItemModel* table = sets.tableView()->model();
    EXPECT_EQ(table->data(table->index(addedRow, 1), Qt::ToolTipRole).toString(),
              QStringLiteral("Click to use this extension set when exporting 2 channels"));
    table->setData(table->index(addedRow, 1), Qt::Checked, Qt::CheckStateRole);
    uitest::pumpFor(0.05);
    EXPECT_TRUE(CSplitAudioFileRegistry::isDefaultExtensionSet(added));
    // A channel count has one default, so marking the second stereo set must take the mark from
    // the first.
    EXPECT_FALSE(CSplitAudioFileRegistry::isDefaultExtensionSet(first));
    EXPECT_EQ(table->data(table->index(addedRow, 1), Qt::ToolTipRole).toString(),
              QStringLiteral("This extension set will be used when exporting 2 channels"));
    // Unchecking the default changes nothing, and the box shows it.
    table->setData(table->index(addedRow, 1), Qt::Unchecked, Qt::CheckStateRole);
    uitest::pumpFor(0.05);
    EXPECT_TRUE(CSplitAudioFileRegistry::isDefaultExtensionSet(added));
    // To change the default, another set of the same count is checked; a count is not left without
    // one by unchecking.
    EXPECT_EQ(table->data(table->index(addedRow, 1), Qt::CheckStateRole).toInt(), Qt::Checked);
    // One channel is written in the singular, "1 channel", unlike the "2 channels" above.
    EXPECT_EQ(SplitAudioFileExtensionSetsViewController::defaultToolTip(
                  CSplitAudioFileRegistry::getExtensionSetAtIndex(0, nullptr, 1)),
              QStringLiteral("This extension set will be used when exporting 1 channel"));
    uitest::saveGrab(&window(), "split-files");

    // Cancelling the window restores the saved sets.
    window().closeWindow();
    // The sets added, retitled and marked above were changes to the live registry, so equal
    // descriptions here mean that Cancel really restored it.
    EXPECT_EQ(extensionSetDescriptions(), saved);
    EXPECT_FALSE(exists(domainPath()));
}

// The registry as the split conversions see it: every set in order with its map and flag, and the default
// of each count.
std::vector<std::string> sExtensionSetRegistry()
{
    // Gives the registry as plain text lines, so that one comparison of two lists covers
    // descriptions, maps, flags and defaults, and a failure prints the set that differs.
    std::vector<std::string> lines;
    for (UInt32 index = 0; index < CSplitAudioFileRegistry::getExtensionSetCount(0); ++index) {
        // Starts as false for each set, so that a flag found on one set cannot carry over to the
        // next line.
        bool flagged = false;
        CSplitAudioFileExtensionSet* set = CSplitAudioFileRegistry::getExtensionSetAtIndex(index, &flagged);
        lines.push_back(set->getDescription().getUTF8String() + " map " +
                        std::to_string(set->getChannelMap()) + (flagged ? " flagged" : ""));
    }
    // A count without a default adds no line, so gaining or losing a default changes the list just
    // as a different default does.
    for (UInt16 count = 1; count <= 10; ++count)
        if (CSplitAudioFileExtensionSet* set = CSplitAudioFileRegistry::getDefaultExtensionSet(count))
            lines.push_back("default of " + std::to_string(count) + ": " +
                            set->getDescription().getUTF8String());
    return lines;
}

// Cancel (the button or Escape) in the set sheet leaves every set and every default as it was, whatever
// was changed in the sheet; the sheet shows the channel count once, as text when a set is edited and as a
// control when New makes one.
TEST_F(PreferencesWindowTest, CancelInTheExtensionSetSheetLeavesEverySetAndDefault)
{
    show();
    window().mTabView->setCurrentIndex(2);
    SplitAudioFileExtensionSetsViewController& sets =
        *window().mGeneralSplitAudioFileExtensionSetsViewController;
    // Two kinds of set, edited and new, are each left by the button or by Escape. A null mSet
    // stands for New and is what the branches below test.
    const struct
    {
        const char* mName;
        // The set edited, by its extensions; none: New.
        const char* mSet;
        bool mEscape;
    } cases[] = {
        {"edit the stereo default, Cancel", "L,R", false},
        {"edit the 7.1 default, Escape", "L,Lc,C,Rc,R,Ls,Rs,LFE", true},
        {"new set, Cancel", nullptr, false},
        {"new set, Escape", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        // Taken before the sheet opens, because New puts its set into the registry at once and a
        // later copy would already contain it.
        const std::vector<std::string> before = sExtensionSetRegistry();
        ExtensionListWindow& sheet = *sets.extensionListWindow();
        UInt32 channels = 2;
        if (c.mSet != nullptr) {
            // The row is looked up by the set's extensions and not written as a number, so the
            // cases still hold if the order of the default sets changes.
            int row = -1;
            for (UInt32 index = 0; index < CSplitAudioFileRegistry::getExtensionSetCount(0); ++index)
                if (CSplitAudioFileRegistry::getExtensionSetAtIndex(index)->getDescription() ==
                    CString(c.mSet))
                    row = int(index);
            ASSERT_GE(row, 0);
            channels = CSplitAudioFileRegistry::getExtensionSetAtIndex(UInt32(row))->getChannelCount();
            // Edit works on the selected row, so the selection has to come before the click on the
            // button.
            sets.tableView()->selectRow(row);
            QTest::mouseClick(sets.editButton(), Qt::LeftButton);
        } else
            QTest::mouseClick(sets.view()->findChild<QPushButton*>("mNewButton"), Qt::LeftButton);
        ASSERT_TRUE(uitest::pumpUntil([&] { return sheet.isVisible(); }));

        // The count, once: text for a set that is edited, a control for a new one.
        EXPECT_EQ(sheet.channelsTextField()->isVisible(), c.mSet != nullptr);
        EXPECT_EQ(sheet.channelsStepper()->isVisible(), c.mSet == nullptr);
        if (c.mSet != nullptr)
            EXPECT_EQ(sheet.channelsTextField()->text(), QString::number(channels));
        else
            EXPECT_EQ(sheet.channelsStepper()->value(), 2);
        uitest::saveGrab(&sheet, std::string(c.mSet != nullptr ? "edit-" : "new-") +
                                     (c.mEscape ? "escape" : "cancel"));

        // Everything the sheet lets the person change.
        if (sheet.channelsStepper()->isVisible()) {
            sheet.channelsStepper()->setFocus();
            // Raising the count from 2 to 8 comes before the choice of a layout below, since the
            // layouts offered depend on the count.
            sheet.channelsStepper()->setValue(8);
        }
        // The last layout is a real change only if there is more than one to choose from.
        if (sheet.channelMapPopUpButton()->count() > 1)
            sheet.channelMapPopUpButton()->setCurrentIndex(sheet.channelMapPopUpButton()->count() - 1);
        QAbstractItemModel* extensions = sheet.tableView()->model();
        extensions->setData(extensions->index(0, 0), QStringLiteral("Lt"));
        uitest::saveGrab(&sheet, std::string(c.mSet != nullptr ? "edit-" : "new-") + "changed");

        if (c.mEscape)
            QTest::keyClick(&sheet, Qt::Key_Escape);
        else
            QTest::mouseClick(sheet.findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
        // Checked without waiting, as the sheet has to be closed by the time the key or click has
        // been handled.
        EXPECT_FALSE(sheet.isVisible());
        // For New the added set has to be gone, and for an edited set the layout and extension
        // must be the old ones, with the defaults untouched in both.
        EXPECT_EQ(sExtensionSetRegistry(), before);
        // The list behind shows the sets as they are.
        EXPECT_EQ(sets.tableView()->model()->rowCount(),
                  int(CSplitAudioFileRegistry::getExtensionSetCount(0)));
    }
    // A 7.1 split is still named by the named set.
    EXPECT_EQ(CSplitAudioFileRegistry::getDefaultExtensionSet(8)->getDescription().getUTF8String(),
              "L,Lc,C,Rc,R,Ls,Rs,LFE");
    EXPECT_EQ(CSplitAudioFileRegistry::getDefaultExtensionSet(2)->getDescription().getUTF8String(), "L,R");
}

// Edits the sets, confirms the window and then has the registry set up its sets again. The edited
// sets must come back from the preferences, not the built-in ones.
TEST_F(PreferencesWindowTest, ExtensionSetsSurviveOkInOneBatch)
{
    show();
    SplitAudioFileExtensionSetsViewController& sets =
        *window().mGeneralSplitAudioFileExtensionSetsViewController;
    sets.newExtensionSet();
    sets.extensionListWindow()->ok();
    std::vector<QString> edited = extensionSetDescriptions();
    window().closeWindowAndSaveChanges();
    // The same call the fixture makes in SetUp; with sets now stored, it has to load those.
    CSplitAudioFileRegistry::createDefaultExtensionSets();
    EXPECT_EQ(extensionSetDescriptions(), edited);
}

// ---------------------------------------------------------------------------------------------------------
// Keyboard and menu.

TEST_F(PreferencesWindowTest, KeyboardAndCloseItem)
{
    show();
    QAction close(QStringLiteral("Close"));
    // The menu item is given a new title by the window and stays enabled; for an item the window
    // does not know, the flag passed in decides, as the second action shows.
    window().validateMenuItem(&close, true);
    EXPECT_EQ(close.text(), QStringLiteral("Close Preferences"));
    EXPECT_TRUE(close.isEnabled());
    QAction other(QStringLiteral("Other"));
    window().validateMenuItem(&other, false);
    EXPECT_FALSE(other.isEnabled());

    EXPECT_TRUE(window().mOKButton->isDefault());
    // Every pane is reachable from the tab bar by keyboard.
    for (int pane = 0; pane < window().mTabView->count(); ++pane) {
        window().mTabView->setCurrentIndex(pane);
        uitest::saveGrab(&window(), "pane-" + std::to_string(pane));
    }
    // The focus policy is a set of bits, so the Tab bit is tested on its own and other ways of
    // taking focus do not matter.
    EXPECT_NE(window().mTabView->tabBar()->focusPolicy() & Qt::TabFocus, 0);

    // Escape cancels: nothing is written.
    window().mGeneralProcessingLogErrorsAndContinueProcessingCheckBox->setChecked(true);
    // Sent to the window itself, with a box just checked, so there is a pending change that a
    // mistaken save would write to the file.
    QTest::keyClick(&window(), Qt::Key_Escape);
    EXPECT_FALSE(window().isVisible());
    EXPECT_FALSE(exists(domainPath()));
    // Return confirms.
    show();
    window().mGeneralProcessingLogErrorsAndContinueProcessingCheckBox->setChecked(true);
    // Return goes to the button that has the focus, so it is put on OK first.
    window().mOKButton->setFocus();
    QTest::keyClick(window().mOKButton, Qt::Key_Return);
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(CPreferences::getSInt32(kPrefLogErrorsAndContinue), 1);
}

// The sheets: Escape cancels (a new option is not added, a new set goes again), Return confirms.
TEST_F(PreferencesWindowTest, SheetsAnswerEscapeAndReturn)
{
    show();
    NamingOptionsViewController& naming = *window().mGeneralNamingOptionsViewController;
    size_t options = naming.editNamingOptions().size();
    naming.newNamingOption();
    ASSERT_TRUE(uitest::pumpUntil([&] { return naming.namingOptionSettingsWindow()->isVisible(); }));
    // Sent to the text field, where a person would be typing; the key has to get past the field to
    // the sheet.
    QTest::keyClick(naming.namingOptionSettingsWindow()->nameTextField(), Qt::Key_Escape);
    EXPECT_FALSE(naming.namingOptionSettingsWindow()->isVisible());
    EXPECT_EQ(naming.editNamingOptions().size(), options);
    naming.newNamingOption();
    ASSERT_TRUE(uitest::pumpUntil([&] { return naming.namingOptionSettingsWindow()->isVisible(); }));
    QTest::keyClick(naming.namingOptionSettingsWindow()->nameTextField(), Qt::Key_Return);
    EXPECT_EQ(naming.editNamingOptions().size(), options + 1);

    SplitAudioFileExtensionSetsViewController& sets =
        *window().mGeneralSplitAudioFileExtensionSetsViewController;
    // Counted before New, which adds its set at once: after Escape the count must be back to this,
    // and after Return one higher.
    UInt32 count = CSplitAudioFileRegistry::getExtensionSetCount(0);
    sets.newExtensionSet();
    ASSERT_TRUE(uitest::pumpUntil([&] { return sets.extensionListWindow()->isVisible(); }));
    // The key goes to the stepper, so this also covers that the number box passes Escape on to the
    // sheet, and Return further down.
    QTest::keyClick(sets.extensionListWindow()->channelsStepper(), Qt::Key_Escape);
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetCount(0), count);
    sets.newExtensionSet();
    ASSERT_TRUE(uitest::pumpUntil([&] { return sets.extensionListWindow()->isVisible(); }));
    QTest::keyClick(sets.extensionListWindow()->channelsStepper(), Qt::Key_Return);
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetCount(0), count + 1);
    // The preferences window is still open behind its sheets.
    EXPECT_TRUE(window().isVisible());
}

} // namespace
