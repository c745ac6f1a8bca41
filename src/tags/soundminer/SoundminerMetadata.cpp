/*
 * Turns a block of keyed text records into metadata values and registers the matching items, with
 * one constant table behind both. Parsing walks the block record by record, compares each key with
 * those built from the table's rows, and writes the text or number to the caller's storage. Naming
 * and registration use the same rows by item ID, so a row added to the table is parsed, named and
 * registered together.
 */
#include "tags/soundminer/SoundminerMetadata.h"

#include "library/CMetadataRegistry.h"
#include "library/CNumericMetadataItems.h"
#include "toolbox/CLogFile.h"

namespace {

constexpr UInt32 kHeaderSize = 12;
// The record keys start with the copyright sign in Mac Roman.
constexpr UInt32 kKeyPrefix = 0xA9000000;
constexpr UInt32 kSkippedKey = kKeyPrefix | ('b' << 16) | ('e' << 8) | 'x';

struct SItemRow
{
    UInt32 mItemID;
    const char* mName;
    // The three letters after 0xA9.
    const char mKey[4];
};

// In registration order.
constexpr SItemRow kItemRows[] = {
    {'SMAl', "Album", "alb"},       {'SMAu', "Author", "aut"},      {'SMBP', "Beats Per Minute", "BPM"},
    {'SMCa', "Category", "CAT"},    {'SMCo', "Composer", "com"},    {'SMCD', "CD Title", "cdt"},
    {'SMDe', "Description", "des"}, {'SMGe', "Genre", "gen"},       {'SMIn', "Info", "inf"},
    {'SMKe', "Keywords", "kwd"},    {'SMPr', "Product", "PRD"},     {'SMPu', "Publisher", "pub"},
    {'SMSo', "Source", "src"},      {'SMTT', "Track Title", "trt"}, {'SMUI', "Universal ID", "uid"},
};

// The three letters fill the 24 bits below the prefix: "alb" is 0x61, 0x6C, 0x62 and gives
// 0xA9616C62.
constexpr UInt32 sKeyOf(const SItemRow& row)
{
    return kKeyPrefix | (UInt32(UInt8(row.mKey[0])) << 16) | (UInt32(UInt8(row.mKey[1])) << 8) |
           UInt32(UInt8(row.mKey[2]));
}

const SItemRow* sFindRow(UInt32 itemID)
{
    for (const SItemRow& row : kItemRows)
        if (row.mItemID == itemID)
            return &row;
    return nullptr;
}

const SItemRow* sFindRowOfKey(UInt32 key)
{
    for (const SItemRow& row : kItemRows)
        if (sKeyOf(row) == key)
            return &row;
    return nullptr;
}

// Each byte is widened before its shift: a key's first byte, 0xA9, shifted by 24 as a signed int
// would reach the sign bit.
UInt32 sGetBigEndian32(const UInt8* bytes)
{
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | bytes[3];
}

UInt16 sGetBigEndian16(const UInt8* bytes)
{
    return UInt16((bytes[0] << 8) | bytes[1]);
}

} // namespace

CSoundminerStringMetadataItem::CSoundminerStringMetadataItem(UInt32 itemID)
    : CStringMetadataItem(itemID, getSoundminerMetadataItemName(itemID, false),
                          getSoundminerMetadataItemName(itemID, true), kFlagDisplayable | kFlagEditable)
{
}

CSoundminerStringMetadataItem::~CSoundminerStringMetadataItem() = default;

CString getSoundminerMetadataFamilyName()
{
    return CString("Soundminer");
}

CString getSoundminerMetadataItemName(UInt32 itemID, bool qualified)
{
    const SItemRow* row = sFindRow(itemID);
    if (row == nullptr)
        return CString();
    CString name(row->mName);
    return qualified ? name + CString(" (") + getSoundminerMetadataFamilyName() + CString(")") : name;
}

void parseSoundminerData(const CData& block, CMetadataValueStorage& storage)
{
    const UInt8* bytes = static_cast<const UInt8*>(block.getBytePtr());
    UInt32 remaining = block.getLength();
    UInt32 offset = 0;
    // Strictly more than 12, as a usable record has a header and at least one byte of text. This
    // also keeps the header reads below inside the block and leaves an empty block unread.
    while (remaining > kHeaderSize) {
        const UInt8* record = bytes + offset;
        UInt32 size = sGetBigEndian32(record);
        // A size below the header would never advance; a text longer than its record would be read from
        // the next record or from past the block.
        if ((size < kHeaderSize) || (size > remaining))
            break;
        // The size is at least 12 here, so size - kHeaderSize cannot wrap. A text shorter than its
        // record is accepted: with size 20 and text length 5, bytes 12–16 are read and the last
        // three skipped, as the walk advances by size.
        UInt32 textLength = sGetBigEndian16(record + 8);
        if ((textLength == 0) || (textLength > size - kHeaderSize) || (sGetBigEndian16(record + 10) != 0))
            break;
        // The pointer to the current record is already taken, so the walk can move on before the
        // text is read. The size was held to remaining, so the subtraction cannot wrap.
        remaining -= size;
        offset += size;

        UInt32 key = sGetBigEndian32(record + 4);
        CString text(reinterpret_cast<const char*>(record + kHeaderSize), textLength, CString::kEncodingUTF8);
        if (const SItemRow* row = sFindRowOfKey(key)) {
            if (row->mItemID == 'SMBP')
                storage.setUInt32(row->mItemID, text.getUInt32(10));
            else
                storage.setString(row->mItemID, text);
        } else if (key != kSkippedKey) {
            // The copyright sign shows as a blank: 0xA9 + 0x77 wraps to 0x20.
            UInt32 shownKey = key + 0x77000000;
            logMessage(CString("Soundminer - Unknown type: ") + CString::forOSType(shownKey, true) +
                       CString(" = \"") + text + CString("\""));
        }
    }
}

void registerSoundminerFamily()
{
    constexpr UInt32 kFlags = CMetadataItem::kFlagDisplayable | CMetadataItem::kFlagEditable;
    CHYMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();
    registry.registerMetadataFamily(kSoundminerFamilyID, getSoundminerMetadataFamilyName(), 128);
    for (const SItemRow& row : kItemRows) {
        // This choice must agree with parseSoundminerData, which stores 'SMBP' with setUInt32 and
        // the other rows as strings.
        if (row.mItemID == 'SMBP')
            registry.registerMetadataItem(
                kSoundminerFamilyID,
                TIntegerMetadataItem<UInt32>(row.mItemID, getSoundminerMetadataItemName(row.mItemID, false),
                                             getSoundminerMetadataItemName(row.mItemID, true), kFlags));
        else
            registry.registerMetadataItem(kSoundminerFamilyID, CSoundminerStringMetadataItem(row.mItemID));
    }
}
