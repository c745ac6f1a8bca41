// The base of the application's own windows, panels and sheets. Each paints its background in the
// interface colour 'BGCo' of group 'WIND' of the colour registry (clear when the current set has none)
// and follows that colour when the user edits the colour set; view controllers can put themselves in
// front of the window in a chain of keyboard handlers; and a window controller is asked first when a
// menu item is validated.
#pragma once

#include "views/HYNotificationObserver.h"

#include <QColor>
#include <QDialog>
#include <QPointer>

class CColorRegistry;
class HYWindow;
class HYWindowController;
class QAction;

// The plain view that paints one colour; without a colour it paints nothing.
class ColorView : public QWidget
{
public:
    explicit ColorView(QWidget* parent = nullptr);

    void setColor(const QColor& color);
    const QColor& color() const { return mColor; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor mColor;
};

// A handler in a window's keyboard chain. Handlers that do not take a key pass it to the one added before
// them, and the first one added passes it to the window.
class HYKeyboardInputHandler
{
public:
    HYKeyboardInputHandler() = default;
    HYKeyboardInputHandler(const HYKeyboardInputHandler&) = delete;
    HYKeyboardInputHandler& operator=(const HYKeyboardInputHandler&) = delete;
    // Leaves the chain of its window, which then skips it.
    virtual ~HYKeyboardInputHandler();

    // True when the key was taken.
    virtual bool handleKeyPress(QKeyEvent* event);
    virtual bool handleKeyRelease(QKeyEvent* event);

    HYKeyboardInputHandler* nextKeyboardInputHandler() const { return mNext; }

private:
    friend class HYWindow;

    HYKeyboardInputHandler* mNext = nullptr;
    QPointer<HYWindow> mWindow;
};

class HYWindow : public QDialog, public HYNotificationObserver
{
public:
    // The registry every window takes its colours from; set once at launch, before the first window. Not
    // owned.
    static void setColorRegistry(CColorRegistry* registry);
    static CColorRegistry* getColorRegistry();

    explicit HYWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~HYWindow() override;

    ColorView* colorView() const { return mColorView; }

    // Makes the handler the first of the keyboard chain; the one that was first becomes its next.
    void addKeyboardInputHandler(HYKeyboardInputHandler* handler);
    // Takes the handler out of the chain (its owner lets it go).
    void removeKeyboardInputHandler(HYKeyboardInputHandler* handler);
    HYKeyboardInputHandler* keyboardInputHandlerFirstResponder() const { return mFirstKeyboardInputHandler; }

    // The controller asked first when menu items are validated, and whose Cancel button Escape presses.
    // Not owned.
    void setWindowController(HYWindowController* controller);
    HYWindowController* windowController() const;

    // Whether the menu item is enabled: yes when the window controller says so, else as the window itself
    // validates it (validateOwnMenuItem).
    bool validateMenuItem(QAction* item);

    // The colour registry's change notice: only 'WIND'/'BGCo' repaints the background.
    void handleNotification(const CString& name, const void* sender, void* info) override;

protected:
    // The window's own validation; every item by default.
    virtual bool validateOwnMenuItem(QAction* item);

    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Escape and the close button: the controller's Cancel when there is a controller.
    void reject() override;

private:
    ColorView* mColorView;
    HYKeyboardInputHandler* mFirstKeyboardInputHandler = nullptr;
    QPointer<QObject> mWindowController;
};
