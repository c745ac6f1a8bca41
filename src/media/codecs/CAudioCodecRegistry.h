// The program-wide table from a four-character codec ID to the procedures that create its decoder and
// encoder, the names shown for it and the procedure that fills its encoding settings. The codecs register
// from the media layer's start-up list, in its order, before any other thread starts; afterwards the table
// is only read. Lookups take the first record with the ID, so the order of the start-up list decides
// between two registrations of one ID. Nothing is ever removed.
#pragma once

#include "media/codecs/CAudioCodec.h"
#include "media/codecs/CAudioCodecEncodingSettings.h"

#include <memory>
#include <vector>

// A new codec for the ID, owned by the caller.
using AudioCodecCreateProc = CAudioCodec* (*)(UInt32 codecID);
// Registers what the codec needs beside itself (its metadata family items, its error texts); runs at
// each registration of the codec.
using AudioCodecStartupProc = void (*)();
// Fills the lists, flags and procedures of the codec's encoding settings.
using AudioCodecEncodingSettingsSetupProc = void (*)(CAudioCodecEncodingSettings& settings);

// One record of the table.
struct CAudioCodecInfo
{
    UInt32 mCodecID;
    // Empty for an encoder-only record.
    CString mDecoderName;
    // Empty for a decoder-only record.
    CString mEncoderName;
    AudioCodecCreateProc mCreateDecoderProc;
    AudioCodecCreateProc mCreateEncoderProc;
    AudioCodecEncodingSettingsSetupProc mSetupEncodingSettingsProc;
};

class CAudioCodecRegistry
{
public:
    // A decoder and encoder of one name. When a record with the ID exists, nothing is added or changed.
    // The start-up procedure (when given) runs in both cases.
    static void registerCodec(UInt32 codecID, const CString& name, AudioCodecCreateProc createProc,
                              AudioCodecStartupProc startupProc,
                              AudioCodecEncodingSettingsSetupProc setupProc);
    // Completes the first record of the ID that has no decoder yet (its decoder name stays), else appends
    // a decoder-only record. Then runs the start-up procedure when given.
    static void registerDecoder(UInt32 codecID, const CString& name, AudioCodecCreateProc createProc,
                                AudioCodecStartupProc startupProc);
    // Completes the first record of the ID that has no encoder yet with the name, the procedure and the
    // set-up, else appends an encoder-only record. Then runs the start-up procedure when given.
    static void registerEncoder(UInt32 codecID, const CString& name, AudioCodecCreateProc createProc,
                                AudioCodecStartupProc startupProc,
                                AudioCodecEncodingSettingsSetupProc setupProc);

    // A new codec from the first record of the ID; none when that record has no such procedure or no
    // record has the ID.
    static std::unique_ptr<CAudioCodec> createDecoder(UInt32 codecID);
    static std::unique_ptr<CAudioCodec> createEncoder(UInt32 codecID);
    // New settings named by the first record of the ID and filled by its set-up; none when that record has
    // no set-up or no record has the ID.
    static std::unique_ptr<CAudioCodecEncodingSettings> createEncodingSettings(UInt32 codecID);

    // The name of the first record of the ID with a decoder (an encoder). Without one, a plain log line
    // says "CAudioCodecRegistry - Unknown codecID: " and the quoted ID, and the answer is "Unknown Audio
    // Codec".
    static CString getDecoderNameForID(UInt32 codecID);
    static CString getEncoderNameForID(UInt32 codecID);

    // The IDs of the records in table order (for tests and diagnostics).
    static std::vector<UInt32> getCodecIDs();
};
