/*
 * Lays out, paints and hit-tests list rows whose text shares the row with an icon or inline image
 * buttons. The rectangle methods are the common ground: painting, size hints, editor placement and
 * presses derive from them or from the same widths, so a change to one must be matched in the
 * others. A press on a button goes from editorEvent to the cell's tracker, which then filters the
 * viewport's mouse events until the left button is released and calls the action. One cell object
 * serves many rows, so the tracker also remembers the pressed row's rectangle, and painting
 * compares it to find the row to show as pressed.
 */
#include "views/ListCells.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

// The button margin at the right of a TextAndButtonCell.
constexpr qreal kButtonMargin = 3;

// Row rectangles and mouse positions are in the coordinates of a view's viewport, not of the view
// with its frame and headers. A widget that is no item view stands for itself, and null stays
// null, which callers must check.
QWidget* sViewport(const QWidget* widget)
{
    if (const auto* view = qobject_cast<const QAbstractItemView*>(widget))
        return view->viewport();
    return const_cast<QWidget*>(widget);
}

// Whether the pointer lies inside a rectangle of the view that draws the cell.
bool sPointerInside(const QStyleOptionViewItem& option, const QRectF& rect)
{
    // The pointer is asked for at the moment of painting, so the hover image changes only when the
    // row is repainted. Without a widget there are no coordinates to map to, and nothing counts as
    // hovered.
    QWidget* viewport = sViewport(option.widget);
    if (viewport == nullptr || rect.isEmpty())
        return false;
    return rect.contains(viewport->mapFromGlobal(QCursor::pos()));
}

// An option may carry no widget, and then the application's style does the drawing and measuring.
QStyle* sStyle(const QStyleOptionViewItem& option)
{
    return option.widget != nullptr ? option.widget->style() : QApplication::style();
}

void sPaintBackground(QPainter* painter, const QStyleOptionViewItem& option)
{
    sStyle(option)->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, option.widget);
}

} // namespace

const QPixmap& SListCellButton::imageFor(bool pressed, bool pointerInside) const
{
    // A held button without a pressed image falls through to the normal one, not to the hover one,
    // because the second test demands that the button is not pressed.
    if (pressed && !mPressedImage.isNull())
        return mPressedImage;
    if (!pressed && pointerInside && !mOverImage.isNull())
        return mOverImage;
    return mNormalImage;
}

// Follows the mouse after a press on an inline button until the button is released: the button stays
// pressed only while the mouse is inside it, and its action is sent when it is released inside.
class ListCellButtonTracker : public QObject
{
public:
    // The cell is the parent, so Qt deletes the tracker along with it and the cells need no delete
    // of their own.
    explicit ListCellButtonTracker(QStyledItemDelegate* cell) : QObject(cell), mCell(cell) {}

    // Answers whether the press reached one of the buttons (the first one wins) and is taken.
    bool press(QEvent* event, const QStyleOptionViewItem& option,
               std::initializer_list<std::pair<SListCellButton*, QRectF>> buttons)
    {
        // Only the press is looked for here, because what follows it arrives through eventFilter.
        // A false answer leaves the event to the cell's base class.
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        QWidget* viewport = sViewport(option.widget);
        if (mouse->button() != Qt::LeftButton || viewport == nullptr)
            return false;
        for (const auto& [button, rect] : buttons) {
            // A button without a normal image is not drawn, so it can't be pressed either.
            if (button->mNormalImage.isNull() || !rect.contains(mouse->position()))
                continue;
            // The button's state and all the tracker's fields are set before the filter goes in
            // and the row is repainted, as both eventFilter and the painting read them.
            button->mIsPressed = true;
            mButton = button;
            mButtonRect = rect;
            mCellRect = option.rect;
            mViewport = viewport;
            viewport->installEventFilter(this);
            viewport->update(mCellRect);
            return true;
        }
        return false;
    }

    // The button held down, or none.
    const SListCellButton* pressedButton() const { return mButton; }
    // Means something only while pressedButton is not null: the rectangle of the last press is
    // kept after the release.
    const QRect& pressedCellRect() const { return mCellRect; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Events of other objects, or those that come while no button is held, pass on untouched.
        if (watched != mViewport || mButton == nullptr)
            return false;
        if (event->type() == QEvent::MouseMove) {
            // Leaving the button with the mouse still down shows it released, and coming back
            // shows it pressed again. The press stays tracked in both cases.
            mButton->mIsPressed = mButtonRect.contains(static_cast<QMouseEvent*>(event)->position());
            mViewport->update(mCellRect);
            // The event ends here, so the view doesn't take the movement for a drag or a selection
            // of rows.
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // Kept in a local because mButton is cleared below, while the action is still needed
            // at the end.
            SListCellButton* button = mButton;
            // The place of the release decides, even if no move event came before it: a release
            // outside the rectangle cancels the click.
            mButton->mIsPressed = mButtonRect.contains(static_cast<QMouseEvent*>(event)->position());
            const bool send = button->mIsPressed;
            // The press is wholly ended before the action runs. An action that opens a menu or a
            // dialog, or that repaints the list, thus finds no button held and no filter in place.
            button->mIsPressed = false;
            mButton = nullptr;
            mViewport->removeEventFilter(this);
            mViewport->update(mCellRect);
            if (send && button->mAction)
                button->mAction(mCell);
            return true;
        }
        return false;
    }

private:
    QStyledItemDelegate* mCell;
    // Points into the cell that owns the button, and is null when nothing is held.
    SListCellButton* mButton = nullptr;
    QRectF mButtonRect;
    // Serves both as the area to repaint and as the mark of the pressed row.
    QRect mCellRect;
    // Clears itself when the viewport is destroyed, so a view closed in the middle of a press
    // leaves no dangling pointer.
    QPointer<QWidget> mViewport;
};

namespace {

// Whether a row is the one whose button is held down: a single cell draws every row.
bool sIsPressedRow(const ListCellButtonTracker* tracker, const SListCellButton& button,
                   const QStyleOptionViewItem& option)
{
    // Buttons are compared by address, so callers must pass the cell's own member and not a copy.
    return tracker->pressedButton() == &button && tracker->pressedCellRect() == option.rect;
}

// The image of a button for one row: pressed only on the row being clicked, while the mouse stays on it.
const QPixmap& sButtonImage(const ListCellButtonTracker* tracker, const SListCellButton& button,
                            const QStyleOptionViewItem& option, const QRectF& hoverRect)
{
    // Two conditions are needed: the tracker knows which row was pressed, and mIsPressed tells
    // whether the mouse is still on the button. With mIsPressed alone, the button would look
    // pressed in each row painted.
    bool pressed = sIsPressedRow(tracker, button, option) && button.mIsPressed;
    return button.imageFor(pressed, sPointerInside(option, hoverRect));
}

// The size of the text alone, as the toolkit lays it out.
QSize sTextSize(const QStyleOptionViewItem& option)
{
    // Works on a copy stripped of the icon. The style would otherwise reserve room for the
    // decoration, and sizeHint, which adds the icon's width itself, would count it twice.
    QStyleOptionViewItem text = option;
    text.features &= ~QStyleOptionViewItem::HasDecoration;
    text.icon = QIcon();
    text.decorationSize = QSize(0, 0);
    return sStyle(option)->sizeFromContents(QStyle::CT_ItemViewItem, &text, QSize(), option.widget);
}

} // namespace

// --- ImageAndTextCell ---

ImageAndTextCell::ImageAndTextCell(QObject* parent) : QStyledItemDelegate(parent) {}

QPixmap ImageAndTextCell::imageForIndex(const QModelIndex& index) const
{
    QVariant decoration = index.data(Qt::DecorationRole);
    // The type is checked as well as the conversion, since Qt can convert other types to a pixmap
    // too. A null pixmap from the model is returned as it is, so that row has no icon rather than
    // the cell's default one.
    if (decoration.canConvert<QPixmap>() && decoration.typeId() == QMetaType::QPixmap)
        return decoration.value<QPixmap>();
    if (decoration.typeId() == QMetaType::QIcon) {
        QIcon icon = decoration.value<QIcon>();
        QList<QSize> sizes = icon.availableSizes();
        // Takes the last size the icon lists, or 16 by 16 when it lists none.
        return icon.pixmap(sizes.isEmpty() ? QSize(16, 16) : sizes.last());
    }
    return mImage;
}

qreal ImageAndTextCell::drawnImageWidth(const QPixmap& image) const
{
    qreal width = image.deviceIndependentSize().width();
    if (!mImageMaxSize.isNull())
        width = std::min(width, mImageMaxSize.width());
    return width;
}

QRectF ImageAndTextCell::imageRectForBounds(const QRectF& bounds, const QPixmap& image) const
{
    if (image.isNull())
        return {};
    QSizeF size = image.deviceIndependentSize();
    qreal width = size.width();
    qreal height = size.height();
    if (!mImageMaxSize.isNull()) {
        width = std::min(width, mImageMaxSize.width());
        height = std::min(height, mImageMaxSize.height());
    }
    height = std::min(height, bounds.height());
    // Rounding the offset up keeps the icon's top at a whole distance from the row's: an icon 15
    // high in a row of 20 has (20 - 15) / 2 = 2.5 above it, which becomes 3.
    return {bounds.x() + mImageLeftSpacing, bounds.y() + std::ceil((bounds.height() - height) / 2), width,
            height};
}

QRectF ImageAndTextCell::titleRectForBounds(const QRectF& bounds, const QPixmap& image) const
{
    if (image.isNull())
        return bounds;
    // The spacings count only when there is an icon. With 2 to the left, an icon 16 wide and 4 to
    // the right, the text starts 22 further in and its width shrinks by 22, so the right edge
    // stays in place.
    qreal inset = mImageLeftSpacing + imageRectForBounds(bounds, image).width() + mImageRightSpacing;
    return bounds.adjusted(inset, 0, 0, 0);
}

unsigned ImageAndTextCell::textHit(const QPointF& point, const QRectF& titleRect, const QModelIndex& index)
{
    // The answer is a set of bits: editable text also counts as content, so callers should test
    // for a bit and not compare the whole value.
    if (index.flags().testFlag(Qt::ItemIsEditable) && titleRect.contains(point))
        return kCellHitContentArea | kCellHitEditableTextArea;
    return kCellHitContentArea;
}

unsigned ImageAndTextCell::hitTest(const QPointF& point, const QRectF& bounds, const QModelIndex& index) const
{
    QPixmap image = imageForIndex(index);
    if (imageRectForBounds(bounds, image).contains(point))
        return kCellHitContentArea;
    return textHit(point, titleRectForBounds(bounds, image), index);
}

void ImageAndTextCell::paintText(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index, const QRectF& rect) const
{
    QStyleOptionViewItem text = option;
    initStyleOption(&text, index);
    // Rounding to whole pixels goes outwards and could reach past the row by a pixel, so the
    // result is cut back to it.
    text.rect = rect.toAlignedRect().intersected(option.rect);
    // Must come after initStyleOption, which fills in the model's icon again. If it stayed, the
    // style would draw a second icon inside the text's rectangle.
    text.features &= ~QStyleOptionViewItem::HasDecoration;
    text.icon = QIcon();
    text.decorationSize = QSize(0, 0);
    sStyle(option)->drawControl(QStyle::CE_ItemViewItem, &text, painter, option.widget);
}

void ImageAndTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // Drawn first and over the full row. The text below gets a narrower rectangle, so its own
    // background would leave the part under the icon unpainted.
    sPaintBackground(painter, background);
    QPixmap image = imageForIndex(index);
    QRectF bounds(option.rect);
    if (!image.isNull()) {
        // Icons are mostly larger than the row: scaled smoothly, their thin lines don't drop out.
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(imageRectForBounds(bounds, image), image, QRectF(image.rect()));
        painter->restore();
    }
    // The virtual titleRectForBounds is called here, so a derived cell narrows the text just by
    // overriding it.
    paintText(painter, option, index, titleRectForBounds(bounds, image));
}

QSize ImageAndTextCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem text = option;
    initStyleOption(&text, index);
    QSize size = sTextSize(text);
    QPixmap image = imageForIndex(index);
    if (!image.isNull()) {
        qreal width = image.deviceIndependentSize().width();
        if (width > mImageMaxSize.width() && mImageMaxSize.width() > 0)
            width = mImageMaxSize.width();
        // Only the width grows; the height stays that of the text, and imageRectForBounds limits
        // the icon to the row's height. The sum is rounded up so that fractions don't clip the
        // text: 2.5 + 16 + 4 = 22.5 adds 23.
        size.rwidth() += int(std::ceil(mImageLeftSpacing + width + mImageRightSpacing));
    }
    return size;
}

void ImageAndTextCell::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    // The editor covers only the text, which leaves the icon visible while a row is edited.
    editor->setGeometry(titleRectForBounds(QRectF(option.rect), imageForIndex(index)).toAlignedRect());
}

// --- TextAndButtonCell ---

TextAndButtonCell::TextAndButtonCell(QObject* parent)
    : QStyledItemDelegate(parent), mTracker(new ListCellButtonTracker(this))
{
}

TextAndButtonCell::~TextAndButtonCell() = default;

QRectF TextAndButtonCell::imageRectForBounds(const QRectF& bounds) const
{
    if (mButton.mNormalImage.isNull())
        return {};
    QSizeF size = mButton.mNormalImage.deviceIndependentSize();
    // In a row 100 wide, a button of 16 lies from 81 to 97, with the margin of 3 after it. The
    // text, measured with the same two widths in titleRectForBounds, ends at 81.
    return {bounds.x() + bounds.width() - (size.width() + kButtonMargin),
            bounds.y() + std::ceil((bounds.height() - size.height()) / 2), size.width(), size.height()};
}

QRectF TextAndButtonCell::titleRectForBounds(const QRectF& bounds) const
{
    if (mButton.mNormalImage.isNull())
        return bounds;
    return {bounds.x(), bounds.y(), bounds.width() - (mButton.normalWidth() + kButtonMargin),
            bounds.height()};
}

unsigned TextAndButtonCell::hitTest(const QPointF& point, const QRectF& bounds,
                                    const QModelIndex& index) const
{
    // The margin to the right of the button belongs to neither rectangle and counts as plain
    // content.
    if (imageRectForBounds(bounds).contains(point))
        return kCellHitContentArea | kCellHitTrackableArea;
    if (index.flags().testFlag(Qt::ItemIsEditable) && titleRectForBounds(bounds).contains(point))
        return kCellHitContentArea | kCellHitEditableTextArea;
    return kCellHitContentArea;
}

void TextAndButtonCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    sPaintBackground(painter, background);
    QRectF bounds(option.rect);
    QRectF buttonRect = imageRectForBounds(bounds);
    if (!buttonRect.isEmpty()) {
        const QPixmap& image = sButtonImage(mTracker, mButton, option, buttonRect);
        // Whichever image is chosen is scaled into the normal image's rectangle, so pressed and
        // hover images of another size don't shift the layout.
        painter->drawPixmap(buttonRect, image, QRectF(image.rect()));
    }
    QStyleOptionViewItem text = option;
    initStyleOption(&text, index);
    text.rect = titleRectForBounds(bounds).toAlignedRect();
    sStyle(option)->drawControl(QStyle::CE_ItemViewItem, &text, painter, option.widget);
}

QSize TextAndButtonCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The base class measures the text alone, so the button and its margin are added, in the same
    // amount that titleRectForBounds takes away.
    if (!mButton.mNormalImage.isNull())
        size.rwidth() += int(std::ceil(mButton.normalWidth() + kButtonMargin));
    return size;
}

void TextAndButtonCell::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex&) const
{
    editor->setGeometry(titleRectForBounds(QRectF(option.rect)).toAlignedRect());
}

bool TextAndButtonCell::editorEvent(QEvent* event, QAbstractItemModel* model,
                                    const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // The press is tested against the rectangle paint draws the button in. Anything the tracker
    // doesn't take goes on to the base class, which handles check boxes.
    if (mTracker->press(event, option, {{&mButton, imageRectForBounds(QRectF(option.rect))}}))
        return true;
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// --- ImageAndTextAndButtonAndButtonCell ---

ImageAndTextAndButtonAndButtonCell::ImageAndTextAndButtonAndButtonCell(QObject* parent)
    : ImageAndTextCell(parent), mTracker(new ListCellButtonTracker(this))
{
}

ImageAndTextAndButtonAndButtonCell::~ImageAndTextAndButtonAndButtonCell() = default;

QRectF ImageAndTextAndButtonAndButtonCell::button2RectForBounds(const QRectF& bounds) const
{
    if (mButton2.mNormalImage.isNull())
        return {};
    qreal b2 = mButton2.normalWidth();
    // With button 1 at 16 and button 2 at 20 wide, a row of 100 has button 2 from 80 to 100 and
    // button 1 from 64 to 80.
    return {bounds.x() + bounds.width() - b2, bounds.y(), b2, bounds.height()};
}

QRectF ImageAndTextAndButtonAndButtonCell::button1RectForBounds(const QRectF& bounds) const
{
    if (mButton1.mNormalImage.isNull())
        return {};
    qreal b1 = mButton1.normalWidth();
    // Zero when button 2 has no image, and button 1 then moves to the right edge.
    qreal b2 = mButton2.normalWidth();
    return {bounds.x() + bounds.width() - b2 - b1, bounds.y(), b1, bounds.height()};
}

QRectF ImageAndTextAndButtonAndButtonCell::titleRectForBounds(const QRectF& bounds,
                                                              const QPixmap& image) const
{
    QRectF title = ImageAndTextCell::titleRectForBounds(bounds, image);
    // The text's left edge stays put and its right edge gives way to both buttons. The inherited
    // painting and editor placement call this override, so neither covers the buttons.
    title.setWidth(title.width() - mButton1.normalWidth() - mButton2.normalWidth());
    return title;
}

unsigned ImageAndTextAndButtonAndButtonCell::hitTest(const QPointF& point, const QRectF& bounds,
                                                     const QModelIndex& index) const
{
    QPixmap image = imageForIndex(index);
    if (imageRectForBounds(bounds, image).contains(point))
        return kCellHitContentArea;
    QRectF title = titleRectForBounds(bounds, image);
    if (title.contains(point))
        return textHit(point, title, index);
    // The button rectangles aren't asked here: what is neither icon nor text is reported as
    // trackable. Whether a press really starts a button is decided in editorEvent.
    return kCellHitContentArea | kCellHitTrackableArea;
}

void ImageAndTextAndButtonAndButtonCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const
{
    ImageAndTextCell::paint(painter, option, index);
    QRectF bounds(option.rect);
    QPixmap image = imageForIndex(index);
    QRectF title = titleRectForBounds(bounds, image);
    QRectF icon = imageRectForBounds(bounds, image);
    // Each slot is the next stretch right of the text; the images appear at the icon's size and height.
    qreal x = title.x() + title.width();
    for (const SListCellButton* button : {&mButton1, &mButton2}) {
        if (button->mNormalImage.isNull())
            continue;
        // The text ends at the row's right edge less both button widths, so these slots coincide
        // with button1RectForBounds and button2RectForBounds, where presses are tested. Hovering
        // counts over the whole slot, not just over the drawn image.
        QRectF slot(x, title.y(), button->normalWidth(), title.height());
        const QPixmap& buttonImage = sButtonImage(mTracker, *button, option, slot);
        QRectF target(slot.x(), icon.y(), icon.width(), icon.height());
        // A row without an icon still shows its buttons, at their own size, centred in the row.
        if (target.isEmpty()) {
            QSizeF size = button->mNormalImage.deviceIndependentSize();
            target = QRectF(slot.x(), slot.center().y() - size.height() / 2, size.width(), size.height());
        }
        if (!target.isEmpty())
            painter->drawPixmap(target, buttonImage, QRectF(buttonImage.rect()));
        x += slot.width();
    }
}

QSize ImageAndTextAndButtonAndButtonCell::sizeHint(const QStyleOptionViewItem& option,
                                                   const QModelIndex& index) const
{
    QSize size = ImageAndTextCell::sizeHint(option, index);
    // The two widths are added before rounding, so that at most one pixel is gained: 16 + 16.5 =
    // 32.5 adds 33.
    size.rwidth() += int(std::ceil(mButton1.normalWidth() + mButton2.normalWidth()));
    return size;
}

bool ImageAndTextAndButtonAndButtonCell::editorEvent(QEvent* event, QAbstractItemModel* model,
                                                     const QStyleOptionViewItem& option,
                                                     const QModelIndex& index)
{
    QRectF bounds(option.rect);
    // The same widths as in paint give the rectangles here. Other events, and presses beside the
    // buttons, go on to the base class.
    if (mTracker->press(
            event, option,
            {{&mButton1, button1RectForBounds(bounds)}, {&mButton2, button2RectForBounds(bounds)}}))
        return true;
    return ImageAndTextCell::editorEvent(event, model, option, index);
}
