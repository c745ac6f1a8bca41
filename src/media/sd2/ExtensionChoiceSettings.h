// The file settings record of the formats whose only choice is the file extension: Sound Designer II, AU
// and AMR-NB. Byte 0 is the version; numbers are little-endian.
//   version 2 (written): choice (byte 1), the custom extension's UTF-8 byte length (Int32, bytes 2–5),
//                        the UTF-8 text; read when at least 6 bytes are there.
//   version 1 (read):    at least 514 bytes: choice, a UInt16 count of UTF-16 code units (bytes 2–3), the
//                        UTF-16 text in host order from byte 4.
//   anything else:       choice 0, no custom extension.
// A length or count past the record's end is cut to the bytes that are there.
#pragma once

#include "toolbox/CData.h"
#include "toolbox/CString.h"

struct SExtensionChoiceSettings
{
    // 0: the format's standard extension; any other value: the custom extension.
    UInt8 mExtensionChoice = 0;
    CString mCustomExtension;

    SExtensionChoiceSettings() = default;
    explicit SExtensionChoiceSettings(const CData& data);

    // Version 2.
    CData getData() const;

    // The custom extension (through the registry's check) when chosen, else the standard one.
    CString getExtension(const CString& standardExtension) const;
};
