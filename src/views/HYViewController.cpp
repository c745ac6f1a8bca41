/*
 * Shows alerts and errors on the window of the controller's view, and ties notification
 * registrations to the controller's life. Each registration has a heap token, which the centre
 * gets both as the observer and as the data handed back to sDeliver; the destructor signs off with
 * the same pointer.
 */
#include "views/HYViewController.h"

#include "toolbox/CNotificationCenter.h"
#include "views/CStringsTable.h"
#include "views/HYAlert.h"

#include <utility>

// A registration: the procedure, and the centre to leave when the controller goes.
struct HYViewController::SObserverToken
{
    // Not owned: the destructor calls it, so it must outlive the controller.
    CNotificationCenter* mCenter;
    NotificationProc mProc;

    static void sDeliver(const CString& name, const void* sender, void* info, void* userData)
    {
        SObserverToken* token = static_cast<SObserverToken*>(userData);
        // A copy keeps the procedure alive while it runs, even if it deletes the controller and
        // the token with it.
        NotificationProc proc = token->mProc;
        proc(name, sender, info);
    }
};

HYViewController::HYViewController(QObject* parent) : QObject(parent) {}

HYViewController::~HYViewController()
{
    // Must come before the members are destroyed, since the centres hold raw pointers to these
    // tokens.
    for (const std::unique_ptr<SObserverToken>& token : mNotificationObservers)
        token->mCenter->unregisterObserverFromAll(token.get());
}

void HYViewController::presentAlertWithStyle(UInt32 style, const std::optional<QString>& messageText,
                                             const std::optional<QString>& informativeText,
                                             const std::optional<QStringList>& buttonTitles,
                                             AlertCompletionProc completionProc)
{
    // The view is a guarded pointer, so one that was deleted gives a null window here.
    QWidget* window = (mView != nullptr) ? mView->window() : nullptr;
    HYAlert::showWindowModal(style, messageText.value_or(QString()), informativeText.value_or(QString()),
                             buttonTitles.value_or(QStringList()), std::nullopt, {}, window,
                             [proc = std::move(completionProc)](UInt32 response, bool) {
                                 if (proc)
                                     proc(response);
                             });
}

void HYViewController::presentError(const SPresentedError& error, Proc completionProc)
{
    mPresentErrorCompletionProc = std::move(completionProc);
    QWidget* window = (mView != nullptr) ? mView->window() : nullptr;
    // The sheet can outlast the controller; the guarded pointer is then null and the dismissal
    // does nothing.
    QPointer<HYViewController> controller(this);
    HYAlert::showWindowModal(HYAlert::kStyleCritical, error.mDescription, error.mRecoverySuggestion,
                             {CStringsTable::getString("HYViewController", "errorOKButtonTitle")},
                             std::nullopt, {}, window, [controller](UInt32, bool) {
                                 // Nothing here recovers from an error: it is only shown.
                                 if (controller != nullptr)
                                     controller->didPresentError(false);
                             });
}

void HYViewController::didPresentError(bool)
{
    if (mPresentErrorCompletionProc) {
        // A copy, because the procedure may present another error, which replaces the stored one
        // while it runs.
        Proc proc = mPresentErrorCompletionProc;
        proc();
    }
}

void HYViewController::addNotificationObserverForName(const CString& name, const void* sender,
                                                      NotificationProc proc, CNotificationCenter* center)
{
    if (center == nullptr)
        center = &CNotificationCenter::getStandard();
    // Allocated on its own so that its address stays the same when the vector grows.
    auto token = std::make_unique<SObserverToken>(SObserverToken{center, std::move(proc)});
    CNotificationCenter::SObserverInfo info{token.get(), &SObserverToken::sDeliver, token.get()};
    if (sender != nullptr)
        center->registerObserverForSender(name, sender, info);
    else
        center->registerObserver(name, info);
    mNotificationObservers.push_back(std::move(token));
}
