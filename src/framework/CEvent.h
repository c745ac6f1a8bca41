// Events and event handlers. An event is a 64-bit code (class × 2^32 + kind) with typed parameters keyed
// by four-character codes. It is sent to a handler on the caller's thread, or posted: a copy is then
// delivered later on the main thread, and only if the handler still exists by then.
#pragma once

#include "toolbox/CArray.h"
#include "toolbox/Types.h"

class CString;
class CEventInternals;
class CEventHandler;

// The class of every event of the system.
constexpr OSType kEventClassCustom = 'Cust';

// Parameter types.
constexpr OSType kEventParameterTypeUInt32 = 'magn';  // 4 bytes
constexpr OSType kEventParameterTypeFloat32 = 'sing'; // 4 bytes
constexpr OSType kEventParameterTypeUInt64 = 'ucom';  // 8 bytes
constexpr OSType kEventParameterTypeObject = 'ObjP';  // 8 bytes: a pointer, not owned (or the event's own
                                                      // copy of a string parameter)

// The event domain's codes.
constexpr OSType kEventErrorDomain = 'EVNT';
constexpr ResultCode kEventGetParameterError = makeResultCode(kEventErrorDomain, 1);
constexpr ResultCode kEventSetParameterError = makeResultCode(kEventErrorDomain, 2);
constexpr ResultCode kEventTargetIsNullError = makeResultCode(kEventErrorDomain, 3);
constexpr ResultCode kEventTargetNotRegisteredError = makeResultCode(kEventErrorDomain, 4);
// A handler's answer for an event it did not handle; a result, not a failure.
constexpr ResultCode kEventNotHandledResult = makeResultCode('CEvt', 1);

constexpr UInt64 makeEventClassAndKind(OSType eventClass, OSType kind)
{
    return (UInt64(eventClass) << 32) | kind;
}

class CEvent
{
public:
    explicit CEvent(OSType kind);
    CEvent(OSType eventClass, OSType kind);
    // A copy takes class, kind and its own copies of all parameters; its throttle starts fresh.
    CEvent(const CEvent& other);
    CEvent(const CEvent& other, OSType kind);
    CEvent(const CEvent& other, OSType eventClass, OSType kind);
    CEvent& operator=(const CEvent&) = delete;
    ~CEvent();

    OSType getClass() const;
    OSType getKind() const;
    UInt64 getClassAndKind() const;

    // Sends and posts of this event object that come sooner than this after its last delivery deliver
    // nothing (unless forced). 0, the default, lets every one through.
    void setMinimumInterval(Float64 seconds);

    bool hasParameter(OSType key) const;
    // 0 when there is no such parameter.
    UInt32 getParameterSize(OSType key) const;

    // Copies the bytes of the parameter with that key when it has that type and exactly that size.
    // Otherwise it logs 'EVNT' 1, leaves the buffer untouched and returns that code.
    [[nodiscard]] ResultCode getParameter(OSType key, OSType type, UInt32 size, void* buffer) const;
    // The same for at most 8 bytes, returned in the first bytes of the result (0 when there is none).
    UInt64 getParameter(OSType key, OSType type, UInt32 size) const;
    // An object parameter, or the event's own copy of a string parameter; null when there is none.
    void* getObjectParameter(OSType key) const;

    // Each replaces the parameter with the same key, whatever its type, or adds one.
    void setParameter(OSType key, OSType type, UInt32 size, const void* bytes);
    // The object is not owned.
    void setObjectParameter(OSType key, const void* object);
    // The event keeps its own copy of the text; getObjectParameter gives a const CString*.
    void setStringParameter(OSType key, const CString& string);

    // How postEvent delivers: 1 (the default) by the main loop; any other mode queues the copies until
    // dispatchQueuedEvents is called.
    static void setDispatchMode(int mode);
    static void dispatchQueuedEvents();

private:
    friend class CEventHandler;
    friend class CEventHandlers;

    CEventInternals* mInternals;
};

// Every object that receives events. A handler is listed as live from its construction to its
// destruction; posted events for a handler that is gone are dropped.
class CEventHandler
{
public:
    CEventHandler();
    CEventHandler(const CEventHandler&) = delete;
    CEventHandler& operator=(const CEventHandler&) = delete;
    // Also takes the handler out of the event registry. A subclass that receives broadcasts on other
    // threads leaves the registry itself, first thing in its own destructor.
    virtual ~CEventHandler();

    // 0 when the event was handled, kEventNotHandledResult when not.
    virtual UInt64 handleEvent(const CEvent& event) = 0;

    // Calls the target's handleEvent on this thread and returns its result, unless the event's minimum
    // interval holds it back (then kEventNotHandledResult); force skips that test.
    static UInt64 sendEvent(const CEvent& event, CEventHandler* target, bool force = false);
    // Posts a copy of the event to the target, delivered on the main thread when the target is still
    // live then; any thread may post. The minimum interval applies as for sendEvent.
    static void postEvent(const CEvent& event, CEventHandler* target, bool force = false);

private:
    friend class CEventHandlerLiveList;

    UInt64 mSerialNumber;
};

// A list of handlers that receive an event one after another, in list order.
class CEventHandlers : public TPtrArray<CEventHandler*>
{
public:
    CEventHandlers();

    void sendEvent(const CEvent& event, bool force = false) const;
    void postEvent(const CEvent& event, bool force = false) const;
};
