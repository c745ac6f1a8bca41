// Where an audio read starts: every read of a media file or decoder names it.
#pragma once

#include "framework/CTimeInfo.h"

struct SAudioReadPosition
{
    enum Mode : UInt32 {
        // Seek to the time first.
        kModeSeek = 0,
        // Go on where the last read stopped; the time is not looked at.
        kModeContinue = 1,
    };

    UInt32 mMode = kModeContinue;
    CTimeInfo mTime;
};
