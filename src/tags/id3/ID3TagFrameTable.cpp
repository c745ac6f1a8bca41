/*
 * Answers lookups in two constant tables: from a frame identifier to the kind of value it carries,
 * and from a three-letter ID3v2.2 identifier to its four-letter ID3v2.3 one. An ID3v2.2 identifier
 * passes through both: getID3v23FrameIDForID3v22 turns "TT2" into 'TIT2', and getID3TagFrameKind
 * then gives text for 'TIT2'. Both lookups scan from the top and report a miss through their
 * return value. The tables never change, so the calls share no mutable state and need no
 * particular order.
 */
#include "tags/id3/ID3TagFrameTable.h"

#include <cstring>
#include <iterator>

namespace {

struct SFrameKindRow
{
    OSType mFrameID;
    EID3TagFrameKind mKind;
};

// TXXX and WXXX are raw rather than text or URL because their bodies hold two fields, a
// description and a value, that have to be parsed together. Identifier 0 has a row of its own so
// that padding is told apart from an unknown frame.
const SFrameKindRow kFrameKinds[] = {
    {'TALB', kID3TagFrameKindText},         {'TCOM', kID3TagFrameKindText},
    {'TCON', kID3TagFrameKindText},         {'TCOP', kID3TagFrameKindText},
    {'TENC', kID3TagFrameKindText},         {'TEXT', kID3TagFrameKindText},
    {'TFLT', kID3TagFrameKindText},         {'TIT1', kID3TagFrameKindText},
    {'TIT2', kID3TagFrameKindText},         {'TIT3', kID3TagFrameKindText},
    {'TKEY', kID3TagFrameKindText},         {'TLAN', kID3TagFrameKindText},
    {'TMED', kID3TagFrameKindText},         {'TOAL', kID3TagFrameKindText},
    {'TOFN', kID3TagFrameKindText},         {'TOLY', kID3TagFrameKindText},
    {'TOPE', kID3TagFrameKindText},         {'TOWN', kID3TagFrameKindText},
    {'TPE1', kID3TagFrameKindText},         {'TPE2', kID3TagFrameKindText},
    {'TPE3', kID3TagFrameKindText},         {'TPE4', kID3TagFrameKindText},
    {'TPOS', kID3TagFrameKindText},         {'TPUB', kID3TagFrameKindText},
    {'TRCK', kID3TagFrameKindText},         {'TRDA', kID3TagFrameKindText},
    {'TRSN', kID3TagFrameKindText},         {'TRSO', kID3TagFrameKindText},
    {'TSRC', kID3TagFrameKindText},         {'TSSE', kID3TagFrameKindText},
    {'TBPM', kID3TagFrameKindSignedNumber}, {'TCMP', kID3TagFrameKindSignedNumber},
    {'TDAT', kID3TagFrameKindSignedNumber}, {'TDLY', kID3TagFrameKindSignedNumber},
    {'TIME', kID3TagFrameKindSignedNumber}, {'TLEN', kID3TagFrameKindSignedNumber},
    {'TORY', kID3TagFrameKindSignedNumber}, {'TSIZ', kID3TagFrameKindSignedNumber},
    {'TYER', kID3TagFrameKindYear},         {'WCOM', kID3TagFrameKindURL},
    {'WCOP', kID3TagFrameKindURL},          {'WOAF', kID3TagFrameKindURL},
    {'WOAR', kID3TagFrameKindURL},          {'WOAS', kID3TagFrameKindURL},
    {'WORS', kID3TagFrameKindURL},          {'WPAY', kID3TagFrameKindURL},
    {'WPUB', kID3TagFrameKindURL},          {'AENC', kID3TagFrameKindRaw},
    {'COMR', kID3TagFrameKindRaw},          {'CRM ', kID3TagFrameKindRaw},
    {'ENCR', kID3TagFrameKindRaw},          {'EQUA', kID3TagFrameKindRaw},
    {'ETCO', kID3TagFrameKindRaw},          {'GEOB', kID3TagFrameKindRaw},
    {'GRID', kID3TagFrameKindRaw},          {'IPLS', kID3TagFrameKindRaw},
    {'LINK', kID3TagFrameKindRaw},          {'MCDI', kID3TagFrameKindRaw},
    {'MLLT', kID3TagFrameKindRaw},          {'OWNE', kID3TagFrameKindRaw},
    {'PCNT', kID3TagFrameKindRaw},          {'POPM', kID3TagFrameKindRaw},
    {'POSS', kID3TagFrameKindRaw},          {'PRIV', kID3TagFrameKindRaw},
    {'RBUF', kID3TagFrameKindRaw},          {'RVAD', kID3TagFrameKindRaw},
    {'RVRB', kID3TagFrameKindRaw},          {'SYLT', kID3TagFrameKindRaw},
    {'SYTC', kID3TagFrameKindRaw},          {'TXXX', kID3TagFrameKindRaw},
    {'UFID', kID3TagFrameKindRaw},          {'USER', kID3TagFrameKindRaw},
    {'USLT', kID3TagFrameKindRaw},          {'WXXX', kID3TagFrameKindRaw},
    {'COMM', kID3TagFrameKindComment},      {'APIC', kID3TagFrameKindPicture},
    {0, kID3TagFrameKindIgnored},           {'XHD3', kID3TagFrameKindIgnored},
};

// The row order is visible outside, since getID3v22FrameIDRows hands out this array. Each
// identifier on the right also has a row in kFrameKinds; a new row needs one there too, or its
// frame would be of unknown kind. The reverse doesn't hold: 'PRIV' has a kind but no ID3v2.2 form.
const SID3v22FrameIDRow kID3v22FrameIDs[] = {
    {"UFI", 'UFID'}, {"TT1", 'TIT1'}, {"TT2", 'TIT2'}, {"TT3", 'TIT3'}, {"TP1", 'TPE1'}, {"TP2", 'TPE2'},
    {"TP3", 'TPE3'}, {"TP4", 'TPE4'}, {"TCM", 'TCOM'}, {"TXT", 'TEXT'}, {"TLA", 'TLAN'}, {"TCO", 'TCON'},
    {"TAL", 'TALB'}, {"TPA", 'TPOS'}, {"TRK", 'TRCK'}, {"TRC", 'TSRC'}, {"TYE", 'TYER'}, {"TDA", 'TDAT'},
    {"TIM", 'TIME'}, {"TRD", 'TRDA'}, {"TMT", 'TMED'}, {"TBP", 'TBPM'}, {"TCR", 'TCOP'}, {"TPB", 'TPUB'},
    {"TEN", 'TENC'}, {"TSS", 'TSSE'}, {"TOF", 'TOFN'}, {"TLE", 'TLEN'}, {"TSI", 'TSIZ'}, {"TDY", 'TDLY'},
    {"TKE", 'TKEY'}, {"TOT", 'TOAL'}, {"TOA", 'TOPE'}, {"TOL", 'TOLY'}, {"TOR", 'TORY'}, {"TXX", 'TXXX'},
    {"WAF", 'WOAF'}, {"WAR", 'WOAR'}, {"WAS", 'WOAS'}, {"WCM", 'WCOM'}, {"WCP", 'WCOP'}, {"WPB", 'WPUB'},
    {"WXX", 'WXXX'}, {"IPL", 'IPLS'}, {"MCI", 'MCDI'}, {"ETC", 'ETCO'}, {"MLL", 'MLLT'}, {"STC", 'SYTC'},
    {"ULT", 'USLT'}, {"SLT", 'SYLT'}, {"COM", 'COMM'}, {"RVA", 'RVAD'}, {"EQU", 'EQUA'}, {"REV", 'RVRB'},
    {"PIC", 'APIC'}, {"GEO", 'GEOB'}, {"CNT", 'PCNT'}, {"POP", 'POPM'}, {"BUF", 'RBUF'}, {"CRM", 'CRM '},
    {"CRA", 'AENC'}, {"LNK", 'LINK'}, {"TCP", 'TCMP'},
};
// Adding or dropping a row stops the build here until the count is changed as well.
static_assert(std::size(kID3v22FrameIDs) == 63);

} // namespace

// The match is on the whole four-character value, so 'CRM ' needs its trailing space.
EID3TagFrameKind getID3TagFrameKind(OSType frameID)
{
    for (const SFrameKindRow& row : kFrameKinds)
        if (row.mFrameID == frameID)
            return row.mKind;
    // An ID3v2.4 identifier such as 'TDRC' has no row and ends here.
    return kID3TagFrameKindUnknown;
}

// The caller gets a pointer to the static table itself, valid for the whole run and not to be
// freed; count is overwritten with 63.
const SID3v22FrameIDRow* getID3v22FrameIDRows(UInt32& count)
{
    count = UInt32(std::size(kID3v22FrameIDs));
    return kID3v22FrameIDs;
}

// The result 0 also has a row in kFrameKinds, so passing a miss on to getID3TagFrameKind gives the
// ignored kind, not the unknown one.
OSType getID3v23FrameIDForID3v22(const UInt8* id3v22)
{
    // Three bytes are compared, without the terminator in mID3v22, so id3v22 may point straight
    // into a tag but must have three readable bytes. The comparison is case-sensitive: "tt2" finds
    // nothing.
    for (const SID3v22FrameIDRow& row : kID3v22FrameIDs)
        if (std::memcmp(row.mID3v22, id3v22, 3) == 0)
            return row.mID3v23;
    return 0;
}
