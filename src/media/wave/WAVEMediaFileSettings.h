// The WAVE writer's settings record: what the WAVE and Broadcast WAVE settings windows edit and the writer
// reads, kept serialised as the file media info's file settings. Byte 0 of the serialised form is its
// version; numbers are little-endian. Versions 1 to 5 are read (older versions lack later fields, which
// keep their defaults); version 5 is written.
#pragma once

#include "toolbox/CData.h"
#include "toolbox/CString.h"

class CFileMediaInfo;

// File extension choices.
enum EWAVEFileExtensionChoice : SInt32 {
    kWAVEFileExtensionWav = 0,
    kWAVEFileExtensionWave = 1,
    kWAVEFileExtensionBwf = 2,
    kWAVEFileExtensionBwave = 3,
    // And any other value.
    kWAVEFileExtensionCustom = 4,
};

struct SWAVEMediaFileSettings
{
    static constexpr UInt8 kCurrentVersion = 5;

    // Kept and shown as stored; the writer gives every layout that has a channel mask its mask whatever
    // this says, as nothing else tells a reader the channels' speakers.
    bool mIncludeChannelMask = false;
    SInt32 mFileExtensionChoice = kWAVEFileExtensionWav;
    // 0 writes ID3v2.2 tags, anything else ID3v2.3.
    SInt32 mID3v2TagsVersion = 1;
    // 'WAVE', 'RF64' or 'WV64': kept and edited only; no RF64 or Wave64 container is written.
    OSType mLargeFileKind = 'WAVE';
    // The extension of the custom choice.
    CString mCustomExtension;

    // The defaults.
    SWAVEMediaFileSettings() = default;
    // From a serialised record: an empty record, an unknown version or one shorter than its version's
    // minimum gives the defaults; a text longer than the bytes left is cut to them.
    explicit SWAVEMediaFileSettings(const CData& data);

    // Version 5.
    CData getData() const;

    // The extension (without the dot) the choice selects; the custom one passes the registry's check.
    CString getFileExtension() const;
};

// The record of the info's file settings.
SWAVEMediaFileSettings getWAVEMediaFileSettings(const CFileMediaInfo& info);
