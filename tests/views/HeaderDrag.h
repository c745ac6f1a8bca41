// A person's drag of the right edge of a list's column, step by step, through the header's own mouse
// handling: a press on the edge, a move of the mouse for each step, the release.
#pragma once

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>

#include <functional>

namespace headerdrag {

inline void sendMouse(QHeaderView* header, QEvent::Type type, int x, Qt::MouseButtons buttons)
{
    QPointF position(x, header->height() / 2);
    Qt::MouseButton button = (type == QEvent::MouseMove) ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, position, header->viewport()->mapToGlobal(position), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &event);
}

// Drags the edge of the column by each offset in turn (pixels from where the edge was); afterStep runs
// after each move, before the release.
inline void dragColumnEdge(QHeaderView* header, int logicalIndex, std::initializer_list<int> offsets,
                           const std::function<void()>& afterStep = {})
{
    const int edge = header->sectionViewportPosition(logicalIndex) + header->sectionSize(logicalIndex) - 1;
    sendMouse(header, QEvent::MouseButtonPress, edge, Qt::LeftButton);
    for (int offset : offsets) {
        sendMouse(header, QEvent::MouseMove, edge + offset, Qt::LeftButton);
        if (afterStep)
            afterStep();
    }
    const int last = (offsets.size() > 0) ? *(offsets.end() - 1) : 0;
    sendMouse(header, QEvent::MouseButtonRelease, edge + last, Qt::NoButton);
}

} // namespace headerdrag
