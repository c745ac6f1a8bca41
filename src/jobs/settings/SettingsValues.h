// The storage rules the process settings and their sub-records share: time values as nested
// dictionaries in their own dictionary form, and the comparisons of texts and levels.
#pragma once

#include "framework/CDictionaryX.h"
#include "framework/CTimeInfo.h"

namespace settingsvalues {

// A nested dictionary with at least one entry gives the time value stored in it; an absent key, an empty
// dictionary or a value of another kind gives the default number of seconds.
inline CTimeInfo readTime(const CDictionaryX& dictionary, const CString& key, Float32 defaultSeconds)
{
    CDictionaryX timeDictionary = dictionary.getDictionary(key);
    return (timeDictionary.getCount() > 0) ? CTimeInfo(timeDictionary) : CTimeInfo(defaultSeconds);
}

inline void writeTime(CDictionaryX& dictionary, const CString& key, const CTimeInfo& time)
{
    dictionary.setDictionary(key, time.getDictionaryX());
}

// Texts the user typed compare non-literally and localized, case-sensitive.
inline bool textsEqual(const CString& a, const CString& b)
{
    return a.equals(b, CString::kCompareFlagsDefault);
}

// Unordered levels (NaN) are never equal, not even to themselves: a damaged stored level must not pass
// for the one the user chose.
inline bool levelsEqual(Float32 a, Float32 b)
{
    return a == b;
}

} // namespace settingsvalues
