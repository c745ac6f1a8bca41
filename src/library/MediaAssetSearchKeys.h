// The keys of an asset search and the form texts are matched in.
//
// A search text is split into include keys (words every matching asset must contain) and exclude keys
// (words no matching asset may contain). Blanks, "&", "+" and "," separate words; a "-" separates too and
// makes the next word an exclude key; text between double quotes is one include key, blanks and all.
//
// Matching ignores case and treats canonically equivalent spellings alike. Running a collator for every
// comparison is far too slow for a library of many thousand assets, so keys and texts are folded once
// (canonically decomposed, case-folded, decomposed again) and the folded units are searched plainly.
#pragma once

#include "toolbox/CArray.h"
#include "toolbox/CString.h"

#include <string>
#include <string_view>
#include <vector>

class CMASESearchKeys
{
public:
    // Splits the text, left to right over its UTF-16 code units. Keys keep their letter case; empty keys
    // are never made.
    explicit CMASESearchKeys(const CString& searchText);
    CMASESearchKeys(const CMASESearchKeys&) = delete;
    CMASESearchKeys& operator=(const CMASESearchKeys&) = delete;

    const TIArray<CString>& getIncludeKeys() const { return mIncludeKeys; }
    const TIArray<CString>& getExcludeKeys() const { return mExcludeKeys; }
    // The folded keys, in the order of the keys.
    const std::vector<std::u16string>& getFoldedIncludeKeys() const { return mFoldedIncludeKeys; }
    const std::vector<std::u16string>& getFoldedExcludeKeys() const { return mFoldedExcludeKeys; }
    bool hasKeys() const { return !mIncludeKeys.isEmpty() || !mExcludeKeys.isEmpty(); }

    // Logs "Include keys: " with the keys quoted and separated by ", " (or "No include keys"), then the
    // same for the exclude keys; without any key the one line "No include or exclude keys".
    void log() const;

private:
    TIArray<CString> mIncludeKeys;
    TIArray<CString> mExcludeKeys;
    std::vector<std::u16string> mFoldedIncludeKeys;
    std::vector<std::u16string> mFoldedExcludeKeys;
};

// A text folded for matching. One object is reused for text after text, so that folding plain ASCII text
// (nearly all of it) allocates nothing once the buffer has grown. Not shared between threads.
class CMASEFoldedText
{
public:
    // Replaces the content with the folded form of the text.
    void set(const CString& text);
    std::u16string_view getUnits() const { return mUnits; }

    // Whether the folded key occurs in the text. A match must not end inside a character's sequence of
    // combining marks ("e" is not found in "é"). An empty key is never found.
    bool contains(std::u16string_view foldedKey) const;

    // The folded form of a text, for keys.
    static std::u16string fold(const CString& text);
    // The same into a buffer of the caller's.
    static void fold(const CString& text, std::u16string& folded);
    // Appends the folded form of the units in UTF-8, as fold followed by CMASEKeptTexts::appendUTF8 gives
    // it. False, appending nothing, when the folded form has no UTF-8 form (a lone surrogate): the folded
    // units are then in the scratch buffer (which is otherwise left in any state).
    static bool foldToUTF8(std::u16string_view units, std::string& utf8, std::u16string& scratch);
    // Whether every unit is ASCII.
    static bool isASCII(std::u16string_view units);
    // contains for a folded text held elsewhere; isASCII as isASCII(units) gives it.
    static bool contains(std::u16string_view units, bool isASCII, std::u16string_view foldedKey);
    // contains for a folded text and key both in UTF-8.
    static bool containsUTF8(std::string_view text, std::string_view foldedKey);
    // Appends where containsUTF8 finds the key in the text, every place in order.
    static void findAllUTF8(std::string_view text, std::string_view foldedKey,
                            std::vector<UInt32>& positions);

private:
    std::u16string mUnits;
    bool mIsASCII = true;
};
