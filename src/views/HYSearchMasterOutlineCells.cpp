/*
 * Draws, measures and hit-tests the rows of the source list through three delegates, with the look
 * of a row fetched from the view's rowLook at the time of the call. The name cell has to load that
 * look into its own image and buttons first, so its overrides run prepare before they hand over to
 * the base class. Clicks travel back in two ways: a row button calls the view's rowButtonClicked,
 * while the indicator of the special column writes through the model's setData.
 */
#include "views/HYSearchMasterOutlineCells.h"

#include "views/HYSearchMasterOutlineView.h"

#include "platform/ApplicationBundle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include <map>
#include <string>

namespace {

// The system font is 13 points where the small one is 11.
constexpr qreal kSmallToRegularRatio = 11.0 / 13.0;

QStyle* sStyle(const QStyleOptionViewItem& option)
{
    // An option built without a widget falls back to the application's style.
    return option.widget != nullptr ? option.widget->style() : QApplication::style();
}

QPixmap sResourceImage(const std::string& name)
{
    // Lives until the program ends. The drawn substitute is cached under the name as well, so a
    // missing resource is searched for once and not at every repaint.
    static std::map<std::string, QPixmap> sCache;
    auto found = sCache.find(name);
    if (found != sCache.end())
        return found->second;
    QPixmap pixmap;
    std::string path = platform::findResource(name + ".png");
    if (!path.empty())
        pixmap.load(QString::fromStdString(path));
    if (pixmap.isNull()) {
        // Without the resource a small round button still shows where to click.
        pixmap = QPixmap(14, 14);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(140, 140, 140));
        painter.drawEllipse(QRectF(1, 1, 12, 12));
    }
    sCache.emplace(name, pixmap);
    return pixmap;
}

} // namespace

QFont SearchMasterCells::smallSystemFont()
{
    QFont font = QApplication::font();
    // A font sized in pixels reports a point size of -1 and stays as it is; a 13 point font
    // becomes 11 points.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * kSmallToRegularRatio);
    return font;
}

void SearchMasterCells::setTextStyle(QStyleOptionViewItem* option, const QFont& font, bool gray)
{
    option->font = font;
    // The option stores the metrics apart from the font, so changing the font alone would leave
    // the text measured with the old one.
    option->fontMetrics = QFontMetrics(font);
    option->palette.setColor(QPalette::Text, gray ? QColor(Qt::gray) : QColor(Qt::black));
}

void SearchMasterCells::loadButtonImages(UInt32 kind, SListCellButton& button)
{
    // Indexed by kind, with slot 0 as a filler, so the range check below has to come before the
    // lookup.
    static const char* const kStems[] = {nullptr, "UpdateLibrary", "ClearBin", "RemoveBin", "RemoveSearch"};
    if (kind < 1 || kind > 4) {
        // The button object is shared by all rows: without this, a row with no button would show
        // the images of the row prepared before it.
        button.mNormalImage = QPixmap();
        button.mPressedImage = QPixmap();
        button.mOverImage = QPixmap();
        return;
    }
    std::string stem = kStems[kind];
    button.mNormalImage = sResourceImage(stem + "Up");
    button.mPressedImage = sResourceImage(stem + "Down");
    button.mOverImage = sResourceImage(stem + "Over");
}

// --- name ---

SearchMasterNameCell::SearchMasterNameCell(HYSearchMasterOutlineView* view)
    : ImageAndTextAndButtonAndButtonCell(view), mView(view)
{
    // The action receives just the delegate, so the row comes from mRepresentedObject, which
    // editorEvent records at the press.
    button1().mAction = [this](QStyledItemDelegate*) {
        mView->rowButtonClicked(mRepresentedObject, HYSearchMasterOutlineView::kRowButton1);
    };
    button2().mAction = [this](QStyledItemDelegate*) {
        mView->rowButtonClicked(mRepresentedObject, HYSearchMasterOutlineView::kRowButton2);
    };
}

// Loads the row's icon and buttons into the cell. The const_cast is needed because paint, sizeHint
// and hitTest are const in the base class, yet have to change the shared cell before they use it.
void SearchMasterNameCell::prepare(const QModelIndex& index) const
{
    auto* self = const_cast<SearchMasterNameCell*>(this);
    HYSearchMasterOutlineView::SRowLook look = mView->rowLook(index);
    self->setImage(look.mIcon);
    // Button 1 is there only to clear a bin; button 2 for every kind.
    UInt32 kinds[2] = {look.mButtonKinds[0] == kSMLItemButtonClearBin ? look.mButtonKinds[0] : 0,
                       look.mButtonKinds[1]};
    SListCellButton* buttons[2] = {&self->button1(), &self->button2()};
    for (int i = 0; i < 2; i++) {
        // Images are set again only when the kind differs from that of the row prepared last. The
        // kinds start as ~0, which equals no real kind, so the first row sets both buttons, even
        // to empty images.
        if (mPreparedKinds[i] == kinds[i])
            continue;
        SearchMasterCells::loadButtonImages(kinds[i], *buttons[i]);
        mPreparedKinds[i] = kinds[i];
    }
}

void SearchMasterNameCell::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    ImageAndTextAndButtonAndButtonCell::initStyleOption(option, index);
    HYSearchMasterOutlineView::SRowLook look = mView->rowLook(index);
    // Applied last, so nothing the base class put into the option replaces the row's own font and
    // colour.
    SearchMasterCells::setTextStyle(option, look.mFont, look.mGray);
}

unsigned SearchMasterNameCell::hitTest(const QPointF& point, const QRectF& bounds,
                                       const QModelIndex& index) const
{
    prepare(index);
    return ImageAndTextAndButtonAndButtonCell::hitTest(point, bounds, index);
}

void SearchMasterNameCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    prepare(index);
    ImageAndTextAndButtonAndButtonCell::paint(painter, option, index);
}

QSize SearchMasterNameCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    prepare(index);
    return ImageAndTextAndButtonAndButtonCell::sizeHint(option, index);
}

bool SearchMasterNameCell::editorEvent(QEvent* event, QAbstractItemModel* model,
                                       const QStyleOptionViewItem& option, const QModelIndex& index)
{
    prepare(index);
    // Stored before the base class sees the press, as the button's action may run from its
    // handling. The persistent index follows the row when others are inserted or removed before
    // the release.
    if (event->type() == QEvent::MouseButtonPress)
        mRepresentedObject = index;
    return ImageAndTextAndButtonAndButtonCell::editorEvent(event, model, option, index);
}

// --- special ---

SearchMasterSpecialCell::SearchMasterSpecialCell(HYSearchMasterOutlineView* view)
    : QStyledItemDelegate(view), mView(view)
{
}

// Painting, hit-testing and clicking all use this rectangle, so the area that reacts is the area
// drawn.
QRect SearchMasterSpecialCell::indicatorRect(const QStyleOptionViewItem& option, UInt32 checkState) const
{
    QStyle* style = sStyle(option);
    bool radio = checkState >= kSMLItemCheckStateCurrentBin;
    int width = style->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth,
                                   nullptr, option.widget);
    int height = style->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorHeight : QStyle::PM_IndicatorHeight,
                                    nullptr, option.widget);
    // The small control size.
    width = qMin(width, 14);
    height = qMin(height, 14);
    QRect rect(0, 0, width, height);
    // Centred in the cell: a 14 by 14 indicator in a cell 30 wide and 18 high at the origin covers
    // x 8 to 21 and y 2 to 15.
    rect.moveCenter(option.rect.center());
    return rect;
}

unsigned SearchMasterSpecialCell::hitTest(const QPointF& point, const QRectF& bounds,
                                          const QModelIndex& index) const
{
    UInt32 state = mView->rowLook(index).mCheckState;
    if (state == kSMLItemCheckStateNone)
        return kCellHitNone;
    // There is no option from the view here; the rectangle and the widget are all that
    // indicatorRect reads from it.
    QStyleOptionViewItem option;
    option.rect = bounds.toRect();
    option.widget = mView;
    if (indicatorRect(option, state).contains(point.toPoint()))
        return kCellHitContentArea | kCellHitTrackableArea;
    return kCellHitContentArea;
}

void SearchMasterSpecialCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    // The model's value in this column is a number for the check state. With the text cleared, the
    // style draws the background and selection without printing that number.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    sStyle(option)->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);
    UInt32 state = mView->rowLook(index).mCheckState;
    if (state == kSMLItemCheckStateNone)
        return;
    QStyleOptionButton box;
    box.rect = indicatorRect(option, state);
    box.state = QStyle::State_Enabled;
    bool on = state == kSMLItemCheckStateSearched || state == kSMLItemCheckStateCurrentBin;
    box.state |= on ? QStyle::State_On : QStyle::State_Off;
    // Sunken from the press until the release, on the pressed row alone.
    if (mPressed.isValid() && mPressed == index)
        box.state |= QStyle::State_Sunken;
    box.palette = option.palette;
    bool radio = state >= kSMLItemCheckStateCurrentBin;
    sStyle(option)->drawPrimitive(radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox,
                                  &box, painter, option.widget);
}

bool SearchMasterSpecialCell::editorEvent(QEvent* event, QAbstractItemModel* model,
                                          const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease &&
        event->type() != QEvent::MouseButtonDblClick)
        return false;
    // The cast is valid because the test above lets only mouse events through.
    auto* mouse = static_cast<QMouseEvent*>(event);
    UInt32 state = mView->rowLook(index).mCheckState;
    bool inside = mouse->button() == Qt::LeftButton && state != kSMLItemCheckStateNone &&
                  indicatorRect(option, state).contains(mouse->position().toPoint());
    if (event->type() != QEvent::MouseButtonRelease) {
        // Taken, so the press neither selects the row nor edits it.
        if (inside)
            mPressed = index;
        return inside;
    }
    // Forgotten before the outcome is decided, so a release outside the indicator cancels the
    // click. Such a release is still reported as handled, since it ends a press taken here.
    bool wasPressed = mPressed.isValid() && mPressed == index;
    mPressed = QPersistentModelIndex();
    if (!wasPressed || !inside)
        return wasPressed;
    // Both the check box and the radio button are written as the opposite of what they show: a
    // current bin sends false, a bin that could become current sends true.
    bool on = state == kSMLItemCheckStateSearched || state == kSMLItemCheckStateCurrentBin;
    model->setData(index, !on, Qt::EditRole);
    return true;
}

// --- comment and location ---

SearchMasterTextCell::SearchMasterTextCell(HYSearchMasterOutlineView* view)
    : QStyledItemDelegate(view), mView(view)
{
}

void SearchMasterTextCell::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    HYSearchMasterOutlineView::SRowLook look = mView->rowLook(index);
    // After the base class, so the row's font and colour are the ones that remain.
    SearchMasterCells::setTextStyle(option, look.mFont, look.mGray);
}
