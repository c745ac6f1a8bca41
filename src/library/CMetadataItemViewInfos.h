// The column settings of the asset lists. The convert and the search window show one column per metadata
// item; for each item a list keeps whether its column is shown, whether the search looks at the item and
// the column's width, and saves them in a preference: "convertColumnSettings" and "searchColumnSettings".
// Saved settings are read when a list is made, before the program adds its items, so that the user's
// choices override the defaults given when adding.
//
// The preferences window changes the shown and searched choices through a tree of configurators: one
// group per metadata family (items added without a family are leaves at the top), holding pending
// values that are applied to the list or reverted as a whole.
//
// Saved form, one dictionary per item in list order: "typeID" (UInt32, the item's four-character ID),
// "isDisplayed" and "isSearched" (UInt32, 1 or 0), "width" (UInt16).
#pragma once

#include "library/CMetadataItem.h"
#include "toolbox/CDictionary.h"
#include "toolbox/Optional.h"

struct SMetadataFamily;

// The setting of one item in one list.
class CMetadataItemViewInfo
{
public:
    CMetadataItemViewInfo(const CMetadataItem& item, bool searchable, bool displayed, bool searched,
                          UInt16 width);
    // From a saved dictionary: shown only when "isDisplayed" is 1 (hidden when missing), searched when
    // "isSearched" is 1 (the default when missing), "width" 0 when missing.
    CMetadataItemViewInfo(const CMetadataItem& item, bool searchable, const CDictionary& dictionary,
                          bool searchedDefault);

    // The saved form.
    CDictionary writeToDictionary() const;

    const CMetadataItem& getMetadataItem() const { return *mMetadataItem; }
    // Whether the list offers the searched choice for the item; given when added, never saved.
    bool isSearchable() const { return mIsSearchable; }
    bool isDisplayed() const { return mIsDisplayed; }
    void setDisplayed(bool displayed) { mIsDisplayed = displayed; }
    bool isSearched() const { return mIsSearched; }
    void setSearched(bool searched) { mIsSearched = searched; }
    UInt16 getWidth() const { return mWidth; }
    void setWidth(UInt16 width) { mWidth = width; }

private:
    // Not owned: the registry's item, which lives as long as the program.
    const CMetadataItem* mMetadataItem;
    bool mIsSearchable;
    bool mIsDisplayed;
    bool mIsSearched;
    UInt16 mWidth;
};

// One list's settings, in the order the items were added, and grouped by family.
class CMetadataItemViewInfos
{
public:
    // The key under which the family-less items are grouped.
    static constexpr OSType kNoFamilyID = '----';

    // Reads the saved settings of the preference; the list starts empty.
    explicit CMetadataItemViewInfos(const CString& preferenceKey);
    CMetadataItemViewInfos(const CMetadataItemViewInfos&) = delete;
    CMetadataItemViewInfos& operator=(const CMetadataItemViewInfos&) = delete;
    ~CMetadataItemViewInfos();

    // Appends the item's setting, from its saved dictionary when there is one (the given searched value
    // standing in for a missing "isSearched"), else from the values given. An item that is listed
    // already is left as it is. Null items are a fatal precondition.
    void addMetadataItem(const CMetadataItem* item, bool searchable, bool displayed, bool searched,
                         UInt16 width, const SMetadataFamily* family = nullptr);
    // Adds every item that is displayable or has a custom editor: searchable, shown, not searched, the
    // program's default column width.
    void addMetadataItems(const TPtrArray<const CMetadataItem*>& items, const SMetadataFamily* family);

    TOptional<CMetadataItemViewInfo*> getMetadataItemViewInfo(UInt32 itemID) const;
    // In list order.
    const TPtrArray<CMetadataItemViewInfo*>& getViewInfos() const { return mViewInfos; }
    // The items the search looks at, in list order.
    TPtrArray<const CMetadataItem*> getSearchedMetadataItems() const;

    // Replaces the preference by the settings of the listed items, in list order; saved settings of items
    // no longer added are dropped.
    void saveToPreferences() const;

    // The two program-wide lists, each made on first use (thread-safely) and destroyed at exit.
    static CMetadataItemViewInfos& getConvertColumnSettings();
    static CMetadataItemViewInfos& getSearchColumnSettings();

private:
    friend class CMetadataItemViewInfoConfigurators;

    CString mPreferenceKey;
    // The saved dictionaries, keyed by the four characters of their "typeID".
    CDictionary mSavedSettings;
    // Owned.
    TPtrArray<CMetadataItemViewInfo*> mViewInfos;
    TDictionaryX<CMetadataItemViewInfo*> mViewInfosByID;
    // Family ID text ("----" without a family) → the family's settings in list order; the arrays are
    // owned, the settings are those of mViewInfos.
    TDictionaryX<TPtrArray<CMetadataItemViewInfo*>*> mViewInfosByFamily;
    // Family ID text → family name.
    CDictionary mFamilyNames;
};

class CMetadataItemViewInfoConfigurator;

// A list of configurator nodes, owning them: the top of the tree, and the children of every group.
class CMetadataItemViewInfoConfigurators : public TPtrArray<CMetadataItemViewInfoConfigurator*>
{
public:
    CMetadataItemViewInfoConfigurators() = default;
    // The tree of a list: one group per family, named by the family and holding a leaf per item with its
    // short name; one leaf per family-less item, named with its full name. Groups and leaves are sorted
    // by name (ignoring case, numbers by value).
    explicit CMetadataItemViewInfoConfigurators(const CMetadataItemViewInfos& viewInfos);
    CMetadataItemViewInfoConfigurators(const CMetadataItemViewInfoConfigurators&) = delete;
    CMetadataItemViewInfoConfigurators& operator=(const CMetadataItemViewInfoConfigurators&) = delete;
    ~CMetadataItemViewInfoConfigurators();

    // Some node's searched state is not off.
    bool hasSearchedItems() const;
    // Every leaf's pending values go into its setting, or are taken back from it.
    void apply() const;
    void revert() const;
};

// One node of the tree: a leaf for one item's setting, or a group of leaves. Pending values start as the
// setting's own.
class CMetadataItemViewInfoConfigurator
{
public:
    // Check-box states.
    enum EState : UInt32 {
        kStateOff = 0,
        kStateMixed = 1,
        kStateOn = 2,
    };

    // A leaf named with the item's short (0) or full (1) name.
    CMetadataItemViewInfoConfigurator(CMetadataItemViewInfo& viewInfo, UInt32 nameIndex);
    // A group of one leaf per setting, with the items' short names, sorted by name.
    CMetadataItemViewInfoConfigurator(const TPtrArray<CMetadataItemViewInfo*>& viewInfos,
                                      const CString& groupName);
    CMetadataItemViewInfoConfigurator(const CMetadataItemViewInfoConfigurator&) = delete;
    CMetadataItemViewInfoConfigurator& operator=(const CMetadataItemViewInfoConfigurator&) = delete;

    CString getName() const;
    // Null for a group.
    CMetadataItemViewInfo* getViewInfo() const { return mViewInfo; }
    const CMetadataItemViewInfoConfigurators& getChildren() const { return mChildren; }

    // A leaf: on or off. A group: on or off when all its leaves agree, else mixed.
    UInt32 getDisplayedState() const;
    // A group sets every leaf.
    void setDisplayed(bool displayed);
    // As the displayed state; a group looks only at the leaves that offer the searched choice.
    UInt32 getSearchedState() const;
    // A group sets only the leaves that offer the searched choice.
    void setSearched(bool searched);
    // A leaf: its item offers the searched choice; a group: one of its leaves does.
    bool hasSearchableItem() const;

private:
    friend class CMetadataItemViewInfoConfigurators;

    void apply();
    void revert();

    CMetadataItemViewInfoConfigurators mChildren;
    CMetadataItemViewInfo* mViewInfo;
    CString mGroupName;
    UInt32 mNameIndex;
    bool mPendingDisplayed;
    bool mPendingSearched;
};
