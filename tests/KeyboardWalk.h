// Tab and Shift+Tab pressed as a person would, round a window once, and the widgets they reach named:
// what the tests of the windows' keyboard order compare.
#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace uitest {

// The object names of the widgets that the key (Qt::Key_Tab, or Qt::Key_Backtab for Shift+Tab) focuses
// one after the other from the start, round the window once, the start first. A run of widgets of one
// name (a path control's components) is named once.
inline std::vector<std::string> keyboardWalk(QWidget* start, Qt::Key key)
{
    // Keys go to the active window only (a sheet that closed may have left another one active).
    QWidget* window = start->window();
    if (QApplication::activeWindow() != window) {
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return {};
    }
    start->setFocus();
    std::vector<std::string> names;
    std::vector<QWidget*> reached;
    for (int step = 0; step < 200; step++) {
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr || (!reached.empty() && focus == reached.front()))
            break;
        reached.push_back(focus);
        std::string name = focus->objectName().toStdString();
        if (names.empty() || names.back() != name)
            names.push_back(name);
        QTest::keyClick(focus, key);
    }
    return names;
}

// The widgets of the start's window that take focus by Tab, are shown and enabled, and that Tab, pressed
// round the window from the start, never reaches, by their names (class names for unnamed ones).
inline std::vector<std::string> unreachedByTab(QWidget* start)
{
    QWidget* window = start->window();
    if (QApplication::activeWindow() != window) {
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return {"<the window never became active>"};
    }
    start->setFocus();
    std::vector<QWidget*> reached;
    for (int step = 0; step < 400; step++) {
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr || (std::find(reached.begin(), reached.end(), focus) != reached.end() &&
                                 focus == reached.front() && step > 0))
            break;
        if (std::find(reached.begin(), reached.end(), focus) == reached.end())
            reached.push_back(focus);
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    std::vector<std::string> unreached;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if ((widget->focusPolicy() & Qt::TabFocus) == 0 || !widget->isVisible() || !widget->isEnabled() ||
            widget->window() != window || widget->focusProxy() != nullptr)
            continue;
        if (std::find(reached.begin(), reached.end(), widget) == reached.end())
            unreached.push_back(widget->objectName().isEmpty() ? widget->metaObject()->className()
                                                               : widget->objectName().toStdString());
    }
    return unreached;
}

// A Tab walk as Shift+Tab gives it from the same start.
inline std::vector<std::string> backwards(std::vector<std::string> names)
{
    if (!names.empty())
        std::reverse(names.begin() + 1, names.end());
    return names;
}

} // namespace uitest
