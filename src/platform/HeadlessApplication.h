// The application object of a program with no interface of its own, such as a test executable: while it
// exists the main loop has an application to run on, so timers fire and queued procedures run (see
// MainLoop.h). The layers above the platform make it through this class and never name Qt.
#pragma once

#include <memory>
#include <string>

namespace platform {

class CHeadlessApplicationObject;

class CHeadlessApplication
{
public:
    enum Kind {
        // The main loop only.
        kKindCore,
        // Also the system clipboard and the font database, on Qt's offscreen platform, so that they work
        // without a display.
        kKindGraphical,
    };

    // Made on the main thread, at most one at a time; the name is the program's first argument.
    CHeadlessApplication(const std::string& name, Kind kind);
    // Procedures still queued to the main loop are discarded with the application.
    ~CHeadlessApplication();
    CHeadlessApplication(const CHeadlessApplication&) = delete;
    CHeadlessApplication& operator=(const CHeadlessApplication&) = delete;

private:
    std::unique_ptr<CHeadlessApplicationObject> mObject;
};

} // namespace platform
