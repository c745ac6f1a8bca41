// Writes a list's column widths when the user has finished resizing a column, not while he drags.
//
// A drag of a column's edge resizes the column at every step of the mouse, and each width written to the
// preferences rewrites and synchronises the whole preferences file. The committer follows the header's
// mouse: a resize made while its button is down is remembered and committed once, when the button is let go;
// a resize made any other way (by the program, or after the drag) is committed at once.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QHeaderView;

class HeaderResizeCommitter : public QObject
{
public:
    HeaderResizeCommitter(QHeaderView* header, std::function<void()> commit);

    // A column was resized: commits now, or when the drag that resizes it ends.
    void resized();
    // Whether a resize waits for the end of the drag.
    bool isPending() const { return mPending; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void commitPending();

    // The header's viewport, which takes its mouse; a plain widget, so that it is safe to name while the
    // header is being destroyed.
    QPointer<QWidget> mViewport;
    std::function<void()> mCommit;
    bool mMouseDown = false;
    bool mPending = false;
};
