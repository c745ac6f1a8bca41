/*
 * Forwards events to an object through a shared link that the object nulls in its destructor, so a
 * bridge can outlive its target.
 */
#include "framework/CEventHandlerBridge.h"

#include "toolbox/Assertion.h"

#include <atomic>

// Shared by a target and its bridges; the target clears it as it goes.
struct SEventHandlerBridgeLink
{
    std::atomic<CEventHandlerBridgeTarget*> mTarget;
};

CEventHandlerBridgeTarget::CEventHandlerBridgeTarget() : mLink(std::make_shared<SEventHandlerBridgeLink>())
{
    mLink->mTarget = this;
}

CEventHandlerBridgeTarget::~CEventHandlerBridgeTarget()
{
    mLink->mTarget = nullptr;
}

CEventHandlerBridge::CEventHandlerBridge(CEventHandlerBridgeTarget* target)
{
    if (!AssertFailIfNil(target))
        mLink = target->mLink;
}

UInt64 CEventHandlerBridge::handleEvent(const CEvent& event)
{
    CEventHandlerBridgeTarget* target = (mLink != nullptr) ? mLink->mTarget.load() : nullptr;
    // With no link or a vanished target the answer is 0, which means handled, not
    // kEventNotHandledResult.
    return (target != nullptr) ? target->handleEvent(event) : 0;
}
