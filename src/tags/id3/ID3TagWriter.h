// Builds the ID3 tags of a value provider's ID3-family values: an ID3v1.1 block, an ID3v2.2 tag or an
// ID3v2.3 tag, as bytes that the file formats put where they belong. No ID3v2.4 tag is written.
//
// The builders never fail: an absent or empty value leaves its field zero or its frame out, and every
// ID3v2 tag names this application as its encoder ('TENC'), whatever the provider holds.
#pragma once

#include "toolbox/CData.h"

class CMetadataValueProvider;

// 128 bytes: "TAG", title, artist and album (30 bytes each), year (4), comment (28), a zero byte, track and
// genre. Texts are ISO Latin 1, "?" standing for a character it lacks, cut to their field without a
// terminator. The genre is the number of a leading reference "(17)" up to 125, else that of the genre
// named by the whole text, else 255.
CData buildID3v1Tag(const CMetadataValueProvider& provider);

// The frames of the ID3v2.2 identifier table, in its order.
CData buildID3v22Tag(const CMetadataValueProvider& provider);

// The frames of the items registered for the family 'ID3 ', in the order the registry lists them.
CData buildID3v23Tag(const CMetadataValueProvider& provider);
