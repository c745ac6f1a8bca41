// Preferences that hold whole documents: arrays of dictionaries (presets, naming options, extension sets)
// and dictionaries (the last settings of a window, the visual state of a list), read and written as
// document arrays and dictionaries in the application's preferences domain, beside the typed access of
// CPreferences. Only the key of the key record is used; a null key reads nothing and writes nothing.
#pragma once

#include "framework/CArrayX.h"
#include "framework/CDictionaryX.h"
#include "framework/CFileX.h"
#include "toolbox/CPreferences.h"

// The stored array as a platform-backed copy whose item type is that of its first item; a new empty array
// when the key has no array. An empty application ID reads the current application's values as they are;
// any other first synchronises that application's domain.
CArrayX getAppArrayValue(const SPref& pref, const CString& applicationID = CString::mEmpty);
// The stored dictionary as a platform-backed copy; a new empty dictionary when the key has no dictionary.
CDictionaryX getAppDictionaryValue(const SPref& pref, const CString& applicationID = CString::mEmpty);

// Store a copy of the value for the current application and synchronise at once. Values of any back end
// are stored, those of another back end (such as one read from an archive) converted item by item by
// their kinds.
void setAppArrayValue(const SPref& pref, const CArrayX& array);
void setAppDictionaryValue(const SPref& pref, const CDictionaryX& dictionary);

// The current application's preferences file, when the folder of the preferences files exists; otherwise
// the placeholder file.
CFileX getPreferencesFile();
