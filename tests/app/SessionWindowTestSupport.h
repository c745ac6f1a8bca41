// What the document window tests share: fresh preferences and a documents folder per test (the session
// fixture), the widget fixture's checks (every looked-up text in its table, windows closed afterwards),
// a delegate that records the close reports, and scripted answers to the closing question and the save
// panel.
#pragma once

#include "../WidgetTestSupport.h"
#include "../jobs/session/SessionTestSupport.h"

#include "app/SessionWindowController.h"
#include "jobs/session/CAudioConvertSession.h"
#include "media/MediaStartup.h"
#include "media/split/CSplitAudioFileRegistry.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace sessionwindowtest {

// An alert as the person sees it: its texts, its buttons' titles in order, and whether it came up on the
// window (as a sheet) rather than on its own.
struct SShownAlert
{
    QString mMessage;
    QString mInformative;
    QStringList mButtons;
    bool mOnTheWindow = false;
};

inline SShownAlert shownAlert(const QMessageBox* box, const QWidget* window)
{
    SShownAlert alert{box->text(), box->informativeText(), {}, false};
    for (int i = 0; QPushButton* b = box->findChild<QPushButton*>(QString("alertButton%1").arg(i)); i++)
        alert.mButtons.append(b->text());
    alert.mOnTheWindow = (box->parentWidget() != nullptr) && (box->parentWidget()->window() == window);
    return alert;
}

// A four-character code as its four characters, the first from the high byte.
inline std::string fourCharCodeText(UInt32 code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += char((code >> shift) & 0xFF);
    return text;
}

// A handler in a window's keyboard chain that takes every key it is given and keeps it.
class CRecordingKeyHandler : public HYKeyboardInputHandler
{
public:
    bool handleKeyPress(QKeyEvent* event) override
    {
        mKeys.push_back(event->key());
        return true;
    }
    std::vector<int> mKeys;
};

class CRecordingDelegate : public SessionWindowControllerDelegate
{
public:
    void sessionWindowControllerAdjustWindowOriginIfNecessary(SessionWindowController*) override
    {
        mAdjusted++;
    }
    void sessionWindowControllerClose(SessionWindowController*) override { mClosed++; }
    void sessionWindowControllerCancelledClose(SessionWindowController*) override { mCancelled++; }

    int mAdjusted = 0;
    int mClosed = 0;
    int mCancelled = 0;
};

class SessionWindowTest : public sessiontest::CSessionTest
{
protected:
    void SetUp() override
    {
        // The session fixture points the configuration folder at its own; the shell's other tests read
        // the run's folder (the music folder is found there), so it comes back afterwards.
        const char* configuration = std::getenv("XDG_CONFIG_HOME");
        mConfigurationFolder =
            (configuration != nullptr) ? std::optional<std::string>(configuration) : std::nullopt;
        sessiontest::CSessionTest::SetUp();
        CStringsTable::takeMissingKeys();
        startupMediaLayer();
        CSplitAudioFileRegistry::loadExtensionSets(CArrayX());
        CAudioConvertSession::setFileExtension(CString("brcf"));
    }
    void TearDown() override
    {
        uitest::finishWidgetTest();
        sessiontest::CSessionTest::TearDown();
        if (mConfigurationFolder.has_value())
            ::setenv("XDG_CONFIG_HOME", mConfigurationFolder->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        platform::discardPreferencesDomains();
    }

    // The answers to the next dialogs: the closing question's button (0 save, 1 cancel, 2 do not save)
    // and the save panel's name in the documents folder (none: Cancel). The texts of the question shown
    // land in mQuestion.
    void answerDialogs(std::optional<int> button, std::optional<std::string> savedName)
    {
        mQuestion.clear();
        mPanelProposedName.clear();
        CPresenter::setScriptedAnswerer([this, button, savedName](QDialog* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                mQuestion = box->text().toStdString();
                if (button.has_value())
                    QTest::mouseClick(box->findChild<QPushButton*>("alertButton" + QString::number(*button)),
                                      Qt::LeftButton);
                return;
            }
            if (auto* panel = qobject_cast<QFileDialog*>(dialog)) {
                mPanelProposedName = panel->selectedFiles().value(0).section('/', -1).toStdString();
                if (!savedName.has_value()) {
                    panel->reject();
                    return;
                }
                // Typed as a person types it: the whole path in the name field.
                QString path = QString::fromStdString(mFolder + "/docs/" + *savedName);
                panel->selectFile(path);
                if (auto* field = panel->findChild<QLineEdit*>("fileNameEdit"))
                    field->setText(path);
                static_cast<QDialog*>(panel)->accept();
            }
        });
    }

    std::optional<std::string> mConfigurationFolder;
    std::string mQuestion;
    std::string mPanelProposedName;
};

} // namespace sessionwindowtest
