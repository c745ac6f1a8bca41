// The MP3 file type's settings record (the file media info's file settings): which ID3 tags a written file
// carries, the ID3v2 version, and the file extension. Written as version 3; versions 1 and 2 are still
// read. Integers are little-endian; a flag byte counts as true only when it is exactly 1. A record that
// is empty, of another version or shorter than its version's size reads as the defaults, and a custom
// extension running past the record's end reads as none.
#pragma once

#include "toolbox/CData.h"
#include "toolbox/CString.h"

struct SMP3MediaFileSettings
{
    static constexpr UInt32 kVersion = 3;

    bool mWriteID3v1 = true;
    bool mWriteID3v2 = true;
    // 0 writes files named ".mp3", any other value uses the custom extension.
    UInt32 mExtensionChoice = 0;
    // 0 builds an ID3v2.2 tag, any other value an ID3v2.3 tag.
    UInt32 mID3v2Version = 1;
    CString mCustomExtension;

    SMP3MediaFileSettings() = default;
    explicit SMP3MediaFileSettings(const CData& data);

    // Version 3: 9 bytes and the custom extension in UTF-8.
    CData getData() const;
};
