// The rule editors' list: one row per rule, each with a minus button at its right end, stacked from the top
// above a band that holds the plus button. Every row is 28 points high and the list is (rows + 1) × 28;
// adding or removing a row grows or shrinks the window by one row, its top edge fixed. A lone row can't be
// removed: its minus button is disabled.
//
// The editors subclass ParameterView with their own controls, laid out within bounds(), which leaves the
// minus button's 32 points free; a delegate makes the row the plus button asks for.
#pragma once

#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

class QToolButton;
class ParameterViewListView;

class ParameterView : public QWidget
{
public:
    static constexpr int kRowHeight = 28;

    explicit ParameterView(QWidget* parent = nullptr);

    // The area for the subclass's controls: the row without the minus button's 32 points.
    QRect bounds() const;

    // What the minus button does, and whether it can be pressed.
    void setRemoveAction(std::function<void()> action);
    void setRemoveEnabled(bool enabled);
    QToolButton* minusButton() const { return mMinusButton; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* mMinusButton;
    std::function<void()> mRemoveAction;
};

class ParameterViewListViewDelegate
{
public:
    virtual ~ParameterViewListViewDelegate() = default;
    // A new row for the list; the list takes it over.
    virtual ParameterView* parameterViewForNewRow(ParameterViewListView* list) = 0;
};

class ParameterViewListView : public QWidget
{
public:
    explicit ParameterViewListView(QWidget* parent = nullptr);

    ParameterViewListViewDelegate* delegate() const { return mDelegate; }
    void setDelegate(ParameterViewListViewDelegate* delegate) { mDelegate = delegate; }

    // The rows, top to bottom.
    const std::vector<ParameterView*>& parameterViewsArray() const { return mParameterViewsArray; }
    // Replaces every row with the given ones, in order; the window is resized at once, never animated.
    void setParameterViewsArray(const std::vector<ParameterView*>& parameterViews);

    // The plus button's and a minus button's actions: the window is resized, animated.
    void addParameter();
    void removeParameter(ParameterView* parameterView);

    // The list takes the row over. With showResize the window's change of size is animated.
    void addParameterView(ParameterView* parameterView, bool showResize);
    // The row is deleted.
    void removeParameterView(ParameterView* parameterView, bool showResize);
    // Grows or shrinks the window, its top edge fixed, until the list holds count rows.
    void resizeWindowToTargetParameterCount(size_t count, bool showResize);

    QToolButton* plusButton() const { return mPlusButton; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Which edge of the list a row keeps its distance to while the list changes height.
    enum EAttachment { kAttachedToTop, kAttachedToBottom };

    void placePlusButton();
    void updateTabOrder();

    ParameterViewListViewDelegate* mDelegate = nullptr;
    std::vector<ParameterView*> mParameterViewsArray;
    std::vector<EAttachment> mAttachments;
    QToolButton* mPlusButton;
};
