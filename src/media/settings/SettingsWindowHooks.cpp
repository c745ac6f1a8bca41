/*
 * Holds one program-wide table of window procedures and passes each show call on to the matching
 * entry. Every show procedure does the same thing: it names its entry by a pointer to member and
 * hands that, the context and the mode to sForward, which looks in the table and calls what it
 * finds. The show procedures keep no state of their own, so replacing the table redirects
 * registrations that already stored their addresses.
 */
#include "media/settings/SettingsWindowHooks.h"

namespace {

// Its members all start as null, set before any code runs, so a show call made ahead of setHooks
// finds an empty entry and returns.
SSettingsWindowHooks sHooks;

// The entry is read at the call, not when the forwarder was stored: the panels may install the table
// after the formats registered.
template <typename Context>
void sForward(void (*SSettingsWindowHooks::*entry)(const Context&, UInt32), const Context& context,
              UInt32 mode)
{
    // Context is deduced from the entry and from the context argument, and both must agree:
    // pairing a codec entry with a file context does not compile.
    auto procedure = sHooks.*entry;
    if (procedure != nullptr)
        procedure(context, mode);
}

} // namespace

void CSettingsWindowHooks::setHooks(const SSettingsWindowHooks& hooks)
{
    // The table is copied, so the caller's may be a temporary. Nothing is merged: an entry left
    // null in the new table removes that window. To change one window, copy getHooks(), alter the
    // entry and install the copy.
    sHooks = hooks;
}

const SSettingsWindowHooks& CSettingsWindowHooks::getHooks()
{
    // This is the live table, not a snapshot. Code that wants to put the old table back later must
    // copy it before calling setHooks.
    return sHooks;
}

void CSettingsWindowHooks::showWAVESettings(const SFileSettingsWindowContext& context, UInt32 mode)
{
    sForward(&SSettingsWindowHooks::mShowWAVESettings, context, mode);
}

void CSettingsWindowHooks::showBroadcastWAVESettings(const SFileSettingsWindowContext& context, UInt32 mode)
{
    // There is no fall-back between entries: with this one empty nothing is shown, even when the
    // plain WAVE entry is filled.
    sForward(&SSettingsWindowHooks::mShowBroadcastWAVESettings, context, mode);
}

void CSettingsWindowHooks::showAIFFSettings(const SFileSettingsWindowContext& context, UInt32 mode)
{
    sForward(&SSettingsWindowHooks::mShowAIFFSettings, context, mode);
}

void CSettingsWindowHooks::showMPEG4Settings(const SFileSettingsWindowContext& context, UInt32 mode)
{
    sForward(&SSettingsWindowHooks::mShowMPEG4Settings, context, mode);
}

void CSettingsWindowHooks::showMP3Settings(const SFileSettingsWindowContext& context, UInt32 mode)
{
    sForward(&SSettingsWindowHooks::mShowMP3Settings, context, mode);
}

void CSettingsWindowHooks::showFLACFileSettings(const SFileSettingsWindowContext& context, UInt32 mode)
{
    sForward(&SSettingsWindowHooks::mShowFLACFileSettings, context, mode);
}

void CSettingsWindowHooks::showOggSettings(const SFileSettingsWindowContext& context, UInt32 mode)
{
    sForward(&SSettingsWindowHooks::mShowOggSettings, context, mode);
}

void CSettingsWindowHooks::showSD2Settings(const SFileSettingsWindowContext& context, UInt32 mode)
{
    sForward(&SSettingsWindowHooks::mShowSD2Settings, context, mode);
}

void CSettingsWindowHooks::showAUSettings(const SFileSettingsWindowContext& context, UInt32 mode)
{
    sForward(&SSettingsWindowHooks::mShowAUSettings, context, mode);
}

void CSettingsWindowHooks::showAMRNBSettings(const SFileSettingsWindowContext& context, UInt32 mode)
{
    sForward(&SSettingsWindowHooks::mShowAMRNBSettings, context, mode);
}

void CSettingsWindowHooks::showMovieSettings(const SFileSettingsWindowContext& context, UInt32 mode)
{
    sForward(&SSettingsWindowHooks::mShowMovieSettings, context, mode);
}

void CSettingsWindowHooks::showAACSettings(const SCodecSettingsWindowContext& context, UInt32 mode)
{
    sForward(&SSettingsWindowHooks::mShowAACSettings, context, mode);
}

void CSettingsWindowHooks::showLAMESettings(const SCodecSettingsWindowContext& context, UInt32 mode)
{
    sForward(&SSettingsWindowHooks::mShowLAMESettings, context, mode);
}

void CSettingsWindowHooks::showFLACEncoderSettings(const SCodecSettingsWindowContext& context, UInt32 mode)
{
    // Separate from the FLAC file entry, which takes the file context.
    sForward(&SSettingsWindowHooks::mShowFLACEncoderSettings, context, mode);
}

void CSettingsWindowHooks::showVorbisSettings(const SCodecSettingsWindowContext& context, UInt32 mode)
{
    sForward(&SSettingsWindowHooks::mShowVorbisSettings, context, mode);
}
