// The file-type settings record of FLAC files (also used by Ogg files): whether to name written files with
// a custom extension, and which. Written as version 2:
//    0  1  version, 2
//    1  1  use the custom extension (non-zero = yes)
//    2  4  byte length N of the extension, little-endian
//    6  N  the extension, UTF-8, no terminator
// Version 1 records (at least 514 bytes: the flag at 1, a host-order 16-bit count of UTF-16 units at 2 and
// the units from 4) are still read. Any other record, and a version 2 record shorter than 6 bytes, stands
// for no custom extension. A length or count that runs past the record takes what is there.
#pragma once

#include "toolbox/CData.h"
#include "toolbox/CString.h"

struct SFLACMediaFileSettings
{
    static constexpr UInt8 kVersion = 2;

    bool mUseCustomExtension = false;
    CString mCustomExtension;

    SFLACMediaFileSettings() = default;
    explicit SFLACMediaFileSettings(const CData& record);

    // Always version 2.
    CData getData() const;
};
