// The bridge from the program's notification centre to interface objects: an object that derives from
// this class registers for notifications by name (from any sender or from one sender only) and gets each
// in handleNotification, on the posting thread (the main thread: the centre is used there only). Its
// registrations end with the object.
#pragma once

#include "toolbox/CNotificationCenter.h"

#include <vector>

class HYNotificationObserver
{
public:
    HYNotificationObserver() = default;
    HYNotificationObserver(const HYNotificationObserver&) = delete;
    HYNotificationObserver& operator=(const HYNotificationObserver&) = delete;
    // Removes every registration with every centre the object registered with.
    virtual ~HYNotificationObserver();

    // For posts of the name from that sender only.
    void registerNotificationObserver(CNotificationCenter& center, const CString& name, const void* sender);
    // For posts of the name from any sender.
    void registerNotificationObserver(CNotificationCenter& center, const CString& name);
    // Removes the object's registrations for the name.
    void unregisterNotificationObserver(CNotificationCenter& center, const CString& name);
    // Removes all the object's registrations with the centre.
    void unregisterNotificationObserver(CNotificationCenter& center);

    // Each delivered notification: its name, sender and information (owned by the poster).
    virtual void handleNotification(const CString& name, const void* sender, void* info) = 0;

private:
    static void sDeliver(const CString& name, const void* sender, void* info, void* userData);
    void noteCenter(CNotificationCenter& center);

    // The centres registered with, for the destructor; almost always the standard one alone.
    std::vector<CNotificationCenter*> mCenters;
};
