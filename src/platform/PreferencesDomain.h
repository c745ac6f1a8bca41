// Preferences domains: one property-list dictionary per application identifier, kept in memory and stored
// as an XML property list at $XDG_CONFIG_HOME/Halcyra/<identifier>.plist (~/.config when the variable is
// unset or not an absolute path).
//
// Values set in a domain are visible to reads at once; they reach the file only when the domain is
// synchronised. Synchronising reads what other processes stored since, lays this process's unsynchronised
// changes over it, and writes the file only when there were such changes: a temporary file with an
// unpredictable name is opened exclusively in the same folder, written, flushed to disk and renamed over
// the domain's file. Every call is safe from any thread.
#pragma once

#include "platform/PropertyList.h"

#include <string>
#include <string_view>

namespace platform {

// The identifier of this application's own domain, fixed at build time.
const std::string& getCurrentApplicationID();

// The folder of the domain files, and the file of one domain (the current application's for an empty
// identifier). An identifier that cannot be a file name ("/" inside it, "." or "..") has no file: empty.
std::string getPreferencesFolderPath();
std::string getPreferencesFilePath(std::string_view applicationID);

// A new reference to a copy of the value stored under the key (containers copied all the way down, so the
// caller may change it freely), or null when there is none. An empty identifier names the current
// application. A domain is read from its file the first time it is used; an unreadable file gives an empty
// domain.
CPLValue* copyPreferencesValue(std::u16string_view key, std::string_view applicationID);

// Stores a copy of the value under the key, or removes the key for null. Fails, changing nothing, for a
// value with no property-list form (a container of raw pointers that is not empty) or a domain without a
// file.
bool setPreferencesValue(std::u16string_view key, const CPLValue* value, std::string_view applicationID);

// Brings the domain and its file together (above). Answers 0, a POSIX result code of the failing call
// (nothing is written then, and the changes stay pending for the next time), 'CoFo' with the parse error
// for a file that is no property list holding a dictionary (the values in memory are kept and written over
// it when there are changes), or 'Core' 'Parm' for an identifier without a file.
[[nodiscard]] ResultCode synchronizePreferences(std::string_view applicationID);

// Forgets every domain held in memory, unsynchronised changes included, as a new process starts; the next
// use reads the files again.
void discardPreferencesDomains();

} // namespace platform
