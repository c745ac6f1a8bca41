// A list's column header that measures its texts only when they may have changed.
//
// The list asks its header's size on every change of its own geometry, and Qt's header measures every
// column's title again after each change of its width, which a long list's scroll bar appearing or going
// away makes. Nothing of the measure depends on the width: it is kept until the titles, the columns, the
// sort indicator, the font or the style change.
#pragma once

#include <QHeaderView>

class KeptHeightHeaderView : public QHeaderView
{
public:
    explicit KeptHeightHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    void setModel(QAbstractItemModel* model) override;

    // Forgets the measure: the next call measures the titles again.
    void forgetSizeHint() const { mKeptSizeHint = QSize(); }

protected:
    bool event(QEvent* event) override;
    // A new font or style reaches the header's viewport first, and its handling there re-lays the list out
    // with the header's measure: forgotten there already, the measure is the new one.
    bool viewportEvent(QEvent* event) override;

private:
    mutable QSize mKeptSizeHint;
    mutable bool mSortIndicatorWasShown = false;
};
