/*
 * Arranges panes along a splitter, remembers each pane's share of the space so that a collapsed
 * one can be reopened, and paints the dividers. Dragging a divider, resizing and showing the view
 * all lead to layOutPanes, which first marks the dividers beside collapsed panes and then passes
 * each pane its frame and share. The panes report frame changes through the split view's delegate,
 * which can also adjust the divider image and receive double-clicks. A marked divider grows
 * thicker and shows a grip instead of the image.
 */
#include "views/HYSplitView.h"

#include "platform/ApplicationBundle.h"

#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

QImage sLoadImage(const char* name)
{
    std::string path = platform::findResource(std::string(name) + ".png");
    return path.empty() ? QImage() : QImage(QString::fromStdString(path));
}

// A vertical splitter stacks its panes, so the height counts there; otherwise the width does.
int sAlongSplit(Qt::Orientation orientation, const QSize& size)
{
    return (orientation == Qt::Vertical) ? size.height() : size.width();
}

} // namespace

HYSplitSubview::HYSplitSubview(QWidget* parent) : QWidget(parent) {}

// QSplitter makes its panes direct children, so the parent is the split view. Null for a pane that
// has not been added yet.
HYSplitView* HYSplitSubview::splitView() const
{
    return dynamic_cast<HYSplitView*>(parentWidget());
}

void HYSplitSubview::setFrame(QRect frame, double fraction, bool notify)
{
    // Taken by value: callers pass geometry(), which changes on the way.
    HYSplitView* split = splitView();
    // Compared with the last frame reported, not with the current geometry. mPreviousFrame is a
    // null rectangle after a call that reported nothing.
    bool tell = notify && (split != nullptr) && bool(split->delegate().mPaneFrameChanged) &&
                (frame != mPreviousFrame);
    // Read before the temporary resize below, so the delegate receives the real old frame.
    QRect oldFrame = geometry();
    if (split != nullptr)
        split->updateGeometry();
    // Through a different size and back: the contents are laid out and redrawn even when the frame
    // stays the same.
    setGeometry(frame.adjusted(0, 0, 10, 10));
    // Activating the layout applies it at once. Left to a later event, the contents would never be
    // laid out at the temporary size.
    if (layout() != nullptr)
        layout()->activate();
    setGeometry(frame);
    if (layout() != nullptr)
        layout()->activate();
    update();
    mFraction = fraction;
    if (tell) {
        // Calling a copy keeps the function alive should the handler replace the delegate. The
        // pane itself must survive the call, as it is written to afterwards.
        auto changed = split->delegate().mPaneFrameChanged;
        changed(split, this, oldFrame, frame);
        mPreviousFrame = frame;
    } else
        mPreviousFrame = QRect();
}

bool HYSplitSubview::isCollapsed() const
{
    HYSplitView* split = splitView();
    if (split == nullptr)
        return false;
    int index = split->indexOf(const_cast<HYSplitSubview*>(this));
    QList<int> sizes = split->sizes();
    return (index >= 0) && (index < sizes.size()) && (sizes[index] == 0);
}

int HYSplitSubview::minimumSizeAlongSplit() const
{
    HYSplitView* split = splitView();
    Qt::Orientation orientation = (split != nullptr) ? split->orientation() : Qt::Vertical;
    return sAlongSplit(orientation, minimumSize());
}

// Reopens a collapsed pane and returns the size asked for, or 0 if it was not collapsed. With a
// share of 0.25 and 400 available the pane gets 100, and a largest neighbour of 300 shrinks to
// 200.
int HYSplitSubview::expand(bool toMinimum)
{
    HYSplitView* split = splitView();
    if ((split == nullptr) || !isCollapsed())
        return 0;
    int size = 0;
    if (toMinimum)
        size = minimumSizeAlongSplit();
    else
        size = int(std::floor(mFraction * split->availableSize()));

    // The size comes from the largest other pane.
    int index = split->indexOf(this);
    QList<int> sizes = split->sizes();
    int donor = -1;
    for (int other = 0; other < sizes.size(); other++)
        if ((other != index) && ((donor < 0) || (sizes[other] > sizes[donor])))
            donor = other;
    sizes[index] = size;
    // The donor stops at zero: asked for 100 with only 60 to give, it ends at 0 and not at -40.
    if (donor >= 0)
        sizes[donor] = std::max(0, sizes[donor] - size);
    split->setSizes(sizes);
    // Setting sizes in code does not emit splitterMoved, so layOutPanes does not run and the
    // dividers have to be updated here.
    split->markDividersBesideCollapsedPanes();

    QRect frame = geometry();
    if (split->orientation() == Qt::Vertical)
        frame.setHeight(size);
    else
        frame.setWidth(size);
    setFrame(frame, 0, true);
    return size;
}

HYSplitView::HYSplitView(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    setHandleWidth(dividerThickness());
    connect(this, &QSplitter::splitterMoved, this, [this] { layOutPanes(true); });
}

// Adds a pane as it is and wraps any other widget, which must not be null, in a new one. The
// splitter then owns the pane, and the pane owns the widget.
HYSplitSubview* HYSplitView::addSubview(QWidget* view)
{
    HYSplitSubview* pane = dynamic_cast<HYSplitSubview*>(view);
    if (pane == nullptr) {
        pane = new HYSplitSubview();
        pane->setGeometry(view->geometry());
        QVBoxLayout* layout = new QVBoxLayout(pane);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        view->move(0, 0);
        layout->addWidget(view);
    }
    addWidget(pane);
    updateGeometry();
    return pane;
}

// Null for an index out of range and for a child that is not a HYSplitSubview.
HYSplitSubview* HYSplitView::pane(int index) const
{
    return dynamic_cast<HYSplitSubview*>(widget(index));
}

void HYSplitView::setBackgroundColor(std::optional<QColor> color)
{
    mBackgroundColor = color;
    for (int index = 0; index < count(); index++)
        handle(index)->update();
}

QImage HYSplitView::dividerImage() const
{
    static const QImage horizontal = sLoadImage("SeparatorHorizontal");
    static const QImage vertical = sLoadImage("SeparatorVertical");
    return (orientation() == Qt::Vertical) ? horizontal : vertical;
}

int HYSplitView::dividerThickness()
{
    static const int thickness = [] {
        QImage image = sLoadImage("SeparatorHorizontal");
        return image.isNull() ? 1 : image.width();
    }();
    return thickness;
}

// The room left for panes: three panes in a height of 302 with dividers of 1 leave 300.
int HYSplitView::availableSize() const
{
    int dividers = std::max(0, count() - 1) * handleWidth();
    return sAlongSplit(orientation(), size()) - dividers;
}

void HYSplitView::equalizeSubviews()
{
    int panes = count();
    if (panes == 0)
        return;
    int size = int(std::floor(double(availableSize()) / panes));
    if (size < 0)
        return;
    QList<int> sizes(panes, size);
    // The last pane takes the rounding remainder: 100 over three panes gives 33, 33 and 34.
    sizes.last() = availableSize() - size * (panes - 1);
    // Pinned to the size for the moment, so that no minimum or maximum moves them off it.
    QList<QSize> minimums, maximums;
    for (int index = 0; index < panes - 1; index++) {
        QWidget* pane = widget(index);
        minimums.append(pane->minimumSize());
        maximums.append(pane->maximumSize());
        if (orientation() == Qt::Vertical)
            pane->setFixedHeight(size);
        else
            pane->setFixedWidth(size);
    }
    setSizes(sizes);
    // The limits can return only after setSizes, or they would take part in the distribution
    // again.
    for (int index = 0; index < panes - 1; index++) {
        widget(index)->setMinimumSize(minimums[index]);
        widget(index)->setMaximumSize(maximums[index]);
    }
    layOutPanes(true);
}

void HYSplitView::layOutPanes(bool notify)
{
    // A collapsed pane's divider grows and the others give it the room first.
    markDividersBesideCollapsedPanes();
    // At least 1, because the shares are calculated by dividing by it.
    int available = std::max(1, availableSize());
    for (int index = 0; index < count(); index++) {
        HYSplitSubview* subview = pane(index);
        if (subview == nullptr)
            continue;
        int along = sAlongSplit(orientation(), subview->size());
        // A collapsed pane keeps the share it expands back to.
        double fraction = (along > 0) ? double(along) / available : subview->fraction();
        subview->setFrame(subview->geometry(), fraction, notify);
    }
}

bool HYSplitView::markDividersBesideCollapsedPanes()
{
    QList<int> sizes = this->sizes();
    // A pane of size 0 counts only if it is shown and may collapse, so a hidden pane does not
    // thicken its dividers.
    auto collapsed = [&](int index) {
        return (index >= 0) && (index < sizes.size()) && (sizes[index] == 0) && !widget(index)->isHidden() &&
               isCollapsible(index);
    };
    bool changed = false;
    // Handle i stands before pane i; handle 0 is never shown.
    for (int index = 1; index < count(); index++) {
        auto* divider = dynamic_cast<HYSplitViewHandle*>(handle(index));
        if (divider == nullptr)
            continue;
        bool beside = collapsed(index - 1) || collapsed(index);
        if (divider->mBesideCollapsedPane == beside)
            continue;
        divider->mBesideCollapsedPane = beside;
        // sizeHint depends on the mark just changed, so the splitter has to ask for it again.
        divider->updateGeometry();
        divider->update();
        changed = true;
    }
    // Relayout is requested only when a mark has changed, which spares ordinary resizes the extra
    // work.
    if (changed)
        refresh();
    return changed;
}

QSplitterHandle* HYSplitView::createHandle()
{
    return new HYSplitViewHandle(orientation(), this);
}

void HYSplitView::resizeEvent(QResizeEvent* event)
{
    // The base class comes first, so that layOutPanes measures the panes at their new sizes.
    QSplitter::resizeEvent(event);
    layOutPanes(true);
}

void HYSplitView::showEvent(QShowEvent* event)
{
    QSplitter::showEvent(event);
    layOutPanes(true);
}

void HYSplitView::drawDivider(QPainter& painter, const QRect& dividerRect, int handleIndex)
{
    HYSplitSubview* leading = (handleIndex > 0) ? pane(handleIndex - 1) : nullptr;
    HYSplitSubview* trailing = (handleIndex < count()) ? pane(handleIndex) : nullptr;
    QImage image = dividerImage();
    if (((leading != nullptr) || (trailing != nullptr)) && mBackgroundColor.has_value())
        painter.fillRect(dividerRect, *mBackgroundColor);
    QRect imageRect(0, 0, image.width(), image.height());
    // Centred and rounded down: an image 4 high in a divider 9 high starts 2 below its top edge.
    imageRect.moveTo(int(std::floor(dividerRect.x() + (dividerRect.width() - image.width()) / 2.0)),
                     int(std::floor(dividerRect.y() + (dividerRect.height() - image.height()) / 2.0)));
    // The delegate may move or resize the image, or suppress it by returning an empty rectangle.
    if (mDelegate.mWillDrawDivider)
        imageRect = mDelegate.mWillDrawDivider(this, dividerRect, leading, trailing, imageRect);
    if (!imageRect.isEmpty() && !image.isNull()) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(1.0);
        painter.drawImage(imageRect, image);
    }
}

HYSplitViewHandle::HYSplitViewHandle(Qt::Orientation orientation, HYSplitView* parent)
    : QSplitterHandle(orientation, parent)
{
}

// A handle does not store its position, so it is searched for; -1 when the splitter does not list
// it.
int HYSplitViewHandle::handleIndex() const
{
    QSplitter* split = splitter();
    for (int index = 0; index < split->count(); index++)
        if (split->handle(index) == this)
            return index;
    return -1;
}

QSize HYSplitViewHandle::sizeHint() const
{
    QSize size = QSplitterHandle::sizeHint();
    if (!mBesideCollapsedPane)
        return size;
    // Grows only across the divider and never below the ordinary size.
    if (orientation() == Qt::Vertical)
        size.setHeight(std::max(size.height(), HYSplitView::kCollapsedDividerThickness));
    else
        size.setWidth(std::max(size.width(), HYSplitView::kCollapsedDividerThickness));
    return size;
}

void HYSplitViewHandle::paintEvent(QPaintEvent*)
{
    HYSplitView* split = static_cast<HYSplitView*>(splitter());
    QPainter painter(this);
    if (mBesideCollapsedPane) {
        // A bar with the divider's line along both edges and a grip of three dots in the middle.
        painter.fillRect(rect(), palette().color(QPalette::Button));
        QImage image = split->dividerImage();
        bool stacked = (orientation() == Qt::Vertical);
        QRect first = stacked ? QRect(0, 0, width(), 1) : QRect(0, 0, 1, height());
        QRect last = stacked ? QRect(0, height() - 1, width(), 1) : QRect(width() - 1, 0, 1, height());
        for (const QRect& edge : {first, last}) {
            if (image.isNull())
                painter.fillRect(edge, palette().color(QPalette::Mid));
            else
                painter.drawImage(edge, image);
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Dark));
        QPointF centre = QRectF(rect()).center();
        // The dots sit at -6, 0 and 6 from the centre, along the length of the bar.
        for (int dot = -1; dot <= 1; dot++) {
            QPointF offset = stacked ? QPointF(dot * 6.0, 0) : QPointF(0, dot * 6.0);
            painter.drawEllipse(centre + offset, 1.5, 1.5);
        }
        return;
    }
    // Drawn in the split view's coordinates, as the delegate knows the dividers.
    painter.translate(-pos());
    // geometry() is relative to the split view. For a handle at (0, 120) the shift by (0, -120)
    // brings it back to the handle's own origin.
    split->drawDivider(painter, geometry(), handleIndex());
}

void HYSplitViewHandle::mouseDoubleClickEvent(QMouseEvent* event)
{
    HYSplitView* split = static_cast<HYSplitView*>(splitter());
    // Handle 0 stands before the first pane and is never shown: divider i follows pane i.
    int dividerIndex = handleIndex() - 1;
    // Handle 1 reports divider 0. A handle that is not found gives -2 and is ignored, like handle
    // 0.
    if (split->delegate().mDividerDoubleClicked && (dividerIndex >= 0)) {
        auto doubleClicked = split->delegate().mDividerDoubleClicked;
        doubleClicked(split, dividerIndex);
    }
    // Accepted with or without a delegate, so the double-click does not travel on to the parent
    // widget.
    event->accept();
}
