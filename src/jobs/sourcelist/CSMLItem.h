// The rows of the search window's source list: five headings over the database's libraries, sets and
// smart sets and the search session's bins and recent searches. An item knows its kind and children, what
// its row shows in each column, its check box, its row buttons and text style; it renames and comments
// the object behind it and saves and restores the expanded, selected and searchable state of its subtree.
//
// The source-list model owns the tree and is the only one that changes the flags; the view reaches the
// items only through the model. Items never own their objects (the database and the session do).
#pragma once

#include "framework/CDictionaryX.h"
#include "framework/CImageX.h"
#include "toolbox/CArray.h"
#include "toolbox/CString.h"

class CMediaAssetBin;
class CMediaAssetLibrary;
class CMediaAssetRecentSearch;
class CMediaAssetSet;
class CSMLItem;

using CSMLItemList = TPtrArray<CSMLItem*>;

// Item types: headings are the even types, each followed by the type of the items under it.
enum ESMLItemType : UInt32 {
    kSMLItemTypeLibrariesHeading = 0,
    kSMLItemTypeLibrary = 1,
    kSMLItemTypeSetsHeading = 2,
    kSMLItemTypeSet = 3,
    kSMLItemTypeSmartSetsHeading = 4,
    kSMLItemTypeSmartSet = 5,
    kSMLItemTypeBinsHeading = 6,
    kSMLItemTypeBin = 7,
    kSMLItemTypeRecentSearchesHeading = 8,
    kSMLItemTypeRecentSearch = 9,
};

// Mode bits of getObjectValue.
enum : UInt32 {
    kSMLValueModeEditing = 1,  // the plain name, as the editor shows it
    kSMLValueModeToolTip = 2,  // hints appended
    kSMLValueModeExpanded = 4, // the row is expanded: counts cover the object's own assets only
};

// Row buttons.
enum ESMLItemButton : UInt32 {
    kSMLItemButtonNone = 0,
    kSMLItemButtonUpdateLibrary = 1,
    kSMLItemButtonClearBin = 2,
    kSMLItemButtonRemoveBin = 3,
    kSMLItemButtonRemoveRecentSearch = 4,
};

// Check-box states.
enum ESMLItemCheckState : UInt32 {
    kSMLItemCheckStateNone = 0,
    kSMLItemCheckStateSearched = 1,
    kSMLItemCheckStateNotSearched = 2,
    kSMLItemCheckStateCurrentBin = 3,
    kSMLItemCheckStateOtherBin = 4,
};

// Style bits of getAttribute.
enum : UInt32 {
    kSMLItemAttributeBold = 1,
    kSMLItemAttributeGray = 2,
};

class CSMLItem
{
public:
    CSMLItem(const CSMLItem&) = delete;
    CSMLItem& operator=(const CSMLItem&) = delete;
    // Deletes the children.
    virtual ~CSMLItem();

    virtual UInt32 getType() const = 0;
    // Leaves answer one shared empty list.
    const CSMLItemList& getChildren() const;
    // The list the model adds children to and takes them from; null for leaves.
    CSMLItemList* getMutableChildren() { return mChildren; }

    // The row's text for the mode bits, and when asked the icon (null for none; valid while the item
    // and the class-wide icons are) and the two row buttons.
    virtual CString getObjectValue(UInt32 mode, const CImageX** icon = nullptr, UInt32* firstButton = nullptr,
                                   UInt32* secondButton = nullptr) const = 0;
    virtual bool isEditable() const;
    // Renames the object behind the item; headings and recent searches do nothing.
    virtual void setObjectValue(const CString& text);
    virtual UInt32 getCheckState() const;
    virtual CString getCheckToolTip() const;
    virtual CString getComment() const;
    virtual void setComment(const CString& comment);
    virtual CString getLocation() const;
    virtual UInt32 getAttribute() const;

    // The state of the subtree: "containerOpened" and "selected" (only when true), "array" with the
    // children's dictionaries (only when there are children), and what identifies the object.
    virtual CDictionaryX getUISettings(const CSMLItemList& selectedItems) const;
    virtual bool matchesUISettings(const CDictionaryX& settings) const;
    // Expanded by the presence of "containerOpened"; appended to the selected items when "selected" is
    // present; each dictionary of "array" goes to the first child it matches (one matching none is
    // skipped).
    virtual void setUISettings(const CDictionaryX& settings, CSMLItemList& selectedItems);

    bool isHeading() const { return isHeadingType(getType()); }
    static bool isHeadingType(UInt32 type) { return (type < 9) && ((type % 2) == 0); }

    bool isExpanded() const { return mExpanded != 0; }
    void setExpanded(bool expanded) { mExpanded = expanded ? 1 : 0; }
    // Libraries, sets and smart sets: searchable. Bins: the current bin.
    UInt8 getCheckFlag() const { return mCheck; }
    void setCheckFlag(UInt8 check) { mCheck = check; }
    // Bins: the session has more than one bin.
    bool getChoiceFlag() const { return mChoice != 0; }
    void setChoiceFlag(bool choice) { mChoice = choice ? 1 : 0; }
    // The library, set, bin or recent search shown; null for headings.
    void* getObject() const { return mObject; }

    static const CString mContainerOpenedKey;
    static const CString mSelectedKey;
    static const CString mArrayKey;
    static const CString mNameKey;
    static const CString mSearchableKey;
    static const CString mUniqueIDKey;

protected:
    CSMLItem(void* object, bool expanded, UInt8 check, bool hasChildren);

    // The keys every item writes.
    CDictionaryX getBaseUISettings(const CSMLItemList& selectedItems) const;
    // Libraries, sets and smart sets: "searchable" = true when searchable.
    void addSearchable(CDictionaryX& settings) const;

private:
    UInt8 mExpanded;
    UInt8 mCheck;
    UInt8 mChoice;
    void* mObject;
    CSMLItemList* mChildren;
};

class CSMLItemHeading : public CSMLItem
{
public:
    // Expanded; one of the even types.
    explicit CSMLItemHeading(UInt32 type);

    UInt32 getType() const override { return mType; }
    // "Libraries", "Sets", "Smart Sets", "Bins" or "Recent Searches".
    CString getObjectValue(UInt32 mode, const CImageX** icon = nullptr, UInt32* firstButton = nullptr,
                           UInt32* secondButton = nullptr) const override;
    UInt32 getAttribute() const override;

    static CString getHeadingName(UInt32 type);

private:
    UInt32 mType;
};

class CSMLItemLibrary : public CSMLItem
{
public:
    // Collapsed and searchable, with an item for every descendant library; the icon is the folder's,
    // taken now.
    explicit CSMLItemLibrary(CMediaAssetLibrary* library);

    UInt32 getType() const override { return kSMLItemTypeLibrary; }
    CMediaAssetLibrary* getLibrary() const { return static_cast<CMediaAssetLibrary*>(getObject()); }
    CString getObjectValue(UInt32 mode, const CImageX** icon = nullptr, UInt32* firstButton = nullptr,
                           UInt32* secondButton = nullptr) const override;
    bool isEditable() const override { return true; }
    void setObjectValue(const CString& text) override;
    UInt32 getCheckState() const override;
    CString getCheckToolTip() const override;
    CString getComment() const override;
    void setComment(const CString& comment) override;
    CString getLocation() const override;
    UInt32 getAttribute() const override;
    CDictionaryX getUISettings(const CSMLItemList& selectedItems) const override;
    bool matchesUISettings(const CDictionaryX& settings) const override;
    void setUISettings(const CDictionaryX& settings, CSMLItemList& selectedItems) override;

    bool isAvailable() const;

private:
    CImageX mIcon;
};

// A class-wide icon: the shell sets it once at start-up, and each item class keeps its own copy.
template <typename TItem> class TSMLItemClassImage
{
public:
    static void setImage(const CImageX& image)
    {
        CImageX* old = sImage;
        sImage = new CImageX(image);
        delete old;
    }
    static const CImageX* getImage() { return sImage; }

protected:
    static inline CImageX* sImage = nullptr;
};

// What a set item and a smart set item do alike: both stand for a set, renamed in place, searched while
// checked, and kept in the interface settings by the set's identifier and whether it is searched.
class CSMLItemSetBase : public CSMLItem
{
public:
    CMediaAssetSet* getSet() const { return static_cast<CMediaAssetSet*>(getObject()); }
    bool isEditable() const override { return true; }
    void setObjectValue(const CString& text) override;
    UInt32 getCheckState() const override;
    CString getComment() const override;
    void setComment(const CString& comment) override;
    CDictionaryX getUISettings(const CSMLItemList& selectedItems) const override;
    bool matchesUISettings(const CDictionaryX& settings) const override;
    void setUISettings(const CDictionaryX& settings, CSMLItemList& selectedItems) override;

protected:
    using CSMLItem::CSMLItem;
};

class CSMLItemSet : public CSMLItemSetBase, public TSMLItemClassImage<CSMLItemSet>
{
public:
    // Collapsed and searchable, with a regular set item for every descendant set.
    explicit CSMLItemSet(CMediaAssetSet* set);

    UInt32 getType() const override { return kSMLItemTypeSet; }
    CString getObjectValue(UInt32 mode, const CImageX** icon = nullptr, UInt32* firstButton = nullptr,
                           UInt32* secondButton = nullptr) const override;
    CString getCheckToolTip() const override;
};

class CSMLItemSmartSet : public CSMLItemSetBase, public TSMLItemClassImage<CSMLItemSmartSet>
{
public:
    // Collapsed and searchable; no children.
    explicit CSMLItemSmartSet(CMediaAssetSet* set);

    UInt32 getType() const override { return kSMLItemTypeSmartSet; }
    CString getObjectValue(UInt32 mode, const CImageX** icon = nullptr, UInt32* firstButton = nullptr,
                           UInt32* secondButton = nullptr) const override;
    CString getCheckToolTip() const override;
};

class CSMLItemBin : public CSMLItem, public TSMLItemClassImage<CSMLItemBin>
{
public:
    // Collapsed; the model sets the check and choice flags.
    explicit CSMLItemBin(CMediaAssetBin* bin);

    UInt32 getType() const override { return kSMLItemTypeBin; }
    CMediaAssetBin* getBin() const { return static_cast<CMediaAssetBin*>(getObject()); }
    CString getObjectValue(UInt32 mode, const CImageX** icon = nullptr, UInt32* firstButton = nullptr,
                           UInt32* secondButton = nullptr) const override;
    bool isEditable() const override { return true; }
    void setObjectValue(const CString& text) override;
    UInt32 getCheckState() const override;
    CString getCheckToolTip() const override;
    CString getComment() const override;
    void setComment(const CString& comment) override;
    CDictionaryX getUISettings(const CSMLItemList& selectedItems) const override;
};

class CSMLItemRecentSearch : public CSMLItem, public TSMLItemClassImage<CSMLItemRecentSearch>
{
public:
    // Collapsed.
    explicit CSMLItemRecentSearch(CMediaAssetRecentSearch* recentSearch);

    UInt32 getType() const override { return kSMLItemTypeRecentSearch; }
    CMediaAssetRecentSearch* getRecentSearch() const
    {
        return static_cast<CMediaAssetRecentSearch*>(getObject());
    }
    // The search text with its count in every mode: a recent search is not renamed.
    CString getObjectValue(UInt32 mode, const CImageX** icon = nullptr, UInt32* firstButton = nullptr,
                           UInt32* secondButton = nullptr) const override;
    CString getComment() const override;
    void setComment(const CString& comment) override;
    CDictionaryX getUISettings(const CSMLItemList& selectedItems) const override;
};
