/*
 * Collects warnings and errors as lines in a read-only text view and keeps a menu item's title in
 * step with that window. A report goes from the two free functions through sReport, which posts it
 * directly on the main thread or queues it there from another thread, to sPost, which adds the
 * prefix, appends the line and shows the window. All of them write to the controller held in
 * sShared, which shared() creates on demand. Showing or hiding the window comes back through
 * eventFilter, which retitles the item.
 */
#include "app/LogWindowController.h"

#include "platform/MainLoop.h"
#include "views/CStringsTable.h"
#include "views/HYWindow.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

const QString kTable("LogWindow");

// Set by the constructor, so a second controller takes over from the first. The destructor clears
// it only if it still points to the dying one: with A made and then B, deleting A leaves B in
// place.
LogWindowController* sShared = nullptr;

QString sText(const char* key)
{
    return CStringsTable::getString(kTable, QString(key));
}

void sPost(const char* prefixKey, const QString& message)
{
    LogWindowController* controller = LogWindowController::shared();
    controller->addMessage(sText(prefixKey) + message);
    controller->window()->show();
}

// A line on its way from another thread; the table is read on the main thread only, so the prefix is put
// in front there.
struct SQueuedLine
{
    // Not copied, so it must outlive the wait in the queue; the reporters pass string literals,
    // which do.
    const char* mPrefixKey;
    QString mMessage;
};

// Runs on the main thread and owns the line from then on. Of this and sDiscardQueued, the one that
// gets the line deletes it.
void sPostQueued(void* userData)
{
    SQueuedLine* line = static_cast<SQueuedLine*>(userData);
    sPost(line->mPrefixKey, line->mMessage);
    delete line;
}

void sDiscardQueued(void* userData)
{
    delete static_cast<SQueuedLine*>(userData);
}

void sReport(const char* prefixKey, const CString& text)
{
    std::string utf8 = text.getUTF8String();
    // The length is passed along, so a null character inside the text does not cut the message
    // short.
    QString message = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    if (platform::isMainThread())
        sPost(prefixKey, message);
    else
        platform::performOnMainLoop(sPostQueued, sDiscardQueued, new SQueuedLine{prefixKey, message});
}

} // namespace

LogWindowController::LogWindowController() : HYWindowController(new HYWindow())
{
    HYWindow* logWindow = window();
    logWindow->setObjectName("LogWindow");
    logWindow->setWindowTitle(sText("logWindowTitle"));
    logWindow->setModal(false);

    mTextView = new QPlainTextEdit(logWindow);
    mTextView->setObjectName("textView");
    mTextView->setReadOnly(true);
    mTextView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mTextView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    mClearButton = new QPushButton(sText("clearButtonTitle"), logWindow);
    mClearButton->setObjectName("clearButton");
    // Inside a dialog an auto-default button can be pressed by Return, which would wipe the log by
    // accident.
    mClearButton->setAutoDefault(false);
    connect(mClearButton, &QPushButton::clicked, this, &LogWindowController::clear);

    // The log window has no menu bar of its own, so the application's Close would never reach it.
    QAction* closeWindow = new QAction(sText("closeWindowMenuItemTitle"), logWindow);
    closeWindow->setObjectName("closeWindow");
    closeWindow->setShortcut(QKeySequence("Ctrl+W"));
    closeWindow->setShortcutContext(Qt::WindowShortcut);
    connect(closeWindow, &QAction::triggered, logWindow, &QWidget::close);
    logWindow->addAction(closeWindow);

    QHBoxLayout* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(mClearButton);
    QVBoxLayout* layout = new QVBoxLayout(logWindow);
    layout->addWidget(mTextView, 1);
    layout->addLayout(buttons);
    logWindow->resize(560, 320);

    sShared = this;
}

LogWindowController::~LogWindowController()
{
    if (sShared == this)
        sShared = nullptr;
    // The window hides as it goes: the item is not retitled from a window half destroyed.
    window()->removeEventFilter(this);
    // The text view, the button and the close action are children of the window and go with it.
    delete window();
}

// The result of new is not kept here because the constructor stores itself in sShared.
LogWindowController* LogWindowController::shared()
{
    // Held for the whole process, as the window lives as long as the program.
    if (sShared == nullptr)
        new LogWindowController();
    return sShared;
}

void LogWindowController::setupMenuItemWithTitle(const QString& itemTitle, QMenuBar* menuBar,
                                                 const QString& menuTitle)
{
    // Titles are compared exactly and the first item that fits is taken. If none fits, nothing is
    // connected and mMenuItem stays null, which the other methods allow for.
    for (QAction* menuAction : menuBar->actions()) {
        QMenu* menu = menuAction->menu();
        if ((menu == nullptr) || (menuAction->text() != menuTitle))
            continue;
        for (QAction* item : menu->actions()) {
            if (item->text() != itemTitle)
                continue;
            mMenuItem = item;
            connect(item, &QAction::triggered, this, &LogWindowController::toggleLogWindowShowHide);
            connect(menu, &QMenu::aboutToShow, this, [this] { validateMenuItem(mMenuItem); });
            // The window also shows by itself (a posted message) and hides by its close button: the title
            // follows it at once, so that the items standing for this one in other menus read right too.
            window()->installEventFilter(this);
            validateMenuItem(item);
            return;
        }
    }
}

bool LogWindowController::validateMenuItem(QAction* item)
{
    if ((item == nullptr) || (item != mMenuItem)) {
        if (item != nullptr)
            item->setEnabled(false);
        return false;
    }
    item->setText(sText(window()->isVisible() ? "hideLogWindowMenuItemTitle" : "showLogWindowMenuItemTitle"));
    item->setEnabled(true);
    return true;
}

bool LogWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // Qt has already switched isVisible() when it sends Show or Hide, so the title is chosen from
    // the new state. The event is passed on, never swallowed.
    if ((watched == window()) && (mMenuItem != nullptr) &&
        ((event->type() == QEvent::Show) || (event->type() == QEvent::Hide)))
        validateMenuItem(mMenuItem);
    return HYWindowController::eventFilter(watched, event);
}

void LogWindowController::toggleLogWindowShowHide()
{
    window()->setVisible(!window()->isVisible());
    if (mMenuItem != nullptr)
        validateMenuItem(mMenuItem);
}

void LogWindowController::clear()
{
    // This also removes the scroll range, so the next text that overflows the view counts as the
    // first and scrolls to the end.
    mTextView->clear();
}

void LogWindowController::addMessage(const QString& text)
{
    QScrollBar* scroller = mTextView->verticalScrollBar();
    // The state is read before the insertion, which changes the maximum. With a range of 0 to 40,
    // a view at 40 follows to the new maximum, while one at 12 is put back to 12. Without a range
    // the view is not counted as being at the end; the first overflow is caught below by comparing
    // hadScroller with hasScroller.
    bool hadScroller = scroller->maximum() > scroller->minimum();
    bool wasAtEnd = hadScroller && (scroller->value() == scroller->maximum());
    int position = scroller->value();

    QTextCursor cursor(mTextView->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text + "\n");

    bool hasScroller = scroller->maximum() > scroller->minimum();
    if (wasAtEnd || (!hadScroller && hasScroller))
        scroller->setValue(scroller->maximum());
    else
        scroller->setValue(position);
}

void logWindowReportWarning(const CString& text)
{
    sReport("warningMessagePrefixText", text);
}

void logWindowReportError(const CString& text)
{
    sReport("errorMessagePrefixText", text);
}
