/*
 * Exercises small view helpers: frame rules that keep a minimum size, a text field that reports
 * edits, a path control, table selection, and a view controller with its alerts and observers. The
 * frame rules are tested first as plain functions and then through widgets, sharing one table of
 * cases. The widget tests send real key and mouse events and record the callbacks in local
 * variables, running the event loop where a result arrives later. Dialogs are answered by a
 * scripted answerer, which must be set before the dialog appears.
 */
#include "../WidgetTestSupport.h"
#include "toolbox/CNotificationCenter.h"
#include "views/HYAlert.h"
#include "views/HYConstrainedViews.h"
#include "views/HYPathControl.h"
#include "views/HYTextField.h"
#include "views/HYViewController.h"
#include "views/TableViewAdditions.h"

#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include <memory>
#include <optional>

// For the messages of failed comparisons.
std::ostream& operator<<(std::ostream& stream, const SViewFrame& frame)
{
    // Prints the values in the order in which the cases list them, so a failed comparison can be
    // matched with its row at a glance.
    return stream << "(" << frame.mX << ", " << frame.mY << ", " << frame.mWidth << ", " << frame.mHeight
                  << ")";
}

namespace {

// A proposed frame with the limits in force and the frame that must result. The values of a frame
// are x, y, width and height, with y the bottom edge.
struct SFrameCase
{
    const char* mName;
    double mMinimumHeight;
    // A bottom edge below this height is lifted towards it. The rules for plain views don't use
    // it, so their cases leave it at 0.
    double mMaximumY;
    SViewFrame mProposed;
    SViewFrame mExpected;
};

// Frames in bottom-origin terms, as the layouts give them.
const SFrameCase kTabViewCases[] = {
    {"too low reaches down", 300, 0, {0, 50, 400, 200}, {0, -50, 400, 300}},
    {"bottom lifted to maximumY", 300, 100, {0, 20, 400, 500}, {0, 100, 400, 420}},
    {"bottom lifted as far as the minimum allows", 300, 100, {0, 20, 400, 350}, {0, 70, 400, 300}},
    {"above maximumY unchanged", 300, 100, {0, 150, 400, 400}, {0, 150, 400, 400}},
    {"exactly the minimum unchanged", 300, 100, {0, 20, 400, 300}, {0, 20, 400, 300}},
    {"no minimum, no rules", 0, 100, {0, 20, 400, 50}, {0, 20, 400, 50}},
};

TEST(ConstrainedViewTest, TabViewRulesKeepTheTopEdge)
{
    for (const SFrameCase& frameCase : kTabViewCases) {
        SCOPED_TRACE(frameCase.mName);
        // The top edge stays fixed and the bottom moves. With {0, 20, 400, 350}, a minimum of 300
        // and a maximumY of 100, the top is at 370, so the bottom can rise to 70 at most before
        // the height falls under 300. The result is {0, 70, 400, 300}.
        SViewFrame frame = ConstrainedViews::constrainTabViewFrame(
            frameCase.mProposed, frameCase.mMinimumHeight, frameCase.mMaximumY);
        EXPECT_EQ(frame, frameCase.mExpected);
        // The top is compared with that of the proposed frame, so a wrong expectation in the table
        // can't hide a top edge that moved.
        EXPECT_EQ(frame.getMaxY(), frameCase.mProposed.getMaxY());
    }
}

TEST(ConstrainedViewTest, PlainViewRules)
{
    // Here the bottom edge stays and the height grows: {5, 10, 100, 30} with a minimum of 80
    // becomes {5, 10, 100, 80}. A minimum of -1 switches the rule off, whereas 0 is an ordinary
    // minimum that leaves a height of 0 alone.
    const SFrameCase cases[] = {
        {"switched off", -1, 0, {5, 10, 100, 3}, {5, 10, 100, 3}},
        {"zero keeps a zero height", 0, 0, {5, 10, 100, 0}, {5, 10, 100, 0}},
        {"grows upward to the minimum", 80, 0, {5, 10, 100, 30}, {5, 10, 100, 80}},
        {"taller passes", 80, 0, {5, 10, 100, 90}, {5, 10, 100, 90}},
    };
    for (const SFrameCase& frameCase : cases) {
        SCOPED_TRACE(frameCase.mName);
        EXPECT_EQ(ConstrainedViews::constrainViewFrame(frameCase.mProposed, frameCase.mMinimumHeight),
                  frameCase.mExpected);
    }
}

class ControlsTest : public uitest::WidgetTest
{
};

// The widgets place themselves in a parent measured from the bottom: the frames read back are the
// proposed ones after the rules, and Qt's top-left geometry agrees.
TEST_F(ControlsTest, WidgetsApplyTheRulesInTheirParent)
{
    QWidget window;
    // The height of 800 is the base for converting between bottom-origin frames and Qt's
    // coordinates below.
    window.resize(600, 800);
    HYTabView* tabs = new HYTabView(&window);
    tabs->setObjectName("mTabView");
    tabs->addTab(new QLabel("page"), "Page");
    tabs->setMaximumY(100);
    tabs->setMinimumHeight(300);
    for (const SFrameCase& frameCase : kTabViewCases) {
        // The widget keeps the limits set above, so cases with other limits would not fit it. This
        // leaves out the case without a minimum.
        if (frameCase.mMinimumHeight != 300 || frameCase.mMaximumY != 100)
            continue;
        SCOPED_TRACE(frameCase.mName);
        tabs->setFrame(frameCase.mProposed);
        EXPECT_EQ(tabs->frame(), frameCase.mExpected);
        // Since the rules keep the top edge, the proposed frame is enough to work it out. A frame
        // of {0, 20, 400, 500} has its top at 520 from the bottom, which is 280 from the top of
        // the window.
        EXPECT_EQ(tabs->geometry().top(), 800 - int(frameCase.mProposed.getMaxY()));
    }

    // As the windows set it up: the frame it was built with is the smallest and the lowest.
    tabs->setMaximumY(0);
    // With both limits at zero the next frame is taken as it is, so the limits read from it
    // afterwards are its own bottom and height.
    tabs->setMinimumHeight(0);
    tabs->setFrame({0, 120, 400, 350});
    tabs->constrainToCurrentFrame();
    EXPECT_EQ(tabs->maximumY(), 120);
    EXPECT_EQ(tabs->minimumHeight(), 350);
    // The top is at 520. The bottom rises from 20 to the limit of 120, which leaves a height of
    // 400, still above the minimum of 350.
    tabs->setFrame({0, 20, 400, 500});
    EXPECT_EQ(tabs->frame(), (SViewFrame{0, 120, 400, 400}));

    HYConstrainedView* view = new HYConstrainedView(&window);
    // The rule is off until a minimum is set, so the height of 2 given next passes unchanged.
    EXPECT_EQ(view->mininmumHeight(), -1.0);
    view->setFrame({0, 0, 50, 2});
    EXPECT_EQ(view->frame(), (SViewFrame{0, 0, 50, 2}));
    view->setMininmumHeight(40);
    view->setFrame({0, 10, 50, 20});
    EXPECT_EQ(view->frame(), (SViewFrame{0, 10, 50, 40}));
    // Growing upward: the bottom edge stays, so Qt's top moves up.
    EXPECT_EQ(view->geometry(), QRect(0, 800 - 50, 50, 40));
    window.show();
    uitest::saveGrab(&window, "placed");
}

TEST_F(ControlsTest, TextFieldReportsTheWholeTextPerKeystroke)
{
    QWidget window;
    HYTextField* field = new HYTextField(&window);
    field->setObjectName("mPresetNameTextField");
    QPushButton* other = new QPushButton("other", &window);
    other->move(0, 40);
    window.show();
    field->setText("Pre");
    field->setFocus();
    // Focus arrives through the event loop, and the keys below depend on the field having it.
    ASSERT_TRUE(uitest::pumpUntil([&] { return field->hasFocus(); }));

    // Unset procedures do nothing rather than crash.
    QTest::keyClick(field, Qt::Key_X);
    field->setDidBeginEditingProc(nullptr);

    int begins = 0, ends = 0;
    QStringList changes;
    // Puts back the text without the typed x. It doesn't end the edit that the x began, which
    // matters for the counts further down.
    field->setText("Pre");
    field->setDidBeginEditingProc([&] { begins++; });
    field->setDidChangeProc([&](const QString& text) { changes.append(text); });
    field->setDidEndEditingProc([&] { ends++; });
    // Two keystrokes give two reports, each with the whole text so far rather than the added
    // letter.
    QTest::keyClicks(field, "se");
    EXPECT_EQ(changes, (QStringList{"Pres", "Prese"}));
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(changes.last(), "Pres");
    EXPECT_EQ(changes.size(), 3);
    // The program's own change is not the user's.
    field->setText("Other");
    EXPECT_EQ(changes.size(), 3);
    uitest::saveGrab(&window, "typed");
    QTest::keyClick(field, Qt::Key_Return);
    // The x typed before the procedures were set began an edit that this Return ends.
    EXPECT_EQ(begins, 0);
    EXPECT_EQ(ends, 1);
    // Return has ended the earlier edit, so this key starts a new one and is the first to be
    // counted as a beginning.
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_EQ(begins, 1);
    // Losing the focus ends an edit just as Return does, which makes this the second end.
    other->setFocus();
    ASSERT_TRUE(uitest::pumpUntil([&] { return ends == 2; }));
}

TEST_F(ControlsTest, PathControlOpensComponentsAndReportsChoices)
{
    std::string folderPath = makeTemporaryFolder();
    std::string inner = folderPath + "/inner";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(inner)));
    QList<QUrl> opened;
    // Records the locations instead of opening them on the desktop. The opener belongs to the
    // class, not to one control, and the lambda refers to a local list, so it has to be unset
    // before the test ends.
    HYPathControl::setOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    HYPathControl* control = new HYPathControl();
    control->setObjectName("mGeneralDestinationPathControl");
    layout->addWidget(control);
    std::vector<QUrl> reported;
    // Set before the location is, so that the check for no reports further down also covers
    // setURL.
    control->setUrlUpdatedProc([&](const QUrl& url) { reported.push_back(url); });
    QUrl innerURL = QUrl::fromLocalFile(QString::fromStdString(inner));
    control->setURL(innerURL);
    window.resize(600, 40);
    window.show();
    uitest::saveGrab(&window, "shown");
    ASSERT_FALSE(control->componentButtons().isEmpty());
    EXPECT_EQ(control->componentURLs().last(), innerURL);
    EXPECT_EQ(control->componentURLs().first(), QUrl::fromLocalFile("/"));

    // A click on the last component opens it and is not a new choice.
    QTest::mouseClick(control->componentButtons().last(), Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl>{innerURL});
    EXPECT_TRUE(reported.empty());
    QTest::mouseClick(control->componentButtons().first(), Qt::LeftButton);
    EXPECT_EQ(opened.last(), QUrl::fromLocalFile("/"));

    // Choosing in the folder chooser shows and reports the new location.
    QUrl folderURL = QUrl::fromLocalFile(QString::fromStdString(folderPath));
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        QFileDialog* chooser = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(chooser, nullptr);
        chooser->selectUrl(folderURL);
        chooser->setDirectoryUrl(folderURL);
        chooser->selectFile(QString::fromStdString(folderPath));
        // QFileDialog makes accept protected, while QDialog has it public. Calling through the
        // base type is allowed and, the function being virtual, still runs the file dialog's own
        // version.
        static_cast<QDialog*>(chooser)->accept();
    });
    QTest::mouseClick(control->chooseButton(), Qt::LeftButton);
    ASSERT_TRUE(uitest::pumpUntil([&] { return !reported.empty(); }));
    EXPECT_EQ(reported.size(), 1u);
    // Compared with the reported location rather than with folderURL, so what counts is that the
    // control shows exactly what it reported.
    EXPECT_EQ(control->url(), reported.front());
    EXPECT_EQ(control->componentURLs().last(), control->url());
    // Still the two clicks from before: choosing a location doesn't open it.
    EXPECT_EQ(opened.size(), 2);
    HYPathControl::setOpener(nullptr);

    removeTemporaryFolder(folderPath);

    // Without a location nothing is reported.
    HYPathControl empty;
    bool called = false;
    empty.setUrlUpdatedProc([&](const QUrl&) { called = true; });
    empty.chooseURL(QUrl());
    EXPECT_FALSE(called);
}

TEST_F(ControlsTest, TableSelectionAdditions)
{
    QStandardItemModel model(5, 2);
    QTableView table;
    table.setModel(&model);
    table.setSelectionMode(QAbstractItemView::ExtendedSelection);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    // The selection model gives its rows in no particular order, so they are sorted before being
    // compared.
    auto selectedRows = [&] {
        std::vector<int> rows;
        for (const QModelIndex& index : table.selectionModel()->selectedRows())
            rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    // The last argument decides whether the row is added to the selection or replaces it: 1 and
    // then 3 with true gives {1, 3}, and 4 with false leaves just {4}.
    TableViewAdditions::select(&table, 1, false);
    TableViewAdditions::select(&table, 3, true);
    EXPECT_EQ(selectedRows(), (std::vector<int>{1, 3}));
    TableViewAdditions::select(&table, 4, false);
    EXPECT_EQ(selectedRows(), (std::vector<int>{4}));
    // The model has five rows, so row 9 doesn't exist. The call must leave the selection alone
    // rather than clear it.
    TableViewAdditions::select(&table, 9, false);
    EXPECT_EQ(selectedRows(), (std::vector<int>{4}));

    TableViewAdditions::select(&table, 0, true);
    // A reset drops the selection; the rows selected before it come back, those gone do not.
    TableViewAdditions::reloadDataRetainingSelection(&table, [&] { model.setRowCount(3); });
    // Rows 0 and 4 were selected before the reload. With three rows left, 4 is out of range and
    // only 0 returns.
    EXPECT_EQ(selectedRows(), (std::vector<int>{0}));
    TableViewAdditions::select(&table, 2, true);
    // Clearing removes the items and the columns too, so both counts are set again. The selection
    // comes back by row number, as the items that were selected no longer exist.
    TableViewAdditions::reloadDataRetainingSelection(&table, [&] {
        model.clear();
        model.setRowCount(4);
        model.setColumnCount(2);
    });
    EXPECT_EQ(selectedRows(), (std::vector<int>{0, 2}));
}

TEST_F(ControlsTest, ViewControllerSheetsAndObservers)
{
    QWidget window;
    window.resize(400, 300);
    QWidget* content = new QWidget(&window);
    window.show();
    // Held by pointer so that it can be destroyed in the middle of the test, while the
    // notification center is still there to post to.
    auto controller = std::make_unique<HYViewController>();
    // The controller is given just this inner widget, yet its alerts must appear as sheets on the
    // window that contains it.
    controller->setView(content);

    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        // A sheet on the view's window, not an application-modal box.
        EXPECT_EQ(CPresenter::getSheet(&window), dialog);
        QMessageBox* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        uitest::saveGrab(box, box->text().toStdString());
        QTest::mouseClick(box->findChild<QPushButton*>("alertButton1"), Qt::LeftButton);
    });
    std::optional<UInt32> response;
    controller->presentAlertWithStyle(HYAlert::kStyleWarning, QString("Replace?"), std::nullopt,
                                      QStringList{"Keep", "Replace"}, [&](UInt32 code) { response = code; });
    ASSERT_TRUE(uitest::pumpUntil([&] { return response.has_value(); }));
    EXPECT_EQ(*response, HYAlert::kFirstButtonResponse + 1);

    // Serves both errors below, so it checks the informative text they share. The first button
    // ends them.
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        EXPECT_EQ(CPresenter::getSheet(&window), dialog);
        QMessageBox* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->informativeText(), "Try again.");
        QTest::mouseClick(box->findChild<QPushButton*>("alertButton0"), Qt::LeftButton);
    });
    int first = 0, second = 0;
    controller->presentError({"Failed", "Try again."}, [&] { first++; });
    ASSERT_TRUE(uitest::pumpUntil([&] { return first == 1; }));
    // The procedure stays stored; a second error replaces it.
    EXPECT_TRUE(bool(controller->presentErrorCompletionProc()));
    controller->presentError({"Failed again", "Try again."}, [&] { second++; });
    ASSERT_TRUE(uitest::pumpUntil([&] { return second == 1; }));
    // The second error must call its own procedure and not the stored one of the first as well.
    EXPECT_EQ(first, 1);

    CNotificationCenter center;
    int anyCount = 0, fromSenderCount = 0;
    // Only the addresses of these two matter; they serve as distinct senders.
    int sender = 0, otherSender = 0;
    // A null sender observes posts from anyone, while the second observer is bound to one sender.
    // Of the two posts below, the first reaches both and the second reaches just this one, giving
    // counts of 2 and 1.
    controller->addNotificationObserverForName(
        "changed", nullptr, [&](const CString&, const void*, void*) { anyCount++; }, &center);
    controller->addNotificationObserverForName(
        "changed", &sender, [&](const CString&, const void*, void*) { fromSenderCount++; }, &center);
    center.postNotification("changed", &sender, nullptr);
    center.postNotification("changed", &otherSender, nullptr);
    EXPECT_EQ(anyCount, 2);
    EXPECT_EQ(fromSenderCount, 1);
    controller.reset();
    // Gone with the controller: a post after it reaches nothing freed.
    center.postNotification("changed", &sender, nullptr);
    EXPECT_EQ(anyCount, 2);
    EXPECT_EQ(fromSenderCount, 1);
}

} // namespace
