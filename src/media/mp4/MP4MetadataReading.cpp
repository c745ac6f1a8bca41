/*
 * Turns the item atoms of an 'ilst' container into entries of a metadata value storage.
 * readMP4Metadata walks the children, takes the first 'data' child of each, splits off its flags
 * and hands the rest to sStore. That function chooses by atom type: first the plain text table,
 * then the yes/no table, then a switch for types with rules of their own. Its result decides only
 * whether a log line is written, so a refused atom doesn't stop the loop.
 */
#include "media/mp4/MP4MetadataReading.h"

#include "framework/CDictionaryX.h"
#include "library/CMetadataValueStorage.h"
#include "media/mp4/CAtom.h"
#include "media/mp4/MP4AtomSwapping.h"
#include "tags/id3/CID3TagMetadataItems.h"
#include "toolbox/CLogFile.h"

namespace {

// Four-character codes whose first byte is '©' (0xA9).
constexpr UInt32 sCopyright(const char (&rest)[4])
{
    // Each character passes through UInt8 because char may be signed, and a byte of 0x80 or more
    // would then spread its sign over the higher bits. "alb" gives 0xA9616C62. The array size of 4
    // is three characters plus the literal's terminator.
    return (UInt32(0xA9) << 24) | (UInt32(UInt8(rest[0])) << 16) | (UInt32(UInt8(rest[1])) << 8) |
           UInt8(rest[2]);
}

// The 'data' atom's flags that say what the value is.
constexpr UInt32 kFlagsBinary = 0;
constexpr UInt32 kFlagsUTF8 = 1;
constexpr UInt32 kFlagsJPEG = 13;
constexpr UInt32 kFlagsPNG = 14;
constexpr UInt32 kFlagsInteger = 21;

// A row of the lookup tables: the atom type found in the file and the item its value is stored
// under. Several rows may name one item, as the two spellings of the artist atom do.
struct STextItem
{
    UInt32 mAtomType;
    UInt32 mItemID;
};

// Atoms whose UTF-8 value (flags 1) is the item's text.
constexpr STextItem kTextItems[] = {
    {sCopyright("alb"), 'M4Al'},
    {sCopyright("ART"), 'M4Ar'},
    {sCopyright("art"), 'M4Ar'},
    {'aART', 'M4AA'},
    {'catg', 'M4Ca'},
    {sCopyright("cmt"), 'M4Co'},
    {sCopyright("com"), 'M4Cs'},
    {'cprt', 'M4Cy'},
    {'desc', 'M4De'},
    {sCopyright("too"), 'M4En'},
    {sCopyright("gen"), 'M4Ge'},
    {sCopyright("grp"), 'M4Gr'},
    {'keyw', 'M4Ky'},
    {sCopyright("lyr"), 'M4Ly'},
    {'purd', 'M4Pu'},
    {sCopyright("nam"), 'M4Ti'},
    {sCopyright("trk"), 'M4Tr'},
    {'tven', 'M4T2'},
    {'tvnn', 'M4T3'},
    {'tvsn', 'M4T4'},
    {'tvsh', 'M4T5'},
    {sCopyright("wrt"), 'M4Wr'},
    {sCopyright("day"), 'M4Yr'},
};

// Atoms whose one-byte integer value (flags 21) is a yes/no choice: "Yes" for 1, nothing otherwise.
constexpr STextItem kYesItems[] = {{'cpil', 'M4Cp'}, {'pgap', 'M4Ga'}, {'pcst', 'M4Po'}};

// Reads two bytes without a length of its own, so callers check the value's length first. Bytes 01
// 02 give 258.
UInt32 sBE16(const UInt8* bytes)
{
    return (UInt32(bytes[0]) << 8) | bytes[1];
}

CString sText(const UInt8* bytes, UInt32 length)
{
    return CString(reinterpret_cast<const char*>(bytes), length, CString::kEncodingUTF8);
}

// Stores the value; false when the atom, its flags or its length is not one the reader knows.
bool sStore(UInt32 type, UInt32 flags, const UInt8* value, UInt32 length, UInt64 valueOffset,
            CMetadataValueStorage& storage)
{
    // The first row of the type settles the matter: wrong flags return false at once, and neither
    // the other table nor the switch is tried.
    for (const STextItem& item : kTextItems) {
        if (item.mAtomType == type) {
            if (flags != kFlagsUTF8)
                return false;
            storage.setString(item.mItemID, sText(value, length));
            return true;
        }
    }
    for (const STextItem& item : kYesItems) {
        if (item.mAtomType == type) {
            if ((flags != kFlagsInteger) || (length != 1))
                return false;
            // A value of 0 stores nothing but still counts as known, so it isn't logged.
            if (value[0] == 1)
                storage.setString(item.mItemID, CString("Yes"));
            return true;
        }
    }
    switch (type) {
    case 'covr': {
        // Flags 13 and 14 name the picture type and all others give 0. A type of 0 passes only
        // with the binary flags, so a picture without a stated type is kept with imageType 0,
        // while flags 21, for example, are refused.
        OSType imageType = (flags == kFlagsJPEG) ? 'JPEG' : (flags == kFlagsPNG) ? 'PNG ' : 0;
        if ((flags != kFlagsBinary) && (imageType == 0))
            return false;
        // Only the place of the picture is stored, its offset and byte count. Whoever wants the
        // image has to read it from the file.
        CDictionaryX reference;
        reference.setUInt32(CString("imageType"), imageType);
        reference.setUInt64(CString("start"), valueOffset);
        reference.setUInt32(CString("count"), length);
        storage.setDictionary('MsCv', reference);
        return true;
    }
    case 'disk': {
        // Two 16-bit numbers after two padding bytes, in 6 bytes or, as many tools write it, 8; one disc of
        // one says nothing.
        if ((flags != kFlagsBinary) || ((length != 6) && (length != 8)))
            return false;
        UInt32 number = sBE16(value + 2), total = sBE16(value + 4);
        // Bytes 00 00 00 01 00 02 give "1 of 2". With a total of 0 or 1 nothing is stored, yet the
        // atom counts as known.
        if (total >= 2)
            storage.setString('M4Di', CString(number) + CString(" of ") + CString(total));
        return true;
    }
    case 'trkn': {
        // The standard 8 bytes, and the 9 older files carry.
        if ((flags != kFlagsBinary) || ((length != 8) && (length != 9)))
            return false;
        UInt32 number = sBE16(value + 2), total = sBE16(value + 4);
        // A total of 0 means none was given: number 3 with total 0 gives "3", with total 12 "3 of
        // 12".
        storage.setString('M4Tr', (total != 0) ? CString(number) + CString(" of ") + CString(total)
                                               : CString(number));
        return true;
    }
    // Text that comes with the binary flags, which the text table would refuse.
    case 'egid':
        if (flags != kFlagsBinary)
            return false;
        storage.setString('M4Ep', sText(value, length));
        return true;
    // Taken with either kind of flags, so it can't be a row of the text table, which accepts UTF-8
    // only.
    case 'purl':
        if ((flags != kFlagsBinary) && (flags != kFlagsUTF8))
            return false;
        storage.setString('M4PU', sText(value, length));
        return true;
    case 'gnre': {
        if ((flags != kFlagsBinary) || (length != 2))
            return false;
        // An ID3 genre number plus one.
        UInt16 genre = UInt16(sBE16(value) - 1);
        // A stored 18 becomes genre 17 and the tag text "(17)", the form in which ID3 tags refer
        // to a numbered genre, so the ID3 code can supply the name.
        CString tagText = CString("(") + CString(UInt32(genre)) + CString(")");
        storage.setString('M4Ge', CID3TagContentTypeMetadataItem::getDisplayTextFromTagText(tagText));
        return true;
    }
    case 'tmpo':
        // No item holds the tempo: only its absence passes silently.
        return (flags == kFlagsInteger) && (length == 2) && (sBE16(value) == 0);
    // Accepted without storing anything, which keeps these atoms out of the log.
    case '----':
        return true;
    default:
        return false;
    }
}

} // namespace

// A namespace-scope const is local to its file unless declared extern before, so the header's
// declarations must be included for other files to link to these two. Types listed here without a
// branch in sStore, such as 'rtng', 'stik' and 'tves', end in the log.
const UInt32 kMP4MetadataItemAtomTypes[] = {
    sCopyright("alb"),
    sCopyright("art"),
    sCopyright("ART"),
    sCopyright("com"),
    sCopyright("cmt"),
    sCopyright("day"),
    sCopyright("gen"),
    sCopyright("grp"),
    sCopyright("lyr"),
    sCopyright("nam"),
    sCopyright("too"),
    sCopyright("trk"),
    sCopyright("wrt"),
    'aART',
    'catg',
    'covr',
    'cpil',
    'cprt',
    'desc',
    'disk',
    'egid',
    'gnre',
    'keyw',
    'pcst',
    'pgap',
    'purd',
    'purl',
    'rtng',
    'stik',
    'tmpo',
    'trkn',
    'tven',
    'tves',
    'tvnn',
    'tvsh',
    'tvsn',
    '----',
};
const UInt32 kMP4MetadataItemAtomTypeCount = sizeof(kMP4MetadataItemAtomTypes) / sizeof(UInt32);

void readMP4Metadata(CAtomContainer& ilst, CMetadataValueStorage& storage)
{
    for (UInt32 index = 0; index < ilst.getNumAtoms(); index++) {
        CAtom* item = ilst.getAtomAtIndex(index);
        // The cast below is valid only for a container, so this check has to come first.
        if (!item->isContainer())
            continue;
        // Several 'data' children (several pictures): the first.
        CAtom* data = static_cast<CAtomContainer*>(item)->getAtomOfType('data');
        if (data == nullptr)
            continue;
        // Set before the bytes are asked for. From here on, flags and numbers are put together
        // byte by byte, highest byte first.
        data->setSwapProc(mp4swap::data);
        const UInt8* bytes = data->getData();
        // Version, flags and locale come before the value.
        if ((bytes == nullptr) || (data->getContentsLength() < 8))
            continue;
        // Byte 0 is the version and is ignored. Bytes 1 to 3 form a 24-bit number: 00 00 15 is 21,
        // an integer. Bytes 4 to 7, the locale, are skipped.
        UInt32 flags = (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | bytes[3];
        // Can't wrap, since shorter contents were passed over above. Exactly 8 bytes leave an
        // empty value, which the length checks in sStore refuse for numbers.
        UInt32 length = data->getContentsLength() - 8;
        if (!sStore(item->getType(), flags, bytes + 8, length, data->getOffset() + 8, storage))
            logMessage(CString("MP4 Media File - Don't know what to do with metadata ") +
                       CString::forOSType(item->getType(), true) + CString(" with flags ") + CString(flags) +
                       CString(" and size ") + CString(length));
    }
}
