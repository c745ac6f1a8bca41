// The metadata import's windows and controller on real widgets: the set-up controls by library, the
// settings they give the importer, the field pop-ups, their defaults, the Import button's validity, the
// remembered choices, the flow through the file panels and the confirmation in both flows, and whole
// imports of files written by Python's csv module.
#include "MetadataImporterTestSupport.h"

using namespace metadataimporttest;

namespace {

// Two groups of controls depend on the selection: the choice to include children needs a library
// that has some, and the path separator also needs that choice to be on. Both file buttons need
// only a library.
TEST_F(MetadataImport, SetupControlsFollowTheChosenLibrary)
{
    mController->beginForDatabaseWithHYMetadataRegistry(&CDatabase::getMetadataRegistry());
    QWidget* window = setup();
    ASSERT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isModal());
    // The database's libraries list reports its choices to the window.
    EXPECT_EQ(child<HYMediaAssetLibrariesOutlineView>(window, "mSelectLibraryOutlineView")->listener(),
              setup());
    // The first two values after the name are what the test sets; the three booleans are what the
    // window should then show.
    struct SCase
    {
        const char* mName;
        CMediaAssetLibrary* mLibrary;
        int mIncludeRow;
        bool mIncludeShown;
        bool mSeparatorShown;
        bool mEnabled;
    } cases[] = {
        {"none", nullptr, 0, false, false, false},
        {"leaf", mLeaf.get(), 1, false, false, true},
        {"parent", mSounds.get(), 0, true, false, true},
        {"parent-children-included", mSounds.get(), 1, true, true, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // The selection is reported straight to the window as its list would do it; no list needs
        // to be passed along.
        setup()->hyMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(nullptr, c.mLibrary);
        // The row is set even where the matrix is hidden. The leaf case uses this: row 1 is on,
        // yet the separator stays hidden because the library has no children.
        chooseRow(window, "mSelectLibraryIncludeChildLibrariesMatrix", c.mIncludeRow);
        for (const char* name : {"mSelectLibraryIncludeChildLibrariesTitleTextField",
                                 "mSelectLibraryIncludeChildLibrariesMatrix"})
            EXPECT_EQ(child(window, name)->isVisible(), c.mIncludeShown) << name;
        // Only the last case shows these: Sounds has a child and row 1 includes it. The case
        // before differs only in row 0 and hides them.
        for (const char* name : {"mSelectLibraryLibraryTreePathSeparatorTitleTextField",
                                 "mSelectLibraryLibraryTreePathSeparatorMatrix"})
            EXPECT_EQ(child(window, name)->isVisible(), c.mSeparatorShown) << name;
        // Without a library there is nothing to list in a template or to import into, so both
        // buttons are off in the first case only.
        EXPECT_EQ(child(window, "mTemplateFileGenerateButton")->isEnabled(), c.mEnabled);
        EXPECT_EQ(child(window, "mSelectFileButton")->isEnabled(), c.mEnabled);
        uitest::saveGrab(window, c.mName);
    }
}

// The same window is used for all cases in turn, so each one also shows that the settings of the
// case before are fully replaced.
TEST_F(MetadataImport, SetupConfiguresTheImporterAndKeepsOneIdentificationButtonOn)
{
    struct SCase
    {
        const char* mName;
        int mIncludeRow;
        int mSeparatorRow;
        const char* mAssetButton;
        // Include row 0 gives method 0 and row 1 gives method 1. The session flow, tested further
        // down, uses 3.
        UInt32 mLibraryMethod;
        const char* mSeparator;
        UInt32 mAssetMethod;
    } cases[] = {
        {"only the library, file name", 0, 0, "mMediaAssetIdentificationFilenameButton", 0, "/", 0},
        {"children by slash, CD in one field", 1, 0,
         "mMediaAssetIdentificationCDNameTrackIndexAs1FieldButton", 1, "/", 1},
        {"children by backslash, CD in three fields", 1, 1,
         "mMediaAssetIdentificationCDNameTrackIndexAs3FieldsButton", 1, "\\", 2},
    };
    mController->beginForDatabaseWithHYMetadataRegistry(&CDatabase::getMetadataRegistry());
    QWidget* window = setup();
    setup()->hyMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(nullptr, mSounds.get());
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        chooseRow(window, "mSelectLibraryIncludeChildLibrariesMatrix", c.mIncludeRow);
        chooseRow(window, "mSelectLibraryLibraryTreePathSeparatorMatrix", c.mSeparatorRow);
        click(window, c.mAssetButton);
        // Counting over all three buttons shows that switching one on switches the others off;
        // checking the clicked button alone would miss two being on together.
        int on = 0;
        for (const char* name : {"mMediaAssetIdentificationFilenameButton",
                                 "mMediaAssetIdentificationCDNameTrackIndexAs1FieldButton",
                                 "mMediaAssetIdentificationCDNameTrackIndexAs3FieldsButton"})
            on += child<QAbstractButton>(window, name)->isChecked() ? 1 : 0;
        EXPECT_EQ(on, 1);
        EXPECT_TRUE(child<QAbstractButton>(window, c.mAssetButton)->isChecked());
        // Called directly because this test never goes on to the file panel; it carries the
        // window's choices over to the importer.
        setup()->configureMetadataImporter();
        CMetadataImporter* importer = mController->metadataImporter();
        EXPECT_EQ(importer->getLibraryMatchMethod(), c.mLibraryMethod);
        // Row 0 of the separator matrix is the slash and row 1 the backslash. In the first case
        // children are left out, yet the separator is still set to a slash.
        EXPECT_EQ(importer->getTreePathSeparator().getUTF8String(), c.mSeparator);
        EXPECT_EQ(importer->getAssetMatchMethod(), c.mAssetMethod);
    }
    // Clicking the button that is on leaves it on: one method is always chosen.
    click(window, "mMediaAssetIdentificationFilenameButton");
    click(window, "mMediaAssetIdentificationFilenameButton");
    EXPECT_TRUE(child<QAbstractButton>(window, "mMediaAssetIdentificationFilenameButton")->isChecked());
    // A new importer starts over with the file name.
    click(window, "mMediaAssetIdentificationCDNameTrackIndexAs1FieldButton");
    // Handing over an importer is what resets the choice, even when it is the same object as
    // before, as here.
    setup()->setMetadataImporter(mController->metadataImporter());
    EXPECT_TRUE(child<QAbstractButton>(window, "mMediaAssetIdentificationFilenameButton")->isChecked());
    EXPECT_FALSE(child<QAbstractButton>(window, "mMediaAssetIdentificationCDNameTrackIndexAs1FieldButton")
                     ->isChecked());
}

// Templates of both kinds through the window, read back by Python's csv module; a cancelled panel brings
// the set-up window back without a file.
TEST_F(MetadataImport, TemplatesThroughTheWindowReadInPython)
{
    mController->beginForDatabaseWithHYMetadataRegistry(&CDatabase::getMetadataRegistry());
    setup()->hyMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(nullptr, mLeaf.get());
    // The second selection replaces the first: the templates below list the five files of Sounds
    // and nothing of Leaf.
    setup()->hyMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(nullptr, mSounds.get());
    struct SCase
    {
        // Row 0 writes tabs and row 1 commas. The dialect is the name by which Python's csv module
        // knows each format.
        int mRow;
        const char* mFile;
        const char* mDefaultName;
        const char* mDialect;
    } cases[] = {{0, "t.txt", "Metadata Template.txt", "excel-tab"},
                 {1, "t.csv", "Metadata Template.csv", "excel"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mFile);
        // Cleared for each case, so the comparison below sees just the two panels of this one.
        mPanelFiles.clear();
        chooseRow(setup(), "mTemplateFileTypeMatrix", c.mRow);
        // The empty path cancels this first panel. A picture is taken in the tab case only.
        answerFilePanel(std::string(), c.mRow == 0 ? "template-panel" : std::string());
        click(setup(), "mTemplateFileGenerateButton");
        EXPECT_TRUE(setup()->isVisible());
        // The second panel accepts a name of the test's own, which differs from the proposed one,
        // so a file under the proposed name would have to come from the cancelled panel.
        answerFilePanel(pathOf(c.mFile));
        click(setup(), "mTemplateFileGenerateButton");
        EXPECT_TRUE(setup()->isVisible());
        // Cancelling does not change the proposal: the second panel offers the same name as the
        // first.
        EXPECT_EQ(mPanelFiles, (std::vector<std::string>{c.mDefaultName, c.mDefaultName}));
        // The script prints the number of fields in a row and then its first three, joined by
        // bars. The line breaks in the string reach Python as real ones, since the shell keeps
        // them inside single quotes.
        std::string out =
            testcommand::sRun("python3 -c 'import csv,sys\nfor r in csv.reader(open(sys.argv[1], "
                              "newline=\"\"), dialect=sys.argv[2]): "
                              "print(len(r), \"|\".join(r[:3]))' " +
                              pathOf(c.mFile) + " " + c.mDialect);
        // Rows for the assets have all six fields but an empty third one, hence the bar at the end
        // of "6 Sounds|a.wav|".
        EXPECT_EQ(out,
                  "6 Library Name (Optional For Import)|Filename|Metadata Name\n"
                  "6 Sounds|a.wav|\n6 Sounds|b.wav|\n6 Sounds|c.wav|\n6 Sounds|d.wav|\n6 Sounds|e.wav|\n");
    }
    EXPECT_FALSE(std::filesystem::exists(pathOf("Metadata Template.txt")));
    // Writing templates does not end the flow, so the delegate has not been called.
    EXPECT_EQ(mDelegate.mCalls, 0);
}

// Opens the window once for each asset method and compares the first field's menu, the default
// kinds and the message shown. The expected families are worked out from the registry, so the test
// keeps up when items are added there.
TEST_F(MetadataImport, FieldPopUpsOfferTheMethodsItemsAndTheirDefaults)
{
    // Three fields for a window of six, so the remaining fields have to show up empty.
    writeFile("in.txt", "Sounds\ta.wav\tone\n");
    struct SCase
    {
        const char* mName;
        int mAssetButton;
        // One kind per field, in field order. The identification items come first and the rest is
        // ignored: one CD field fills two places with the library, three CD fields fill four.
        std::vector<UInt32> mDefaults;
        std::vector<UInt32> mVisibleIdentification;
        const char* mMessage;
    } cases[] = {
        {"file name",
         0,
         {'LNam', 'FlNm', 'IGNR', 'IGNR', 'IGNR', 'IGNR'},
         {'IGNR', 'LNam', 'FlNm'},
         "mMessageFilenameTextField"},
        {"CD in one field",
         1,
         {'LNam', 'DBdt', 'IGNR', 'IGNR', 'IGNR', 'IGNR'},
         {'IGNR', 'LNam', 'DBdt'},
         "mMessageCDName_Track_IndexTextField"},
        {"CD in three fields",
         2,
         {'LNam', 'DBdi', 'DBtr', 'DBin', 'IGNR', 'IGNR'},
         {'IGNR', 'LNam', 'DBdi', 'DBtr', 'DBin'},
         "mMessageCDNameTrackIndexTextField"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // The cases differ only in the identification button clicked on the way to this window.
        openFields("in.txt", mLeaf.get(), c.mAssetButton);
        EXPECT_EQ(kinds(), c.mDefaults);
        ASSERT_EQ(fields()->columnRecords().size(),
                  size_t(MetadataImporterIdentifyFieldsWindow::kFieldCount));
        MetadataImporterIdentifyFieldsColumnRecord* record = fields()->columnRecords()[0];
        std::vector<UInt32> visible;
        std::vector<std::string> families;
        // Top-level items are of two sorts: those with a submenu are families, the others are the
        // identification items. Hidden items are passed over, as the menu may hold items that do
        // not belong to the method chosen.
        for (QAction* item : record->popUpButton()->popUpMenu()->actions()) {
            if (item->menu() != nullptr) {
                families.push_back(item->text().toStdString());
                for (QAction* sub : item->menu()->actions()) {
                    UInt32 id = sub->data().value<quint32>();
                    // These four kinds find an asset by its place on a CD. They belong to the
                    // identification items and may not turn up in a family as something to write.
                    EXPECT_TRUE(id != 'DBdi' && id != 'DBdt' && id != 'DBtr' && id != 'DBin') << id;
                    const CMetadataItem* metadataItem = CDatabase::getMetadataRegistry().getItem(id);
                    ASSERT_NE(metadataItem, nullptr);
                    // An item that cannot be edited could not take the imported value.
                    EXPECT_TRUE(metadataItem->isEditable());
                }
            } else if (!item->isSeparator() && item->isVisible())
                visible.push_back(item->data().value<quint32>());
        }
        EXPECT_EQ(visible, c.mVisibleIdentification);
        // The tag and asset families that have an editable item to offer, in the registry's name order.
        std::vector<std::string> expected;
        const CHYMetadataRegistry& registry = CDatabase::getMetadataRegistry();
        TPtrArray<const SMetadataFamily*> all =
            registry.getFamilies(0x81, CMetadataRegistry::kListFlagSortByName);
        for (UInt32 i = 0; i < all.getCount(); i++) {
            // Only editable items are asked for, so a family without one gives an empty list here
            // and is left out.
            TPtrArray<const CMetadataItem*> items =
                registry.getItemsOfFamily(all[i]->mFamilyID, CMetadataRegistry::kListFlagEditable, 0);
            bool offered = false;
            for (UInt32 j = 0; j < items.getCount(); j++) {
                UInt32 id = items[j]->getItemID();
                // One item other than the four is enough. A family whose editable items are all
                // among the four would leave an empty submenu and is not expected.
                offered |= id != 'DBdi' && id != 'DBdt' && id != 'DBtr' && id != 'DBin';
            }
            if (offered)
                expected.push_back(all[i]->mName.getUTF8String());
        }
        EXPECT_FALSE(families.empty());
        EXPECT_EQ(families, expected);
        // Exactly one of the six messages may show: the first three belong to this flow, the other
        // three to the session flow. The name is made a std::string because comparing two char
        // pointers would compare addresses.
        for (const char* message :
             {"mMessageFilenameTextField", "mMessageCDName_Track_IndexTextField",
              "mMessageCDNameTrackIndexTextField", "mMessageLibraryFilenameTextField",
              "mMessageLibraryCDName_Track_IndexTextField", "mMessageLibraryCDNameTrackIndexTextField"})
            EXPECT_EQ(child(fields(), message)->isVisible(), std::string(message) == c.mMessage) << message;
        // No field holds a metadata item yet.
        EXPECT_FALSE(importEnabled());
        // The arguments are the line of the file and the field in it, both from 0. The next two
        // lines ask for a line and a field the file does not have and get an empty string.
        EXPECT_EQ(fields()->objectValue(0, 1).toStdString(), "a.wav");
        EXPECT_EQ(fields()->objectValue(1, 1).toStdString(), "");
        EXPECT_EQ(fields()->objectValue(0, 5).toStdString(), "");
        uitest::saveGrab(fields(), c.mName);
        // Each case starts with an empty queue of answers.
        mAnswers.clear();
        // Cancel ends the flow, but the delegate hears of it from the event loop, so the test has
        // to run the loop until the call arrives.
        click(fields(), "cancelButton");
        ASSERT_TRUE(uitest::pumpUntil([this] { return mDelegate.mCalls == 1; }));
        mDelegate.mCalls = 0;
        // The delegate has deleted the old controller. The new one goes into the same pointer,
        // which the delegate still watches, and only needs its delegate set.
        mController = std::make_unique<MetadataImporterController>();
        mController->setDelegate(&mDelegate);
    }
}

// In the database flow a valid choice has the file name exactly once and at least one metadata
// item; the library column may be left out.
TEST_F(MetadataImport, ImportIsEnabledExactlyForAValidChoice)
{
    writeFile("in.txt", "Sounds\ta.wav\tone\n");
    struct SCase
    {
        const char* mName;
        std::vector<UInt32> mChoices; // from field 0
        bool mEnabled;
    } cases[] = {
        {"library, file name, title", {'LNam', 'FlNm', kTitle}, true},
        {"file name twice", {'LNam', 'FlNm', 'FlNm', kTitle}, false},
        {"no metadata", {'LNam', 'FlNm', 'IGNR'}, false},
        {"no file name", {'LNam', 'IGNR', kTitle}, false},
        {"file name and title, no library", {'IGNR', 'FlNm', kTitle}, true},
    };
    openFields("in.txt", mLeaf.get());
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // All six fields are set in every case, those past the list to IGNR, so that nothing of
        // the previous case remains.
        for (size_t i = 0; i < fields()->columnRecords().size(); i++)
            choose(fields()->columnRecords()[i], (i < c.mChoices.size()) ? c.mChoices[i] : UInt32('IGNR'));
        EXPECT_EQ(importEnabled(), c.mEnabled);
    }
    // A choice inside a family submenu shows the family in the pop-up and the item beside it.
    MetadataImporterIdentifyFieldsColumnRecord* record = fields()->columnRecords()[2];
    // Set through the submenu again, so the texts below do not depend on what the last case left
    // in this field.
    choose(record, kTitle);
    const SMetadataFamily* family = CDatabase::getMetadataRegistry().getFamilyOfItem(kTitle);
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(record->popUpButton()->text().toStdString(), family->mName.getUTF8String());
    EXPECT_EQ(record->textField()->text().toStdString(),
              CDatabase::getMetadataRegistry().getItem(kTitle)->getName(0).getUTF8String());
    // IGNR lies at the top level of the menu, so its name moves into the pop-up itself and the
    // text beside it is emptied.
    choose(record, 'IGNR');
    EXPECT_EQ(record->textField()->text().toStdString(), "");
    EXPECT_EQ(record->popUpButton()->text().toStdString(), "Ignore");
    uitest::saveGrab(fields(), "chosen");

    // Tab goes from pop-up to pop-up in field order.
    fields()->columnRecords()[0]->popUpButton()->setFocus(Qt::TabFocusReason);
    for (size_t i = 1; i < fields()->columnRecords().size(); i++) {
        // The key goes to whichever widget has the focus, so one wrong step would also throw off
        // those after it.
        QTest::keyClick(fields()->focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(fields()->focusWidget(), fields()->columnRecords()[i]->popUpButton()) << i;
    }
    // After the sixth pop-up the focus leaves the fields for the buttons.
    QTest::keyClick(fields()->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(fields()->focusWidget()->objectName().toStdString(), "cancelButton");
}

// The session flow runs in sheets on a parent window. Unlike the database flow, it needs the
// library column, because the session has several libraries and no single one is chosen.
TEST_F(MetadataImport, ConvertSessionNeedsALibraryColumn)
{
    writeFile("in.txt", "/x\ta.wav\tone\n");
    // The controller is given pointers to this widget and to the session. Cancelling at the end of
    // the test deletes the controller while both are still alive.
    QWidget parent;
    parent.resize(600, 400);
    parent.show();
    CAudioConvertSession session;
    std::filesystem::create_directories(pathOf("Other"));
    // Neither sound file is written to disk; the paths alone are enough for the session to sort
    // them.
    CFileX first(CURLX(CString(pathOf("Sounds/a.wav")), false, CURLX::kPathStylePOSIX));
    CFileX second(CURLX(CString(pathOf("Other/b.wav")), false, CURLX::kPathStylePOSIX));
    TPtrArray<CFileX*> files;
    files.add(&first);
    files.add(&second);
    session.addFiles(files);
    // One library for each folder the files are in: Sounds and Other.
    ASSERT_EQ(session.getLibraries().getCount(), 2u);
    mController->beginForAudioConvertSession(&session, &parent);
    QDialog* window = mController->metadataImporterSetupForAudioConvertSessionWindow();
    EXPECT_EQ(CPresenter::getSheet(&parent), window);
    CMetadataImporter* importer = mController->metadataImporter();
    // The library settings are made as the flow begins, with no button clicked: this window does
    // not ask about child libraries or a separator.
    EXPECT_EQ(importer->getLibraryMatchMethod(), 3u);
    EXPECT_EQ(importer->getTreePathSeparator().getUTF8String(), "/");
    ASSERT_EQ(importer->getLibraries().getCount(), 2u);
    // The importer holds the session's libraries themselves, in the same order, so what it changes
    // is what the session sees.
    EXPECT_EQ(importer->getLibraries()[0], session.getLibraries()[0]);
    EXPECT_EQ(importer->getLibraries()[1], session.getLibraries()[1]);
    uitest::saveGrab(window, "setup");

    // A cancelled template panel brings the set-up sheet back.
    answerFilePanel(std::string());
    click(window, "mTemplateFileGenerateButton");
    // Sheets change places from the event loop, not within the click, so the test waits for the
    // wanted one.
    ASSERT_TRUE(uitest::pumpUntil([&] { return CPresenter::getSheet(&parent) == window; }));

    answerFilePanel(pathOf("in.txt"));
    click(window, "mSelectFileButton");
    ASSERT_TRUE(uitest::pumpUntil([&] { return CPresenter::getSheet(&parent) == fields(); }));
    EXPECT_TRUE(child(fields(), "mMessageLibraryFilenameTextField")->isVisible());
    // In this flow the column holds the path of a folder, and the first field's caption says so.
    EXPECT_EQ(fields()->columnRecords()[0]->popUpButton()->text().toStdString(), "Library Folder Path");
    // Leaves file name and title without a library, a choice the database flow accepts and this
    // one refuses.
    choose(fields()->columnRecords()[0], 'IGNR');
    choose(fields()->columnRecords()[2], kTitle);
    EXPECT_FALSE(importEnabled());
    // Putting the library back is the only change, so it alone turns the button on.
    choose(fields()->columnRecords()[0], 'LNam');
    EXPECT_TRUE(importEnabled());

    // The confirmation is a sheet too; its third button ends the flow.
    answerAlert("Cancel");
    click(fields(), "mImportButton");
    ASSERT_TRUE(uitest::pumpUntil([this] { return mDelegate.mCalls == 1; }));
    // The delegate deleted the controller through the fixture's pointer; the check below makes
    // sure that no sheet stays behind on the parent.
    EXPECT_EQ(mController, nullptr);
    EXPECT_FALSE(CPresenter::hasSheet(&parent));
}

// Saved kinds are checked on loading, and the importer and the pop-ups must agree on the result; a
// kind the pop-up cannot show may not be imported unseen.
TEST_F(MetadataImport, SavedChoicesComeBackAndWhatIsShownIsWhatIsImported)
{
    writeFile("in.txt", "Sounds\ta.wav\tone\n");
    TNumericArray<UInt32> saved(8);
    // Field 2 a title, field 3 an item no menu offers, then more than the window has fields.
    for (UInt32 kind : std::vector<UInt32>{'LNam', 'FlNm', kTitle, 'Zzzz', 'IGNR', kComments, kTitle, kTitle})
        saved.add(kind);
    // Has to be in place before the window opens, as that is when the choices are read.
    CPreferences::setUInt32Array(kColumnSelectionsPref, saved);
    openFields("in.txt", mLeaf.get());
    // Of the eight saved kinds the first six count. Zzzz in field 3 becomes IGNR, while the
    // comments in field 5 keep their place; the two titles after them are dropped.
    EXPECT_EQ(kinds(), (std::vector<UInt32>{'LNam', 'FlNm', kTitle, 'IGNR', 'IGNR', kComments}));
    EXPECT_EQ(fields()->columnRecords()[3]->popUpButton()->text().toStdString(), "Ignore");
    EXPECT_TRUE(importEnabled());

    // Import stores the choices; the confirmation's second button goes back to the fields.
    choose(fields()->columnRecords()[5], 'IGNR');
    answerAlert("Back", "confirmation");
    // The button stores the choices before the confirmation is answered, so they are kept even
    // though the import does not go ahead.
    click(fields(), "mImportButton");
    EXPECT_TRUE(fields()->isVisible());
    TNumericArray<UInt32> stored = CPreferences::getUInt32Array(kColumnSelectionsPref);
    ASSERT_GE(stored.getCount(), 3u);
    EXPECT_EQ(stored[2], kTitle);
    // The saved list had the comments here; IGNR shows that the change made just before the click
    // was stored.
    EXPECT_EQ(stored[5], UInt32('IGNR'));
    EXPECT_EQ(mAlertTexts.size(), 1u);

    // Back reopens the file panel, whose Cancel returns to the set-up window.
    answerFilePanel(std::string());
    // The panel comes up inside this click, takes the cancelling answer queued above, and the
    // set-up window is back when the click returns.
    click(fields(), "backButton");
    EXPECT_FALSE(fields()->isVisible());
    EXPECT_TRUE(setup()->isVisible());
    EXPECT_EQ(mPanelTitles.back(), "Choose the tab- or comma-delimited file to import");
    // Going back twice is not an end of the flow.
    EXPECT_EQ(mDelegate.mCalls, 0);
}

// Whole imports in the database flow: files written by Python's csv module in both dialects change the
// title of the three assets they name, out of five; the delegate, which deletes the controller, is told
// from the loop once the progress window is down.
TEST_F(MetadataImport, FilesWrittenByPythonUpdateTheirAssets)
{
    // The tab format needs no quotes around "new, a", but the comma format does, so the two passes
    // reach the same titles by different ways.
    const char* dialects[] = {"excel-tab", "excel"};
    for (const char* dialect : dialects) {
        SCOPED_TRACE(dialect);
        // The first pass has changed three of the titles; without this the second could pass
        // without importing anything.
        for (CMediaAsset* asset : mAssets)
            asset->setString(kTitle, CString("old"));
        // Both files end in .txt, so the comma file is read correctly without help from its
        // extension.
        std::string file = pathOf(std::string("in-") + dialect + ".txt");
        // The script writes a row of column titles, the rows for a, c and e, and a row for zz.wav.
        // The rows say Leaf although Sounds is selected: under the window's starting settings the
        // library column does not keep them from matching.
        testcommand::sRun("python3 -c 'import csv,sys\nw=csv.writer(open(sys.argv[1],\"w\",newline=\"\"),"
                          "dialect=sys.argv[2])\nw.writerow([\"Library\",\"File\",\"Title\"])\n"
                          "for n in \"ace\": w.writerow([\"Leaf\", n+\".wav\", \"new, \" + n])\n"
                          "w.writerow([\"Leaf\", \"zz.wav\", \"nobody\"])' " +
                          file + " " + dialect);
        // The previous pass ended with the delegate deleting its controller, so each pass needs a
        // new one.
        mController = std::make_unique<MetadataImporterController>();
        mController->setDelegate(&mDelegate);
        mDelegate.mCalls = 0;
        mController->beginForDatabaseWithHYMetadataRegistry(&CDatabase::getMetadataRegistry());
        setup()->hyMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(nullptr, mSounds.get());
        answerFilePanel(file);
        click(setup(), "mSelectFileButton");
        ASSERT_TRUE(fields()->isVisible());
        EXPECT_EQ(fields()->objectValue(1, 2).toStdString(), "new, a");
        choose(fields()->columnRecords()[2], kTitle);
        // Fetched before the import starts. The pointer is good until the loop runs the delegate,
        // which deletes the controller.
        MetadataImporterProgressWindow* progress = mController->metadataImporterProgressWindow();
        mAlertTexts.clear();
        answerAlert("Import");
        // The row of column titles and the row of a file no asset has.
        answerAlert("OK", std::string("unmatched-") + dialect);
        click(fields(), "mImportButton");
        // The click returns with the import only started; the job itself runs as the loop is
        // pumped.
        EXPECT_TRUE(progress->isVisible());
        uitest::saveGrab(progress, dialect);
        ASSERT_TRUE(uitest::pumpUntil([this] { return mDelegate.mCalls == 1; }));
        EXPECT_EQ(mAlertTexts,
                  (std::vector<std::string>{"Import the metadata now?", "2 rows matched no asset."}));
        EXPECT_EQ(mController, nullptr);
        // Five rows were read and two matched nothing, which leaves the three assets a, c and e.
        EXPECT_EQ(mDelegate.mModifiedCount, 3u);
        std::vector<std::string> titles;
        for (CMediaAsset* asset : mAssets)
            titles.push_back(asset->getString(kTitle).getUTF8String());
        EXPECT_EQ(titles, (std::vector<std::string>{"new, a", "old", "new, c", "old", "new, e"}));
        // Lets the loop run on a little to show that the delegate is not called a second time.
        uitest::pumpFor(0.05);
        EXPECT_EQ(mDelegate.mCalls, 1);
    }
}

// A comma-separated file is read as it is written: a doubled quote inside quotes is one quote, and the
// rows of the program's own list export (quotes doubled, line breaks kept between the quotes) come back
// whole, in the fields window and in the assets; every row matched, so the import ends without a word.
TEST_F(MetadataImport, QuotedFieldsArriveWhole)
{
    // Each title tries another difficulty: a comma with quotes, quotes before a comma, a single
    // line break, an empty line between two CR LF pairs, and a title made of quotes alone.
    const std::vector<std::string> titles = {"Loop, the \"one\"", "Say \"hi\", then go", "Line one\nline two",
                                             "Two\r\n\r\nparagraphs", "\"\""};
    // The first row as a person types it; the others as the list's export writes them.
    std::string text = "Sounds,a.wav,\"Loop, the \"\"one\"\"\"\n";
    const char* names[] = {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"};
    // Starts at 1 because row 0 is already in the text, typed by hand.
    for (size_t i = 1; i < titles.size(); i++)
        text +=
            CommaSeparatedText::line({"Sounds", names[i], QString::fromStdString(titles[i])}).toStdString();
    writeFile("in.csv", text);
    openFields("in.csv", mSounds.get());
    EXPECT_EQ(fields()->objectValue(0, 2).toStdString(), titles[0]);
    EXPECT_EQ(fields()->objectValue(1, 2).toStdString(), titles[1]);
    // The break in the title belongs to the field, so the value holds both of its lines and the
    // row does not end at the break.
    EXPECT_EQ(fields()->objectValue(2, 2).toStdString(), titles[2]);
    EXPECT_EQ(fields()->objectValue(2, 1).toStdString(), "c.wav");
    uitest::saveGrab(fields(), "quoted");
    choose(fields()->columnRecords()[2], kTitle);
    // The only answer queued. An alert about unmatched rows would find the queue empty and fail
    // the test.
    answerAlert("Import");
    click(fields(), "mImportButton");
    ASSERT_TRUE(uitest::pumpUntil([this] { return mDelegate.mCalls == 1; }));
    EXPECT_EQ(mAlertTexts, (std::vector<std::string>{"Import the metadata now?"}));
    EXPECT_EQ(mDelegate.mModifiedCount, 5u);
    // The assets were made in the order a to e, the same order as the rows, so one index serves
    // both lists.
    for (size_t i = 0; i < titles.size(); i++)
        EXPECT_EQ(mAssets[i]->getString(kTitle).getUTF8String(), titles[i]) << i;
}

// The step shows six fields of each line, every one in sight, and the sixth is read like the first: a title
// there reaches the assets its rows name. Fields past the sixth are not offered.
TEST_F(MetadataImport, SixFieldsAreShownAndTheSixthIsImported)
{
    std::string text;
    // Eight fields a line: library, file, three fillers, the sixth that is to be imported, and two
    // more than the window offers.
    for (const char* name : {"a", "b", "c"})
        text += std::string("Sounds\t") + name + ".wav\t3\t4\t5\tsixth " + name + "\tseventh\teighth\n";
    writeFile("in.txt", text);
    openFields("in.txt", mSounds.get());
    // The window's rows stand for fields, not for lines of the file: eight fields in three lines
    // still give six rows.
    ASSERT_EQ(fields()->numberOfRows(), 6);
    ASSERT_EQ(fields()->columnRecords().size(), 6u);
    // The window's rectangle in its own coordinates; the widgets below are mapped to the same
    // coordinates before they are compared.
    const QRect window = fields()->rect();
    for (MetadataImporterIdentifyFieldsColumnRecord* record : fields()->columnRecords()) {
        QWidget* popUp = record->popUpButton();
        EXPECT_TRUE(popUp->isVisible());
        // The pop-up's whole rectangle has to lie inside, so one that is cut off at an edge fails
        // even though Qt calls it visible.
        EXPECT_TRUE(window.contains(QRect(popUp->mapTo(fields(), QPoint()), popUp->size())))
            << record->columnIndex();
    }
    // The sixth field of each of the three lines, under the sixth field's pop-up.
    QWidget* sixthPopUp = fields()->columnRecords()[5]->popUpButton();
    for (const char* name : {"a", "b", "c"}) {
        SCOPED_TRACE(name);
        // The labels are found by their text, which differs for each line, so every one of the
        // three lines must have its own label in sight.
        QLabel* shown = nullptr;
        for (QLabel* label : fields()->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == QString("sixth ") + name)
                shown = label;
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(window.contains(QRect(shown->mapTo(fields(), QPoint()), shown->size())));
        // Compares the heights of the two centres: for a pop-up 24 high they must be less than 12
        // apart, which puts the value in the same row as its pop-up.
        EXPECT_LT(std::abs(shown->mapTo(fields(), shown->rect().center()).y() -
                           sixthPopUp->mapTo(fields(), sixthPopUp->rect().center()).y()),
                  sixthPopUp->height() / 2);
    }
    // Compared with an empty list instead of testing for emptiness, so a failure prints which
    // controls overlap.
    EXPECT_EQ(uitest::overlappingControls(fields()), std::vector<std::string>());
    uitest::saveGrab(fields(), "six-fields");

    // The other fields keep their defaults: library, file name and three ignored, so the fillers
    // 3, 4 and 5 go nowhere.
    choose(fields()->columnRecords()[5], kTitle);
    answerAlert("Import");
    click(fields(), "mImportButton");
    ASSERT_TRUE(uitest::pumpUntil([this] { return mDelegate.mCalls == 1; }));
    std::vector<std::string> titles;
    for (CMediaAsset* asset : mAssets)
        titles.push_back(asset->getString(kTitle).getUTF8String());
    // No row names d.wav or e.wav, so their titles stay as they were.
    EXPECT_EQ(titles, (std::vector<std::string>{"sixth a", "sixth b", "sixth c", "old", "old"}));
}

// With no match at all the closing alert has a text of its own in place of the count of unmatched
// rows.
TEST_F(MetadataImport, AnImportThatMatchesNothingSaysSo)
{
    writeFile("in.txt", "Leaf\tnothing.wav\tx\n");
    // Leaf has no assets, so no row could match, whatever file it names.
    openFields("in.txt", mLeaf.get());
    choose(fields()->columnRecords()[2], kTitle);
    answerAlert("Import");
    answerAlert("OK", "no-match");
    click(fields(), "mImportButton");
    ASSERT_TRUE(uitest::pumpUntil([this] { return mDelegate.mCalls == 1; }));
    EXPECT_EQ(mAlertTexts,
              (std::vector<std::string>{"Import the metadata now?", "No sound file was updated."}));
    // The delegate is called even so, with an empty array: the end of the flow is reported whether
    // or not anything changed.
    EXPECT_EQ(mDelegate.mModifiedCount, 0u);
}

// The job's end arrives from inside its own step: the controller answers it at once and leaves the
// progress window and the delegate, which deletes the controller and the job, to the next turn of the loop.
TEST_F(MetadataImport, TheEndOfTheJobReachesTheDelegateFromTheLoop)
{
    // No file is opened and no job started; the test sends the controller the events that a job
    // would send.
    mController->beginForDatabaseWithHYMetadataRegistry(&CDatabase::getMetadataRegistry());
    CEvent progress(kMetadataImporterProgressEventKind);
    UInt32 matched = 2;
    // The event takes the parameter's size in bytes, 4 for a UInt32, and a pointer to the value.
    progress.setParameter(kMetadataImporterMatchedCountParameter, kEventParameterTypeUInt32, 4, &matched);
    EXPECT_EQ(mController->handleEvent(progress), kNoError);
    EXPECT_EQ(mController->totalAssetsUpdated(), 2u);
    EXPECT_EQ(mController->handleEvent(CEvent(kMetadataImporterFinishedEventKind)), kNoError);
    // Handling the end event must not call the delegate: that would delete the controller while
    // its own handleEvent is still running.
    EXPECT_EQ(mDelegate.mCalls, 0);
    EXPECT_NE(mController, nullptr);
    // An event of another kind is passed on as not handled, even while the end of the job is
    // pending. The cast gives both sides of the comparison the same type.
    EXPECT_EQ(mController->handleEvent(CEvent('Othr')), UInt64(kEventNotHandledResult));
    ASSERT_TRUE(uitest::pumpUntil([this] { return mDelegate.mCalls == 1; }));
    EXPECT_EQ(mController, nullptr);
}

// Works the progress window's buttons while a job is really running, and ends the job before it is
// through.
TEST_F(MetadataImport, ProgressShowsTheReportAndStopEnds)
{
    std::string text = "Lib\tFile\tTitle\n";
    // Enough rows to keep the job busy while the test waits for the first report and presses the
    // buttons.
    for (int i = 0; i < 4000; i++)
        text += "Leaf\ta.wav\tt" + std::to_string(i) + "\n";
    writeFile("in.txt", text);
    openFields("in.txt", mLeaf.get());
    choose(fields()->columnRecords()[2], kTitle);
    // Only the confirmation is answered: a stopped import closes without a closing alert, and one
    // coming up would fail the test.
    answerAlert("Import");
    click(fields(), "mImportButton");
    MetadataImporterProgressWindow* progress = mController->metadataImporterProgressWindow();
    // This label is empty until the job's first report, so its text shows that the job has begun
    // to work through the rows.
    ASSERT_TRUE(uitest::pumpUntil(
        [&] { return static_cast<QLabel*>(metadataImporterViewWithTag(progress, 201))->text() != ""; }));
    EXPECT_EQ(static_cast<QLabel*>(metadataImporterViewWithTag(progress, 101))->text().toStdString(),
              "Library:");
    EXPECT_EQ(static_cast<QLabel*>(metadataImporterViewWithTag(progress, 102))->text().toStdString(),
              "Filename:");
    EXPECT_EQ(static_cast<QLabel*>(metadataImporterViewWithTag(progress, 104))->text().toStdString(), "");
    // Pause and Resume take turns: only the one that can be used at the moment is in sight.
    click(progress, "mPauseButton");
    EXPECT_FALSE(child(progress, "mPauseButton")->isVisible());
    EXPECT_TRUE(child(progress, "mResumeButton")->isVisible());
    uitest::saveGrab(progress, "paused");
    // Resumed first, so that Stop meets a running job and not a paused one.
    click(progress, "mResumeButton");
    click(progress, "stopButton");
    // The window closes within the click, while the delegate is told from the loop; the window
    // pointer may not be used after the pumping below.
    EXPECT_FALSE(progress->isVisible());
    ASSERT_TRUE(uitest::pumpUntil([this] { return mDelegate.mCalls == 1; }));
    EXPECT_EQ(mController, nullptr);
}

} // namespace
