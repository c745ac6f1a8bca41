// The controller of a window: it answers menu validation before its window, and runs settings windows
// modally with an OK and a Cancel button, answering 0 for OK and 1 for Cancel (Escape and closing the
// window are Cancel; Return presses OK, the default button).
#pragma once

#include <QObject>
#include <QPointer>

class HYWindow;
class QAbstractButton;
class QAction;

class HYWindowController : public QObject
{
public:
    enum : int { kModalOK = 0, kModalCancel = 1 };

    // The window is not owned; it is told of its controller.
    explicit HYWindowController(HYWindow* window, QObject* parent = nullptr);

    HYWindow* window() const;

    // Whether the controller enables the item; false by default (it leaves the item to the window).
    virtual bool validateMenuItem(QAction* item);

    // The button ends the modal run with OK (and becomes the default button) or with Cancel.
    void setOKButton(QAbstractButton* button);
    void setCancelButton(QAbstractButton* button);
    bool hasCancelButton() const { return !mCancelButton.isNull(); }

    // End the modal run of the window with 0 or 1.
    void confirmModal();
    void cancelModal();

    // Centres the window, shows it, runs it application-modally, closes it and answers how it ended:
    // kModalOK or kModalCancel.
    int runModalAndReturnClickedButtonTag();

private:
    QPointer<HYWindow> mWindow;
    QPointer<QAbstractButton> mCancelButton;
};
