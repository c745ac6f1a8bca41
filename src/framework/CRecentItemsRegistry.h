// Lists of recently used files, grouped in categories named by four-character codes (the session windows
// add every session file they open or save to 'Docs'), kept in the preference "recentItems". Each list
// holds its newest file first and at most the maximum number of files (10 unless set). Files that no
// longer exist are dropped before every count, name or file query and before every save.
//
// The registry is read from the preferences on its first use and saved after every change. Every change
// of items is broadcast synchronously as 'Cust' 'RIGU' with the parameter 'RICa' (UInt32): the category's
// ID, or '****' for all categories. Main thread only.
#pragma once

#include "framework/CFileX.h"
#include "toolbox/CString.h"

class CRecentItemsCategory;

constexpr OSType kRecentItemsChangedEventKind = 'RIGU';
constexpr OSType kRecentItemsCategoryParameter = 'RICa';
constexpr UInt32 kRecentItemsAllCategories = '****';

class CRecentItemsRegistry
{
public:
    // Renames the category with that ID, or appends a new empty one; saves.
    static void addCategory(UInt32 categoryID, const CString& name);
    // Trims every category to the new maximum; saves.
    static void setMaxItemsCount(UInt32 maxItemsCount);
    // Puts the file first in the category (moving it there when it is listed already), trims the category
    // to the maximum, saves and broadcasts. An ID without a category does nothing.
    static void addItem(UInt32 categoryID, const CFileX& file);
    // Deletes the category's items, saves and broadcasts. An ID without a category does nothing.
    static void clearCategory(UInt32 categoryID);
    // Deletes the items of every category, saves and broadcasts '****'.
    static void clearAll();

    static UInt32 getCategoryCount();
    // An index at or beyond the count is a fatal precondition (fall-backs: 0, the empty text).
    static UInt32 getCategoryIDAtIndex(UInt32 index);
    static CString getCategoryNameAtIndex(UInt32 index);

    // 0 for an ID without a category.
    static UInt32 getItemCount(UInt32 categoryID);
    // The file's name or a copy of the file; an ID without a category gives the empty text or the
    // placeholder file, an index at or beyond the count is a fatal precondition (with the same
    // fall-backs).
    static CString getItemName(UInt32 categoryID, UInt32 index);
    static CFileX getItemFile(UInt32 categoryID, UInt32 index);

    // Forgets the categories held in memory: the next operation reads the preference again, as at the
    // start of a process.
    static void unload();

private:
    static CString getItemNameAtIndex(CRecentItemsCategory* category, UInt32 index);
    static CFileX getItemFileAtIndex(CRecentItemsCategory* category, UInt32 index);
};
