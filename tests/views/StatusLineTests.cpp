/*
 * Checks three small controls: a view that mirrors the text, phase and progress of a status
 * object, a text that opens an address when clicked, and a group that keeps at most one radio
 * button on. The status tests change the status and read the view's fields, first with one status,
 * then with one replaced, removed or destroyed. The other two controls act on the outside world,
 * and a recorder object stands at the receiving end, called by slot name, so the tests can count
 * what was opened or sent.
 */
#include "../WidgetTestSupport.h"
#include "views/LinkText.h"
#include "views/RadioButtonGroup.h"
#include "views/Status.h"

#include <QDesktopServices>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Notes the addresses the desktop would open, and the senders of actions.
class CRecorder : public QObject
{
    Q_OBJECT
public:
    // Filled by the slots below. Both are given to their callers as names, so renaming a slot
    // means changing the strings in the tests as well.
    QList<QUrl> mOpened;
    QList<QObject*> mSenders;

public slots:
    void openURL(const QUrl& url) { mOpened.append(url); }
    void modeChanged(QObject* sender) { mSenders.append(sender); }
};

class StatusLineTests : public uitest::WidgetTest
{
};

bool isIndeterminate(const QProgressBar* bar)
{
    // A QProgressBar whose minimum and maximum are both 0 shows a moving busy bar instead of a
    // share.
    return bar->minimum() == 0 && bar->maximum() == 0;
}

TEST_F(StatusLineTests, AnUnknownProgressMovesTheBarAndAKnownOneShowsItsShare)
{
    QWidget window;
    window.setObjectName("sessionWindow");
    QVBoxLayout* layout = new QVBoxLayout(&window);
    layout->addStretch(1);
    StatusView* view = new StatusView(&window);
    layout->addWidget(view);
    Status* status = Status::status(&window);
    view->setStatus(status);
    window.resize(420, 80);
    window.show();

    // Freshly made: no text, no bar, the progress text hidden.
    EXPECT_TRUE(view->fullTextTextField()->text().isEmpty());
    EXPECT_FALSE(view->progressIndicator()->isVisible());
    EXPECT_FALSE(view->progressTextTextField()->isVisible());

    status->setText("Converting 3 of 12 files");
    status->setPhase(QString("Converting"));
    EXPECT_EQ(view->fullTextTextField()->text(), "Converting 3 of 12 files");
    // The text goes to both fields, whichever is visible, so switching the bar on or off later
    // needs no new text.
    EXPECT_EQ(view->progressTextTextField()->text(), "Converting 3 of 12 files");
    EXPECT_EQ(view->phaseTextField()->text(), "Converting");
    uitest::saveGrab(&window, "text");

    // Swaps the two layouts of the line: the full-width text gives way to the shorter text beside
    // the bar.
    view->setShowProgressIndicator(true);
    EXPECT_FALSE(view->fullTextTextField()->isVisible());
    EXPECT_TRUE(view->progressTextTextField()->isVisible());
    EXPECT_TRUE(view->progressIndicator()->isVisible());

    status->setProgress(Status::kUnknownProgress);
    EXPECT_TRUE(isIndeterminate(view->progressIndicator()));
    uitest::saveGrab(&window, "unknown-progress");

    status->setProgress(0.5f);
    // A known value must also give the bar its range back, or it would go on moving after the
    // unknown progress.
    EXPECT_FALSE(isIndeterminate(view->progressIndicator()));
    EXPECT_EQ(view->progressIndicator()->value(), StatusView::kProgressRange / 2);
    uitest::saveGrab(&window, "text-and-bar");

    // Beyond the ends the bar stays full or empty.
    status->setProgress(7.0f);
    EXPECT_EQ(view->progressIndicator()->value(), StatusView::kProgressRange);

    view->setShowProgressIndicator(false);
    EXPECT_TRUE(view->fullTextTextField()->isVisible());
    EXPECT_FALSE(view->progressTextTextField()->isVisible());
    EXPECT_FALSE(view->progressIndicator()->isVisible());

    // Too long for the line: shortened with an ellipsis where it is shown, whole for whoever reads it.
    status->setText("15 sounds selected of the 1,204 found by the search for harbour");
    window.resize(200, 80);
    // Gives the window time to take its new width and shorten the text before it is read and
    // pictured.
    uitest::pumpFor(0.05);
    EXPECT_EQ(view->fullTextTextField()->text(),
              "15 sounds selected of the 1,204 found by the search for harbour");
    uitest::saveGrab(&window, "long-text");
}

TEST_F(StatusLineTests, AReplacedStatusNoLongerUpdatesTheView)
{
    StatusView view;
    // Declared after the view, so both are destroyed before it.
    Status first, second;
    first.setText("first");
    view.setStatus(&first);
    EXPECT_EQ(view.fullTextTextField()->text(), "first");
    second.setText("second");
    // Set before the view knows this status, so it tests what is taken over on attaching: the text
    // is, while the progress waits for the next change.
    second.setProgress(0.25f);
    view.setStatus(&second);
    // A new status shows its texts at once; its progress shows with its next value.
    EXPECT_EQ(view.fullTextTextField()->text(), "second");

    // All three kinds of change are tried on the replaced status, because each could have a
    // connection of its own left behind.
    first.setText("stale");
    first.setPhase(QString("stale"));
    first.setProgress(Status::kUnknownProgress);
    EXPECT_EQ(view.fullTextTextField()->text(), "second");
    EXPECT_TRUE(view.phaseTextField()->text().isEmpty());
    EXPECT_FALSE(isIndeterminate(view.progressIndicator()));

    second.setProgress(0.75f);
    EXPECT_EQ(view.progressIndicator()->value(), StatusView::kProgressRange * 3 / 4);

    // Removing the status stops the updates but leaves the last text standing, so "gone" isn't
    // shown until the status is set again.
    view.setStatus(nullptr);
    second.setText("gone");
    EXPECT_EQ(view.fullTextTextField()->text(), "second");
    // A view that outlives nothing: a status deleted before the view leaves it safe.
    {
        // Destroyed at the closing brace while the view still has it set. The next setStatus then
        // replaces a status that no longer exists.
        Status shortLived;
        view.setStatus(&shortLived);
    }
    view.setStatus(&second);
    EXPECT_EQ(view.fullTextTextField()->text(), "gone");
}

TEST_F(StatusLineTests, TheLinkIsCentredAtTheBottomAndOnlyAClickOnItOpensTheAddress)
{
    // A control 200 wide with a text 80 wide: the link spans 60 to 140.
    QRectF rect = LinkText::linkRectFor(200, 30, QSizeF(80, 14));
    // (200 − 80) / 2 = 60 on either side.
    EXPECT_DOUBLE_EQ(rect.left(), 60);
    EXPECT_DOUBLE_EQ(rect.right(), 140);
    // The link sits on the lower edge of the control, so with a text 14 high it begins at 16.
    EXPECT_DOUBLE_EQ(rect.bottom(), 30);

    CRecorder recorder;
    // Sends every https address opened through QDesktopServices to the recorder, so the click
    // starts no browser.
    QDesktopServices::setUrlHandler("https", &recorder, "openURL");
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    LinkText* link = new LinkText(&window);
    link->setObjectName("linkText");
    layout->addWidget(link);
    link->setText("Help", QUrl("https://example.org/help"));
    link->setFixedSize(200, 30);
    window.show();
    ASSERT_TRUE(uitest::pumpUntil([&] { return link->isVisible(); }));

    QRectF linkRect = link->linkRect();
    EXPECT_NEAR(linkRect.center().x(), 100, 0.5);
    EXPECT_DOUBLE_EQ(linkRect.bottom(), 30);
    QPoint inside = linkRect.center().toPoint();
    ASSERT_GT(linkRect.left(), 60); // a short text: 50 lies left of it
    // Two pixels left of the text: still within the control, but outside the link.
    QPoint left(int(linkRect.left()) - 2, inside.y());
    QTest::mouseClick(link, Qt::LeftButton, {}, left);
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(50, inside.y()));
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(inside.x(), 2)); // above the text
    EXPECT_TRUE(recorder.mOpened.isEmpty());
    QTest::mouseClick(link, Qt::LeftButton, {}, inside);
    EXPECT_EQ(recorder.mOpened, QList<QUrl>{QUrl("https://example.org/help")});
    link->setFocus();
    // Key events need the focus, which may arrive only after the window has been activated.
    ASSERT_TRUE(uitest::pumpUntil([&] { return link->hasFocus(); }));
    // The space bar opens the address like a click, so the list grows to two.
    QTest::keyClick(link, Qt::Key_Space);
    EXPECT_EQ(recorder.mOpened.size(), 2);
    uitest::saveGrab(&window, "link");
    // The handler holds for the whole process and points at the local recorder, so it must be
    // removed before the recorder goes out of scope.
    QDesktopServices::unsetUrlHandler("https");
}

TEST_F(StatusLineTests, TheRadioGroupSelectsOneButtonAndSendsItself)
{
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    RadioButtonGroup group;
    CRecorder recorder;
    group.setTarget(&recorder, "modeChanged");
    QList<QRadioButton*> buttons;
    for (int i = 0; i < 3; ++i) {
        buttons.append(new QRadioButton(QString("Mode %1").arg(i + 1), &window));
        layout->addWidget(buttons.last());
        // The index given here is the one selectButtonAtIndex takes and indexOfSelectedButton
        // answers.
        group.setRadioButton(i, buttons.last());
    }
    window.show();

    const struct
    {
        int mSelect;
        int mAnswer;
        bool mOn[3];
    } cases[] = {
        {1, 1, {false, true, false}},
        {0, 0, {true, false, false}},
        {3, 3, {false, false, false}}, // only three buttons: none is on and the answer is the last place
        {2, 2, {false, false, true}},
    };
    // The cases run on the same group, so each also has to switch off what the one before left on.
    // Selecting 3 after 0 shows that a place past the end clears the group.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mSelect);
        group.selectButtonAtIndex(c.mSelect);
        EXPECT_EQ(group.indexOfSelectedButton(), c.mAnswer);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(buttons[i]->isChecked(), c.mOn[i]) << i;
    }

    // A click switches the others off (they share a parent but do not switch each other) and sends.
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_EQ(group.indexOfSelectedButton(), 0);
    EXPECT_FALSE(buttons[2]->isChecked());
    // Exactly one entry after four selections by index and one click: selecting from code sends
    // nothing.
    EXPECT_EQ(recorder.mSenders, QList<QObject*>{&group});
    uitest::saveGrab(&window, "first-selected");
}

} // namespace

#include "StatusLineTests.moc"
