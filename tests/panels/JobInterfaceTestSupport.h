// What the tests of the jobs' interface share: a session window whose controller owns a progress sheet
// and records the show and hide requests, and a scripted person who answers the next dialog the presenter
// shows by pressing one of its buttons.
#pragma once

#include "../WidgetTestSupport.h"
#include "panels/JobInterfaceHooks.h"
#include "panels/JobProgressWindows.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <string>
#include <vector>

namespace jobuitest {

// A session window's controller: it owns the window and the progress sheet, which it shows and hides as
// the session windows do.
class CSessionWindow : public QObject,
                       public MediaAssetProcessorUIHandler,
                       public MediaAssetCopierUIHandler,
                       public MediaAssetPlayerUIHandler
{
public:
    CSessionWindow()
    {
        mWindow = new QWidget();
        mWindow->setObjectName("sessionWindow");
        mWindow->resize(640, 420);
        mWindow->show();
        mSheet = new MediaAssetProcessorProgressWindow(mWindow);
    }
    ~CSessionWindow() override { delete mWindow; }

    void mediaAssetProcessorShowSheet(CMediaAssetProcessor*) override { show(); }
    void mediaAssetProcessorHideSheet(CMediaAssetProcessor*) override { hide(); }
    void mediaAssetCopierShowSheet(CMediaAssetCopier*) override { show(); }
    void mediaAssetCopierHideSheet(CMediaAssetCopier*) override { hide(); }
    void mediaAssetPlayerShowSheet() override { show(); }
    void mediaAssetPlayerHideSheet() override { hide(); }

    void show()
    {
        mCalls.push_back("show");
        JobInterface::showProgressSheet(mWindow, mSheet);
    }
    void hide()
    {
        mCalls.push_back("hide");
        JobInterface::hideProgressSheet(mWindow, mSheet);
    }

    QWidget* mWindow = nullptr;
    MediaAssetProcessorProgressWindow* mSheet = nullptr;
    std::vector<std::string> mCalls;
};

// A new record that names the session window's controller and window.
template <typename Info> Info recordFor(CSessionWindow& session, Info info)
{
    info.mController = JobInterface::toRecordObject(&session);
    info.mWindow = JobInterface::toRecordObject(session.mWindow);
    return info;
}

// What the scripted person saw of an alert.
struct SSeenAlert
{
    bool mSeen = false;
    QString mMessage;
    QString mInformative;
    QStringList mButtons;
    bool mHasCheckBox = false;
    bool mOnParentWindow = false;
    // Whether the progress sheet was down when the alert came.
    bool mSheetDown = false;
};

// In place of a button's index: the person presses Escape.
constexpr int kEscapeKey = -1;

// Answers the next message box (only that one) by pressing the button at the index (or Escape), after
// ticking its check box when asked; afterwards runs what the press queued (not the jobs' timers) and calls
// then.
inline void answerNextAlert(CSessionWindow& session, int button, bool tick, SSeenAlert& seen,
                            std::function<void()> then, const std::string& grabName = std::string())
{
    CPresenter::setScriptedAnswerer([&session, button, tick, &seen, then, grabName](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (box == nullptr)
            return;
        if (seen.mSeen)
            return;
        seen.mSeen = true;
        seen.mMessage = box->text();
        seen.mInformative = box->informativeText();
        for (int i = 0; QPushButton* b = box->findChild<QPushButton*>(QString("alertButton%1").arg(i)); i++)
            seen.mButtons.append(b->text());
        seen.mHasCheckBox = box->checkBox() != nullptr;
        seen.mOnParentWindow =
            box->parentWidget() != nullptr && box->parentWidget()->window() == session.mWindow;
        seen.mSheetDown = !session.mSheet->isVisible();
        if (!grabName.empty())
            uitest::saveGrab(box, grabName);
        if (tick && (box->checkBox() != nullptr))
            box->checkBox()->setChecked(true);
        QPushButton* pressed = box->findChild<QPushButton*>(QString("alertButton%1").arg(button));
        if (button == kEscapeKey) {
            QTest::keyClick(box, Qt::Key_Escape);
            // An Escape that pressed nothing leaves the alert up: the first button ends it, and the job's
            // answer shows the fault.
            if (!box->isVisible() || (box->clickedButton() != nullptr))
                pressed = nullptr;
            else {
                ADD_FAILURE() << "Escape pressed no button of " << box->text().toStdString();
                pressed = box->findChild<QPushButton*>("alertButton0");
            }
        } else if (pressed == nullptr)
            return;
        if (pressed != nullptr)
            QTest::mouseClick(pressed, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        if (then)
            then();
    });
}

} // namespace jobuitest
