// The display names of the ID3 family, its frame items and the attached-picture types.
#include "tags/id3/CID3TagMetadataItems.h"

#include <iterator>

namespace {

// Pairs an item ID with its English name. The ID is a four-character constant, so an identifier of
// three letters is filled up with a blank, as in 'CRM '.
struct SItemName
{
    UInt32 mItemID;
    const char* mName;
};

// Searched from the top by equality, so the alphabetical order is only for the reader. Of the
// picture items only 'APIC' has a row; the IDs 'API2' and 'APIs' get an empty name.
const SItemName kItemNames[] = {
    {'AENC', "Audio Encryption"},
    {'APIC', "Attached Picture"},
    {'COMM', "Comments"},
    {'COMR', "Commercial"},
    {'CRM ', "Encrypted Meta Frame"},
    {'ENCR', "Encryption Method Registration"},
    {'EQUA', "Equalization"},
    {'ETCO', "Event Timing Codes"},
    {'GEOB', "General Encapsulated Object"},
    {'GRID', "Group Identification Registration"},
    {'IPLS', "Involved People List"},
    {'LINK', "Linked Information"},
    {'MCDI', "Music CD Identifier"},
    {'MLLT', "MPEG Location Lookup Table"},
    {'OWNE', "Ownership"},
    {'PCNT', "Play Counter"},
    {'POPM', "Popularimeter"},
    {'POSS', "Position Synchronization"},
    {'PRIV', "Private"},
    {'RBUF', "Recommended Buffer Size"},
    {'RVAD', "Relative Volume Adjustment"},
    {'RVRB', "Reverb"},
    {'SYLT', "Synchronized Lyrics Text"},
    {'SYTC', "Synchronized Tempo Codes"},
    {'TALB', "Album/Movie/Show Title"},
    {'TBPM', "Beats Per Minute"},
    {'TCMP', "Part of Compilation"},
    {'TCOM', "Composer"},
    {'TCON', "Content Type"},
    {'TCOP', "Copyright Message"},
    {'TDAT', "Date"},
    {'TDLY', "Playlist Delay"},
    {'TENC', "Encoded By"},
    {'TEXT', "Lyricists/Text Writers"},
    {'TFLT', "File Type"},
    {'TIME', "Time"},
    {'TIT1', "Content/Group Description"},
    {'TIT2', "Title/Song Name/Content Description"},
    {'TIT3', "Subtitle Description Refinement"},
    {'TKEY', "Initial Key"},
    {'TLAN', "Languages"},
    {'TLEN', "Length"},
    {'TMED', "Media Type"},
    {'TOAL', "Original Album/Movie/Show Title"},
    {'TOFN', "Original Filename"},
    {'TOLY', "Original Lyricists/Text Writers"},
    {'TOPE', "Original Artists/Performers"},
    {'TORY', "Original Release Year"},
    {'TOWN', "File Owner Licensee"},
    {'TPE1', "Lead Artists/Lead Performers"},
    {'TPE2', "Band/Orchestra Accompaniment"},
    {'TPE3', "Conductor"},
    {'TPE4', "Interpreted/Remixed/Otherwise"},
    {'TPOS', "Part of a Set"},
    {'TPUB', "Publisher"},
    {'TRCK', "Track Number/Position in Set"},
    {'TRDA', "Recording Dates"},
    {'TRSN', "Internet Radio Station Name"},
    {'TRSO', "Internet Radio Station Owner"},
    {'TSIZ', "Size"},
    {'TSRC', "ISRC"},
    {'TSSE', "Software/Hardware/Settings"},
    {'TXXX', "User Defined Text"},
    {'TYER', "Year"},
    {'UFID', "Unique File Identifier"},
    {'USER', "Terms of Use"},
    {'USLT', "Unsynchronized Lyrics Text"},
    {'WCOM', "Commercial Information URL"},
    {'WCOP', "Copyright/Legal Information URL"},
    {'WOAF', "Official Audio File URL"},
    {'WOAR', "Official Artist/Performer URL"},
    {'WOAS', "Official Audio Source URL"},
    {'WORS', "Official Internet Radio Station URL"},
    {'WPAY', "Payment URL"},
    {'WPUB', "Publisher Official URL"},
    {'WXXX', "User Defined URL"},
};
// Adding or removing a name means changing this count as well.
static_assert(std::size(kItemNames) == 76);

// The position of a name is its ID3 picture type number, from 0 to 20: "Cover (Front)" stands at 3
// and "Publisher/Studio Logo" at 20. Rows must therefore not be sorted or left out.
const char* const kPictureTypeNames[] = {
    "Other",
    "32x32 pixels 'file icon' (PNG only)",
    "Other File Icon",
    "Cover (Front)",
    "Cover (Back)",
    "Leaflet Page",
    "Media (e.g. Label Side of CD)",
    "Lead Artist/Lead Performer/Soloist",
    "Artist/Performer",
    "Conductor",
    "Band/Orchestra",
    "Composer",
    "Lyricist/Text Writer",
    "Recording Location",
    "During Recording",
    "During Performance",
    "Movie/Video Screen Capture",
    "A Bright Colored Fish",
    "Illustration",
    "Band/Artist Logo",
    "Publisher/Studio Logo",
};
// A missing row would shift every later name to the wrong type number. The check sees only the
// count, not two names that changed places.
static_assert(std::size(kPictureTypeNames) == 21);

} // namespace

// getID3TagMetadataItemName also uses this name for its suffix, so a change here shows in every
// qualified item name.
CString getID3TagMetadataFamilyName()
{
    return CString("ID3 Tag");
}

// Gives the name alone or, when qualified, with the family after it: 'TALB' becomes
// "Album/Movie/Show Title" or "Album/Movie/Show Title (ID3 Tag)".
CString getID3TagMetadataItemName(UInt32 itemID, bool qualified)
{
    for (const SItemName& row : kItemNames)
        if (row.mItemID == itemID) {
            CString name(row.mName);
            return qualified ? name + CString(" (") + getID3TagMetadataFamilyName() + CString(")") : name;
        }
    // An unknown ID gives an empty string even when qualified, without the family suffix, so
    // callers can test for emptiness.
    return CString();
}

// The array and its strings are shared by all callers and belong to this function; callers must
// not delete them.
const TPtrArray<CString*>& CID3TagAttachedPictureMetadataItem::getPictureTypeNames()
{
    // Built on first use, under the one-time initialisation of a local static, and kept for the process.
    static const TPtrArray<CString*>* sNames = [] {
        auto* names = new TPtrArray<CString*>(UInt32(std::size(kPictureTypeNames)));
        // Adds the names in table order, which keeps them in the order of the type numbers.
        for (const char* name : kPictureTypeNames)
            names->add(new CString(name));
        return names;
    }();
    return *sNames;
}
