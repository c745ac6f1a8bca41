// The program's broadcast channel. Handlers register for 64-bit event codes; a producer broadcasts an
// event without knowing its receivers, synchronously on its own thread or posted to the main thread. A
// broadcast that names its sender carries it as the object parameter 'NCES'.
#pragma once

#include "toolbox/Optional.h"
#include "toolbox/Types.h"

class CEvent;
class CEventHandler;

// The parameter that names the sender of a broadcast.
constexpr OSType kEventRegistrySenderParameter = 'NCES';

class CEventRegistry
{
public:
    // A handler is registered at most once for a code.
    static void addHandler(UInt64 eventCode, CEventHandler* handler);
    static void addHandler(const UInt64* eventCodes, UInt32 count, CEventHandler* handler);
    static void removeHandler(UInt64 eventCode, CEventHandler* handler);
    static void removeHandler(const UInt64* eventCodes, UInt32 count, CEventHandler* handler);
    // Every handler does this when it is destroyed.
    static void removeHandlerFromAll(CEventHandler* handler);

    // Calls every handler registered for the event's code, in registration order, on this thread; a
    // handler taken out of the registry by an earlier one meanwhile is skipped. With a sender, 'NCES' is
    // set to it on this very event object first.
    static void sendEvent(CEvent& event, const void* sender = nullptr);
    static void sendEvent(CEvent&& event, const void* sender = nullptr) { sendEvent(event, sender); }
    // Posts a copy to every handler registered for the event's code; each is delivered on the main
    // thread if its handler still exists then.
    static void postEvent(CEvent& event, const void* sender = nullptr);
    static void postEvent(CEvent&& event, const void* sender = nullptr) { postEvent(event, sender); }

    // The number of handlers registered for a code, or nothing when no operation has named the code yet;
    // for tests and diagnostics.
    static TOptional<UInt32> getHandlerCount(UInt64 eventCode);
};
