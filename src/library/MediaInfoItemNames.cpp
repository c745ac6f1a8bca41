/*
 * Answers item names and column widths from constant tables, one per family. Each public item
 * function only picks its family's table and hands it to sItemName or sItemWidth, which both
 * search it with sFindRow, so an ID is known only to the functions of its own family. The one
 * state that changes is the default column width, an atomic that serves unknown items and rows
 * without a width.
 */
#include "library/MediaInfoItemNames.h"

#include "library/CMediaFileMetadata.h"

#include <atomic>
#include <span>

namespace {

// One item of a family: its short name, its full name when that differs, and its column width (0 for the
// program's default).
struct SItemNameRow
{
    // A four-character constant, so letter case counts. It has to be unique within its table,
    // since the search stops at the first match.
    UInt32 mItemID;
    // Must never be null: sItemName builds its text from this whenever there is no full name to
    // give.
    const char* mShortName;
    // Null means both forms are the same, and asking for the full name then gives the short one.
    const char* mFullName;
    UInt16 mWidth;
};

constexpr SItemNameRow kGeneralInfoRows[] = {
    {'BtRt', "Bitrate", nullptr, 103},
    {'Dura', "Duration", nullptr, 91},
};

// Only 'ACdc' has a longer form here: "Codec" is also the short name of 'VCdc' in the video table,
// and the two can be told apart only by their full names.
constexpr SItemNameRow kAudioInfoRows[] = {
    {'ABts', "Bits", nullptr, 72},        {'ACdc', "Codec", "Audio Codec", 167},
    {'AChm', "Channel Map", nullptr, 72}, {'AChn', "Channels", nullptr, 72},
    {'APek', "Peak Value", nullptr, 80},  {'ARMS', "RMS Value", nullptr, 80},
    {'ARte', "Sample Rate", nullptr, 97},
};

constexpr SItemNameRow kVideoInfoRows[] = {
    {'VCdc', "Codec", "Video Codec", 134}, {'VHei', "Frame Height", nullptr, 95},
    {'VRte', "Framerate", nullptr, 80},    {'VSze', "Frame Size", nullptr, 83},
    {'VWid', "Frame Width", nullptr, 90},
};

// 'FlNX' has width 0, so its column follows sSetDefaultColumnWidth, while 'FlNm' stays at 225
// whatever the default is.
constexpr SItemNameRow kFileInfoRows[] = {
    {'FIda', "Data Fork Size", nullptr, 100},
    {'FIrs', "Resource Fork Size", nullptr, 123},
    {'FlCD', "Creation Date", nullptr, 158},
    // The comment kept in the file's "user.xdg.comment" attribute.
    {'FlFC', "File Comments", nullptr, 140},
    {'FlFS', "Total File Size", nullptr, 88},
    {'FlMD', "Modification Date", nullptr, 158},
    {'FlNX', "Filename (no extension)", nullptr, 0},
    {'FlNm', "Filename", nullptr, 225},
    {'FlTy', "Type", "File Type", 132},
};

constexpr SItemNameRow kAssetInfoRows[] = {
    {'DBdi', "CD Name", nullptr, 100},          {'DBdt', "CD Name/Track/Index", nullptr, 120},
    {'DBin', "CD Index", nullptr, 55},          {'DBtr', "CD Track", nullptr, 55},
    {'MAAd', "Asset Added Date", nullptr, 200},
};

constexpr SItemNameRow kLibraryInfoRows[] = {
    {'LFNm', "Library Folder Name", nullptr, 225},
    {'LPth', "Library Path", nullptr, 225},
    {'LNam', "Library Name", nullptr, 200},
};

// The two time stamps take the default width; 'FlPT' has its own. The full names set these items
// apart from similar ones in other families, such as 'FlFC' ("File Comments").
constexpr SItemNameRow kProToolsInfoRows[] = {
    {'PTUT', "User Time Stamp", "User Time Stamp (ProTools)", 0},
    {'PTOT', "Original Time Stamp", "Original Time Stamp (ProTools)", 0},
    {'FlPT', "File Comment", "File Comment (ProTools)", 140},
};

// Broadcast-extension items are never columns of their own, so they have no widths.
constexpr SItemNameRow kBroadcastExtensionRows[] = {
    {'BEDe', "Description", "Description (Broadcast Extension)", 0},
    {'BEOD', "Origination Date", "Origination Date (Broadcast Extension)", 0},
    {'BEOT', "Origination Time", "Origination Time (Broadcast Extension)", 0},
    {'BEOr', "Originator", "Originator (Broadcast Extension)", 0},
    {'BETS', "Time Reference", "Time Reference (Broadcast Extension)", 0},
};

// Atomic so that a thread building a list can read it while another sets it.
std::atomic<UInt16> sDefaultColumnWidth{100};

// A linear search, enough for tables of a few rows. The pointer leads into a constant table and
// stays valid for as long as the program runs; null means the ID isn't in this family.
const SItemNameRow* sFindRow(std::span<const SItemNameRow> rows, UInt32 itemID)
{
    for (const SItemNameRow& row : rows)
        if (row.mItemID == itemID)
            return &row;
    return nullptr;
}

CString sItemName(std::span<const SItemNameRow> rows, UInt32 itemID, bool fullName)
{
    const SItemNameRow* row = sFindRow(rows, itemID);
    if (row == nullptr)
        return CString::mEmpty;
    // With fullName, 'ACdc' gives "Audio Codec" and without it "Codec"; 'ABts' gives "Bits" either
    // way.
    return CString((fullName && (row->mFullName != nullptr)) ? row->mFullName : row->mShortName);
}

UInt16 sItemWidth(std::span<const SItemNameRow> rows, UInt32 itemID)
{
    const SItemNameRow* row = sFindRow(rows, itemID);
    // An unknown ID and a row of width 0 end alike: 'BtRt' gives 103, 'FlNX' gives 100 until the
    // default is changed. The default is read at each call, never stored in a row.
    return ((row != nullptr) && (row->mWidth != 0)) ? row->mWidth : sGetDefaultColumnWidth();
}

} // namespace

UInt16 sGetDefaultColumnWidth()
{
    // Relaxed order is enough: the width is a single value, and no other data is published along
    // with it.
    return sDefaultColumnWidth.load(std::memory_order_relaxed);
}

void sSetDefaultColumnWidth(UInt16 width)
{
    // Taken as it is, without a range check, 0 included. Widths already handed out don't change;
    // only later lookups see the new value.
    sDefaultColumnWidth.store(width, std::memory_order_relaxed);
}

CString sGetGeneralInfoFamilyName()
{
    return CString("General Info");
}

CString sGetAudioInfoFamilyName()
{
    return CString("Audio Info");
}

CString sGetVideoInfoFamilyName()
{
    return CString("Video Info");
}

CString sGetFileInfoFamilyName()
{
    return CString("File Info");
}

CString sGetAssetInfoFamilyName()
{
    return CString("Asset Info");
}

CString sGetProToolsInfoFamilyName()
{
    return CString("Pro Tools");
}

CString CMediaFileMetadata::getBroadcastExtensionGroupName()
{
    return CString("Broadcast Extension");
}

CString sGetGeneralInfoItemName(UInt32 itemID, bool fullName)
{
    return sItemName(kGeneralInfoRows, itemID, fullName);
}

CString sGetAudioInfoItemName(UInt32 itemID, bool fullName)
{
    return sItemName(kAudioInfoRows, itemID, fullName);
}

CString sGetVideoInfoItemName(UInt32 itemID, bool fullName)
{
    return sItemName(kVideoInfoRows, itemID, fullName);
}

CString sGetFileInfoItemName(UInt32 itemID, bool fullName)
{
    return sItemName(kFileInfoRows, itemID, fullName);
}

CString sGetAssetInfoItemName(UInt32 itemID, bool fullName)
{
    return sItemName(kAssetInfoRows, itemID, fullName);
}

CString sGetLibraryInfoItemName(UInt32 itemID, bool fullName)
{
    return sItemName(kLibraryInfoRows, itemID, fullName);
}

CString sGetProToolsInfoItemName(UInt32 itemID, bool fullName)
{
    return sItemName(kProToolsInfoRows, itemID, fullName);
}

CString CMediaFileMetadata::getBroadcastExtensionItemName(UInt32 itemID, bool fullName)
{
    return sItemName(kBroadcastExtensionRows, itemID, fullName);
}

UInt16 sGetGeneralInfoItemDefaultWidth(UInt32 itemID)
{
    return sItemWidth(kGeneralInfoRows, itemID);
}

UInt16 sGetAudioInfoItemDefaultWidth(UInt32 itemID)
{
    return sItemWidth(kAudioInfoRows, itemID);
}

UInt16 sGetVideoInfoItemDefaultWidth(UInt32 itemID)
{
    return sItemWidth(kVideoInfoRows, itemID);
}

UInt16 sGetFileInfoItemDefaultWidth(UInt32 itemID)
{
    return sItemWidth(kFileInfoRows, itemID);
}

UInt16 sGetAssetInfoItemDefaultWidth(UInt32 itemID)
{
    return sItemWidth(kAssetInfoRows, itemID);
}

UInt16 sGetLibraryInfoItemDefaultWidth(UInt32 itemID)
{
    return sItemWidth(kLibraryInfoRows, itemID);
}

UInt16 sGetProToolsInfoItemDefaultWidth(UInt32 itemID)
{
    // 'PTUT' and 'PTOT' come back with the default width, 'FlPT' with 140.
    return sItemWidth(kProToolsInfoRows, itemID);
}
