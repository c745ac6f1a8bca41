/*
 * Ties C++ objects to a notification centre that calls back through a plain function pointer and
 * an untyped pointer. Registering hands over sDeliver with the object itself, and sDeliver turns
 * that pointer back into a handleNotification call. mCenters remembers where to unregister on
 * destruction, so a centre registered with must outlive the observer or be left first.
 */
#include "views/HYNotificationObserver.h"

#include <algorithm>

HYNotificationObserver::~HYNotificationObserver()
{
    for (CNotificationCenter* center : mCenters)
        center->unregisterObserverFromAll(this);
}

void HYNotificationObserver::sDeliver(const CString& name, const void* sender, void* info, void* userData)
{
    static_cast<HYNotificationObserver*>(userData)->handleNotification(name, sender, info);
}

void HYNotificationObserver::noteCenter(CNotificationCenter& center)
{
    if (std::find(mCenters.begin(), mCenters.end(), &center) == mCenters.end())
        mCenters.push_back(&center);
}

void HYNotificationObserver::registerNotificationObserver(CNotificationCenter& center, const CString& name,
                                                          const void* sender)
{
    // The first this is the identity that unregistering passes again; the last comes back to
    // sDeliver as userData.
    center.registerObserverForSender(name, sender, {this, sDeliver, this});
    noteCenter(center);
}

void HYNotificationObserver::registerNotificationObserver(CNotificationCenter& center, const CString& name)
{
    center.registerObserver(name, {this, sDeliver, this});
    noteCenter(center);
}

void HYNotificationObserver::unregisterNotificationObserver(CNotificationCenter& center, const CString& name)
{
    // The centre stays in mCenters, as registrations for other names may remain.
    center.unregisterObserver(name, this);
}

void HYNotificationObserver::unregisterNotificationObserver(CNotificationCenter& center)
{
    center.unregisterObserverFromAll(this);
    mCenters.erase(std::remove(mCenters.begin(), mCenters.end(), &center), mCenters.end());
}
