/*
 * Keeps a colour-filled child view stretched behind the window's contents, and offers keys, menu
 * validation and closing to helper objects before falling back on its own or QDialog's behaviour.
 * The constructor reads the background from the shared registry and subscribes to its changes, so
 * a window built without a registry gets only the fallback colour. Keyboard handlers form a linked
 * list threaded through the handlers themselves; window and handler each undo the link when
 * destroyed, so either may go first.
 */
#include "views/HYWindow.h"

#include "platform/InterfaceImages.h"
#include "toolbox/Assertion.h"
#include "toolbox/CColorRegistry.h"
#include "toolbox/CDictionary.h"
#include "views/HYWindowController.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {

CColorRegistry* sColorRegistry = nullptr;

QColor sQColor(const CColor& color)
{
    return platform::createQColor(color.getRed(), color.getGreen(), color.getBlue(), color.getAlpha());
}

} // namespace

ColorView::ColorView(QWidget* parent) : QWidget(parent) {}

void ColorView::setColor(const QColor& color)
{
    mColor = color;
    update();
}

void ColorView::paintEvent(QPaintEvent* event)
{
    if (!mColor.isValid())
        return;
    QPainter painter(this);
    painter.fillRect(event->rect() & rect(), mColor);
}

HYKeyboardInputHandler::~HYKeyboardInputHandler()
{
    if (!mWindow.isNull())
        mWindow->removeKeyboardInputHandler(this);
}

bool HYKeyboardInputHandler::handleKeyPress(QKeyEvent*)
{
    return false;
}

bool HYKeyboardInputHandler::handleKeyRelease(QKeyEvent*)
{
    return false;
}

void HYWindow::setColorRegistry(CColorRegistry* registry)
{
    sColorRegistry = registry;
}

CColorRegistry* HYWindow::getColorRegistry()
{
    return sColorRegistry;
}

HYWindow::HYWindow(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), mColorView(new ColorView(this))
{
    mColorView->setObjectName("colorView");
    mColorView->setGeometry(rect());
    mColorView->lower();
    // The colours the window paints come from the registry; the window's own palette stays for controls.
    const CColor* clear = CColor::getNamedColor(CString("clear"));
    // The fallback for a colour set without this entry, and the final colour when there is no
    // registry.
    CColor background = (clear != nullptr) ? *clear : CColor();
    if (sColorRegistry != nullptr) {
        background = sColorRegistry->getCurrentColorSet().getColor(
            CColorRegistry::kWindowColorGroupID, CColorRegistry::kWindowBackgroundColorID, background);
        registerNotificationObserver(CNotificationCenter::getStandard(),
                                     CColorRegistry::mColorChangedNotificationName, sColorRegistry);
    }
    mColorView->setColor(sQColor(background));
}

HYWindow::~HYWindow()
{
    // The handlers are not owned, so they are only cut loose: with mWindow null, their own
    // destructors skip the removal.
    for (HYKeyboardInputHandler* handler = mFirstKeyboardInputHandler; handler != nullptr;
         handler = handler->mNext)
        handler->mWindow = nullptr;
}

void HYWindow::handleNotification(const CString& name, const void*, void* info)
{
    if ((name != CColorRegistry::mColorChangedNotificationName) || (info == nullptr))
        return;
    const CDictionary& dictionary = *static_cast<const CDictionary*>(info);
    if ((dictionary.getUInt32(CColorRegistry::mGroupIDKey) != CColorRegistry::kWindowColorGroupID) ||
        (dictionary.getUInt32(CColorRegistry::mColorIDKey) != CColorRegistry::kWindowBackgroundColorID))
        return;
    TOptional<CDictionary::ItemRef> color = dictionary.getItemRef(CColorRegistry::mColorKey);
    // The registry always sends the colour with this notice: one without it is a programming error.
    if (AssertFailIf(!color.hasValue()))
        return;
    mColorView->setColor(sQColor(*static_cast<const CColor*>(*color)));
}

void HYWindow::addKeyboardInputHandler(HYKeyboardInputHandler* handler)
{
    if (handler == nullptr)
        return;
    // Adding a handler twice would otherwise close the list into a ring: with A before B, adding B
    // again would give B, A, B and so on, and a key nobody takes would circle forever. Removing it
    // first gives B, A.
    removeKeyboardInputHandler(handler);
    handler->mNext = mFirstKeyboardInputHandler;
    handler->mWindow = this;
    mFirstKeyboardInputHandler = handler;
}

void HYWindow::removeKeyboardInputHandler(HYKeyboardInputHandler* handler)
{
    // link points at the head field or at a handler's mNext, so the first handler is unlinked the
    // same way as a later one. A handler that is not in this chain is left untouched.
    for (HYKeyboardInputHandler** link = &mFirstKeyboardInputHandler; *link != nullptr;
         link = &(*link)->mNext)
        if (*link == handler) {
            *link = handler->mNext;
            handler->mNext = nullptr;
            handler->mWindow = nullptr;
            return;
        }
}

void HYWindow::setWindowController(HYWindowController* controller)
{
    mWindowController = controller;
}

HYWindowController* HYWindow::windowController() const
{
    // The pointer reads null once the controller is destroyed. The cast holds because
    // setWindowController, which takes only an HYWindowController, is where the field is set.
    return static_cast<HYWindowController*>(mWindowController.data());
}

bool HYWindow::validateMenuItem(QAction* item)
{
    HYWindowController* controller = windowController();
    if ((controller != nullptr) && controller->validateMenuItem(item))
        return true;
    return validateOwnMenuItem(item);
}

bool HYWindow::validateOwnMenuItem(QAction*)
{
    return true;
}

void HYWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // No layout places the colour view, so it has to follow the window's size here.
    mColorView->setGeometry(rect());
    mColorView->lower();
}

void HYWindow::keyPressEvent(QKeyEvent* event)
{
    // A handler that takes Escape or Return also keeps QDialog from rejecting or pressing the
    // default button. The next link is read after a handler declines, so one that returns false
    // must still be alive.
    for (HYKeyboardInputHandler* handler = mFirstKeyboardInputHandler; handler != nullptr;
         handler = handler->mNext)
        if (handler->handleKeyPress(event))
            return;
    QDialog::keyPressEvent(event);
}

void HYWindow::keyReleaseEvent(QKeyEvent* event)
{
    for (HYKeyboardInputHandler* handler = mFirstKeyboardInputHandler; handler != nullptr;
         handler = handler->mNext)
        if (handler->handleKeyRelease(event))
            return;
    QDialog::keyReleaseEvent(event);
}

void HYWindow::reject()
{
    // With a controller, a window closed without its buttons ends as Cancel: QDialog's own rejection would
    // end with 0, which reads as OK.
    HYWindowController* controller = windowController();
    // cancelModal ends the dialog through done(), not reject(), so the call does not come back
    // here.
    if (controller != nullptr)
        controller->cancelModal();
    else
        QDialog::reject();
}
