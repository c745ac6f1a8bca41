#include "views/FocusChainOrder.h"

#include <QChildEvent>
#include <QHash>

#include <algorithm>
#include <climits>

namespace {

bool sTakesFocus(const QWidget* widget)
{
    return widget->focusPolicy() != Qt::NoFocus;
}

// Every widget's place in its window's focus chain as it stands, the window itself first.
QHash<const QWidget*, int> sChainPlaces(QWidget* window)
{
    QHash<const QWidget*, int> places;
    int place = 0;
    QWidget* widget = window;
    do {
        places.insert(widget, place++);
        widget = widget->nextInFocusChain();
    } while (widget != nullptr && widget != window && !places.contains(widget));
    return places;
}

QList<QWidget*> sWidgetChildren(const QWidget* widget)
{
    QList<QWidget*> children;
    for (QObject* object : widget->children())
        if (object->isWidgetType() && !static_cast<QWidget*>(object)->isWindow())
            children.append(static_cast<QWidget*>(object));
    return children;
}

// Every widget of the section in the order the keeper gives: a container before its children, siblings in
// their present chain order. A compound (a widget whose focus proxy is inside it) is followed by the side
// of its children that leads to the proxy; when the proxy is set again Qt puts the compound just before
// its first child, so that child alone comes first (a tab widget's page stack, which takes no focus).
void sAppendOrdered(QWidget* widget, bool withWidget, const QHash<const QWidget*, int>& places,
                    const QHash<QWidget*, QWidget*>& proxies, QList<QWidget*>& ordered)
{
    if (withWidget)
        ordered.append(widget);
    QList<QWidget*> children = sWidgetChildren(widget);
    QWidget* proxy = proxies.value(widget);
    if (proxy != nullptr && !widget->isAncestorOf(proxy))
        proxy = nullptr;
    auto leadsToProxy = [proxy](const QWidget* child) {
        return proxy != nullptr && (child == proxy || child->isAncestorOf(proxy));
    };
    QWidget* placedFirst = nullptr;
    if (proxy != nullptr && !children.isEmpty() && !leadsToProxy(children.first())) {
        placedFirst = children.first();
        ordered.append(placedFirst);
    }
    std::stable_sort(children.begin(), children.end(), [&](const QWidget* a, const QWidget* b) {
        if (leadsToProxy(a) != leadsToProxy(b))
            return leadsToProxy(a);
        return places.value(a, INT_MAX) < places.value(b, INT_MAX);
    });
    for (QWidget* child : children)
        sAppendOrdered(child, child != placedFirst, places, proxies, ordered);
}

} // namespace

namespace FocusChain {

void chain(const QList<QWidget*>& widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (widget == nullptr || !sTakesFocus(widget))
            continue;
        if (previous != nullptr)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void insertBefore(QWidget* next, const QList<QWidget*>& widgets)
{
    if (next == nullptr || widgets.isEmpty())
        return;
    // The focusable widget before the place, not counting the ones being placed.
    QWidget* previous = next->previousInFocusChain();
    while (previous != next && (!sTakesFocus(previous) || widgets.contains(previous)))
        previous = previous->previousInFocusChain();
    QList<QWidget*> sequence;
    if (previous != next)
        sequence.append(previous);
    sequence.append(widgets);
    sequence.append(next);
    chain(sequence);
}

} // namespace FocusChain

FocusChainOrder::FocusChainOrder(QWidget* window, const QList<QWidget*>& sections)
    : QObject(window), mWindow(window)
{
    for (QWidget* section : sections)
        mSections.append(section);
    apply();
}

void FocusChainOrder::apply()
{
    if (mWindow == nullptr)
        return;
    QList<QWidget*> sections;
    QList<QWidget*> widgets;
    for (const QPointer<QWidget>& section : mSections) {
        if (section == nullptr || section->window() != mWindow)
            continue;
        sections.append(section);
        widgets.append(section);
        for (QWidget* widget : section->findChildren<QWidget*>())
            if (widget->window() == mWindow)
                widgets.append(widget);
    }

    // Qt moves a widget together with the children that its focus proxy makes part of it (a tab widget
    // with its tab bar, a list with its viewport) and leaves out the widgets that take no focus, which
    // goes wrong once they are apart. While the sections are chained again, widget by widget with a
    // container before its children, none has a proxy and every one takes the focus; then each gets its
    // own back, and a compound sits just before its proxy's side as Qt expects.
    QHash<QWidget*, QWidget*> proxies;
    QList<QWidget*> takingNoFocus;
    for (QWidget* widget : widgets) {
        if (QWidget* proxy = widget->focusProxy()) {
            proxies.insert(widget, proxy);
            widget->setFocusProxy(nullptr);
        }
    }
    for (QWidget* widget : widgets) {
        if (!sTakesFocus(widget)) {
            takingNoFocus.append(widget);
            widget->setFocusPolicy(Qt::ClickFocus);
        }
    }
    const QHash<const QWidget*, int> places = sChainPlaces(mWindow);
    QList<QWidget*> ordered;
    for (QWidget* section : sections)
        sAppendOrdered(section, true, places, proxies, ordered);
    FocusChain::chain(ordered);
    // The policies first: a widget hands its policy on to its proxy.
    for (QWidget* widget : takingNoFocus)
        widget->setFocusPolicy(Qt::NoFocus);
    for (auto proxy = proxies.cbegin(); proxy != proxies.cend(); ++proxy)
        proxy.key()->setFocusProxy(proxy.value());
    watchWindowWidgets();
}

void FocusChainOrder::watchWindowWidgets()
{
    // Installing again is harmless: a filter is kept once per object.
    mWindow->installEventFilter(this);
    for (QWidget* widget : mWindow->findChildren<QWidget*>())
        if (widget->window() == mWindow)
            widget->installEventFilter(this);
}

bool FocusChainOrder::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(event)->child()->isWidgetType())
        applyLater();
    return QObject::eventFilter(watched, event);
}

void FocusChainOrder::applyLater()
{
    // The new widget is still being made; many join at once when a view is filled.
    if (mApplyPending)
        return;
    mApplyPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            mApplyPending = false;
            apply();
        },
        Qt::QueuedConnection);
}
