/*
 * Turns button clicks into the result of a modal run: a click ends the dialog through done() with
 * a code, and the run hands that code back to its caller. The window is held weakly, so once it is
 * gone the ending methods do nothing and a run answers Cancel.
 */
#include "views/HYWindowController.h"

#include "views/CPresenter.h"
#include "views/HYWindow.h"

#include <QAbstractButton>
#include <QPushButton>

HYWindowController::HYWindowController(HYWindow* window, QObject* parent) : QObject(parent), mWindow(window)
{
    if (window != nullptr)
        window->setWindowController(this);
}

HYWindow* HYWindowController::window() const
{
    return mWindow.data();
}

bool HYWindowController::validateMenuItem(QAction*)
{
    return false;
}

void HYWindowController::setOKButton(QAbstractButton* button)
{
    connect(button, &QAbstractButton::clicked, this, &HYWindowController::confirmModal);
    if (QPushButton* pushButton = qobject_cast<QPushButton*>(button)) {
        pushButton->setDefault(true);
        pushButton->setAutoDefault(true);
    }
}

void HYWindowController::setCancelButton(QAbstractButton* button)
{
    mCancelButton = button;
    connect(button, &QAbstractButton::clicked, this, &HYWindowController::cancelModal);
    // Push buttons in a dialog are auto-default from the start, so a focused Cancel would
    // otherwise take Return from OK.
    if (QPushButton* pushButton = qobject_cast<QPushButton*>(button))
        pushButton->setAutoDefault(false);
}

void HYWindowController::confirmModal()
{
    // Qt's own codes run the other way, 0 for Rejected and 1 for Accepted, so compare results with
    // this class's constants.
    if (!mWindow.isNull())
        mWindow->done(kModalOK);
}

void HYWindowController::cancelModal()
{
    if (!mWindow.isNull())
        mWindow->done(kModalCancel);
}

int HYWindowController::runModalAndReturnClickedButtonTag()
{
    if (mWindow.isNull())
        return kModalCancel;
    int result = CPresenter::runModal(mWindow);
    mWindow->close();
    return (result == kModalOK) ? kModalOK : kModalCancel;
}
