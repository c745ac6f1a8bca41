#include "framework/CEventRegistry.h"

#include "framework/CEvent.h"
#include "toolbox/CArray.h"
#include "toolbox/CLock.h"

namespace {

// The handlers of one event code, in registration order. A record is made the first time any operation
// names its code and is kept for the life of the process.
struct SEventClassAndKindRecord
{
    explicit SEventClassAndKindRecord(UInt64 eventCode) : mEventCode(eventCode) {}

    UInt64 mEventCode;
    TPtrArray<CEventHandler*> mHandlers;
};

// Made on first use and kept for the life of the process, so that handlers destroyed at exit still
// find them.
CLock& sLock()
{
    static CLock* sLock = new CLock;
    return *sLock;
}
TIArray<SEventClassAndKindRecord>* sRecords = nullptr;

// Under the lock.
SEventClassAndKindRecord& sGetRecord(UInt64 eventCode)
{
    if (sRecords == nullptr)
        sRecords = new TIArray<SEventClassAndKindRecord>;
    for (UInt32 i = 0; i < sRecords->getCount(); i++)
        if ((*sRecords)[i].mEventCode == eventCode)
            return (*sRecords)[i];
    SEventClassAndKindRecord* record = new SEventClassAndKindRecord(eventCode);
    sRecords->add(record);
    return *record;
}

// Sets the sender and takes a copy of the code's handlers.
TPtrArray<CEventHandler*> sPrepareBroadcast(CEvent& event, const void* sender)
{
    if (sender != nullptr)
        event.setObjectParameter(kEventRegistrySenderParameter, sender);
    sLock().lock();
    TPtrArray<CEventHandler*> handlers = sGetRecord(event.getClassAndKind()).mHandlers;
    sLock().unlock();
    return handlers;
}

} // namespace

void CEventRegistry::addHandler(UInt64 eventCode, CEventHandler* handler)
{
    addHandler(&eventCode, 1, handler);
}

void CEventRegistry::addHandler(const UInt64* eventCodes, UInt32 count, CEventHandler* handler)
{
    sLock().lock();
    for (UInt32 i = 0; i < count; i++)
        sGetRecord(eventCodes[i]).mHandlers.add(handler, true);
    sLock().unlock();
}

void CEventRegistry::removeHandler(UInt64 eventCode, CEventHandler* handler)
{
    removeHandler(&eventCode, 1, handler);
}

void CEventRegistry::removeHandler(const UInt64* eventCodes, UInt32 count, CEventHandler* handler)
{
    sLock().lock();
    for (UInt32 i = 0; i < count; i++)
        sGetRecord(eventCodes[i]).mHandlers.remove(handler);
    sLock().unlock();
}

void CEventRegistry::removeHandlerFromAll(CEventHandler* handler)
{
    sLock().lock();
    if (sRecords != nullptr)
        for (UInt32 i = 0; i < sRecords->getCount(); i++)
            (*sRecords)[i].mHandlers.remove(handler);
    sLock().unlock();
}

void CEventRegistry::sendEvent(CEvent& event, const void* sender)
{
    TPtrArray<CEventHandler*> handlers = sPrepareBroadcast(event, sender);
    UInt64 eventCode = event.getClassAndKind();
    for (UInt32 i = 0; i < handlers.getCount(); i++) {
        CEventHandler* handler = handlers[i];
        // An earlier handler, or another thread, may have taken this one out of the registry or
        // destroyed it.
        sLock().lock();
        bool isRegistered = sGetRecord(eventCode).mHandlers.contains(handler);
        sLock().unlock();
        if (isRegistered)
            CEventHandler::sendEvent(event, handler, true);
    }
}

void CEventRegistry::postEvent(CEvent& event, const void* sender)
{
    TPtrArray<CEventHandler*> handlers = sPrepareBroadcast(event, sender);
    for (UInt32 i = 0; i < handlers.getCount(); i++)
        CEventHandler::postEvent(event, handlers[i], true);
}

TOptional<UInt32> CEventRegistry::getHandlerCount(UInt64 eventCode)
{
    TOptional<UInt32> count;
    sLock().lock();
    if (sRecords != nullptr)
        for (UInt32 i = 0; i < sRecords->getCount(); i++)
            if ((*sRecords)[i].mEventCode == eventCode)
                count = TOptional<UInt32>((*sRecords)[i].mHandlers.getCount());
    sLock().unlock();
    return count;
}
