/*
 * Builds the database's text and number items and names them. User items take their title from a
 * preference and write it back when renamed, so the preference key travels with each object and
 * its copies. The other two classes look their names up by item ID and store nothing. Each clone
 * is a new object made by the copy constructor.
 */
#include "library/CDatabaseMetadataItems.h"

#include "library/CDatabaseUI.h"
#include "library/MediaInfoItemNames.h"
#include "toolbox/CPreferences.h"

namespace {

constexpr UInt32 kDisplayableEditable = CMetadataItem::kFlagDisplayable | CMetadataItem::kFlagEditable;

SStringPref sPreference(const std::string& key)
{
    return SStringPref{{key.c_str()}, CString()};
}

// Runs only during construction: a title stored later reaches an existing item only through its
// own setName.
CString sUserItemName(UInt32 itemID, const std::string& preferenceKey)
{
    SStringPref preference = sPreference(preferenceKey);
    if (CPreferences::hasValue(preference))
        return CPreferences::getString(preference);
    return CDatabaseUI::getDatabaseMetadataItemName(itemID);
}

} // namespace

// The base class is initialised before mPreferenceKey, so the names must be read with the
// parameter, not the member.
CDatabaseUserStringMetadataItem::CDatabaseUserStringMetadataItem(UInt32 itemID,
                                                                 const std::string& preferenceKey)
    : CStringMetadataItem(itemID, sUserItemName(itemID, preferenceKey), sUserItemName(itemID, preferenceKey),
                          kDisplayableEditable),
      mPreferenceKey(preferenceKey)
{
}

CDatabaseUserStringMetadataItem::~CDatabaseUserStringMetadataItem() = default;

// A clone shares the key: renaming it replaces the stored title, but the item it was copied from
// keeps its old name.
void CDatabaseUserStringMetadataItem::setName(const CString& name)
{
    CStringMetadataItem::setName(name);
    CPreferences::setString(sPreference(mPreferenceKey), name);
}

CMetadataItem* CDatabaseUserStringMetadataItem::clone() const
{
    return new CDatabaseUserStringMetadataItem(*this);
}

// Titles are stored under this text, so changing its form would leave those already saved unread.
std::string CDatabaseUserStringMetadataItem::getPreferenceKey(UInt32 number)
{
    return "databaseUser" + std::to_string(number) + "Title";
}

CMediaAssetStringMetadataItem::CMediaAssetStringMetadataItem(UInt32 itemID)
    : CStringMetadataItem(itemID, sGetAssetInfoItemName(itemID, false), sGetAssetInfoItemName(itemID, false),
                          kDisplayableEditable)
{
}

CMediaAssetStringMetadataItem::~CMediaAssetStringMetadataItem() = default;

CMetadataItem* CMediaAssetStringMetadataItem::clone() const
{
    return new CMediaAssetStringMetadataItem(*this);
}

CMediaAssetUInt16MetadataItem::CMediaAssetUInt16MetadataItem(UInt32 itemID)
    : TIntegerMetadataItem<UInt16>(itemID, sGetAssetInfoItemName(itemID, false),
                                   sGetAssetInfoItemName(itemID, false), kDisplayableEditable)
{
}

CMediaAssetUInt16MetadataItem::~CMediaAssetUInt16MetadataItem() = default;

CMetadataItem* CMediaAssetUInt16MetadataItem::clone() const
{
    return new CMediaAssetUInt16MetadataItem(*this);
}
