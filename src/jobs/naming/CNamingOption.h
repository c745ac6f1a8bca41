// A naming option: a user-defined rule that builds an output file name from a row of items (the source
// file's name, fixed text, a running counter and metadata values of the asset) joined by a separator.
// The copier and the processor name their outputs with it; the registry keeps the user's options.
#pragma once

#include "framework/CDictionaryX.h"
#include "toolbox/CString.h"

#include <vector>

class CMetadataValueProvider;

class CNamingOptionItem
{
public:
    enum : UInt32 {
        kTypeSourceFileName = 1,
        kTypeText = 2,
        kTypeCounter = 3,
        // Any other type is the four-character ID of a metadata item.
    };

    // "typeID" (default 1) and "text" (default empty).
    explicit CNamingOptionItem(const CDictionaryX& dictionary = CDictionaryX());

    UInt32 getTypeID() const { return mTypeID; }
    void setTypeID(UInt32 typeID) { mTypeID = typeID; }
    // The literal text of a text item; empty for the other kinds.
    const CString& getText() const { return mText; }
    void setText(const CString& text) { mText = text; }

    // "typeID" as UInt32, "text" as string.
    CDictionaryX writeToDictionary() const;

private:
    UInt32 mTypeID = kTypeSourceFileName;
    CString mText;
};

class CNamingOption
{
public:
    // "New Naming Option", separator "_", one source-file-name item.
    CNamingOption();
    // "name" (default empty), "separator" (default "_"), "items" in order (default none).
    explicit CNamingOption(const CDictionaryX& dictionary);

    const CString& getName() const { return mName; }
    void setName(const CString& name) { mName = name; }
    const CString& getSeparator() const { return mSeparator; }
    void setSeparator(const CString& separator) { mSeparator = separator; }

    UInt32 getNamingOptionItemCount() const { return UInt32(mItems.size()); }
    // An index at or beyond the count is a programming error (fall-back: a source-file-name item).
    const CNamingOptionItem& getNamingOptionItemAtIndex(UInt32 index) const;
    // Copies of the items.
    void setNamingOptionItems(const std::vector<CNamingOptionItem>& items) { mItems = items; }

    // "name", "separator" and, only when there is an item, "items".
    CDictionaryX writeToDictionary() const;

    // The file name for a source file: sourceName is its name without extension, extension comes with its
    // leading "." and maximumLength (in UTF-16 units) bounds the whole name, extension included. Each item
    // gets an equal share of what the extension leaves: a long item may use the room left by the items
    // before it, never that of the items after it, and the extension is always kept. The result is a legal
    // name: no control characters, ":", "/" or DEL (nor spaces when the registry disallows them), never
    // "." or "..", and at most 255 bytes of UTF-8 cut on a character boundary, the extension kept.
    CString buildName(const CString& sourceName, const CString& extension, UInt32 maximumLength,
                      const CMetadataValueProvider& metadata, UInt32 counter) const;

private:
    CString mName;
    CString mSeparator;
    std::vector<CNamingOptionItem> mItems;
};
