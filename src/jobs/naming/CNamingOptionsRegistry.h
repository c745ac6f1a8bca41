// The user's naming options, one program-wide list kept in the preference "namingOptionsFactoryItems"
// and read from it on first use. Every change stores the whole list and is broadcast as 'Cust' 'NORU'
// (no parameters, no sender) so that every menu of options can refresh. The preference
// "disallowSpacesInFilenames" belongs here too. Main thread only; the list has no lock.
#pragma once

#include "jobs/naming/CNamingOption.h"

#include <vector>

constexpr OSType kNamingOptionsUpdatedEventKind = 'NORU';

class CNamingOptionsRegistry
{
public:
    static UInt32 getNamingOptionCount();
    // An index at or beyond the count is a programming error (fall-back: null).
    static const CNamingOption* getNamingOptionAtIndex(UInt32 index);
    // Copies, the caller's to keep.
    static std::vector<CNamingOption> copyNamingOptions();
    // The list becomes copies of the options; it is stored, an empty list too (so options the user
    // deleted stay deleted at the next launch), then broadcast.
    static void setNamingOptions(const std::vector<CNamingOption>& options);

    // The stored preference equals 1.
    static bool getDisallowSpacesInFilenames();
    static void setDisallowSpacesInFilenames(bool disallow);

    // Forgets the list held in memory, so that the next call reads the preference again, as at the start
    // of a process.
    static void unload();
};
