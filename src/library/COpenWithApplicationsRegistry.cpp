#include "library/COpenWithApplicationsRegistry.h"

#include "framework/CEvent.h"
#include "framework/CEventRegistry.h"
#include "toolbox/Assertion.h"
#include "toolbox/CPreferences.h"

#include <sys/stat.h>

namespace {

constexpr SPref kOpenWithApplicationsPref = {"openWithApplications"};

// The program-wide list. Made once, thread-safely, on first use and never destroyed, so that none of its
// folders outlives the values it shares storage with at exit.
struct SOpenWithApplications
{
    bool mLoaded = false;
    // In the order they were added; owned.
    TPtrArray<CFolderX*> mApplications;
};

SOpenWithApplications& sShared()
{
    static SOpenWithApplications* sInstance = new SOpenWithApplications();
    return *sInstance;
}

// Something is at the application's path: the program itself, or the folder that holds it. Programs are
// files here, so a folder-only check would lose every one of them at the next launch.
bool sApplicationExists(const CFolderX& application)
{
    if (application.getURL().isEmpty())
        return false;
    struct stat status;
    return ::stat(application.getPath().getUTF8String().c_str(), &status) == 0;
}

bool sIsUsableLocation(const CURLX& url)
{
    return !url.isEmpty() && !url.getFilesystemPath().equals(CString("/"), CString::kCompareFlagsDefault);
}

// The application a stored value names: a bookmark, or an alias record of older versions. Null when it
// names nothing that exists; a value that is neither is reported once, by the bookmark layer.
CFolderX* sCreateApplication(const CData& data)
{
    CURLX url = CURLX::getFilesystemURLFromBookmarkData(data, true);
    if (!sIsUsableLocation(url))
        url = CURLX::getFilesystemURLFromAliasData(data, false);
    if (!sIsUsableLocation(url))
        return nullptr;
    CFolderX* application = new CFolderX(url);
    if (!sApplicationExists(*application)) {
        delete application;
        return nullptr;
    }
    return application;
}

void sLoadIfNeeded()
{
    SOpenWithApplications& shared = sShared();
    if (shared.mLoaded)
        return;
    shared.mLoaded = true;

    TNArray<CData> values = CPreferences::getDataArray(kOpenWithApplicationsPref);
    for (UInt32 i = 0; i < values.getCount(); i++) {
        CFolderX* application = sCreateApplication(values[i]);
        if (application != nullptr)
            shared.mApplications.add(application);
    }
}

// Replaces the preference by the bookmarks of the listed applications. An application that has gone
// since it was listed has no bookmark to give and is left out, rather than stored as empty data.
void sStore()
{
    const TPtrArray<CFolderX*>& applications = sShared().mApplications;
    TNArray<CData> values;
    for (UInt32 i = 0; i < applications.getCount(); i++) {
        if (!sApplicationExists(*applications[i]))
            continue;
        CData bookmark = applications[i]->getURL().getFilesystemBookmarkData();
        if (bookmark.getLength() > 0)
            values.add(bookmark);
    }
    CPreferences::setDataArray(kOpenWithApplicationsPref, values);
}

} // namespace

void COpenWithApplicationsRegistry::addOpenWithApplication(const CFolderX& application)
{
    sLoadIfNeeded();
    sShared().mApplications.add(new CFolderX(application));
    sStore();

    CEvent event(kEventClassCustom, kOpenWithApplicationAddedEventKind);
    const CFolderX* parameter = &application;
    event.setParameter(kOpenWithApplicationParameter, kEventParameterTypeObject, sizeof(parameter),
                       &parameter);
    CEventRegistry::sendEvent(event);
}

UInt32 COpenWithApplicationsRegistry::getNumOpenWithApplications()
{
    sLoadIfNeeded();
    return sShared().mApplications.getCount();
}

CFolderX* COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(UInt32 index)
{
    sLoadIfNeeded();
    const TPtrArray<CFolderX*>& applications = sShared().mApplications;
    if (AssertFailIf(index >= applications.getCount()))
        return nullptr;
    return applications[index];
}

void COpenWithApplicationsRegistry::unload()
{
    SOpenWithApplications& shared = sShared();
    for (UInt32 i = 0; i < shared.mApplications.getCount(); i++)
        delete shared.mApplications[i];
    shared.mApplications.removeAll();
    shared.mLoaded = false;
}
