// The log window: a scrolling text that collects the warnings and errors the program reports while it
// should not interrupt the user with alerts (during a batch, alert mode 1). A menu item shows and hides it.
// Its texts are in the strings table "LogWindow".
#pragma once

#include "toolbox/CString.h"
#include "views/HYWindowController.h"

#include <QString>

class QMenuBar;
class QPlainTextEdit;
class QPushButton;

class LogWindowController : public HYWindowController
{
public:
    // Builds the window (hidden) and becomes the shared controller, which the reporters write to.
    LogWindowController();
    ~LogWindowController() override;

    // The shared controller: the one made last, or a new one when there is none. Main thread.
    static LogWindowController* shared();

    // In the menu bar's menu of that title, the item of that title (a placeholder, "<LOGWINDOW>" at
    // launch) becomes the show-and-hide command and gets its real title; it follows the window each time
    // its menu opens.
    void setupMenuItemWithTitle(const QString& itemTitle, QMenuBar* menuBar, const QString& menuTitle);

    // For the show-and-hide item: its title says what it will do, and it is enabled. Any other item is
    // not this controller's (false).
    bool validateMenuItem(QAction* item) override;

    void toggleLogWindowShowHide();
    void clear();
    // Appends the text and a line break. The view follows the end only when it was at the end or when
    // this text makes the view scroll for the first time; otherwise it stays where the user put it.
    void addMessage(const QString& text);

    QPlainTextEdit* textView() const { return mTextView; }
    QAction* menuItem() const { return mMenuItem; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* mTextView;
    QPushButton* mClearButton;
    QAction* mMenuItem = nullptr;
};

// The reporters the warning and error procedures call in alert mode 1: the line is the table's prefix
// ("warningMessagePrefixText" or "errorMessagePrefixText") and the text; the window shows it. They run on
// the thread that logged and never wait: from another thread the line is queued to the main thread, each
// thread's lines in their order.
void logWindowReportWarning(const CString& text);
void logWindowReportError(const CString& text);
