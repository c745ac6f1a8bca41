#include "library/CountLayouts.h"

#include <algorithm>

UInt16 getLayoutOfCount(ECountReading reading, UInt32 channels)
{
    // By count, from three channels on: a plain count, FLAC's, Vorbis'.
    struct SRow
    {
        UInt16 mPlain, mFLAC, mVorbis;
    };
    static constexpr SRow kRows[] = {
        {0x0203, 0x0203, 0x0503}, // "3 - L R C"; "3 - L C R"
        {0x0504, 0x0504, 0x0504}, // "4 - L R Ls Rs (Quadraphonic)"
        {0x0505, 0x0905, 0x0705}, // "5 - L R C Ls Rs", its side surrounds' twin; "5 - L C R Ls Rs"
        {0x0106, 0x0106, 0x0306}, // "5.1 - L R C LFE Ls Rs"; "5.1 - L C R Ls Rs LFE"
        {0x0807, 0x0807, 0x0C07}, // "6.1 - L R C LFE Cs Ls Rs"; "6.1 - L C R Rls Rrs Cs LFE"
        {0x0308, 0x0308, 0x0B08}, // "7.1 - L R C LFE Ls Rs Rls Rrs"; "7.1 - L C R Rls Rrs Ls Rs LFE"
    };
    if ((channels < 3) || (channels > 8))
        return UInt16(std::min<UInt32>(channels, 0xFF));
    const SRow& row = kRows[channels - 3];
    switch (reading) {
    case ECountReading::kFLAC:
        return row.mFLAC;
    case ECountReading::kVorbis:
        return row.mVorbis;
    case ECountReading::kPlain:
        break;
    }
    return row.mPlain;
}
