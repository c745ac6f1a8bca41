/*
 * Runs the settings window of each file format against a stored settings record and checks what
 * the record holds afterwards. A test puts a record into the shared media info, calls the format's
 * procedure, works the window's controls, and reads the record back. The modal procedures block
 * until their window ends, so the test's actions are queued on a timer first and run inside the
 * procedure's own event loop. A table covers the behaviour the formats share, such as defaults,
 * cancel, OK and the custom extension; the remaining tests look at single formats and at how focus
 * and the custom field work together.
 */
#include "PanelsTestSupport.h"
#include "media/aiff/AIFFMediaFileSettings.h"
#include "media/au/CAUMediaFile.h"
#include "media/flac/FLACMediaFileSettings.h"
#include "media/mp3/SMP3MediaFileSettings.h"
#include "media/mp4/SMP4MediaFileSettings.h"
#include "media/ogg/COggMediaFile.h"
#include "media/sd2/CSD2MediaFile.h"
#include "media/wave/WAVEMediaFileSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

using namespace panelstest;

namespace {

using FileSettingsProcedure = void (*)(const SFileSettingsWindowContext&, UInt32);

// One media info serves every format here, although it is made as 'WAVE'. Each test replaces its
// settings record before calling a procedure, so nothing carries over from the info's creation.
class FileSettingsWindowsTest : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        startMediaWithPanels();
        mInfo = makeFileMediaInfo('WAVE', 'NONE', 16, 44100, 2);
    }

    // Runs the procedure with its window shown; act gets the window once it is up and ends it.
    void runModal(FileSettingsProcedure procedure, const std::function<void(MediaFileSettingsWindow*)>& act)
    {
        // The timer is queued before the call because the procedure does not return while its
        // window is up; the callback fires once the modal loop runs. The act must close the
        // window, or the procedure would keep waiting. The flag catches a procedure that returns
        // without ever showing one.
        bool acted = false;
        QTimer::singleShot(0, [&] {
            // Checks the type as well as visibility, since the active modal widget can be null or
            // something else for a moment. If the wait fails, the assertion leaves only this
            // callback and the act is not run.
            ASSERT_TRUE(uitest::pumpUntil([] {
                auto* window = dynamic_cast<MediaFileSettingsWindow*>(QApplication::activeModalWidget());
                return window != nullptr && window->isVisible();
            }));
            auto* window = dynamic_cast<MediaFileSettingsWindow*>(QApplication::activeModalWidget());
            acted = true;
            act(window);
        });
        procedure(SFileSettingsWindowContext{mInfo.get()}, kShowSettingsWindowModal);
        EXPECT_TRUE(acted);
    }

    std::unique_ptr<CFileMediaInfo> mInfo;
};

// One row of the format table: which procedure to call and what to expect of its window and
// record. The records come from function pointers so that each use builds fresh data.
struct SMember
{
    // Expected as the window's object name, and also used to label failures and saved images.
    const char* mNib;
    FileSettingsProcedure mProcedure;
    CData (*mDefaults)();
    // A record of this type with the extension "zz" typed, and the custom row or the first row chosen.
    CData (*mRecord)(bool custom);
    // Rows in the extension matrix. The custom row is the last one, so its index is this count
    // less one.
    int mRows;
};

template <typename Record> CData sDefaults()
{
    // A default-constructed record, serialized: what the defaults mode is expected to store.
    return Record().getData();
}

// The record with "zz" typed and the custom choice (or the first row's) stored in the field.
template <typename Record, auto Field, auto CustomChoice> CData sRecord(bool custom)
{
    Record record;
    // The first row is the value 0 in the type of the custom choice, so the same line gives 0 for
    // a numeric field and false for a flag such as mUseCustomExtension.
    record.*Field = custom ? CustomChoice : decltype(CustomChoice)(0);
    // Set for both choices: pressing OK with a standard row still stores the text left in the
    // custom field, so the expected record has "zz" either way.
    record.mCustomExtension = CString("zz");
    return record.getData();
}

// OK stores the window's initial large-file item, RF64.
CData sWAVERecord(bool custom)
{
    SWAVEMediaFileSettings record;
    record.mFileExtensionChoice = custom ? kWAVEFileExtensionCustom : kWAVEFileExtensionWav;
    // The two kinds differ on purpose. The record read has 'WAVE', which has to survive a cancel,
    // while the record expected after OK has the 'RF64' that the window puts in its place.
    record.mLargeFileKind = custom ? 'WAVE' : 'RF64';
    record.mCustomExtension = CString("zz");
    return record.getData();
}

// The custom choices are cast to the exact type of their field, because they are template
// arguments and the zero above takes its type from them. Broadcast WAVE and WAVE share a record
// whose custom value is 4: that is the last of five rows in one window, but row 2 of three in the
// other.
const SMember kMembers[] = {
    {"AIFFMediaFileUI", showAIFFMediaFileSettings, sDefaults<SAIFFMediaFileSettings>,
     sRecord<SAIFFMediaFileSettings, &SAIFFMediaFileSettings::mFileExtensionChoice, SInt32(2)>, 3},
    {"AUMediaFileUI", showAUMediaFileSettings, sDefaults<SAUMediaFileSettings>,
     sRecord<SAUMediaFileSettings, &SAUMediaFileSettings::mExtensionChoice, UInt8(1)>, 2},
    {"BroadcastWAVEMediaFileUI", showBroadcastWAVEMediaFileSettings, sDefaults<SWAVEMediaFileSettings>,
     sWAVERecord, 5},
    {"FLACMediaFileUI", showFLACMediaFileSettings, sDefaults<SFLACMediaFileSettings>,
     sRecord<SFLACMediaFileSettings, &SFLACMediaFileSettings::mUseCustomExtension, true>, 2},
    {"MP3MediaFileUI", showMP3MediaFileSettings, sDefaults<SMP3MediaFileSettings>,
     sRecord<SMP3MediaFileSettings, &SMP3MediaFileSettings::mExtensionChoice, UInt32(1)>, 2},
    {"MP4MediaFileUI", showMP4MediaFileSettings, sDefaults<SMP4MediaFileSettings>,
     sRecord<SMP4MediaFileSettings, &SMP4MediaFileSettings::mExtensionChoice, UInt8(1)>, 2},
    {"OggMediaFileUI", showOggMediaFileSettings, sDefaults<SOggMediaFileSettings>,
     sRecord<SOggMediaFileSettings, &SOggMediaFileSettings::mUseCustomExtension, true>, 2},
    {"SD2MediaFileUI", showSD2MediaFileSettings, sDefaults<SSD2MediaFileSettings>,
     sRecord<SSD2MediaFileSettings, &SSD2MediaFileSettings::mExtensionChoice, UInt8(1)>, 2},
    {"WAVEMediaFileUI", showWAVEMediaFileSettings, sDefaults<SWAVEMediaFileSettings>, sWAVERecord, 3},
};

// Takes each format through three rounds on the same info: defaults, cancel, then OK. The OK round
// starts from the custom record that the cancelled round left in place, so its expected result
// depends on the cancel having worked.
TEST_F(FileSettingsWindowsTest, EveryMemberStoresItsNewestRecordShowsItsWindowAndKeepsTheRecordOnCancel)
{
    for (const SMember& member : kMembers) {
        SCOPED_TRACE(member.mNib);
        // Defaults mode on an empty record: the newest record, byte for byte.
        mInfo->setFileSettings(CData());
        // Called directly and not through runModal: this mode stores the record and returns
        // without a window to act on.
        member.mProcedure(SFileSettingsWindowContext{mInfo.get()}, kShowSettingsWindowDefaults);
        EXPECT_EQ(mInfo->getFileSettings(), member.mDefaults());

        // The window shows the stored custom choice; changing it and cancelling keeps the record read.
        mInfo->setFileSettings(member.mRecord(true));
        runModal(member.mProcedure, [&](MediaFileSettingsWindow* window) {
            EXPECT_EQ(window->objectName(), member.mNib);
            EXPECT_EQ(window->mFileExtensionMatrix->numberOfRows(), member.mRows);
            EXPECT_EQ(window->mFileExtensionMatrix->selectedRow(), member.mRows - 1);
            EXPECT_EQ(window->mFileExtensionTextField->text(), "zz");
            // With the custom row stored, the window opens with the insertion point already in the
            // custom field.
            EXPECT_EQ(window->focusWidget(), window->mFileExtensionTextField);
            uitest::saveGrab(window, member.mNib);
            // Changes both the row and the text before Escape, so a window that wrote either one
            // early would alter the record compared below.
            window->mFileExtensionMatrix->cellAtRow(0)->click();
            window->mFileExtensionTextField->setText("other");
            QTest::keyClick(window, Qt::Key_Escape);
        });
        EXPECT_EQ(mInfo->getFileSettings(), member.mRecord(true));

        // OK takes the first row.
        runModal(member.mProcedure, [&](MediaFileSettingsWindow* window) {
            window->mFileExtensionMatrix->cellAtRow(0)->click();
            // Choosing a standard row has to take the focus out of the custom field, since focus
            // there goes with the custom row.
            EXPECT_NE(window->focusWidget(), window->mFileExtensionTextField);
            window->mOKButton->click();
        });
        EXPECT_EQ(mInfo->getFileSettings(), member.mRecord(false));
    }
}

TEST_F(FileSettingsWindowsTest, ThePanelsInstallTheNineFileWindowsAndLeaveAMRNBAndMovieEmpty)
{
    // Filled in by startMediaWithPanels during SetUp. Comparing addresses catches two formats
    // swapped by mistake, which a check for null alone would miss.
    const SSettingsWindowHooks& hooks = CSettingsWindowHooks::getHooks();
    EXPECT_EQ(hooks.mShowAIFFSettings, &showAIFFMediaFileSettings);
    EXPECT_EQ(hooks.mShowAUSettings, &showAUMediaFileSettings);
    EXPECT_EQ(hooks.mShowBroadcastWAVESettings, &showBroadcastWAVEMediaFileSettings);
    EXPECT_EQ(hooks.mShowFLACFileSettings, &showFLACMediaFileSettings);
    EXPECT_EQ(hooks.mShowMP3Settings, &showMP3MediaFileSettings);
    EXPECT_EQ(hooks.mShowMPEG4Settings, &showMP4MediaFileSettings);
    EXPECT_EQ(hooks.mShowOggSettings, &showOggMediaFileSettings);
    EXPECT_EQ(hooks.mShowSD2Settings, &showSD2MediaFileSettings);
    EXPECT_EQ(hooks.mShowWAVESettings, &showWAVEMediaFileSettings);
    EXPECT_EQ(hooks.mShowAMRNBSettings, nullptr);
    EXPECT_EQ(hooks.mShowMovieSettings, nullptr);
    // Through the engine's forwarder, as the registry's write info calls it.
    mInfo->setFileSettings(CData());
    CSettingsWindowHooks::showMP3Settings(SFileSettingsWindowContext{mInfo.get()},
                                          kShowSettingsWindowDefaults);
    EXPECT_EQ(mInfo->getFileSettings(), SMP3MediaFileSettings().getData());
}

// The plain WAVE window has three rows for a choice that can also be 2 or 3. Those values have no
// row here, so they show row 0, and pressing OK without touching anything then stores 0. In the
// last case, stored 4 shows row 2; choosing row 1 stores 1.
TEST_F(FileSettingsWindowsTest, WAVERowsMapToChoicesZeroOneAndFour)
{
    struct SCase
    {
        SInt32 mStoredChoice;
        int mShownRow;
        int mChosenRow; // -1: keep the shown row
        SInt32 mStoredAfterOK;
    };
    const SCase cases[] = {
        {0, 0, -1, 0}, {1, 1, -1, 1}, {4, 2, -1, 4}, {2, 0, -1, 0}, {3, 0, -1, 0}, {0, 0, 2, 4}, {4, 2, 1, 1},
    };
    for (const SCase& c : cases) {
        SWAVEMediaFileSettings record;
        record.mFileExtensionChoice = c.mStoredChoice;
        mInfo->setFileSettings(record.getData());
        runModal(showWAVEMediaFileSettings, [&](MediaFileSettingsWindow* window) {
            EXPECT_EQ(window->mFileExtensionMatrix->selectedRow(), c.mShownRow) << c.mStoredChoice;
            if (c.mChosenRow >= 0)
                window->mFileExtensionMatrix->cellAtRow(c.mChosenRow)->click();
            // Return has to act as OK here, and the case is checked by what it stored.
            QTest::keyClick(window, Qt::Key_Return);
        });
        // Parses the stored bytes back into a record, so the choice is checked as the next reader
        // would see it.
        EXPECT_EQ(SWAVEMediaFileSettings(mInfo->getFileSettings()).mFileExtensionChoice, c.mStoredAfterOK)
            << c.mStoredChoice << " row " << c.mChosenRow;
    }
}

// Item 0 is 'RF64' and item 1 is 'WV64'. A stored 'WAVE' has no item of its own, so the pop-up
// stays on item 0 and OK turns the kind into 'RF64' even when the user changes nothing.
TEST_F(FileSettingsWindowsTest, WAVELargeFileKindAndItsNote)
{
    struct SCase
    {
        OSType mStoredKind;
        int mChosenIndex; // -1: leave the shown item
        int mShownIndex;
        OSType mStoredAfterOK;
    };
    // 'WAVE' leaves the window's own initial item (RF64), which OK then stores.
    const SCase cases[] = {
        {'WAVE', -1, 0, 'RF64'}, {'RF64', -1, 0, 'RF64'}, {'WV64', -1, 1, 'WV64'},
        {'RF64', 1, 0, 'WV64'},  {'WV64', 0, 1, 'RF64'},
    };
    for (const SCase& c : cases) {
        SWAVEMediaFileSettings record;
        record.mLargeFileKind = c.mStoredKind;
        mInfo->setFileSettings(record.getData());
        runModal(showWAVEMediaFileSettings, [&](MediaFileSettingsWindow* window) {
            QComboBox* kind = window->mLargeFileTypePopUpButton;
            EXPECT_EQ(kind->currentIndex(), c.mShownIndex);
            if (c.mChosenIndex >= 0) {
                kind->setCurrentIndex(c.mChosenIndex);
                // QComboBox emits activated for user choices but not for setCurrentIndex, so the
                // signal is sent by hand to let the window react as it would to a person.
                emit kind->activated(c.mChosenIndex);
            }
            window->mOKButton->click();
        });
        EXPECT_EQ(SWAVEMediaFileSettings(mInfo->getFileSettings()).mLargeFileKind, c.mStoredAfterOK);
    }

    // The note shows only for Wave64 with a standard extension.
    SWAVEMediaFileSettings record;
    record.mLargeFileKind = 'WV64';
    record.mIncludeChannelMask = true;
    mInfo->setFileSettings(record.getData());
    runModal(showWAVEMediaFileSettings, [&](MediaFileSettingsWindow* window) {
        EXPECT_TRUE(window->mIncludeChannelMaskCheckBox->isChecked());
        // The setting decides for mono and stereo only; the window says surround always has its mask.
        EXPECT_TRUE(window->mChannelMaskNoteTextField->isVisibleTo(window));
        EXPECT_TRUE(window->mChannelMaskNoteTextField->text().contains("Surround files"))
            << window->mChannelMaskNoteTextField->text().toStdString();
        // isHidden reports the label's own flag and does not depend on whether its parents are on
        // screen, which makes it fit for asking what the window decided.
        EXPECT_FALSE(window->mLargeFileWAVE64MessageTextField->isHidden());
        uitest::saveGrab(window, "wave64-note");
        // Row 2 is the custom row. The two conditions are broken one at a time: first the
        // extension with Wave64 kept, then the kind with a standard extension restored, so each is
        // shown to hide the note by itself.
        window->mFileExtensionMatrix->cellAtRow(2)->click();
        EXPECT_TRUE(window->mLargeFileWAVE64MessageTextField->isHidden());
        window->mFileExtensionMatrix->cellAtRow(0)->click();
        window->mLargeFileTypePopUpButton->setCurrentIndex(0);
        emit window->mLargeFileTypePopUpButton->activated(0);
        EXPECT_TRUE(window->mLargeFileWAVE64MessageTextField->isHidden());
        // Unchecks the box that the record had set, so the false read after OK can only have come
        // from the click.
        window->mIncludeChannelMaskCheckBox->click();
        window->mOKButton->click();
    });
    EXPECT_FALSE(SWAVEMediaFileSettings(mInfo->getFileSettings()).mIncludeChannelMask);
}

// The version pop-up is enabled by the ID3v2 box but keeps its value while disabled. Index 0 goes
// in with the tag off, and 0 has to come out again after the box is switched on and back off.
TEST_F(FileSettingsWindowsTest, MP3VersionPopUpFollowsTheID3v2BoxAndKeepsItsIndex)
{
    SMP3MediaFileSettings record;
    record.mWriteID3v2 = false;
    record.mID3v2Version = 0;
    mInfo->setFileSettings(record.getData());
    runModal(showMP3MediaFileSettings, [&](MediaFileSettingsWindow* window) {
        EXPECT_FALSE(window->mID3v2TagsVersionPopUpButton->isEnabled());
        EXPECT_EQ(window->mID3v2TagsVersionPopUpButton->currentIndex(), 0);
        // The record leaves mWriteID3v1 alone, so this shows the default is on.
        EXPECT_TRUE(window->mExportID3TagsV11CheckBox->isChecked());
        uitest::saveGrab(window, "id3v2-off");
        window->mExportID3TagsV2CheckBox->click();
        EXPECT_TRUE(window->mID3v2TagsVersionPopUpButton->isEnabled());
        // The second click returns the ID3v2 box to off, so the stored flags below are both false.
        window->mExportID3TagsV2CheckBox->click();
        window->mExportID3TagsV11CheckBox->click();
        window->mOKButton->click();
    });
    SMP3MediaFileSettings stored(mInfo->getFileSettings());
    EXPECT_FALSE(stored.mWriteID3v1);
    EXPECT_FALSE(stored.mWriteID3v2);
    EXPECT_EQ(stored.mID3v2Version, 0u);
}

TEST_F(FileSettingsWindowsTest, TheCustomFieldTakesTheFocusWithTheCustomRowAndSelectsIt)
{
    // Before the window shows, the field takes the focus only when the custom row is stored.
    MediaFileSettingsWindow::SOptions options{"AUMediaFileUI", {".au", "Custom:"}};
    // This window is not shown at any point, so the focus rule is tested without any real focus
    // events.
    MediaFileSettingsWindow hidden(options);
    hidden.mFileExtensionMatrix->selectCellAtRow(0);
    // A refusal must also leave the row alone: the field may not pull the choice over to the
    // custom row while the window is being set up.
    EXPECT_FALSE(hidden.makeFirstResponder(hidden.mFileExtensionTextField));
    EXPECT_EQ(hidden.mFileExtensionMatrix->selectedRow(), 0);
    hidden.mFileExtensionMatrix->selectCellAtRow(1);
    EXPECT_TRUE(hidden.makeFirstResponder(hidden.mFileExtensionTextField));

    mInfo->setFileSettings(CData());
    runModal(showAUMediaFileSettings, [&](MediaFileSettingsWindow* window) {
        EXPECT_EQ(window->mFileExtensionMatrix->selectedRow(), 0);
        EXPECT_NE(window->focusWidget(), window->mFileExtensionTextField);
        // Clicking into the field chooses the custom row.
        QTest::mouseClick(window->mFileExtensionTextField, Qt::LeftButton);
        // The row follows the click through the focus change, which may need events to be
        // processed, hence the wait.
        EXPECT_TRUE(uitest::pumpUntil([&] { return window->mFileExtensionMatrix->selectedRow() == 1; }));
        QTest::keyClicks(window->mFileExtensionTextField, "snd");
        // And choosing the standard row, then the custom row by keyboard, puts the insertion point back.
        window->mFileExtensionMatrix->cellAtRow(0)->click();
        EXPECT_NE(window->focusWidget(), window->mFileExtensionTextField);
        // The typed text has to outlast the detour over the standard row, as "snd" is what the
        // record holds after OK.
        window->mFileExtensionMatrix->cellAtRow(1)->click();
        EXPECT_EQ(window->focusWidget(), window->mFileExtensionTextField);
        QTest::keyClick(window, Qt::Key_Return);
    });
    SAUMediaFileSettings stored(mInfo->getFileSettings());
    EXPECT_EQ(stored.mExtensionChoice, 1);
    EXPECT_EQ(stored.mCustomExtension.getUTF8String(), "snd");
}

// A keyboard user tabs through the custom field on the way to OK: passing it leaves the chosen extension
// (an empty custom one would name the outputs "Rain."), and typing into it chooses the custom row.
TEST_F(FileSettingsWindowsTest, TabbingThroughTheCustomFieldKeepsTheChoiceAndTypingChoosesIt)
{
    // Both passes follow the same Tab route and differ only in whether text is typed, so any
    // difference in the chosen row comes from the typing.
    for (bool typing : {false, true}) {
        SCOPED_TRACE(typing ? "typing" : "passing");
        // Starts each pass from a default record, which shows row 0 with an empty custom
        // extension, so the second pass does not inherit the first one's result.
        mInfo->setFileSettings(SWAVEMediaFileSettings().getData());
        runModal(showWAVEMediaFileSettings, [&](MediaFileSettingsWindow* window) {
            // Only the active window's fields hear of the focus coming in.
            window->activateWindow();
            ASSERT_TRUE(uitest::pumpUntil([&] { return window->isActiveWindow(); }));
            window->mFileExtensionMatrix->cellAtRow(0)->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(uitest::pumpUntil([&] { return window->focusWidget() != nullptr; }));
            bool passedField = false;
            // Tabs until OK has the focus, with 12 steps as a limit so that a broken tab order
            // ends in a failed check and not an endless loop.
            for (int i = 0; i < 12 && window->focusWidget() != window->mOKButton; ++i) {
                QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
                // Looks after each Tab, because reaching OK by a route that skips the field would
                // prove nothing; passedField records that the field was really entered.
                if (window->focusWidget() == window->mFileExtensionTextField) {
                    passedField = true;
                    if (typing)
                        QTest::keyClicks(window->mFileExtensionTextField, "bwv");
                }
            }
            EXPECT_TRUE(passedField);
            EXPECT_EQ(window->focusWidget(), window->mOKButton);
            // Row 2 is the custom row. Focus arriving by Tab must leave row 0 chosen, unlike a
            // mouse click into the field, which chooses the custom row at once.
            EXPECT_EQ(window->mFileExtensionMatrix->selectedRow(), typing ? 2 : 0);
            uitest::saveGrab(window, typing ? "typed-into-custom" : "tabbed-past-custom");
            window->mOKButton->click();
        });
        SWAVEMediaFileSettings stored(mInfo->getFileSettings());
        EXPECT_EQ(stored.mFileExtensionChoice, typing ? kWAVEFileExtensionCustom : kWAVEFileExtensionWav);
        EXPECT_EQ(stored.mCustomExtension.getUTF8String(), typing ? "bwv" : "");
    }
}

} // namespace
