// The choices of integer PCM ('NONE') that the AU and Sound Designer II writers offer, and the creation line
// their writers log.
#pragma once

#include "media/files/CMediaFileRegistry.h"

// Adds 'NONE' to the write info as its default: unchanged, other, pulled-up/pulled-down and high rates, the
// rates 8000 to 192000 Hz, unchanged bits and 8, 16, 24, 32, unchanged channels and 1 to 10 channels.
void addPlainPCMCodecChoices(CMediaFileWriteInfo* writeInfo);

// "<format> - Creating (<encoder name>, <bits> bits, <rate right-aligned in 10> Hz, <channels> channels)".
void logMediaFileCreation(const char* format, const CAudioTrackMediaInfo& track);
