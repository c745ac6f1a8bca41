/*
 * Picks the dictionaries out of stored arrays of mixed content and reports what is left out.
 * Unless the array is a repeat, each constructor ends in count, which fixes the number of
 * dictionaries once; getFirst and the iterators later find the same items through sNextDictionary.
 * Left-out items go to the CStoredTreeRead, when there is one, whether or not a warning is logged,
 * so a quiet reader still adds to the refused count.
 */
#include "library/StoredDictionaries.h"

#include "toolbox/CLogFile.h"

#include <string>

namespace {

// The function's qualified name, without its return type and parameters, as __func__ would name it to the
// log ("CMediaAssetSet::CMediaAssetSet").
std::string sFunctionName(const SSourceSite& site)
{
    std::string name = site.function_name();
    // Cut the parameters off first, since they may hold blanks: "void CFoo::bar(const CString& a)"
    // becomes "void CFoo::bar", and the last blank then ends the return type. A constructor has no
    // return type and is kept whole.
    name = name.substr(0, name.find('('));
    size_t blank = name.rfind(' ');
    return (blank == std::string::npos) ? name : name.substr(blank + 1);
}

void sLogWarning(const CString& text, const SSourceSite& site)
{
    logWarning(text, CString("reading stored data"), site.file_name(), sFunctionName(site).c_str(),
               site.line());
}

} // namespace

// CStoredDictionaries

CStoredDictionaries::CStoredDictionaries(const CDictionaryX& dictionary, const CString& key, bool logged,
                                         const SSourceSite& site)
    : CStoredDictionaries(nullptr, dictionary, key, logged, site)
{
}

// The initializer of mArray reads mRepeat, so mRepeat has to stay declared before mArray in the
// class. The type is tested before isFirstRead because that call records the identity: only arrays
// are to be recorded.
CStoredDictionaries::CStoredDictionaries(CStoredTreeRead* read, const CDictionaryX& dictionary,
                                         const CString& key, bool logged, const SSourceSite& site)
    : mRepeat((read != nullptr) && (dictionary.getValueType(key) == kDictionaryValueTypeArray) &&
              !read->isFirstRead(dictionary, key)),
      mArray(mRepeat ? CArrayX() : dictionary.getArray(key))
{
    // A repeat stays empty and adds nothing to the refused count; the caller learns of it from
    // isRepeat.
    if (mRepeat)
        return;
    SInt32 kind = dictionary.getValueType(key);
    // A value of another kind reads as an empty array; whatever it held is not read.
    if ((kind != kDictionaryValueTypeArray) && (kind != kDictionaryValueTypeAbsent)) {
        // Counts as one entry, whatever the value held. An absent key is no loss and is not
        // counted.
        if (read != nullptr)
            read->passOver(1);
        if (logged)
            sLogWarning(CString("Skipping \"") + key + CString("\", which holds no array"), site);
    }
    count(read, key, logged, site);
}

CStoredDictionaries::CStoredDictionaries(const CArrayX& array, const CString& name, bool logged,
                                         const SSourceSite& site)
    : mArray(array)
{
    count(nullptr, name, logged, site);
}

void CStoredDictionaries::count(CStoredTreeRead* read, const CString& name, bool logged,
                                const SSourceSite& site)
{
    UInt32 total = mArray.getCount();
    // In an array of five with dictionaries at 0, 2 and 3, the index goes 0, 2, 3, 5: mCount
    // becomes 3 and two items are passed over.
    for (UInt32 i = sNextDictionary(mArray, 0); i < total; i = sNextDictionary(mArray, i + 1))
        mCount++;
    if ((read != nullptr) && (mCount < total))
        read->passOver(total - mCount);
    if (logged && (mCount < total))
        sLogWarning(CString("Skipping ") + CString(total - mCount) + CString(" of the ") + CString(total) +
                        CString(" items of \"") + name + CString("\", which are not dictionaries"),
                    site);
}

// Looks only at the types and decodes no item. Callers take a result equal to the count as the
// end.
UInt32 CStoredDictionaries::sNextDictionary(const CArrayX& array, UInt32 index)
{
    UInt32 total = array.getCount();
    while ((index < total) && (array.getValueTypeAtIndex(index) != kDictionaryValueTypeDictionary))
        index++;
    return index;
}

CDictionaryX CStoredDictionaries::getFirst() const
{
    return mArray.getStoredDictionaryAtIndex(sNextDictionary(mArray, 0));
}

// CStoredTreeRead

void CStoredTreeRead::skipRepeats(UInt32 count, const char* what, const CString& owner,
                                  const SSourceSite& site)
{
    // Repeats leave mRefusedCount alone, since what they stand for was read already.
    CString skipped = (count == kWholeArray) ? CString("all skipped") : CString(count) + CString(" skipped");
    sLogWarning(CString(what) + CString(" \"") + owner + CString("\" named again by the file: ") + skipped,
                site);
}

void CStoredTreeRead::refuse(const char* what, const CString& owner, const SSourceSite& site)
{
    // Adds one for each call, however many children are left out by it.
    mRefusedCount++;
    sLogWarning(CString("Refusing ") + CString(what) + CString(" \"") + owner +
                    CString("\", which lie deeper than ") + CString(kMaxDepth) + CString(" levels"),
                site);
}
