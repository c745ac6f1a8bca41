/*
 * Keeps a column of fixed-height rows above a band with a plus button, and changes the height of
 * the enclosing window as rows come and go. A press on the plus button asks the delegate for a
 * row, and a press on a row's minus button runs the action the list gave that row. Both paths end
 * in a window resize, and resizeEvent then moves each row by its entry in mAttachments. That array
 * runs parallel to mParameterViewsArray, so an entry must be added to or removed from both
 * together, and the attachments must be set before the height changes.
 */
#include "views/ParameterViewListView.h"

#include "views/CStringsTable.h"
#include "views/HYViewFrame.h"
#include "views/InterfaceAdditions.h"

#include <QPainter>
#include <QResizeEvent>
#include <QToolButton>

#include <algorithm>

namespace {

const QString kTable("ParameterViewListView");
constexpr int kRowHeight = ParameterView::kRowHeight;
constexpr int kButtonSize = 32;

QToolButton* sMakeRoundButton(QWidget* parent, const QString& symbol, const QString& toolTip)
{
    QToolButton* button = new QToolButton(parent);
    button->setText(symbol);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// The buttons' frame in their 28-point band, {width − 30, −3, 32, 32} from the band's bottom: they stand
// a little past the band's right and bottom edges, as the row controls' round buttons do.
QRect sButtonRect(int bandWidth, int bandBottom)
{
    // In a band 300 wide the button runs from x = 270 to 302, so its last 2 points fall outside
    // the widget.
    return ViewFrame::toQtRect(SViewFrame{double(bandWidth - 30), -3, kButtonSize, kButtonSize}, bandBottom);
}

} // namespace

ParameterView::ParameterView(QWidget* parent) : QWidget(parent)
{
    mMinusButton = sMakeRoundButton(this, QString::fromUtf8("\u2212"),
                                    CStringsTable::getString(kTable, "removeButtonToolTip"));
    mMinusButton->setObjectName("mMinusButton");
    connect(mMinusButton, &QToolButton::clicked, this, [this] {
        // A copy: the action deletes the row.
        std::function<void()> action = mRemoveAction;
        if (action)
            action();
    });
}

QRect ParameterView::bounds() const
{
    // A row 300 wide leaves 268 for controls; the button starts at 270, so the two don't overlap.
    return rect().adjusted(0, 0, -kButtonSize, 0);
}

void ParameterView::setRemoveAction(std::function<void()> action)
{
    // An empty action is allowed: a click then does nothing.
    mRemoveAction = std::move(action);
}

void ParameterView::setRemoveEnabled(bool enabled)
{
    mMinusButton->setEnabled(enabled);
}

void ParameterView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    mMinusButton->setGeometry(sButtonRect(width(), height()));
    // Controls a subclass adds later would stack above the button, so each resize brings it back
    // to the front.
    mMinusButton->raise();
}

ParameterViewListView::ParameterViewListView(QWidget* parent) : QWidget(parent)
{
    mPlusButton = sMakeRoundButton(this, "+", CStringsTable::getString(kTable, "addButtonToolTip"));
    mPlusButton->setObjectName("mPlusButton");
    connect(mPlusButton, &QToolButton::clicked, this, [this] { addParameter(); });
    // No resize event has come yet, so the button gets its first place here.
    placePlusButton();
}

QSize ParameterViewListView::sizeHint() const
{
    // One band more than there are rows: three rows give 4 × 28 = 112.
    return QSize(QWidget::sizeHint().width(), int(mParameterViewsArray.size() + 1) * kRowHeight);
}

void ParameterViewListView::setParameterViewsArray(const std::vector<ParameterView*>& parameterViews)
{
    // Removal schedules the old rows for deletion, so the given rows must not be among those the
    // list already holds.
    while (!mParameterViewsArray.empty())
        removeParameterView(mParameterViewsArray.back(), false);
    for (ParameterView* parameterView : parameterViews)
        addParameterView(parameterView, false);
}

void ParameterViewListView::addParameter()
{
    // Without a delegate, or when it returns null, the plus button changes nothing.
    if (mDelegate == nullptr)
        return;
    ParameterView* parameterView = mDelegate->parameterViewForNewRow(this);
    if (parameterView != nullptr)
        addParameterView(parameterView, true);
}

void ParameterViewListView::removeParameter(ParameterView* parameterView)
{
    removeParameterView(parameterView, true);
}

void ParameterViewListView::addParameterView(ParameterView* parameterView, bool showResize)
{
    size_t count = mParameterViewsArray.size();
    // The existing rows must not move while the list grows downwards, whatever an earlier removal
    // left in their entries.
    std::fill(mAttachments.begin(), mAttachments.end(), kAttachedToTop);
    resizeWindowToTargetParameterCount(count + 1, showResize);
    // count is the number before the addition: the row that was alone gets a second one beside it
    // and may now be removed.
    if (count == 1)
        mParameterViewsArray.front()->setRemoveEnabled(true);

    // Just above the plus button's band, and kept there while the window grows.
    parameterView->setParent(this);
    // With one row and the list already grown to 84, the new row lands at 84 − 56 = 28, right
    // below the first. If the list is still 56 high, it starts at 0 and its bottom attachment
    // carries it down by 28 as the height arrives.
    parameterView->setGeometry(0, height() - 2 * kRowHeight, width(), kRowHeight);
    parameterView->setRemoveAction([this, parameterView] { removeParameter(parameterView); });
    parameterView->setRemoveEnabled(count != 0);
    mParameterViewsArray.push_back(parameterView);
    mAttachments.push_back(kAttachedToBottom);
    parameterView->show();
    updateTabOrder();
}

void ParameterViewListView::removeParameterView(ParameterView* parameterView, bool showResize)
{
    // A row the list doesn't hold is left alone, so asking twice for the same removal does no
    // harm.
    auto found = std::find(mParameterViewsArray.begin(), mParameterViewsArray.end(), parameterView);
    if (found == mParameterViewsArray.end())
        return;
    size_t removed = size_t(found - mParameterViewsArray.begin());
    // The rows above keep their place from the top, those below from the bottom: the gap closes as the
    // window shrinks.
    for (size_t index = 0; index < mAttachments.size(); index++)
        mAttachments[index] = (index < removed) ? kAttachedToTop : kAttachedToBottom;
    // Both entries go before the resize, so that resizeEvent finds only the remaining rows. With
    // rows 0, 1, 2 and row 1 removed, row 0 stays and row 2 moves up by 28.
    mParameterViewsArray.erase(found);
    mAttachments.erase(mAttachments.begin() + std::ptrdiff_t(removed));
    parameterView->hide();
    parameterView->setParent(nullptr);
    // Later: the row's own minus button may be what asked for this.
    parameterView->deleteLater();
    if (mParameterViewsArray.size() == 1)
        mParameterViewsArray.front()->setRemoveEnabled(false);
    updateTabOrder();
    resizeWindowToTargetParameterCount(mParameterViewsArray.size(), showResize);
}

void ParameterViewListView::resizeWindowToTargetParameterCount(size_t count, bool showResize)
{
    // Measured from the present height, not from the previous row count: for three rows in a list
    // 84 high the change is 4 × 28 − 84 = 28.
    int delta = int(count + 1) * kRowHeight - height();
    updateGeometry();
    if (delta == 0)
        return;
    QWidget* target = window();
    // A list without a parent window is its own window and takes the height directly.
    if (target == this) {
        resize(width(), height() + delta);
        return;
    }
    InterfaceAdditions::offsetHeight(target, delta, true, showResize);
}

void ParameterViewListView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor colors[2] = {palette().color(QPalette::Base), palette().color(QPalette::AlternateBase)};
    // Bands from the top, the first colour first, down to the bottom edge.
    int index = 0;
    for (int top = 0; top < height(); top += kRowHeight, index++)
        painter.fillRect(QRect(0, top, width(), kRowHeight), colors[index % 2]);
}

void ParameterViewListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only the difference counts, so a resize that comes in several steps moves the bottom rows by
    // the same total. The first resize event has no valid old size and must not shift anything.
    int heightChange = event->size().height() - event->oldSize().height();
    if (!event->oldSize().isValid())
        heightChange = 0;
    for (size_t index = 0; index < mParameterViewsArray.size(); index++) {
        ParameterView* parameterView = mParameterViewsArray[index];
        QRect geometry = parameterView->geometry();
        if (mAttachments[index] == kAttachedToBottom)
            geometry.translate(0, heightChange);
        // Rows follow the list's width but keep their own height.
        geometry.setWidth(width());
        parameterView->setGeometry(geometry);
    }
    placePlusButton();
}

void ParameterViewListView::placePlusButton()
{
    mPlusButton->setGeometry(sButtonRect(width(), height()));
    mPlusButton->raise();
}

void ParameterViewListView::updateTabOrder()
{
    // Row by row, each row's controls before its minus button, the plus button last.
    QWidget* previous = nullptr;
    // Qt sets the tab order in pairs, so each widget is linked to the one before it; the first has
    // no predecessor. The chain is rebuilt after each addition and removal.
    auto chain = [&previous](QWidget* next) {
        if (previous != nullptr)
            QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (ParameterView* parameterView : mParameterViewsArray) {
        // Only direct children that accept the Tab key take part. The minus button is left out
        // here and chained afterwards, so its place among the children doesn't matter.
        for (QWidget* child : parameterView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if ((child != parameterView->minusButton()) && (child->focusPolicy() & Qt::TabFocus))
                chain(child);
        chain(parameterView->minusButton());
    }
    chain(mPlusButton);
}
