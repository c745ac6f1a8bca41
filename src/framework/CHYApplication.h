// The application object of this program. Its constructor installs the warning and error procedures
// that show every logged warning and error to the user, as the alert mode says:
//     0  an alert: "Warning:" or "An error has occurred." with the message, and the icon "BR.png" when that
//        resource exists (the alert's own warning icon when it does not)
//     1  the log window (its reporters get the text)
//     any other value: nothing beyond the log file
// The mode at start is the log file only: alerts and the log window are what a step chooses for its own
// warnings (the importer's from the user's preference), not something every warning logged elsewhere
// should bring up.
// Nothing is shown while alerts are suppressed (setSuppressErrorAlerts). An alert on the main thread waits
// until the user has dismissed it; a warning or error logged on another thread queues its alert to the
// main thread and goes on at once, since the main thread may be waiting for that thread.
//
// The shell makes the one object with a static initialiser, so that it exists before main runs and is
// destroyed at exit:
//     static CHYApplication sApplication;
//     int main(int argc, char** argv)
//     {
//         CHYApplication::startLog();
//         ...install the interface hooks, run the application loop and return its result...
//     }
#pragma once

#include "framework/CMacOSApplication.h"

class CHYApplication : public CMacOSApplication
{
public:
    enum : SInt32 { kAlertModeAlert = 0, kAlertModeLogWindow = 1, kAlertModeLogFileOnly = 2 };

    CHYApplication();
    ~CHYApplication() override;

    // The mode of the warning and error procedures, process-wide, kAlertModeLogFileOnly at start. A job may
    // set it for one of its steps and restore the previous mode afterwards.
    static SInt32 getAlertMode();
    static void setAlertMode(SInt32 mode);

    // The folder "Halcyra" in the user's library (~/.local/share) when it exists, else the Desktop.
    static CFolderX getHalcyraFolder();

    // The name of the alerts' icon among the resources.
    static const char* const kAlertIconName;

    // Opens this run's log in the user's Logs folder (made when missing), named by the name-and-version
    // text with the extension "txt" so that it replaces the log an earlier run of the same version left,
    // makes it the current log and writes the product and system lines. When the file can't be created
    // ("Unable to open log file at ..." on standard error) there is no current log: lines go to standard
    // output. The shell calls it first thing
    // in main.
    static void startLog();
};

// The alert mode for one step of a job, and back to the mode before when the step ends, however it ends.
class CAlertModeScope
{
public:
    explicit CAlertModeScope(SInt32 mode) : mSaved(CHYApplication::getAlertMode())
    {
        CHYApplication::setAlertMode(mode);
    }
    CAlertModeScope(const CAlertModeScope&) = delete;
    CAlertModeScope& operator=(const CAlertModeScope&) = delete;
    ~CAlertModeScope() { CHYApplication::setAlertMode(mSaved); }

private:
    SInt32 mSaved;
};
