// The common base of the document windows (convert and search): it owns the session, receives its events
// through a bridge, restores and records the window's frame in four preferences the subclass names, keeps
// the title and the edited mark current, saves (Save, Save As) and asks about unsaved changes on close.
//
// The window never closes by itself: a click on its close button, Escape or QWidget::close() from outside
// only start closeWindow, and the window goes away in doClose alone. The delegate (the application) hears
// of every close and of every close that was abandoned, which is how quitting walks the modified sessions.
//
// The window's frame is stored as its left edge, its distance from the top of its screen, its width and
// its height. A stored X or Y of NaN keeps the built position; a stored width or height is used only when
// it is at least the built one, so the built size is also the smallest one restored.
#pragma once

#include "framework/CEventHandlerBridge.h"
#include "jobs/session/CSession.h"
#include "toolbox/CPreferences.h"
#include "views/HYWindow.h"
#include "views/HYWindowController.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CFolderX;
class CMediaAssetProcessSettings;
class QFileDialog;
class QKeyEvent;
class QMenu;
class SessionWindowController;

class SessionWindowControllerDelegate
{
public:
    virtual ~SessionWindowControllerDelegate() = default;
    // The frame was restored and the window is about to appear; the delegate may move it.
    virtual void
    sessionWindowControllerAdjustWindowOriginIfNecessary(SessionWindowController* controller) = 0;
    // The window has closed for good.
    virtual void sessionWindowControllerClose(SessionWindowController* controller) = 0;
    // A close was started and abandoned (cancelled by the user, or the save failed).
    virtual void sessionWindowControllerCancelledClose(SessionWindowController* controller) = 0;
};

// The window of a session: it hands its close requests, moves and resizes to its controller. A document
// window has no default button: Return presses a button only when that button has the focus.
class SessionWindow : public HYWindow
{
public:
    explicit SessionWindow(SessionWindowController* controller, QWidget* parent = nullptr);
    ~SessionWindow() override;

    // Let the next close request through (doClose only).
    void allowClose() { mCloseAllowed = true; }

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool validateOwnMenuItem(QAction* item) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A document window is not a dialog: Escape does not dismiss it.
    void reject() override {}

private:
    // The toolkit makes a push button of a dialog its default, which Return from any control that leaves
    // the key (the search field) presses: one found when the window is shown, and the first to have had
    // the focus. Only a button that has the focus stays the default here, and takes Return as its own.
    void keepNoDefaultButton();

    SessionWindowController* mController;
    bool mCloseAllowed = false;
    QMetaObject::Connection mFocusChanges;
};

class SessionWindowController : public HYWindowController, public CEventHandlerBridgeTarget
{
public:
    static constexpr const char* kStringsTable = "SessionWindow";
    // The object names of the menu items the base validates and runs.
    static constexpr const char* kCloseWindowAction = "closeWindow";
    static constexpr const char* kSaveSessionAction = "saveSession";
    static constexpr const char* kSaveSessionAsAction = "saveSessionAs";

    // Takes the session over and listens to it. When the session's file exists it is read, and the result
    // goes to outReadSessionFromFileError (0 otherwise); a failure does not stop construction, the creator
    // presents it and drops the controller. The preference keys must outlive the controller.
    SessionWindowController(std::unique_ptr<CSession> session, ResultCode* outReadSessionFromFileError,
                            const SFloat32Pref& windowXPref, const SFloat32Pref& windowYPref,
                            const SFloat32Pref& windowWidthPref, const SFloat32Pref& windowHeightPref);
    // Deletes the bridge's target side first (no more events), then the session, then the window.
    ~SessionWindowController() override;

    SessionWindow* sessionWindow() const { return mWindow; }
    CSession* session() const { return mSession.get(); }
    CEventHandlerBridge* eventHandlerBridge() const { return mEventHandlerBridge.get(); }
    SessionWindowControllerDelegate* delegate() const { return mDelegate; }
    void setDelegate(SessionWindowControllerDelegate* delegate) { mDelegate = delegate; }

    // Restores the frame, lets the delegate adjust it, finishes the views and shows the window.
    void showWindow();

    // Hooks.
    virtual bool needToSaveSession();
    // Writes the session to its current file; true on success. The base cannot save.
    virtual bool saveAndReturnSuccess();
    // Called every time the window is shown, before it appears.
    virtual void finalizeSubviewSetup() {}
    // Stop and restart what runs in the window while a close is being decided.
    virtual void pauseActivity() {}
    virtual void resumeActivity() {}
    // Whether the window copies or converts files: quitting asks before it stops the job (stopCopying,
    // stopConverting) as the job's Stop button does.
    virtual bool isCopying() const { return false; }
    virtual void stopCopying() {}
    virtual bool isConverting() const { return false; }
    virtual void stopConverting() {}
    // Where the running job puts its files, for the quit question to tell the jobs apart: the folder a copy
    // goes into, and the settings of a conversion (their destination). Null when the window has no such job.
    virtual const CFolderX* copyDestination() const { return nullptr; }
    virtual const CMediaAssetProcessSettings* conversionSettings() const { return nullptr; }
    // The window's sheets that stay up while a job of it runs: they carry the application's menus, so that
    // quitting and the other commands of the application still answer while one is up.
    virtual std::vector<QWidget*> jobSheets() const { return {}; }
    // Whether the action (the item's object name) is enabled; it may retitle the item.
    virtual bool isActionEnabled(const QString& action, QAction* item);
    // Enables or disables the item as isActionEnabled says; false for an item without an action.
    bool validateMenuItem(QAction* item) override;
    // Fills a menu of the application's that is the window's own (emptied before; its item has the tag).
    virtual void updateMenu(QMenu* menu, qint64 superMenuItemTag) { (void)menu, (void)superMenuItemTag; }

    // Actions.
    // Asks about unsaved changes (askToSaveChanges), then closes, or tells the delegate the close was
    // cancelled.
    void closeWindow();
    // Asks whether to save the session's changes, when it has any, and saves when told to (through the
    // save panel for a session without a file). answered(true) once the changes are saved or given up,
    // answered(false) when the user cancelled (what runs in the window goes on again) or the save failed;
    // the window stays open either way.
    void askToSaveChanges(const std::function<void(bool goOn)>& answered);
    void saveSession();
    void saveSessionAs();
    // Runs the action an item names; false when it is none of this controller's.
    virtual bool performAction(const QString& action);

    // Closes without asking and tells the delegate.
    virtual void doClose();
    // A new save panel, its name field preset to the session's save name; the caller deletes it.
    QFileDialog* savePanel();
    void updateWindowTitle();

    // Only 'Cust' 'Ses1' is handled here (the edited mark); the rest answers kEventNotHandledResult.
    UInt64 handleEvent(const CEvent& event) override;

    // Recorded by the window.
    void windowDidMove();
    void windowDidResize();

    // Backspace, Delete and the platform's forward-delete key: the keys that remove what a list selects.
    static bool isDeleteKey(const QKeyEvent* event);

    // Save As's naming rule: a path without extension gets "." and the extension; any other is kept.
    static QString pathWithSessionExtension(const QString& path, const QString& extension);
    // The tool tip of a button that starts a job writing into a folder: while the folder is missing, why
    // the button is off and on which settings tab another is chosen; empty otherwise.
    static QString destinationToolTip(bool missing, const CFolderX& folder, const QString& settingsTabTitle);

protected:
    // The bridge used to register for broadcast events; subclasses unregister it before they go.
    CEventHandlerBridge* bridge() const { return mEventHandlerBridge.get(); }

private:
    // Asks the session's file name through the save panel; chosen gets the path, or nothing on Cancel.
    void runSavePanel(const std::function<void(const QString* path)>& chosen);
    // The session takes the file (with the sessions' extension) and is saved; true on success.
    bool saveToFile(const QString& path);

    SessionWindow* mWindow;
    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    std::unique_ptr<CSession> mSession;
    SessionWindowControllerDelegate* mDelegate = nullptr;
    SFloat32Pref mWindowXPref{{nullptr}, 0};
    SFloat32Pref mWindowYPref{{nullptr}, 0};
    SFloat32Pref mWindowWidthPref{{nullptr}, 0};
    SFloat32Pref mWindowHeightPref{{nullptr}, 0};
    // Moves and resizes made while the frame is being restored are not recorded.
    bool mRestoringFrame = false;
};
