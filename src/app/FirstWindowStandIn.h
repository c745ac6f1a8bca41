// A plain window over the database, opened where the search window belongs while that window is not part
// of the build: the database file's name and its libraries, so that a launch ends with a window. It goes
// once the search window is installed through the launch seams (getLaunchSeams().mMakeSearchWindow).
#pragma once

#include <QString>

class QWidget;

namespace FirstWindowStandIn {

// A new window (deleted on close); the session path is shown in its title when given.
QWidget* make(const QString& sessionPath);

} // namespace FirstWindowStandIn
