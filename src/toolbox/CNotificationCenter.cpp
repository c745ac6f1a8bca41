#include "toolbox/CNotificationCenter.h"

#include "toolbox/CArray.h"
#include "toolbox/CDictionary.h"

namespace {

// One registration: the sender filter (null for any sender), then what the observer handed in.
struct SNotificationObserverFullInfo
{
    const void* mSender;
    const void* mObserver;
    CNotificationCenter::Proc mProc;
    void* mUserData;
};

using CObserverList = TNArray<SNotificationObserverFullInfo>;

} // namespace

class CNotificationCenterInternals
{
public:
    void add(const CString& name, const SNotificationObserverFullInfo& info)
    {
        TOptional<const CObserverList*> existing = mObserversByName.get(name);
        CObserverList observers = existing.hasValue() ? **existing : CObserverList();
        observers.add(info);
        mObserversByName.set(name, observers);
    }

    bool remove(const CString& name, const void* observer)
    {
        TOptional<const CObserverList*> existing = mObserversByName.get(name);
        if (!existing.hasValue())
            return false;

        CObserverList observers = **existing;
        for (UInt32 i = observers.getCount(); i > 0; i--)
            if (observers.getAt(i - 1).mObserver == observer)
                observers.removeAtIndex(i - 1);
        // A name stays only while someone observes it.
        if (observers.isEmpty())
            mObserversByName.remove(name);
        else
            mObserversByName.set(name, observers);
        return true;
    }

    // Name -> observer records in registration order.
    TDictionary<CObserverList> mObserversByName;
};

CNotificationCenter::CNotificationCenter() : mInternals(new CNotificationCenterInternals) {}

CNotificationCenter::~CNotificationCenter()
{
    delete mInternals;
}

void CNotificationCenter::registerObserver(const CString& name, const SObserverInfo& observerInfo)
{
    registerObserverForSender(name, nullptr, observerInfo);
}

void CNotificationCenter::registerObserverForSender(const CString& name, const void* sender,
                                                    const SObserverInfo& observerInfo)
{
    mInternals->add(name, {sender, observerInfo.mObserver, observerInfo.mProc, observerInfo.mUserData});
}

bool CNotificationCenter::unregisterObserver(const CString& name, const void* observer)
{
    return mInternals->remove(name, observer);
}

void CNotificationCenter::unregisterObserverFromAll(const void* observer)
{
    // Removing names while iterating the dictionary is not allowed: collect them first.
    TNArray<CString> names;
    for (CDictionaryIterator iterator = mInternals->mObserversByName.getIterator(); iterator.hasValue();
         iterator.advance())
        names.add(iterator.getKey());
    for (UInt32 i = 0; i < names.getCount(); i++)
        mInternals->remove(names.getAt(i), observer);
}

void CNotificationCenter::postNotification(const CString& name, const void* sender, void* info)
{
    TOptional<const CObserverList*> existing = mInternals->mObserversByName.get(name);
    if (!existing.hasValue())
        return;

    // A handle of our own on the records: a procedure that registers or unregisters observers of this
    // name changes the centre's copy, never the list being walked.
    CObserverList observers = **existing;
    for (UInt32 i = 0; i < observers.getCount(); i++) {
        const SNotificationObserverFullInfo& observer = observers.getAt(i);
        if ((observer.mSender == nullptr) || (observer.mSender == sender))
            observer.mProc(name, sender, info, observer.mUserData);
    }
}

CNotificationCenter& CNotificationCenter::getStandard()
{
    static CNotificationCenter sStandard;
    return sStandard;
}

// The standard centre exists before main runs, so that it outlives every object made later.
[[maybe_unused]] static CNotificationCenter& sStandardCenterAtStartUp = CNotificationCenter::getStandard();
