// What the application's editable lists share, outline or table: one double-click setting kept in the
// preferences for every list, the cell under the pointer redrawn as the pointer moves (cells draw a hover
// image for their buttons), a cell edited by an Alt-click when the list allows it and its delegate agrees,
// and a contextual menu chosen per cell.
#pragma once

#include "toolbox/CPreferences.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>

// The double-click action every list reads anew each time: 1 edits the clicked cell in the lists that
// honour it, 0 does nothing; any other stored number reads as 1, the default.
inline constexpr const char* kDataBrowserDoubleClickActionKey = "dataBrowserDoubleClickAction";

template <class Base> class HYListView : public Base
{
public:
    explicit HYListView(QWidget* parent = nullptr) : Base(parent)
    {
        this->viewport()->setMouseTracking(true);
    }

    static UInt32 doubleClickAction() { return UInt32(CPreferences::getSInt32(sDoubleClickActionPref)); }
    static void setDoubleClickAction(UInt32 action) { CPreferences::set(sDoubleClickActionPref, action); }

    bool allowsOptionClickEdit() const { return mAllowsOptionClickEdit; }
    void setAllowsOptionClickEdit(bool allows) { mAllowsOptionClickEdit = allows; }

protected:
    // The Alt-click on a cell, column -1 right of the columns: asks the delegate and edits when it agrees;
    // either way the click is consumed.
    virtual void optionClick(QMouseEvent* event, int column) = 0;
    // The contextual menu of the cell at a point; none by default.
    virtual QMenu* menuAtPoint(const QPoint& point, int column) = 0;

    // Marks the cell under a viewport point as needing display.
    virtual void redrawCellAtPoint(const QPoint& point)
    {
        QModelIndex index = this->indexAt(point);
        if (index.isValid())
            this->viewport()->update(this->visualRect(index));
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // Alt alone: with Shift, Control, Meta or the keypad flag it is an ordinary click.
        if (!mAllowsOptionClickEdit || event->button() != Qt::LeftButton ||
            event->modifiers() != Qt::AltModifier) {
            Base::mousePressEvent(event);
            return;
        }
        event->accept();
        optionClick(event, this->columnAt(event->position().toPoint().x()));
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        redrawCellAtPoint(mPreviousMouseMovedPoint);
        mPreviousMouseMovedPoint = event->position().toPoint();
        redrawCellAtPoint(mPreviousMouseMovedPoint);
        Base::mouseMoveEvent(event);
    }

    bool viewportEvent(QEvent* event) override
    {
        if (event->type() == QEvent::Enter) {
            mPreviousMouseMovedPoint = static_cast<QEnterEvent*>(event)->position().toPoint();
            redrawCellAtPoint(mPreviousMouseMovedPoint);
        } else if (event->type() == QEvent::Leave) {
            redrawCellAtPoint(mPreviousMouseMovedPoint);
        }
        return Base::viewportEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        // Delivered from the viewport, in its coordinates.
        QPoint point = event->pos();
        if (QMenu* menu = menuAtPoint(point, this->columnAt(point.x())))
            menu->exec(event->globalPos());
    }

    QPoint mPreviousMouseMovedPoint;

private:
    bool mAllowsOptionClickEdit = false;
    // Each class has its own record of the one key, so that both read and write the same setting.
    // 0 nothing, 1 edits: the choices the preferences window offers. No range: the lists edit on 1 and do
    // nothing on every other value, a stored one the window never offers among them.
    static inline const SUInt32Pref sDoubleClickActionPref{{kDataBrowserDoubleClickActionKey}, 1};
};
