// What the quit tests share: scripted answers to the quit's questions, a fresh start for each case, the wait
// for the quit's answer, and the jobs a quit asks about (a copy, or a conversion in each kind of window that
// runs one), started as a person starts them. The jobs' helpers are defined beside their tests, in
// QuitWhileJobsRunTests.cpp.
#pragma once

#include "AppShellTestSupport.h"

#include "library/CDatabase.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quittest {

using namespace shelltest;

class QuitTests : public ShellTest
{
protected:
    // Answers the count question with the button, and each window's own question with the next of the
    // answers (0 save, 1 cancel, 2 do not save); records the texts.
    void answer(std::optional<UInt32> countAnswer, std::vector<int> windowAnswers)
    {
        CPresenter::setScriptedAnswerer([this, countAnswer, windowAnswers](QDialog* dialog) mutable {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            mQuestions.push_back(box->text().toStdString());
            int button = 1;
            if (box->text().contains("sessions with unsaved changes"))
                button = countAnswer.value_or(1);
            else if (!windowAnswers.empty()) {
                mWindowsOpenAtQuestion.push_back(openWindowCount());
                button = windowAnswers.front();
                windowAnswers.erase(windowAnswers.begin());
            }
            QTest::mouseClick(box->findChild<QPushButton*>("alertButton" + QString::number(button)),
                              Qt::LeftButton);
        });
    }

    // The session windows listed and on the screen.
    size_t openWindowCount() const
    {
        size_t open = 0;
        for (SessionWindowController* controller : mWindows->sessionWindowControllers())
            if (controller->sessionWindow()->isVisible())
                open++;
        return open;
    }

    // A quit that was answered ends the process: each case of a test starts as a new one, without windows or
    // libraries.
    void startAnew()
    {
        mQuits = 0;
        newTermination();
        while (!mWindows->sessionWindowControllers().empty())
            mWindows->sessionWindowControllers().front()->doClose();
        // A closed window goes on a later turn of the loop, which a test's own pumping does not reach: it
        // must be gone before the assets it lists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CDatabase::resetForTesting();
    }

    bool settled()
    {
        return uitest::pumpUntil([this]() {
            Termination::EState state = mTermination->state();
            return (state == Termination::kRepliedYes) || (state == Termination::kRepliedNo);
        });
    }

    // The jobs a quit asks about.
    enum EJob {
        kCopyInSearchWindow,
        kConversionInSearchWindow,
        kConversionInConvertWindow,
        kRapidConversion
    };

    // While it lives the jobs ask and show their sheets through the windows' hooks, a copy's every slice
    // takes a while and the convert windows analyse nothing in the background, so that a job is still going
    // when the quit comes; afterwards the defaults and an empty database come back.
    struct SJobHooks
    {
        SJobHooks();
        ~SJobHooks();
    };

    // A job started as a person starts it: a long take from a folder of its own into another, which holds
    // an older file of the name the job is to replace.
    struct SStartedJob
    {
        // The job's session window; none for a rapid conversion.
        QPointer<SessionWindowController> mController;
        // The window that shows the job (the Copying or Converting window, or the rapid conversion's) and
        // its Stop button.
        QPointer<QWidget> mWindow;
        QPointer<QPushButton> mStopButton;
        // How the quit's question names the job's window.
        std::string mWindowName;
        std::function<bool()> mIsRunning;
        std::function<bool()> mWindowIsUp;
        std::string mOutputFolder;
        std::string mOlderFile;
        std::string mOlderContents;
    };
    // Starts the job; the folders' names end in the tag. Answers once it writes, or, unless untilWriting,
    // once its window is up. Fails the test (and answers an empty job) when the job can't be started.
    SStartedJob startJob(EJob job, const std::string& tag, bool untilWriting = true);

    // Answers the question about the running jobs when its text is the job question, with the button
    // (grabbed as the step), a session's save question with Don't Save, and a file that already exists with
    // Replace; records the questions other than the last in mQuestions, their informative texts in
    // mInformativeTexts.
    void answerJobQuestions(const std::string& jobQuestion, int button, const std::string& step);

    // The older file the job was to replace is as it was, and no partial file is left beside it.
    static void expectOlderFileKept(const SStartedJob& job);
    // How the quit question names the running job: its window, what it does and where.
    static std::string jobText(EJob kind, const SStartedJob& job);

    // A row of the tests of quitting while a job runs.
    struct SJobQuitCase
    {
        const char* mWhat;
        EJob mJob;
        // Ctrl+Q is pressed in another session window, rather than the job's window; the job's session, if
        // any, has unsaved changes then.
        bool mFromAnotherWindow;
        // The job question's button: 0 stop and quit, 1 cancel.
        int mAnswer;
        std::vector<std::string> mQuestions;
    };
    // Runs each row, its job question being the text: the question must name the job's window; Cancel must
    // leave the job running with its window up until its Stop is clicked, and Stop must end the job and the
    // application with every session window closed; either way the older file stays and no partial file is
    // left.
    void quitWhileJobsRun(const std::vector<SJobQuitCase>& cases, const std::string& jobQuestion);

    std::vector<std::string> mQuestions;
    std::vector<std::string> mInformativeTexts;
    // The older file's question of the job last started has been answered (answerJobQuestions).
    bool mOlderFileAnswered = false;
    std::vector<size_t> mWindowsOpenAtQuestion;
};

} // namespace quittest
