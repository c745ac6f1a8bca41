#include "jobs/naming/CNamingOption.h"

#include "jobs/naming/CNamingOptionsRegistry.h"
#include "library/CMetadataRegistry.h"
#include "toolbox/Assertion.h"
#include "toolbox/CFilesystemPath.h"

namespace {

const CString sNameKey("name");
const CString sSeparatorKey("separator");
const CString sItemsKey("items");
const CString sTypeIDKey("typeID");
const CString sTextKey("text");
const CString sDefaultSeparator("_");

// Linux file names are at most this many bytes.
constexpr UInt32 kMaximumNameBytes = 255;

bool sIsHighSurrogate(UniChar unit)
{
    return (unit >= 0xD800) && (unit <= 0xDBFF);
}

// At most count UTF-16 units, one fewer where the cut would split a surrogate pair.
CString sCutToUnits(const CString& text, UInt32 count)
{
    if (text.getLength() <= count)
        return text;
    if ((count > 0) && sIsHighSurrogate(text.getUnicodeChars()[count - 1]))
        count--;
    return text.getSubString(0, count);
}

// The UTF-8 byte count of the text's first units, and the largest unit count whose bytes fit the limit
// without splitting a character.
UInt32 sUnitsFittingBytes(const CString& text, UInt32 maximumBytes, UInt32* byteCount = nullptr)
{
    const UniChar* units = text.getUnicodeChars();
    UInt32 length = text.getLength();
    UInt32 bytes = 0;
    UInt32 index = 0;
    while (index < length) {
        UniChar unit = units[index];
        UInt32 unitCount = 1;
        UInt32 characterBytes = 3;
        if (unit < 0x80)
            characterBytes = 1;
        else if (unit < 0x800)
            characterBytes = 2;
        else if (sIsHighSurrogate(unit) && (index + 1 < length) && (units[index + 1] >= 0xDC00) &&
                 (units[index + 1] <= 0xDFFF)) {
            characterBytes = 4;
            unitCount = 2;
        }
        if (bytes + characterBytes > maximumBytes)
            break;
        bytes += characterBytes;
        index += unitCount;
    }
    if (byteCount != nullptr)
        *byteCount = bytes;
    return index;
}

// A name of more than 255 bytes loses the end of its stem, so that the extension stays.
CString sFitNameBytes(const CString& name, const CString& extension)
{
    if (sUnitsFittingBytes(name, kMaximumNameBytes) == name.getLength())
        return name;

    UInt32 extensionBytes = 0;
    bool extensionFits =
        sUnitsFittingBytes(extension, kMaximumNameBytes - 1, &extensionBytes) == extension.getLength();
    if (!extension.isEmpty() && extensionFits && name.hasSuffix(extension) &&
        (name.getLength() > extension.getLength())) {
        CString stem = name.getSubString(0, name.getLength() - extension.getLength());
        return stem.getSubString(0, sUnitsFittingBytes(stem, kMaximumNameBytes - extensionBytes)) + extension;
    }
    return name.getSubString(0, sUnitsFittingBytes(name, kMaximumNameBytes));
}

} // namespace

// CNamingOptionItem

CNamingOptionItem::CNamingOptionItem(const CDictionaryX& dictionary)
    : mTypeID(dictionary.getUInt32(sTypeIDKey, kTypeSourceFileName)), mText(dictionary.getString(sTextKey))
{
}

CDictionaryX CNamingOptionItem::writeToDictionary() const
{
    CDictionaryX dictionary;
    dictionary.setUInt32(sTypeIDKey, mTypeID);
    dictionary.setString(sTextKey, mText);
    return dictionary;
}

// CNamingOption

CNamingOption::CNamingOption() : mName("New Naming Option"), mSeparator(sDefaultSeparator), mItems(1) {}

CNamingOption::CNamingOption(const CDictionaryX& dictionary)
    : mName(dictionary.getString(sNameKey)),
      mSeparator(dictionary.getString(sSeparatorKey, sDefaultSeparator))
{
    CArrayX items = dictionary.getArray(sItemsKey);
    for (UInt32 i = 0; i < items.getCount(); i++)
        mItems.emplace_back(items.getStoredDictionaryAtIndex(i));
}

const CNamingOptionItem& CNamingOption::getNamingOptionItemAtIndex(UInt32 index) const
{
    static const CNamingOptionItem sFallbackItem;
    if (AssertFailIfNamed(index >= mItems.size(), "getNamingOptionItemAtIndex"))
        return sFallbackItem;
    return mItems[index];
}

CDictionaryX CNamingOption::writeToDictionary() const
{
    CDictionaryX dictionary;
    dictionary.setString(sNameKey, mName);
    dictionary.setString(sSeparatorKey, mSeparator);
    if (!mItems.empty()) {
        CArrayX items;
        for (const CNamingOptionItem& item : mItems)
            items += item.writeToDictionary();
        dictionary.setArray(sItemsKey, items);
    }
    return dictionary;
}

CString CNamingOption::buildName(const CString& sourceName, const CString& extension, UInt32 maximumLength,
                                 const CMetadataValueProvider& metadata, UInt32 counter) const
{
    // An option stored without items still names its outputs: by the source file's name, as a new
    // option does (the share of each item would otherwise be divided by zero).
    static const std::vector<CNamingOptionItem> sSourceNameOnly(1);
    const std::vector<CNamingOptionItem>& items = mItems.empty() ? sSourceNameOnly : mItems;

    // An extension longer than the limit leaves no room for the items, rather than wrapping the share
    // round to a huge number.
    UInt32 extensionLength = extension.getLength();
    UInt32 budget =
        (maximumLength > extensionLength) ? (maximumLength - extensionLength) / UInt32(items.size()) : 0;

    CString name;
    for (UInt32 i = 0; i < items.size(); i++) {
        const CNamingOptionItem& item = items[i];
        if (i > 0)
            name += mSeparator;
        switch (item.getTypeID()) {
        case CNamingOptionItem::kTypeSourceFileName:
            name += sourceName;
            break;
        case CNamingOptionItem::kTypeText:
            name += item.getText();
            break;
        case CNamingOptionItem::kTypeCounter:
            name += CString(counter);
            break;
        default:
            if (const CMetadataItem* metadataItem =
                    CHYMetadataRegistry::getSharedRegistry().getItem(item.getTypeID()))
                name += metadataItem->getValueAsString(metadata, false);
            else
                name += CString("Unknown metadata item");
            break;
        }
        name = sCutToUnits(name, budget * (i + 1));
    }
    name = sCutToUnits(name + extension, maximumLength);

    bool replaceSpaces = CNamingOptionsRegistry::getDisallowSpacesInFilenames();
    name = CFilesystemPath::makeLegalName(name, replaceSpaces);
    return sFitNameBytes(name, CFilesystemPath::makeLegalName(extension, replaceSpaces));
}
