// What the preferences window only shows looks shown, not typed: a value set with a slider or a stepper
// beside it is plain text, and no pane, nor a sheet its lists open, holds a box that ignores typing.
#include "PreferencesWindowTestSupport.h"
#include "panels/NamingOptionsViewController.h"
#include "panels/SplitAudioFileExtensionSetsViewController.h"
#include "views/HYTableView.h"

#include <QAbstractSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

namespace {

using preferencestest::PreferencesWindowTest;

// The value beside the read-ahead slider and the channel count of an edited split-file set: text
// (no box, Tab passes over it), and a click on it then keys typed there leave it as it was.
TEST_F(PreferencesWindowTest, ShownValuesAreTextThatTypingLeavesAlone)
{
    show();
    SplitAudioFileExtensionSetsViewController& sets =
        *window().mGeneralSplitAudioFileExtensionSetsViewController;
    // The count of a set that is edited, not of the one New makes, which is chosen with a control.
    sets.tableView()->selectRow(int(CSplitAudioFileRegistry::getExtensionSetCount(1)));
    sets.editExtensionSet();
    ExtensionListWindow* sheet = sets.extensionListWindow();
    ASSERT_TRUE(uitest::pumpUntil([&] { return sheet->isVisible(); }));

    struct SCase
    {
        const char* mName;
        QWidget* mWindow;
        QWidget* mShown;
        const char* mText;
    };
    const SCase cases[] = {
        {"read-ahead", &window(), window().mGeneralPlaybackReadAheadBufferSizeTextField, "0.25s"},
        {"set-channels", sheet, sheet->channelsTextField(), "2"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        ASSERT_NE(c.mShown, nullptr);
        EXPECT_TRUE(c.mShown->isVisible());
        EXPECT_EQ(qobject_cast<QLineEdit*>(c.mShown), nullptr) << "a box that takes no typing";
        EXPECT_NE(qobject_cast<QLabel*>(c.mShown), nullptr);
        EXPECT_EQ(c.mShown->focusPolicy() & Qt::TabFocus, 0);
        EXPECT_EQ(c.mShown->property("text").toString(), QString::fromUtf8(c.mText));
        QTest::mouseClick(c.mShown, Qt::LeftButton);
        QTest::keyClicks(c.mShown, QStringLiteral("9x"));
        QTest::keyClick(c.mShown, Qt::Key_Backspace);
        QTest::keyClick(c.mShown, Qt::Key_Delete);
        EXPECT_EQ(c.mShown->property("text").toString(), QString::fromUtf8(c.mText));
        uitest::saveGrab(c.mWindow, c.mName);
    }
    sheet->cancel();
}

// Every pane, and the sheets of the naming options and the extension sets: a text box there takes typing,
// or, as the note of the rapid-convert output's adjusted sample rate does, is drawn as text without a box.
TEST_F(PreferencesWindowTest, NoPaneHoldsABoxThatIgnoresTyping)
{
    show();
    NamingOptionsViewController& naming = *window().mGeneralNamingOptionsViewController;
    naming.newNamingOption();
    SplitAudioFileExtensionSetsViewController& sets =
        *window().mGeneralSplitAudioFileExtensionSetsViewController;
    sets.newExtensionSet();
    ASSERT_TRUE(uitest::pumpUntil([&] { return sets.extensionListWindow()->isVisible(); }));
    // The sheets belong to the window; each is looked through in case a later one does not.
    QSet<QWidget*> seen;
    int boxes = 0;
    for (QWidget* root : std::initializer_list<QWidget*>{&window(), naming.namingOptionSettingsWindow(),
                                                         sets.extensionListWindow()}) {
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            if (seen.contains(widget))
                continue;
            seen.insert(widget);
            SCOPED_TRACE(widget->objectName().toStdString());
            if (auto* field = qobject_cast<QLineEdit*>(widget)) {
                boxes++;
                if (field->isReadOnly()) {
                    EXPECT_FALSE(field->hasFrame());
                    EXPECT_EQ(field->palette().color(QPalette::Base).alpha(), 0);
                }
            } else if (auto* box = qobject_cast<QAbstractSpinBox*>(widget)) {
                EXPECT_FALSE(box->isReadOnly());
            } else if (auto* text = qobject_cast<QTextEdit*>(widget)) {
                EXPECT_FALSE(text->isReadOnly());
            } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
                EXPECT_FALSE(plain->isReadOnly());
            }
        }
    }
    // The user columns' titles, the naming sheet's name and separator at least: the look-up found the panes.
    EXPECT_GE(boxes, PreferencesWindowController::kUserColumnCount + 2);
    naming.namingOptionSettingsWindow()->cancel();
    sets.extensionListWindow()->cancel();
}

} // namespace
