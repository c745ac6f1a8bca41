// The AIFF writer's settings record: what the AIFF settings window edits and the writer reads, kept
// serialised as the file media info's file settings. Byte 0 is the version; numbers are little-endian.
//   version 3 (written): choice (byte 1), ID3v2 version (byte 2), the custom extension's UTF-8 byte length
//                        (Int32, bytes 3–6), the UTF-8 text; read when at least 7 bytes are there.
//   version 2 (read):    at least 515 bytes: choice, ID3v2 version, a UInt16 count of UTF-16 code units
//                        (bytes 3–4), the UTF-16 little-endian text from byte 5.
//   version 1 (read):    at least 514 bytes: choice, the count (bytes 2–3), the text from byte 4; its ID3v2
//                        version is the default.
//   anything else:       the defaults.
// A length or count past the record's end is cut to the bytes that are there.
#pragma once

#include "toolbox/CData.h"
#include "toolbox/CString.h"

class CFileMediaInfo;

struct SAIFFMediaFileSettings
{
    static constexpr UInt8 kCurrentVersion = 3;

    // 0 "aif", 1 "aiff", any other value the custom extension.
    SInt32 mFileExtensionChoice = 0;
    // 0 writes ID3v2.2 tags, anything else ID3v2.3.
    SInt32 mID3v2TagsVersion = 1;
    CString mCustomExtension;

    SAIFFMediaFileSettings() = default;
    explicit SAIFFMediaFileSettings(const CData& data);

    // Version 3.
    CData getData() const;

    // The extension (without the dot) the choice selects; the custom one passes the registry's check.
    CString getFileExtension() const;
};

// The record of the info's file settings.
SAIFFMediaFileSettings getAIFFMediaFileSettings(const CFileMediaInfo& info);
