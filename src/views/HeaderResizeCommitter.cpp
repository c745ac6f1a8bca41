#include "views/HeaderResizeCommitter.h"

#include <QHeaderView>
#include <QMouseEvent>

#include <utility>

HeaderResizeCommitter::HeaderResizeCommitter(QHeaderView* header, std::function<void()> commit)
    : QObject(header), mViewport(header->viewport()), mCommit(std::move(commit))
{
    mViewport->installEventFilter(this);
}

void HeaderResizeCommitter::resized()
{
    mPending = true;
    if (!mMouseDown)
        commitPending();
}

void HeaderResizeCommitter::commitPending()
{
    if (!mPending)
        return;
    mPending = false;
    if (mCommit)
        mCommit();
}

bool HeaderResizeCommitter::eventFilter(QObject* watched, QEvent* event)
{
    if ((mViewport == nullptr) || (watched != mViewport))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A double-click on an edge fits the column to its contents: one resize, committed on release.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            mMouseDown = true;
        break;
    case QEvent::MouseButtonRelease:
        // The drag's steps all came with the mouse's moves: the release itself resizes nothing.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            mMouseDown = false;
            commitPending();
        }
        break;
    case QEvent::Hide:
        // A header hidden in the middle of a drag gets no release.
        mMouseDown = false;
        commitPending();
        break;
    default:
        break;
    }
    return false;
}
