/*
 * Keeps one in-memory vector of naming options behind static functions, filled from the preference
 * by whichever call needs it first. Readers get a pointer into that vector or a copy of it; the
 * setter replaces its contents, writes them out and then sends the event. The spaces setting
 * bypasses the vector and goes to its preference on each call.
 */
#include "jobs/naming/CNamingOptionsRegistry.h"

#include "framework/AppPreferences.h"
#include "framework/CEvent.h"
#include "framework/CEventRegistry.h"
#include "toolbox/Assertion.h"
#include "toolbox/CPreferences.h"

#include <memory>

namespace {

constexpr SPref kNamingOptionsPref = {"namingOptionsFactoryItems"};
constexpr SUInt32Pref kDisallowSpacesInFilenamesPref = {{"disallowSpacesInFilenames"}, 0};

std::unique_ptr<std::vector<CNamingOption>>& sOptionsHolder()
{
    static std::unique_ptr<std::vector<CNamingOption>> sOptions;
    return sOptions;
}

std::vector<CNamingOption>& sOptions()
{
    std::unique_ptr<std::vector<CNamingOption>>& holder = sOptionsHolder();
    // A null holder means not loaded yet, which an empty vector does not: a user with no options
    // has the preference read once, not on every call.
    if (!holder) {
        holder = std::make_unique<std::vector<CNamingOption>>();
        CArrayX stored = getAppArrayValue(kNamingOptionsPref);
        for (UInt32 i = 0; i < stored.getCount(); i++)
            holder->emplace_back(stored.getStoredDictionaryAtIndex(i));
    }
    return *holder;
}

} // namespace

UInt32 CNamingOptionsRegistry::getNamingOptionCount()
{
    return UInt32(sOptions().size());
}

const CNamingOption* CNamingOptionsRegistry::getNamingOptionAtIndex(UInt32 index)
{
    std::vector<CNamingOption>& options = sOptions();
    if (AssertFailIfNamed(index >= options.size(), "getNamingOptionAtIndex"))
        return nullptr;
    return &options[index];
}

std::vector<CNamingOption> CNamingOptionsRegistry::copyNamingOptions()
{
    return sOptions();
}

void CNamingOptionsRegistry::setNamingOptions(const std::vector<CNamingOption>& options)
{
    std::vector<CNamingOption>& list = sOptions();
    // Assigning to the vector can invalidate pointers handed out by getNamingOptionAtIndex, so
    // fetch them again after a change.
    list = options;

    CArrayX stored;
    for (const CNamingOption& option : list)
        stored += option.writeToDictionary();
    setAppArrayValue(kNamingOptionsPref, stored);

    CEvent event(kNamingOptionsUpdatedEventKind);
    CEventRegistry::sendEvent(event);
}

bool CNamingOptionsRegistry::getDisallowSpacesInFilenames()
{
    return CPreferences::getSInt32(kDisallowSpacesInFilenamesPref) == 1;
}

void CNamingOptionsRegistry::setDisallowSpacesInFilenames(bool disallow)
{
    CPreferences::set(kDisallowSpacesInFilenamesPref, UInt32(disallow ? 1 : 0));
}

void CNamingOptionsRegistry::unload()
{
    sOptionsHolder().reset();
}
