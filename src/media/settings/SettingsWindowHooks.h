// How the file formats and codecs of this layer reach the settings windows of the panels layer far above
// it. A writable file type and an encoder register, with their write information or encoding settings,
// the procedure that shows their settings window; the output-format pop-ups call it. The windows are
// built by the panels layer, which installs this table when the application starts, before or after the
// formats registered: the registrations store the forwarding procedures below, which look the window's
// entry up each time they are called. An empty entry, or no table at all (engine tests, command-line
// tools), does nothing. Main thread only.
//
// Mode kShowSettingsWindowModal reads the settings record from the info (the file settings of a file type,
// the track's codec settings of a codec), shows the window modally with those values and takes the user's
// choices when it is confirmed; kShowSettingsWindowDefaults shows nothing. In both modes the window's
// procedure writes the record back, in its newest version, into the info; empty stored settings stand for
// the defaults. The FLAC encoder's window ignores mode 1.
#pragma once

#include "toolbox/Types.h"

class CAudioTrackMediaInfo;
class CFileMediaInfo;

constexpr UInt32 kShowSettingsWindowDefaults = 0;
constexpr UInt32 kShowSettingsWindowModal = 2;

// What a file type's settings window edits: the file settings of the info.
struct SFileSettingsWindowContext
{
    CFileMediaInfo* mFileMediaInfo = nullptr;
};

// What a codec's settings window edits: the codec settings of the track, inside the file's info.
struct SCodecSettingsWindowContext
{
    CFileMediaInfo* mFileMediaInfo = nullptr;
    CAudioTrackMediaInfo* mAudioTrackMediaInfo = nullptr;
};

using ShowFileSettingsWindowProc = void (*)(const SFileSettingsWindowContext& context, UInt32 mode);
using ShowCodecSettingsWindowProc = void (*)(const SCodecSettingsWindowContext& context, UInt32 mode);

// One entry per settings window; null where the panels supply none.
struct SSettingsWindowHooks
{
    // File types.
    ShowFileSettingsWindowProc mShowWAVESettings = nullptr;
    ShowFileSettingsWindowProc mShowBroadcastWAVESettings = nullptr;
    ShowFileSettingsWindowProc mShowAIFFSettings = nullptr;
    ShowFileSettingsWindowProc mShowMPEG4Settings = nullptr;
    ShowFileSettingsWindowProc mShowMP3Settings = nullptr;
    ShowFileSettingsWindowProc mShowFLACFileSettings = nullptr;
    ShowFileSettingsWindowProc mShowOggSettings = nullptr;
    ShowFileSettingsWindowProc mShowSD2Settings = nullptr;
    ShowFileSettingsWindowProc mShowAUSettings = nullptr;
    ShowFileSettingsWindowProc mShowAMRNBSettings = nullptr;
    ShowFileSettingsWindowProc mShowMovieSettings = nullptr;
    // Encoders. One AAC window serves both AAC encoders.
    ShowCodecSettingsWindowProc mShowAACSettings = nullptr;
    ShowCodecSettingsWindowProc mShowLAMESettings = nullptr;
    ShowCodecSettingsWindowProc mShowFLACEncoderSettings = nullptr;
    ShowCodecSettingsWindowProc mShowVorbisSettings = nullptr;
};

class CSettingsWindowHooks
{
public:
    // Replaces the whole table; an empty table ({}) removes every window.
    static void setHooks(const SSettingsWindowHooks& hooks);
    static const SSettingsWindowHooks& getHooks();

    // The procedures the registrations store: each calls its entry of the table installed at the time of
    // the call with the same context and mode, and does nothing when the entry is empty.
    static void showWAVESettings(const SFileSettingsWindowContext& context, UInt32 mode);
    static void showBroadcastWAVESettings(const SFileSettingsWindowContext& context, UInt32 mode);
    static void showAIFFSettings(const SFileSettingsWindowContext& context, UInt32 mode);
    static void showMPEG4Settings(const SFileSettingsWindowContext& context, UInt32 mode);
    static void showMP3Settings(const SFileSettingsWindowContext& context, UInt32 mode);
    static void showFLACFileSettings(const SFileSettingsWindowContext& context, UInt32 mode);
    static void showOggSettings(const SFileSettingsWindowContext& context, UInt32 mode);
    static void showSD2Settings(const SFileSettingsWindowContext& context, UInt32 mode);
    static void showAUSettings(const SFileSettingsWindowContext& context, UInt32 mode);
    static void showAMRNBSettings(const SFileSettingsWindowContext& context, UInt32 mode);
    static void showMovieSettings(const SFileSettingsWindowContext& context, UInt32 mode);
    static void showAACSettings(const SCodecSettingsWindowContext& context, UInt32 mode);
    static void showLAMESettings(const SCodecSettingsWindowContext& context, UInt32 mode);
    static void showFLACEncoderSettings(const SCodecSettingsWindowContext& context, UInt32 mode);
    static void showVorbisSettings(const SCodecSettingsWindowContext& context, UInt32 mode);
};
