/*
 * Puts alerts on screen through both ways of showing them, the call that returns the pressed index
 * and the one that calls a completion later, and checks the box and the answer. A scripted
 * answerer stands in for the user: it is set before the alert is shown, receives the dialog,
 * inspects it and presses a button or key. The table of cases gets its texts from a strings
 * resource that the fixture installs, and the later tests pass texts directly to cover icons, a
 * window already holding a sheet, and Escape. The last test splits titles without showing
 * anything.
 */
#include "../WidgetTestSupport.h"
#include "views/HYAlert.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <optional>

namespace {

// The keys are a stem followed by a suffix such as MessageText or ButtonTitles, so a case names
// just its stem. "file" has a suppression title and "missing" deliberately has none, which lets
// one case check the fallback for an absent key.
const char* const kTable = R"(
"threeMessageText" = "Three buttons";
"threeInfoText" = "Pick one.";
"threeButtonTitles" = "a,b,c";
"fileMessageText" = "Open <FILENAME>?";
"fileInfoText" = "<FILENAME> is <STATE>; <filename> and a.b stay.";
"fileButtonTitles" = "Open,Cancel";
"fileSuppressionButtonTitle" = "Don't ask again";
"emptyMessageText" = "No titles";
"emptyInfoText" = "";
"emptyButtonTitles" = "";
"missingMessageText" = "Missing check box title";
"missingInfoText" = "";
"missingButtonTitles" = "OK";
"stopMessageText" = "Failed";
"stopInfoText" = "Go on?";
"stopButtonTitles" = "Continue,Stop";
)";

enum EAction { kClick, kTickAndClick, kReturn, kEscape };

// One alert and what must come of it. The stem, suppression flag, replacements, action and button
// are the input; the titles, texts, check box title, index and suppression state are expectations,
// and they must hold for both ways of showing the alert.
struct SAlertCase
{
    const char* mName;
    // The prefix of the keys in kTable. The stem "missing" also tells the test to expect reports
    // of missing keys.
    const char* mStem;
    // Asks for the suppression key along with the others. With the stem "missing" the check box
    // still appears, titled with the key itself.
    bool mWithSuppression;
    AlertReplacements mReplacements;
    EAction mAction;
    int mButton; // for the clicks
    // Besides giving the expected texts, its length decides how many buttons are looked up, so it
    // must have an entry for the button that is clicked.
    QStringList mTitles;
    QString mMessage;
    QString mInformative;
    // No value means that the box must have no check box, which is different from one with an
    // empty title.
    std::optional<QString> mCheckBoxTitle;
    // The zero-based position of the pressed button. The window-modal call reports the same
    // position added to kFirstButtonResponse.
    UInt32 mIndex;
    bool mSuppressionOn;
};

// The replacement text contains the placeholder of kState, so the order of the two shows. With
// kFile first, "Open <FILENAME>?" becomes "Open <STATE>.wav?" and then "Open locked.wav?". With
// kState first, its pass finds nothing in that message, and the <STATE> brought in afterwards
// stays.
const SAlertReplacement kFile{"<FILENAME>", "<STATE>.wav"};
const SAlertReplacement kState{"<STATE>", "locked"};

// The cases run in this order, and their position, counted from 1, goes into the names of the
// saved pictures. Inserting a case in the middle therefore renames the pictures of those after it.
const SAlertCase kCases[] = {
    {"three titles, the second pressed",
     "three",
     false,
     {},
     kClick,
     1,
     {"a", "b", "c"},
     "Three buttons",
     "Pick one.",
     std::nullopt,
     1,
     false},
    {"the third pressed",
     "three",
     false,
     {},
     kClick,
     2,
     {"a", "b", "c"},
     "Three buttons",
     "Pick one.",
     std::nullopt,
     2,
     false},
    {"Return presses the first",
     "three",
     false,
     {},
     kReturn,
     0,
     {"a", "b", "c"},
     "Three buttons",
     "Pick one.",
     std::nullopt,
     0,
     false},
    // A later placeholder inside an earlier replacement is replaced too; the comparison is literal and
    // case-sensitive.
    {"replacements in list order, in both texts",
     "file",
     false,
     {kFile, kState},
     kClick,
     0,
     {"Open", "Cancel"},
     "Open locked.wav?",
     "locked.wav is locked; <filename> and a.b stay.",
     std::nullopt,
     0,
     false},
    {"the other order leaves the later placeholder",
     "file",
     false,
     {kState, kFile},
     kClick,
     0,
     {"Open", "Cancel"},
     "Open <STATE>.wav?",
     "<STATE>.wav is locked; <filename> and a.b stay.",
     std::nullopt,
     0,
     false},
    {"Escape presses Cancel",
     "file",
     true,
     {},
     kEscape,
     0,
     {"Open", "Cancel"},
     "Open <FILENAME>?",
     "<FILENAME> is <STATE>; <filename> and a.b stay.",
     QString("Don't ask again"),
     1,
     false},
    // A question asked during a run has no Cancel: Escape stops the run.
    {"Escape presses Stop",
     "stop",
     false,
     {},
     kEscape,
     0,
     {"Continue", "Stop"},
     "Failed",
     "Go on?",
     std::nullopt,
     1,
     false},
    {"the check box ticked",
     "file",
     true,
     {},
     kTickAndClick,
     0,
     {"Open", "Cancel"},
     "Open <FILENAME>?",
     "<FILENAME> is <STATE>; <filename> and a.b stay.",
     QString("Don't ask again"),
     0,
     true},
    {"an empty titles text gives one empty button",
     "empty",
     false,
     {},
     kClick,
     0,
     {""},
     "No titles",
     "",
     std::nullopt,
     0,
     false},
    {"a missing suppression key titles the check box",
     "missing",
     true,
     {},
     kClick,
     0,
     {"OK"},
     "Missing check box title",
     "",
     QString("missingSuppressionButtonTitle"),
     0,
     false},
};

class AlertTests : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        // The table must be in place before a test shows an alert by keys, since the texts are
        // looked up under the name "AlertTests". The optional lets it be installed here and
        // removed at a chosen point in TearDown.
        mResources.emplace(uitest::ResourceFiles{{"AlertTests.strings", kTable}});
        mWindow = new QWidget();
        mWindow->resize(480, 320);
        mWindow->show();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the window, then the strings, then the base fixture. The window
        // has no parent, so it has to be deleted here.
        delete mWindow;
        mResources.reset();
        uitest::WidgetTest::TearDown();
    }

    // Checks the box against the case and answers it as the case says.
    void answer(QDialog* dialog, const SAlertCase& alertCase, const std::string& step)
    {
        // A failed ASSERT in this function leaves just this function, not the test that showed the
        // alert, so the dialog is then left without an answer from here.
        QMessageBox* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), alertCase.mMessage);
        EXPECT_EQ(box->informativeText(), alertCase.mInformative);
        // The application's name, not the executable's.
        EXPECT_EQ(box->windowTitle(), "Brindlewood");
        // The buttons stand in the order of their titles, left to right, the first the default.
        QList<QPushButton*> buttons;
        // The buttons are found by object name, alertButton0 upward. A name that doesn't exist
        // adds a null pointer, which the next loop catches before anything is clicked.
        for (qsizetype i = 0; i < alertCase.mTitles.size(); i++)
            buttons.append(box->findChild<QPushButton*>(QString("alertButton%1").arg(i)));
        for (qsizetype i = 0; i < buttons.size(); i++) {
            ASSERT_NE(buttons[i], nullptr);
            EXPECT_EQ(buttons[i]->text(), alertCase.mTitles[i]);
            // Positions are compared in global coordinates, so the result doesn't depend on which
            // widget is the parent of a button. The first button has no left neighbour to compare
            // with.
            if (i > 0) {
                EXPECT_LT(buttons[i - 1]->mapToGlobal(QPoint(0, 0)).x(),
                          buttons[i]->mapToGlobal(QPoint(0, 0)).x());
            }
        }
        EXPECT_EQ(box->defaultButton(), buttons.value(0));
        // The lookup by name would not notice a surplus button, so the total is compared as well.
        EXPECT_EQ(box->buttons().size(), alertCase.mTitles.size());
        if (alertCase.mCheckBoxTitle.has_value()) {
            ASSERT_NE(box->checkBox(), nullptr);
            EXPECT_EQ(box->checkBox()->text(), *alertCase.mCheckBoxTitle);
        } else
            EXPECT_EQ(box->checkBox(), nullptr);
        // Taken before the answer, while the box is still up. The picture of the ticked case
        // therefore shows the check box unticked.
        uitest::saveGrab(box, step);

        switch (alertCase.mAction) {
        case kTickAndClick:
            // The tick has to come before the click, because the click ends the alert and the
            // state of the check box is part of the answer. The case then goes on into the plain
            // click.
            box->checkBox()->setChecked(true);
            [[fallthrough]];
        case kClick:
            QTest::mouseClick(buttons[alertCase.mButton], Qt::LeftButton);
            break;
        case kReturn:
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case kEscape:
            QTest::keyClick(box, Qt::Key_Escape);
            // An Escape that pressed nothing leaves the alert up: the first button ends it, and the answer
            // shows the fault.
            if (box->isVisible() && (box->clickedButton() == nullptr)) {
                // The Escape cases expect index 1, so ending the alert with button 0 also makes
                // the comparison of the index fail, while the test can still run on instead of
                // waiting for an answer.
                ADD_FAILURE() << "Escape pressed no button";
                QTest::mouseClick(buttons[0], Qt::LeftButton);
            }
            break;
        }
    }

    std::optional<uitest::ExtraResources> mResources;
    QWidget* mWindow = nullptr;
};

// Each case is shown twice with the same keys and replacements, first blocking and then as a
// sheet. The two calls use different styles, which is why the icon isn't compared here.
TEST_F(AlertTests, AnswersAppModallyByIndexAndWindowModallyByResponseCodeLater)
{
    int caseNumber = 0;
    for (const SAlertCase& alertCase : kCases) {
        SCOPED_TRACE(alertCase.mName);
        caseNumber++;
        SAlertKeys keys = SAlertKeys::fromStem("AlertTests", alertCase.mStem, alertCase.mWithSuppression);

        // Must be set before the call below, which returns only once the alert has been answered.
        // The lambda refers to variables of this iteration, so a new one is set for each showing.
        CPresenter::setScriptedAnswerer(
            [&](QDialog* dialog) { answer(dialog, alertCase, std::to_string(caseNumber) + "-app-modal"); });
        // Set beforehand: an alert without a check box must clear it.
        bool suppressionOn = !alertCase.mSuppressionOn;
        UInt32 index = HYAlert::showAppModal(HYAlert::kStyleInformational, keys, alertCase.mReplacements,
                                             &suppressionOn);
        EXPECT_EQ(index, alertCase.mIndex);
        // The flag began as the opposite of the expected value, so a call that never wrote it
        // fails here. The ticked case starts from false and must come back true; the others start
        // from true and must come back false.
        EXPECT_EQ(suppressionOn, alertCase.mSuppressionOn);

        CPresenter::setScriptedAnswerer(
            [&](QDialog* dialog) { answer(dialog, alertCase, std::to_string(caseNumber) + "-sheet"); });
        // Stays empty until the completion runs, which tells "not called yet" apart from an answer
        // of button 0 with the check box off.
        std::optional<std::pair<UInt32, bool>> response;
        HYAlert::showWindowModal(HYAlert::kStyleWarning, keys, alertCase.mReplacements, mWindow,
                                 [&](UInt32 code, bool on) { response = std::make_pair(code, on); });
        // The completion is called later, from the loop.
        EXPECT_FALSE(response.has_value());
        // Runs the event loop until the answer arrives. It has to be an ASSERT, since the lines
        // below read the response.
        ASSERT_TRUE(uitest::pumpUntil([&] { return response.has_value(); }));
        EXPECT_EQ(response->first, HYAlert::kFirstButtonResponse + alertCase.mIndex);
        EXPECT_EQ(response->second, alertCase.mSuppressionOn);
        // The window must be free again by now, because the next case puts its own sheet on the
        // same window.
        EXPECT_FALSE(CPresenter::hasSheet(mWindow));

        // Taken once per case, after both showings. The case with the absent title expects two
        // entries for its two showings, and the others expect none, so a misspelt key in the table
        // can't go unnoticed.
        std::vector<CStringsTable::SMissingKey> missing = CStringsTable::takeMissingKeys();
        if (std::string(alertCase.mStem) == "missing") {
            ASSERT_EQ(missing.size(), 2u);
            EXPECT_EQ(missing[0].mKey, "missingSuppressionButtonTitle");
        } else
            EXPECT_TRUE(missing.empty());
    }
}

// Uses the overload that takes texts instead of keys. Replacements still apply, turning "Replace
// <F>?" into "Replace x.wav?", and with no suppression title the flag that starts true must come
// back false.
TEST_F(AlertTests, TextsGivenAsTheyAreAnswerAlike)
{
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        QMessageBox* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Replace x.wav?");
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->windowTitle(), "Brindlewood");
        QTest::mouseClick(box->findChild<QPushButton*>("alertButton2"), Qt::LeftButton);
    });
    bool suppressionOn = true;
    EXPECT_EQ(HYAlert::showAppModal(HYAlert::kStyleCritical, "Replace <F>?", "", {"Keep", "Replace", "Stop"},
                                    std::nullopt, {{"<F>", "x.wav"}}, &suppressionOn),
              2u);
    EXPECT_FALSE(suppressionOn);
}

// The icon says what the alert is: an error in red, whatever its buttons; a choice between buttons
// a question; a notice with one button its own style's.
TEST_F(AlertTests, TheIconTellsAQuestionFromANoticeAndFromAnError)
{
    struct SCase
    {
        const char* mName;
        UInt32 mStyle;
        QStringList mTitles;
        QMessageBox::Icon mIcon;
    };
    const SCase cases[] = {
        {"a warning's question", HYAlert::kStyleWarning, {"Remove", "Cancel"}, QMessageBox::Question},
        {"a warning's question of three",
         HYAlert::kStyleWarning,
         {"Add", "Replace", "Cancel"},
         QMessageBox::Question},
        {"an informational question",
         HYAlert::kStyleInformational,
         {"Change All", "Cancel"},
         QMessageBox::Question},
        {"a warning", HYAlert::kStyleWarning, {"OK"}, QMessageBox::Warning},
        {"a notice", HYAlert::kStyleInformational, {"OK"}, QMessageBox::Information},
        {"an error", HYAlert::kStyleCritical, {"OK"}, QMessageBox::Critical},
        {"a failure that asks what next",
         HYAlert::kStyleCritical,
         {"Keep Them", "Delete Now"},
         QMessageBox::Critical},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        // Both ways of showing must pick the same icon, so each case runs once blocking and once
        // as a sheet.
        for (bool sheet : {false, true}) {
            // Filled in by the answerer while the box exists and compared after it has gone. If it
            // is still empty then, no message box was answered.
            std::optional<QMessageBox::Icon> icon;
            CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
                QMessageBox* box = qobject_cast<QMessageBox*>(dialog);
                ASSERT_NE(box, nullptr);
                icon = box->icon();
                // The icon's kind alone could be right while no picture is drawn, so the pixmap is
                // checked too.
                EXPECT_FALSE(box->iconPixmap().isNull());
                uitest::saveGrab(box, std::string("icon-") + test.mName + (sheet ? "-sheet" : ""));
                // The first button exists in the notices with one title as well as in the
                // questions, so one answerer serves all the cases.
                QTest::mouseClick(box->findChild<QPushButton*>("alertButton0"), Qt::LeftButton);
            });
            if (sheet) {
                std::optional<UInt32> response;
                HYAlert::showWindowModal(test.mStyle, "Remove the file?", "It stays on disk.", test.mTitles,
                                         std::nullopt, {}, mWindow,
                                         [&](UInt32 code, bool) { response = code; });
                ASSERT_TRUE(uitest::pumpUntil([&] { return response.has_value(); }));
            } else {
                EXPECT_EQ(HYAlert::showAppModal(test.mStyle, "Remove the file?", "It stays on disk.",
                                                test.mTitles, std::nullopt, {}),
                          0u);
            }
            ASSERT_TRUE(icon.has_value());
            EXPECT_EQ(*icon, test.mIcon) << (sheet ? "sheet" : "application-modal");
        }
    }
}

TEST_F(AlertTests, AWindowBusyWithASheetStillAsks)
{
    QDialog* sheet = new QDialog(mWindow);
    // Occupies the window with a plain dialog before the alert is asked for. The answerer is set
    // afterwards and presses buttons in message boxes only, so this sheet stays open throughout.
    ASSERT_TRUE(CPresenter::showSheet(mWindow, sheet, nullptr));
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        if (QMessageBox* box = qobject_cast<QMessageBox*>(dialog))
            QTest::mouseClick(box->findChild<QPushButton*>("alertButton1"), Qt::LeftButton);
    });
    std::optional<UInt32> response;
    HYAlert::showWindowModal(HYAlert::kStyleWarning, "Busy", "", {"a", "b"}, std::nullopt, {}, mWindow,
                             [&](UInt32 code, bool) { response = code; });
    ASSERT_TRUE(uitest::pumpUntil([&] { return response.has_value(); }));
    EXPECT_EQ(*response, 1001u);
    // The alert was answered without taking the place of the sheet that was there first.
    EXPECT_EQ(CPresenter::getSheet(mWindow), sheet);
    // The sheet is closed before it is deleted, and deleted before TearDown deletes its parent
    // window, which would otherwise delete it as a child.
    sheet->done(0);
    delete sheet;
}

TEST_F(AlertTests, EscapeTakesNoAnswerWhenNoButtonCancels)
{
    bool stayedUp = false;
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        QMessageBox* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, Qt::Key_Escape);
        // Read between the Escape and the click. Neither title is Cancel or Stop, so the box must
        // still be visible with no button recorded; the click on the second button then lets the
        // call return 1.
        stayedUp = box->isVisible() && (box->clickedButton() == nullptr);
        QTest::mouseClick(box->findChild<QPushButton*>("alertButton1"), Qt::LeftButton);
    });
    EXPECT_EQ(
        HYAlert::showAppModal(HYAlert::kStyleWarning, "Replace?", "", {"Replace", "Keep"}, std::nullopt, {}),
        1u);
    EXPECT_TRUE(stayedUp);
}

TEST(AlertTitlesTests, TitlesAreSplitAtEveryCommaUntrimmed)
{
    EXPECT_EQ(HYAlert::splitButtonTitles("a,b,c"), QStringList({"a", "b", "c"}));
    EXPECT_EQ(HYAlert::splitButtonTitles(" a , b"), QStringList({" a ", " b"}));
    // Three commas give four titles, including the empty ones in the middle and at the end. Even
    // an empty text gives one empty title rather than an empty list.
    EXPECT_EQ(HYAlert::splitButtonTitles("a,,b,"), QStringList({"a", "", "b", ""}));
    EXPECT_EQ(HYAlert::splitButtonTitles(""), QStringList({""}));
}

} // namespace
