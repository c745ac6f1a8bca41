// How interface objects receive engine events: an object of the window layer derives from
// CEventHandlerBridgeTarget and owns a CEventHandlerBridge to itself, which it registers like any other
// handler. The bridge refers to its target weakly: once the target is gone, events reaching the bridge
// are dropped.
#pragma once

#include "framework/CEvent.h"

#include <memory>

struct SEventHandlerBridgeLink;

class CEventHandlerBridgeTarget
{
public:
    CEventHandlerBridgeTarget();
    CEventHandlerBridgeTarget(const CEventHandlerBridgeTarget&) = delete;
    CEventHandlerBridgeTarget& operator=(const CEventHandlerBridgeTarget&) = delete;
    // From here on the bridges to this object find nothing.
    virtual ~CEventHandlerBridgeTarget();

    // 0 when the event was handled, kEventNotHandledResult when not; a subclass passes what it does not
    // handle to its base.
    virtual UInt64 handleEvent(const CEvent& event) = 0;

private:
    friend class CEventHandlerBridge;

    std::shared_ptr<SEventHandlerBridgeLink> mLink;
};

// Interface objects live on the main thread; their bridges receive posted events there, and synchronous
// sends to a bridge come from the main thread too, so a target is never destroyed during its call.
class CEventHandlerBridge : public CEventHandler
{
public:
    explicit CEventHandlerBridge(CEventHandlerBridgeTarget* target);

    // The target's answer, or 0 when the target no longer exists.
    UInt64 handleEvent(const CEvent& event) override;

private:
    std::shared_ptr<SEventHandlerBridgeLink> mLink;
};
