// The MPEG-4 file type's settings record (the file media info's file settings): the file extension.
// Written as version 2 (version byte, choice byte, 32-bit little-endian byte length, UTF-8 custom extension);
// version 1 (a 16-bit count of UTF-16 code units, in records longer than 513 bytes) is still read. A record
// that is empty, of another version or shorter than its version's fixed part reads as the defaults, and a
// custom extension running past the record's end is cut at the end.
#pragma once

#include "toolbox/CData.h"
#include "toolbox/CString.h"

class CFileMediaInfo;

struct SMP4MediaFileSettings
{
    static constexpr UInt8 kVersion = 2;

    // 0 writes files named ".m4a", any other value uses the custom extension.
    UInt8 mExtensionChoice = 0;
    CString mCustomExtension;

    SMP4MediaFileSettings() = default;
    explicit SMP4MediaFileSettings(const CData& data);

    CData getData() const;
};

// The writer's extensions: the custom extension when the info's settings choose it (through the
// registry's check of custom extensions), else "m4a".
void getMP4WriteExtensions(CFileMediaInfo* info, TArray<CString>* extensions);
