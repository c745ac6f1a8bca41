// Reads a binary property list ("bplist00") from a byte parceller and presents its top dictionary as a
// read-only dictionary whose values are decoded when first asked for. Booleans, integers, reals, strings,
// dictionaries and arrays of strings or of dictionaries are understood; any other value (data, dates,
// null, identifiers, sets, arrays of other things, empty arrays) counts as absent. Every size, offset,
// count and reference of the file is checked against the file before it is used.
#pragma once

#include "toolbox/CByteParceller.h"
#include "toolbox/CDictionary.h"

constexpr OSType kBinaryPropertyListErrorDomain = 'BiPL';
constexpr ResultCode kBinaryPropertyListUnknownFormatError =
    makeResultCode(kBinaryPropertyListErrorDomain, 1);

class CBinaryPropertyList
{
public:
    // The top dictionary. The parceller's bytes are read once, at open, and the values decoded from them
    // when first asked for. On failure the code is set and logged, and the result is an empty dictionary.
    // The parceller's position is expected at 0.
    //
    // The dictionary answers getCount, contains and the typed getters; it can't be iterated, changed or
    // asked for its keys. Integers come back as the signed type of their width (a 1-byte 200 is the SInt8
    // -56); dictionaries and arrays of dictionaries as lazy dictionaries of the same file.
    static CDictionary dictionaryFrom(const CByteParceller& byteParceller, ResultCode& result);

    // Writing is not supported: a fatal assertion.
    [[nodiscard]] static ResultCode writeTo(const CDictionary& dictionary, const CFile& file);
};
