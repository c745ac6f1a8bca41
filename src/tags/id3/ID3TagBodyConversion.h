// Raw frame bodies kept from an ID3v2.4 tag may carry the text encodings that only ID3v2.4 has (2, UTF-16
// big-endian without byte-order mark, and 3, UTF-8), which ID3v2.2 and ID3v2.3 readers don't take. Before
// such a body is written into an ID3v2.2 or ID3v2.3 tag, its texts are encoded again.
#pragma once

#include "toolbox/CData.h"

// The body as an ID3v2.2 or ID3v2.3 tag may hold it. Bodies whose encoding byte is 0 or 1, and frames
// without texts in an encoding, come back unchanged. Comments, user-defined texts and URLs are rebuilt
// from their records; the texts of unsynchronised and synchronised lyrics, the terms of use, encapsulated
// objects, commercial and ownership frames become UTF-16 with a byte-order mark, their other fields kept.
CData getID3v23CompatibleFrameBody(UInt32 frameID, const CData& body);
