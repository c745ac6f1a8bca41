// A window's keyboard order kept by sections. Qt puts every widget that is made in a window, or moved into
// it, at the end of the window's focus chain: a view filled into a page once the window is built, a list
// made at set-up or controls rebuilt when a setting changes would otherwise come after whatever was last,
// usually the window's bottom bar. FocusChainOrder chains the sections one after the other, and inside a
// section every container's widgets stay together where the container is: siblings keep the order they
// have among themselves, and a container's focus proxy (a tab widget's tab bar) comes first. The order is
// put right as the keeper is made and again, on the next turn of the event loop, whenever a widget joins
// the window. Widgets outside every section follow the last section.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace FocusChain {

// Chains the widgets in the given order (as QWidget::setTabOrder pair by pair); widgets that take no focus
// are left out.
void chain(const QList<QWidget*>& widgets);

// Puts the widgets, in order, just before the given widget: what a container does with controls it makes
// again, which Qt would otherwise put at the end of the window's chain.
void insertBefore(QWidget* next, const QList<QWidget*>& widgets);

} // namespace FocusChain

class FocusChainOrder : public QObject
{
public:
    // The window owns the keeper. The sections are widgets of the window, in keyboard order; a section
    // that is not in the window at the moment (a pane taken out) is skipped until it is back.
    FocusChainOrder(QWidget* window, const QList<QWidget*>& sections);

    // Puts the order right now.
    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindowWidgets();
    void applyLater();

    QPointer<QWidget> mWindow;
    QList<QPointer<QWidget>> mSections;
    bool mApplyPending = false;
};
