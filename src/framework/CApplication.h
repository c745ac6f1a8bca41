// The one application object of the process, platform-neutral part: it makes itself reachable from
// everywhere, runs the procedures registered for initialisation and for clean-up, and receives events.
// It is built before main runs and destroyed at exit (see CHYApplication).
#pragma once

#include "framework/CEvent.h"

class CApplication : public CEventHandler
{
public:
    using Proc = void (*)(void* userData);

    // Becomes the current application.
    CApplication();
    // Frees the initialisation procedures, calls every clean-up procedure in registration order with its
    // user data, frees them and leaves no current application.
    ~CApplication() override;

    // Handles nothing.
    UInt64 handleEvent(const CEvent& event) override;

    // Calls every initialisation procedure in registration order with its user data, then counts as
    // initialised.
    virtual void initialize();
    bool isInitialized() const { return mInitialized; }

    // The current application, or null.
    static CApplication* getApplication();

    // Register at start-up, on the main thread. A procedure may be registered before the application
    // exists.
    static void addInitProc(Proc proc, void* userData);
    static void addCleanupProc(Proc proc, void* userData);

private:
    bool mInitialized;
};
