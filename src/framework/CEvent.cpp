#include "framework/CEvent.h"

#include "framework/CEventRegistry.h"
#include "platform/MainLoop.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLock.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"
#include "toolbox/Date.h"
#include "toolbox/ResultCodes.h"

#include <atomic>
#include <cmath>
#include <cstring>

// Registers the texts of the event domain, once, from the first event, handler or handler list.
static void sRegisterErrorDescriptions()
{
    static const bool sRegistered = [] {
        registerErrorDescription(kEventGetParameterError, CString("Can't Get Event Parameter Error"));
        registerErrorDescription(kEventSetParameterError, CString("Can't Set Event Parameter Error"));
        registerErrorDescription(kEventTargetIsNullError, CString("Event Target is NULL Error"));
        registerErrorDescription(kEventTargetNotRegisteredError,
                                 CString("Event Target is not registered Error"));
        return true;
    }();
    (void)sRegistered;
}

// One parameter: a heap copy of its bytes and, for a string parameter, the event's own copy of the text
// (the bytes then hold the pointer to that copy).
class CEventParameter
{
public:
    CEventParameter(OSType key) : mKey(key) {}
    CEventParameter(const CEventParameter& other) : mKey(other.mKey)
    {
        if (other.mString != nullptr)
            setString(*other.mString);
        else
            setBytes(other.mType, other.mSize, other.mBytes);
    }
    CEventParameter& operator=(const CEventParameter&) = delete;
    ~CEventParameter() { clear(); }

    void setBytes(OSType type, UInt32 size, const void* bytes)
    {
        UInt8* copy = nullptr;
        if (size > 0) {
            copy = new UInt8[size];
            if (bytes != nullptr)
                std::memcpy(copy, bytes, size);
            else
                std::memset(copy, 0, size);
        }
        clear();
        mType = type;
        mSize = size;
        mBytes = copy;
    }

    void setString(const CString& string)
    {
        CString* copy = new CString(string);
        setBytes(kEventParameterTypeObject, sizeof(copy), &copy);
        mString = copy;
    }

    OSType mKey;
    OSType mType = 0;
    UInt32 mSize = 0;
    UInt8* mBytes = nullptr;
    CString* mString = nullptr;

private:
    void clear()
    {
        delete mString;
        mString = nullptr;
        delete[] mBytes;
        mBytes = nullptr;
        mSize = 0;
    }
};

class CEventInternals
{
public:
    CEventInternals(OSType eventClass, OSType kind) : mClass(eventClass), mKind(kind) {}
    CEventInternals(const CEventInternals& other, OSType eventClass, OSType kind)
        : mClass(eventClass), mKind(kind)
    {
        for (UInt32 i = 0; i < other.mParameters.getCount(); i++)
            mParameters.add(new CEventParameter(other.mParameters[i]));
    }

    CEventParameter* find(OSType key) const
    {
        for (UInt32 i = 0; i < mParameters.getCount(); i++)
            if (mParameters[i].mKey == key)
                return &mParameters[i];
        return nullptr;
    }
    CEventParameter& findOrAdd(OSType key)
    {
        CEventParameter* parameter = find(key);
        if (parameter == nullptr) {
            parameter = new CEventParameter(key);
            mParameters.add(parameter);
        }
        return *parameter;
    }

    // Whether a send or post may deliver now; a delivery that may is noted as the last one.
    bool passesThrottle(bool force)
    {
        if (force)
            return true;
        Float64 now = getCurrentUniversalTime();
        // Without a minimum interval every delivery passes, even two within one tick of the clock.
        if ((mMinimumInterval > 0.0) && !(now > mLastDelivery + mMinimumInterval))
            return false;
        mLastDelivery = now;
        return true;
    }

    Float64 mLastDelivery = -INFINITY;
    Float64 mMinimumInterval = 0.0;
    OSType mClass;
    OSType mKind;
    TIArray<CEventParameter> mParameters;
};

CEvent::CEvent(OSType kind) : CEvent(kEventClassCustom, kind) {}

CEvent::CEvent(OSType eventClass, OSType kind) : mInternals(new CEventInternals(eventClass, kind))
{
    sRegisterErrorDescriptions();
}

CEvent::CEvent(const CEvent& other) : CEvent(other, other.getClass(), other.getKind()) {}

CEvent::CEvent(const CEvent& other, OSType kind) : CEvent(other, other.getClass(), kind) {}

CEvent::CEvent(const CEvent& other, OSType eventClass, OSType kind)
    : mInternals(new CEventInternals(*other.mInternals, eventClass, kind))
{
    sRegisterErrorDescriptions();
}

CEvent::~CEvent()
{
    delete mInternals;
}

OSType CEvent::getClass() const
{
    return mInternals->mClass;
}
OSType CEvent::getKind() const
{
    return mInternals->mKind;
}
UInt64 CEvent::getClassAndKind() const
{
    return makeEventClassAndKind(mInternals->mClass, mInternals->mKind);
}

void CEvent::setMinimumInterval(Float64 seconds)
{
    mInternals->mMinimumInterval = seconds;
}

bool CEvent::hasParameter(OSType key) const
{
    return mInternals->find(key) != nullptr;
}

UInt32 CEvent::getParameterSize(OSType key) const
{
    CEventParameter* parameter = mInternals->find(key);
    return (parameter != nullptr) ? parameter->mSize : 0;
}

ResultCode CEvent::getParameter(OSType key, OSType type, UInt32 size, void* buffer) const
{
    CEventParameter* parameter = mInternals->find(key);
    if ((parameter == nullptr) || (parameter->mType != type) || (parameter->mSize != size)) {
        LogErrorCode(kEventGetParameterError, CString("getting event parameter"));
        return kEventGetParameterError;
    }
    if (size > 0)
        std::memcpy(buffer, parameter->mBytes, size);
    return kNoError;
}

UInt64 CEvent::getParameter(OSType key, OSType type, UInt32 size) const
{
    UInt64 value = 0;
    if (AssertFailIf(size > sizeof(value)))
        return 0;
    (void)getParameter(key, type, size, &value);
    return value;
}

void* CEvent::getObjectParameter(OSType key) const
{
    void* object = nullptr;
    (void)getParameter(key, kEventParameterTypeObject, sizeof(object), &object);
    return object;
}

void CEvent::setParameter(OSType key, OSType type, UInt32 size, const void* bytes)
{
    mInternals->findOrAdd(key).setBytes(type, size, bytes);
}

void CEvent::setObjectParameter(OSType key, const void* object)
{
    setParameter(key, kEventParameterTypeObject, sizeof(object), &object);
}

void CEvent::setStringParameter(OSType key, const CString& string)
{
    mInternals->findOrAdd(key).setString(string);
}

// Live handlers --------------------------------------------------------------------------------------------

// The handlers that exist. The list exists while at least one handler does; its lock always exists, so
// that a handler made on one thread while the last one goes on another never meets a lock being
// destroyed. Each handler has a serial number of its own, so that a posted event for a handler that is
// gone is not delivered to a new one that happens to be made at the same address.
class CEventHandlerLiveList
{
public:
    static void add(CEventHandler* handler)
    {
        static std::atomic<UInt64> sNextSerialNumber{1};
        handler->mSerialNumber = sNextSerialNumber.fetch_add(1);
        getLock().lock();
        if (sHandlers == nullptr)
            sHandlers = new TPtrArray<CEventHandler*>;
        sHandlers->add(handler);
        getLock().unlock();
    }

    static void remove(CEventHandler* handler)
    {
        getLock().lock();
        if (sHandlers != nullptr) {
            sHandlers->remove(handler);
            if (sHandlers->isEmpty()) {
                delete sHandlers;
                sHandlers = nullptr;
            }
        }
        getLock().unlock();
    }

    static bool isLive(CEventHandler* handler, UInt64 serialNumber)
    {
        getLock().lock();
        bool isLive = (sHandlers != nullptr) && sHandlers->contains(handler) &&
                      (handler->mSerialNumber == serialNumber);
        getLock().unlock();
        return isLive;
    }

    // The handler's serial number, or 0 when it is not live.
    static UInt64 getSerialNumber(CEventHandler* handler)
    {
        getLock().lock();
        UInt64 serialNumber =
            ((sHandlers != nullptr) && sHandlers->contains(handler)) ? handler->mSerialNumber : 0;
        getLock().unlock();
        return serialNumber;
    }

private:
    static CLock& getLock()
    {
        static CLock* sLock = new CLock;
        return *sLock;
    }

    static inline TPtrArray<CEventHandler*>* sHandlers = nullptr;
};

// Posting --------------------------------------------------------------------------------------------------

namespace {

// A posted copy on its way to the main thread.
struct SPostedEvent
{
    SPostedEvent(const CEvent& event, CEventHandler* target, UInt64 serialNumber)
        : mEvent(event), mTarget(target), mSerialNumber(serialNumber)
    {
    }

    void deliver()
    {
        if (CEventHandlerLiveList::isLive(mTarget, mSerialNumber))
            mTarget->handleEvent(mEvent);
    }

    CEvent mEvent;
    CEventHandler* mTarget;
    UInt64 mSerialNumber;
};

std::atomic<int> sDispatchMode{1};

// The queue of dispatch modes other than 1.
CLock& sQueueLock()
{
    static CLock* sLock = new CLock;
    return *sLock;
}
TPtrArray<SPostedEvent*>* sQueue = nullptr;

void sPostedEventProc(void* userData)
{
    SPostedEvent* posted = static_cast<SPostedEvent*>(userData);
    // Handlers of posted events rely on running on the main thread.
    AssertMainThread();
    posted->deliver();
    delete posted;
}

void sDiscardPostedEvent(void* userData)
{
    delete static_cast<SPostedEvent*>(userData);
}

} // namespace

void CEvent::setDispatchMode(int mode)
{
    sDispatchMode = mode;
}

void CEvent::dispatchQueuedEvents()
{
    sQueueLock().lock();
    TPtrArray<SPostedEvent*>* queue = sQueue;
    sQueue = nullptr;
    sQueueLock().unlock();
    if (queue == nullptr)
        return;
    for (UInt32 i = 0; i < queue->getCount(); i++)
        sPostedEventProc(queue->getAt(i));
    delete queue;
}

// Handlers -------------------------------------------------------------------------------------------------

CEventHandler::CEventHandler() : mSerialNumber(0)
{
    sRegisterErrorDescriptions();
    CEventHandlerLiveList::add(this);
}

CEventHandler::~CEventHandler()
{
    CEventHandlerLiveList::remove(this);
    CEventRegistry::removeHandlerFromAll(this);
}

UInt64 CEventHandler::sendEvent(const CEvent& event, CEventHandler* target, bool force)
{
    if (AssertFailIfNil(target))
        return kEventTargetIsNullError;
    if (!event.mInternals->passesThrottle(force))
        return kEventNotHandledResult;
    return target->handleEvent(event);
}

void CEventHandler::postEvent(const CEvent& event, CEventHandler* target, bool force)
{
    if (!event.mInternals->passesThrottle(force) || (target == nullptr))
        return;
    // A target that is already gone gets nothing.
    UInt64 serialNumber = CEventHandlerLiveList::getSerialNumber(target);
    if (serialNumber == 0)
        return;
    SPostedEvent* posted = new SPostedEvent(event, target, serialNumber);
    if (sDispatchMode.load() == 1) {
        platform::performOnMainLoop(sPostedEventProc, sDiscardPostedEvent, posted);
        return;
    }
    sQueueLock().lock();
    if (sQueue == nullptr)
        sQueue = new TPtrArray<SPostedEvent*>;
    sQueue->add(posted);
    sQueueLock().unlock();
}

CEventHandlers::CEventHandlers()
{
    sRegisterErrorDescriptions();
}

// The minimum interval holds back the whole delivery or none of it: tested once per handler, the first
// delivery would hold back the event from every other handler of the list.
void CEventHandlers::sendEvent(const CEvent& event, bool force) const
{
    if (!event.mInternals->passesThrottle(force))
        return;
    for (UInt32 i = 0; i < getCount(); i++)
        CEventHandler::sendEvent(event, getAt(i), true);
}

void CEventHandlers::postEvent(const CEvent& event, bool force) const
{
    if (!event.mInternals->passesThrottle(force))
        return;
    for (UInt32 i = 0; i < getCount(); i++)
        CEventHandler::postEvent(event, getAt(i), true);
}
