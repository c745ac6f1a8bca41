// The search windows the application opens: each one's session (new, or read from a session file) and
// controller, kept until the window has closed for good.
#pragma once

#include <QString>

class QWidget;
class SearchWindowController;

namespace SearchWindowLaunch {

// A new search window over the database, shown; over the session file at the path when one is given.
// Null, after logging the failure, when that file cannot be read.
QWidget* makeSearchWindow(const QString& sessionPath);
// Deletes a window without asking anything: a window made here goes with its controller (which owns
// it), any other widget alone.
void discardWindow(QWidget* window);
// The controller of a window made here; null for any other widget.
SearchWindowController* controllerOfWindow(const QWidget* window);
// Hands the controller of a window made here to the caller, who then owns it (and becomes its delegate);
// null for any other widget.
SearchWindowController* releaseController(const QWidget* window);

} // namespace SearchWindowLaunch
