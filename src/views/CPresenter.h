// The one way the interface puts a dialog in front of the user: sheets on a window, application-modal
// dialogs, application-modal sessions and file dialogs all go through here. Every form runs on the main
// loop of the platform layer, so timers, co-operative jobs and events posted by worker threads go on being
// delivered while a dialog waits for its answer.
//
// - A sheet is window-modal (QDialog::open): the call returns at once and the completion gets the dialog's
//   result later, from the loop. A window shows one sheet at a time and refuses a second one.
// - runModal is application-modal and returns the dialog's result once it is closed (QDialog::exec).
// - A modal session shows a dialog application-modally without a loop of its own: the caller's loop
//   runs on (a progress panel that events update and close).
// - File dialogs are Qt's own (never the desktop's), so that they behave alike everywhere and tests can
//   drive them.
//
// Tests answer dialogs with a scripted answerer: it is handed every dialog the presenter shows, from the
// loop once the dialog is up, as a person would answer it.
#pragma once

#include <QFileDialog>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

class CPresenter
{
public:
    using Completion = std::function<void(int result)>;

    // Shows the dialog as a sheet on the window of the widget; the completion gets the dialog's result
    // when it is closed. False, showing nothing and never calling the completion, when that window has a
    // sheet already. The dialog is not deleted.
    static bool showSheet(QWidget* window, QDialog* sheet, Completion completion);
    // Whether the window of the widget shows a sheet.
    static bool hasSheet(const QWidget* window);
    // The sheet the window of the widget shows, or null.
    static QDialog* getSheet(const QWidget* window);

    // Runs the dialog application-modally, centred on its parent window or the screen, and returns its
    // result once it is closed.
    static int runModal(QDialog* dialog);

    // Shows the dialog application-modally and returns at once; endModalSession hides it.
    static void beginModalSession(QDialog* dialog);
    static void endModalSession(QDialog* dialog);

    // A new file dialog of Qt's own on the parent, with the title; the caller runs it with runModal or
    // showSheet and deletes it.
    static QFileDialog* makeFileDialog(QWidget* parent, const QString& title, QFileDialog::FileMode mode,
                                       QFileDialog::AcceptMode acceptMode);

    // Centres the window on its parent's window, or on its screen when it has no parent.
    static void centre(QWidget* window);

    // For tests: each dialog shown from now on is handed to the answerer from the loop once it is up.
    // Null stops it.
    using Answerer = std::function<void(QDialog* dialog)>;
    static void setScriptedAnswerer(Answerer answerer);
};
