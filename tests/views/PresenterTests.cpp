/*
 * Checks how dialogs are shown, answered and finished through the presenter, and how an encoded
 * picture becomes a pixmap. A scripted answerer plays the user: it is set before a dialog is
 * shown, gets that dialog from the event loop and closes it. The tests therefore pump the loop
 * until a completion has set a local flag, and only then check results. Dialogs are children of
 * the fixture's window, but a test that runs to its end deletes its own.
 */
#include "../WidgetTestSupport.h"
#include "framework/CEvent.h"
#include "framework/CEventLoopTimer.h"
#include "framework/CImageX.h"
#include "framework/CThreadX.h"
#include "toolbox/CString.h"
#include "views/CPresenter.h"
#include "views/InterfaceAdditions.h"

#include <QBuffer>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <thread>

namespace {

// Counts the timer's firings and a worker's progress events.
class CCountingHandler : public CEventHandler
{
public:
    // The counters are plain ints without a lock, so they are reliable only while events are
    // delivered on the thread that reads them. Other events are reported as not handled.
    UInt64 handleEvent(const CEvent& event) override
    {
        if (event.getClassAndKind() == makeEventClassAndKind(kEventClassCustom, kEventLoopTimerEventKind))
            mTimerFirings++;
        else if (event.getClassAndKind() ==
                 makeEventClassAndKind(kEventClassCustom, kThreadProgressEventKind))
            mProgressEvents++;
        else
            return kEventNotHandledResult;
        return 0;
    }
    int mTimerFirings = 0;
    int mProgressEvents = 0;
};

// A worker that reports progress until it is stopped.
class CProgressWorker : public CThreadX
{
public:
    explicit CProgressWorker(CEventHandler* handler)
        : CThreadX(CString("Progress Worker"), kFlagsPostEvents, handler)
    {
    }
    // Stopping here, before the base destructor runs, keeps the thread from being inside doWork()
    // while this part of the object is taken apart.
    ~CProgressWorker() override { stop(); }
    void doWork() override
    {
        while (!shouldStop()) {
            postProgress(CString("working"), 0.5f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

// The parent owns the dialog, so one left behind by a failed ASSERT goes with the window in
// TearDown(). Deleting it earlier is fine too, since Qt then removes it from its parent.
QDialog* sMakeDialog(QWidget* parent, const QString& text)
{
    QDialog* dialog = new QDialog(parent);
    dialog->setObjectName("testDialog");
    QVBoxLayout* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(text, dialog));
    dialog->resize(240, 80);
    return dialog;
}

class PresenterTests : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        mWindow = new QWidget();
        mWindow->setObjectName("parentWindow");
        mWindow->resize(400, 300);
        mWindow->show();
    }
    void TearDown() override
    {
        delete mWindow;
        uitest::WidgetTest::TearDown();
    }
    QWidget* mWindow = nullptr;
};

// A batch runs on while a dialog waits: the co-operative jobs' timers fire and the workers' posted
// progress arrives, whichever way the dialog is shown.
TEST_F(PresenterTests, TimersAndWorkersProgressAreDeliveredWhileADialogWaits)
{
    enum EForm { kExec, kSheet, kSession };
    const struct
    {
        const char* mName;
        EForm mForm;
    } forms[] = {{"exec", kExec}, {"sheet", kSheet}, {"session", kSession}};

    for (const auto& form : forms) {
        SCOPED_TRACE(form.mName);
        // Declared before the timer and the worker, and so destroyed after them: both hold a
        // pointer to it.
        CCountingHandler handler;
        CEventLoopTimer timer(&handler, nullptr, true, 0.0, 0.005);
        CProgressWorker worker(&handler);
        ASSERT_EQ(worker.start(), kNoError);

        QDialog* dialog = sMakeDialog(mWindow, QString("Waiting (%1)").arg(form.mName));
        bool deliveredWhileUp = false;
        bool answered = false;
        // Once the dialog is up, count afresh; answer it when both kinds arrived while it stayed up.
        CPresenter::setScriptedAnswerer([&](QDialog* shown) {
            // Events that came before the dialog was up must not count as delivered during the
            // wait.
            handler.mTimerFirings = handler.mProgressEvents = 0;
            QTimer* poll = new QTimer(shown);
            // The answerer has returned by the time the poll fires, so its own shown and poll are
            // captured by value, while the test's locals can go by reference. With the dialog as
            // parent and context, the polling ends with it.
            QObject::connect(poll, &QTimer::timeout, shown, [&, shown, poll] {
                if (!shown->isVisible() || (handler.mTimerFirings < 3) || (handler.mProgressEvents < 1))
                    return;
                poll->stop();
                deliveredWhileUp = true;
                uitest::saveGrab(shown, form.mName);
                // 7 is neither Accepted (1) nor Rejected (0), so finding it again proves that the
                // code itself is passed through.
                shown->done(7);
            });
            poll->start(5);
        });

        int result = -1;
        switch (form.mForm) {
        case kExec:
            // runModal() comes back only with the answer, so the flag is set right after it. The
            // other two forms return while the dialog is still up and set the flag from a
            // callback.
            result = CPresenter::runModal(dialog);
            answered = true;
            break;
        case kSheet:
            ASSERT_TRUE(CPresenter::showSheet(mWindow, dialog, [&](int code) {
                result = code;
                answered = true;
            }));
            break;
        case kSession:
            // Connected before the session begins, so that the finish cannot be missed.
            QObject::connect(dialog, &QDialog::finished, dialog, [&](int code) {
                result = code;
                answered = true;
            });
            CPresenter::beginModalSession(dialog);
            EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
            break;
        }
        ASSERT_TRUE(uitest::pumpUntil([&] { return answered; }));
        EXPECT_TRUE(deliveredWhileUp);
        EXPECT_EQ(result, 7);
        // The answerer refers to locals of this pass of the loop, so it must be cleared before
        // they go out of scope.
        CPresenter::setScriptedAnswerer(nullptr);
        delete dialog;
    }
}

TEST_F(PresenterTests, AWindowShowsOneSheetAtATime)
{
    QDialog* first = sMakeDialog(mWindow, "First");
    QDialog* second = sMakeDialog(mWindow, "Second");
    int firstResult = -1;
    bool secondCalled = false;
    ASSERT_TRUE(CPresenter::showSheet(mWindow, first, [&](int code) { firstResult = code; }));
    EXPECT_EQ(first->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(CPresenter::hasSheet(mWindow));
    EXPECT_EQ(CPresenter::getSheet(mWindow), first);

    // Refused: nothing shown, and its completion never called.
    EXPECT_FALSE(CPresenter::showSheet(mWindow, second, [&](int) { secondCalled = true; }));
    // Gives a wrongly queued show or completion time to turn up before the checks.
    uitest::pumpFor(0.05);
    EXPECT_FALSE(second->isVisible());
    uitest::saveGrab(first, "first-sheet");

    first->done(3);
    EXPECT_TRUE(uitest::pumpUntil([&] { return firstResult == 3; }));
    EXPECT_FALSE(CPresenter::hasSheet(mWindow));
    EXPECT_FALSE(secondCalled);

    // Once the first is gone the window takes another.
    EXPECT_TRUE(CPresenter::showSheet(mWindow, second, [&](int) { secondCalled = true; }));
    second->done(0);
    EXPECT_TRUE(uitest::pumpUntil([&] { return secondCalled; }));
    // The presenter does not delete finished dialogs; that stays with the caller.
    delete first;
    delete second;
}

TEST_F(PresenterTests, ScriptedAnswersArriveLaterFromTheLoop)
{
    QDialog* sheet = sMakeDialog(mWindow, "Later");
    bool answererCalled = false;
    bool completed = false;
    // Accepting inside the answerer would complete the sheet within showSheet() if the answerer
    // were called directly, before the caller had dealt with the return value.
    CPresenter::setScriptedAnswerer([&](QDialog* shown) {
        answererCalled = true;
        shown->accept();
    });
    ASSERT_TRUE(CPresenter::showSheet(mWindow, sheet, [&](int) { completed = true; }));
    // Not from within the call that shows it.
    EXPECT_FALSE(answererCalled);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(uitest::pumpUntil([&] { return completed; }));
    EXPECT_TRUE(answererCalled);
    delete sheet;
}

TEST_F(PresenterTests, FileDialogsAreQtsOwnAndAnswerAsASheet)
{
    uitest::ExtraResources folder(uitest::ResourceFiles{{"chosen.wav", "RIFF"}});
    QFileDialog* dialog = CPresenter::makeFileDialog(mWindow, "Choose a File", QFileDialog::ExistingFile,
                                                     QFileDialog::AcceptOpen);
    // selectFile() and the grab below work on Qt's own widgets, which a native panel would not
    // offer.
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    dialog->setDirectory(QString::fromStdString(folder.getFolder()));
    QStringList chosen;
    bool completed = false;
    CPresenter::setScriptedAnswerer([&](QDialog* shown) {
        QFileDialog* fileDialog = qobject_cast<QFileDialog*>(shown);
        // A failure here leaves only the lambda. The dialog then stays open, and the wait for
        // completion fails the test.
        ASSERT_NE(fileDialog, nullptr);
        fileDialog->selectFile("chosen.wav");
        uitest::saveGrab(fileDialog, "open-panel");
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(fileDialog)->accept();
    });
    ASSERT_TRUE(CPresenter::showSheet(mWindow, dialog, [&](int code) {
        completed = true;
        if (code == QDialog::Accepted)
            chosen = dialog->selectedFiles();
    }));
    ASSERT_TRUE(uitest::pumpUntil([&] { return completed; }));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_TRUE(chosen[0].endsWith("/chosen.wav")) << chosen[0].toStdString();
    delete dialog;
}

TEST_F(PresenterTests, AnImageIsShownAtItsPixelSize)
{
    // The picture is encoded by Qt, decoded by the image class: the pixmap shows what was drawn.
    QImage drawn(7, 5, QImage::Format_RGBA8888);
    drawn.fill(QColor(200, 40, 10));
    // The one blue pixel is in the last column and row, so a flipped, mirrored or cropped picture
    // would show. The unequal red and blue of the fill reveal swapped channels, and PNG is
    // lossless, so colours can be compared exactly.
    drawn.setPixelColor(6, 4, QColor(0, 0, 255));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(drawn.save(&buffer, "PNG"));

    CImageX image(CData(png.constData(), UInt32(png.size())), CImageX::kImageTypePNG);
    QPixmap pixmap = InterfaceAdditions::nsImageFromCImageX(image);
    ASSERT_FALSE(pixmap.isNull());
    EXPECT_EQ(pixmap.size(), QSize(7, 5));
    EXPECT_EQ(pixmap.devicePixelRatio(), 1.0);
    QImage shown = pixmap.toImage();
    EXPECT_EQ(shown.pixelColor(0, 0).rgb(), QColor(200, 40, 10).rgb());
    EXPECT_EQ(shown.pixelColor(6, 4).rgb(), QColor(0, 0, 255).rgb());

    // Bytes that are no picture give nothing to show.
    QByteArray broken = png.left(20);
    // 20 bytes hold the PNG signature and the header chunk only as far as the width, so there is
    // no height and no pixel data.
    CImageX damaged(CData(broken.constData(), UInt32(broken.size())), CImageX::kImageTypePNG);
    EXPECT_TRUE(InterfaceAdditions::nsImageFromCImageX(damaged).isNull());
}

} // namespace
