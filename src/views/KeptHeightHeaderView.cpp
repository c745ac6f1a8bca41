#include "views/KeptHeightHeaderView.h"

#include <QAbstractItemModel>
#include <QEvent>

#include <algorithm>

KeptHeightHeaderView::KeptHeightHeaderView(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent)
{
    // Hidden columns are not measured: a column hidden or shown again is resized from or to nothing.
    connect(this, &QHeaderView::sectionResized, this, [this](int, int oldSize, int newSize) {
        if ((oldSize == 0) != (newSize == 0))
            forgetSizeHint();
    });
    connect(this, &QHeaderView::sectionCountChanged, this, [this] { forgetSizeHint(); });
    connect(this, &QHeaderView::sortIndicatorChanged, this, [this] { forgetSizeHint(); });
}

QSize KeptHeightHeaderView::sizeHint() const
{
    // The indicator's space counts in the measure; it can be shown without a signal.
    if (isSortIndicatorShown() != mSortIndicatorWasShown) {
        mSortIndicatorWasShown = isSortIndicatorShown();
        forgetSizeHint();
    }
    if (mKeptSizeHint.isValid())
        return mKeptSizeHint;
    // Measured as Qt's header measures, but never from its own kept measure, which some of the changes
    // above leave as it was: the first hundred shown columns and the last hundred.
    QSize measure(0, 0);
    const int count = this->count();
    int first = 0;
    for (int checked = 0; (checked < 100) && (first < count); ++first) {
        if (isSectionHidden(first))
            continue;
        ++checked;
        measure = measure.expandedTo(sectionSizeFromContents(first));
    }
    for (int last = count - 1, checked = 0; (last >= std::max(first, count - 100)) && (checked < 100); --last) {
        if (isSectionHidden(last))
            continue;
        ++checked;
        measure = measure.expandedTo(sectionSizeFromContents(last));
    }
    mKeptSizeHint = measure;
    return mKeptSizeHint;
}

void KeptHeightHeaderView::setModel(QAbstractItemModel* model)
{
    if (QAbstractItemModel* old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QHeaderView::setModel(model);
    forgetSizeHint();
    if (model == nullptr)
        return;
    connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { forgetSizeHint(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { forgetSizeHint(); });
    connect(model, &QAbstractItemModel::columnsInserted, this, [this] { forgetSizeHint(); });
    connect(model, &QAbstractItemModel::columnsRemoved, this, [this] { forgetSizeHint(); });
}

namespace {

bool sChangesTheMeasure(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::Polish:
    case QEvent::LanguageChange:
        return true;
    default:
        return false;
    }
}

} // namespace

bool KeptHeightHeaderView::event(QEvent* event)
{
    if (sChangesTheMeasure(event))
        forgetSizeHint();
    return QHeaderView::event(event);
}

bool KeptHeightHeaderView::viewportEvent(QEvent* event)
{
    if (sChangesTheMeasure(event))
        forgetSizeHint();
    return QHeaderView::viewportEvent(event);
}
