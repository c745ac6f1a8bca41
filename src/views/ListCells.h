// The cells that draw one row of a list: an icon before the text (libraries and sets), one image button
// after the text (values edited in a sheet), and an icon with two image buttons (the source list). The
// toolkit draws and edits the text; these decide where the icon, the text and the buttons lie, what is
// drawn, which part a click belongs to, and send a button's action when a click on it is released on it.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

// What a click at a point of a cell reaches; a trackable part follows the mouse until release.
enum ECellHit : unsigned {
    kCellHitNone = 0,
    kCellHitContentArea = 1,
    kCellHitEditableTextArea = 2,
    kCellHitTrackableArea = 4,
};

class ListCellButtonTracker;

// One inline button: its three images, whether it is held down, and what a click on it does (with the
// cell as the argument).
struct SListCellButton
{
    QPixmap mNormalImage;
    QPixmap mPressedImage;
    QPixmap mOverImage;
    bool mIsPressed = false;
    std::function<void(QStyledItemDelegate* cell)> mAction;

    // Pressed while held, the hover image while the pointer is inside, else the normal one.
    const QPixmap& imageFor(bool pressed, bool pointerInside) const;
    qreal normalWidth() const
    {
        return mNormalImage.isNull() ? 0 : mNormalImage.deviceIndependentSize().width();
    }
};

class ImageAndTextCell : public QStyledItemDelegate
{
public:
    explicit ImageAndTextCell(QObject* parent = nullptr);

    qreal imageLeftSpacing() const { return mImageLeftSpacing; }
    void setImageLeftSpacing(qreal spacing) { mImageLeftSpacing = spacing; }
    qreal imageRightSpacing() const { return mImageRightSpacing; }
    void setImageRightSpacing(qreal spacing) { mImageRightSpacing = spacing; }
    // (0, 0) means no limit.
    QSizeF imageMaxSize() const { return mImageMaxSize; }
    void setImageMaxSize(const QSizeF& size) { mImageMaxSize = size; }
    // The icon of rows whose model gives none under Qt::DecorationRole.
    const QPixmap& image() const { return mImage; }
    void setImage(const QPixmap& image) { mImage = image; }

    // The icon of a row: the model's pixmap or icon when it has one, else the cell's.
    QPixmap imageForIndex(const QModelIndex& index) const;
    QRectF imageRectForBounds(const QRectF& bounds, const QPixmap& image) const;
    virtual QRectF titleRectForBounds(const QRectF& bounds, const QPixmap& image) const;
    // The part of the cell a click at the point reaches.
    virtual unsigned hitTest(const QPointF& point, const QRectF& bounds, const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    // The icon's width as it is drawn: limited to the maximum width unless there is no limit.
    qreal drawnImageWidth(const QPixmap& image) const;
    // The text as the toolkit draws it, in the given rectangle, over the row's background.
    void paintText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                   const QRectF& rect) const;
    // The toolkit's answer for the text: editable text inside it when the row is editable.
    static unsigned textHit(const QPointF& point, const QRectF& titleRect, const QModelIndex& index);

private:
    qreal mImageLeftSpacing = 0;
    qreal mImageRightSpacing = 0;
    QSizeF mImageMaxSize{0, 0};
    QPixmap mImage;
};

class TextAndButtonCell : public QStyledItemDelegate
{
public:
    explicit TextAndButtonCell(QObject* parent = nullptr);
    ~TextAndButtonCell() override;

    SListCellButton& button() { return mButton; }
    void setButtonNormalImage(const QPixmap& image) { mButton.mNormalImage = image; }
    void setButtonPressedImage(const QPixmap& image) { mButton.mPressedImage = image; }
    void setButtonOverImage(const QPixmap& image) { mButton.mOverImage = image; }
    void setButtonTargetAction(std::function<void(QStyledItemDelegate*)> action)
    {
        mButton.mAction = std::move(action);
    }
    bool buttonIsPressed() const { return mButton.mIsPressed; }

    // The button: the text, then the button, then 3 points of margin.
    QRectF imageRectForBounds(const QRectF& bounds) const;
    QRectF titleRectForBounds(const QRectF& bounds) const;
    unsigned hitTest(const QPointF& point, const QRectF& bounds, const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    SListCellButton mButton;
    ListCellButtonTracker* mTracker;
};

class ImageAndTextAndButtonAndButtonCell : public ImageAndTextCell
{
public:
    explicit ImageAndTextAndButtonAndButtonCell(QObject* parent = nullptr);
    ~ImageAndTextAndButtonAndButtonCell() override;

    SListCellButton& button1() { return mButton1; }
    SListCellButton& button2() { return mButton2; }

    // Button 2 at the right edge, button 1 before it, each the full height of the row.
    QRectF button1RectForBounds(const QRectF& bounds) const;
    QRectF button2RectForBounds(const QRectF& bounds) const;
    QRectF titleRectForBounds(const QRectF& bounds, const QPixmap& image) const override;
    unsigned hitTest(const QPointF& point, const QRectF& bounds, const QModelIndex& index) const override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    SListCellButton mButton1;
    SListCellButton mButton2;
    ListCellButtonTracker* mTracker;
};
