// The base of the view controllers: a view, alerts and errors shown as sheets on the view's window, and
// notification registrations that end with the controller.
#pragma once

#include "toolbox/CString.h"
#include "toolbox/Types.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CNotificationCenter;

// What an error shows: its description (the bold line) and, when there is one, what the user can do.
struct SPresentedError
{
    QString mDescription;
    QString mRecoverySuggestion;
};

class HYViewController : public QObject
{
public:
    using AlertCompletionProc = std::function<void(UInt32 response)>;
    using Proc = std::function<void()>;
    // The notification's name, sender and information (owned by the poster).
    using NotificationProc = std::function<void(const CString& name, const void* sender, void* info)>;

    explicit HYViewController(QObject* parent = nullptr);
    // Ends every notification registration the controller made.
    ~HYViewController() override;

    QWidget* view() const { return mView; }
    void setView(QWidget* view) { mView = view; }

    // An alert as a sheet on the view's window; absent texts are empty, the buttons keep the titles'
    // order and the procedure gets the pressed one's response (1000 for the first). Only while the view is
    // in a window.
    void presentAlertWithStyle(UInt32 style, const std::optional<QString>& messageText,
                               const std::optional<QString>& informativeText,
                               const std::optional<QStringList>& buttonTitles,
                               AlertCompletionProc completionProc);

    // The error as a sheet on the view's window; the procedure is called when it has been dismissed. It
    // stays stored afterwards and the next call replaces it.
    void presentError(const SPresentedError& error, Proc completionProc);
    const Proc& presentErrorCompletionProc() const { return mPresentErrorCompletionProc; }

    // Registers the procedure for the name (from that sender only, when one is given) with the centre
    // (the standard one by default); the registration ends with the controller.
    void addNotificationObserverForName(const CString& name, const void* sender, NotificationProc proc,
                                        CNotificationCenter* center = nullptr);
    size_t getNotificationObserverCount() const { return mNotificationObservers.size(); }

protected:
    void didPresentError(bool didRecover);

private:
    struct SObserverToken;

    QPointer<QWidget> mView;
    Proc mPresentErrorCompletionProc;
    std::vector<std::unique_ptr<SObserverToken>> mNotificationObservers;
};
