/*
 * Holds the current application and two lists of registered procedures in file-level variables,
 * not in the object, so that registration works before an application is constructed. initialize
 * runs the first list; the destructor frees it, then runs and frees the second.
 */
#include "framework/CApplication.h"

#include "toolbox/CArray.h"

namespace {

struct SProcRecord
{
    CApplication::Proc mProc;
    void* mUserData;
};

// This and the list pointers are null before any static constructor runs, so registrations made by
// other files' static objects are not overwritten later.
CApplication* sApplication = nullptr;
// Each is made by its first registration; the records belong to the list.
TPtrArray<SProcRecord*>* sInitProcs = nullptr;
TPtrArray<SProcRecord*>* sCleanupProcs = nullptr;

void sAdd(TPtrArray<SProcRecord*>*& procs, CApplication::Proc proc, void* userData)
{
    if (procs == nullptr)
        procs = new TPtrArray<SProcRecord*>;
    procs->add(new SProcRecord{proc, userData});
}

void sFree(TPtrArray<SProcRecord*>*& procs)
{
    if (procs == nullptr)
        return;
    for (UInt32 i = 0; i < procs->getCount(); i++)
        delete procs->getAt(i);
    delete procs;
    // Null again, so a later registration starts a new list instead of using the freed one.
    procs = nullptr;
}

} // namespace

CApplication::CApplication() : mInitialized(false)
{
    sApplication = this;
}

CApplication::~CApplication()
{
    sFree(sInitProcs);
    if (sCleanupProcs != nullptr) {
        // A clean-up procedure that registers another one adds it to the list being run.
        for (UInt32 i = 0; i < sCleanupProcs->getCount(); i++) {
            SProcRecord* record = sCleanupProcs->getAt(i);
            record->mProc(record->mUserData);
        }
        sFree(sCleanupProcs);
    }
    // An application constructed after this one stays current.
    if (sApplication == this)
        sApplication = nullptr;
}

UInt64 CApplication::handleEvent(const CEvent&)
{
    return kEventNotHandledResult;
}

void CApplication::initialize()
{
    // The count is read again on each turn, so a procedure registered by a running one is called
    // too. The list is kept, so a second call would run them all again.
    if (sInitProcs != nullptr)
        for (UInt32 i = 0; i < sInitProcs->getCount(); i++) {
            SProcRecord* record = sInitProcs->getAt(i);
            record->mProc(record->mUserData);
        }
    mInitialized = true;
}

CApplication* CApplication::getApplication()
{
    return sApplication;
}

void CApplication::addInitProc(Proc proc, void* userData)
{
    sAdd(sInitProcs, proc, userData);
}

void CApplication::addCleanupProc(Proc proc, void* userData)
{
    sAdd(sCleanupProcs, proc, userData);
}
