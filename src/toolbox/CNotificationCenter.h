// A synchronous publish-subscribe channel. Observers register a procedure for a notification name,
// optionally only for one sender; posting the name calls the matching procedures at once, in registration
// order, on the posting thread, with the sender and an information pointer that the poster owns.
//
// There is one process-wide centre, used on the main thread only (no lock):
//     CNotificationCenter::getStandard().registerObserver("someNotification", {this, sProc, nullptr});
// Registering the same observer twice makes two records, and each is called; one unregisterObserver
// removes them all.
#pragma once

#include "toolbox/CString.h"

class CNotificationCenterInternals;

class CNotificationCenter
{
public:
    using Proc = void (*)(const CString& name, const void* sender, void* info, void* userData);

    // What an observer hands in: the observer (identifies its records for removal), its procedure and
    // the user data the procedure gets back.
    struct SObserverInfo
    {
        const void* mObserver;
        Proc mProc;
        void* mUserData;
    };

    CNotificationCenter();
    CNotificationCenter(const CNotificationCenter&) = delete;
    CNotificationCenter& operator=(const CNotificationCenter&) = delete;
    virtual ~CNotificationCenter();

    // For posts from any sender.
    void registerObserver(const CString& name, const SObserverInfo& observerInfo);
    // For posts from this sender only.
    void registerObserverForSender(const CString& name, const void* sender,
                                   const SObserverInfo& observerInfo);

    // Removes every record of the observer under the name; true when the name had observers.
    bool unregisterObserver(const CString& name, const void* observer);
    // Removes every record of the observer under every name.
    void unregisterObserverFromAll(const void* observer);

    // Calls the procedure of every record of the name whose sender filter is none or this sender. The
    // records are those registered when the post began: a procedure may register or unregister
    // observers, which takes effect from the next post.
    void postNotification(const CString& name, const void* sender, void* info);

    // The process-wide centre: made before main runs, destroyed at exit.
    static CNotificationCenter& getStandard();

private:
    CNotificationCenterInternals* mInternals;
};
