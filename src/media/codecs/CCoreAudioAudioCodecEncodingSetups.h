// What the output-format pop-ups offer for the encoders of the system-converter codec: the procedures the
// codec registry runs to fill a codec's encoding settings. Each fills only the codec IDs it serves and
// leaves any other settings untouched.
#pragma once

#include "media/codecs/CAudioCodecEncodingSettings.h"

// 'mp4a' and 'aacl': the AAC settings window, the rates AAC has, "n/a" bits, and the channel layouts the
// encoders take.
void setUpAACEncodingSettings(CAudioCodecEncodingSettings& settings);
// 'alaw' and 'ulaw': one bit depth, 16 (what the encoder is fed) named "8" (what the file holds).
void setUpLawEncodingSettings(CAudioCodecEncodingSettings& settings);
// The most channels an Apple Lossless stream describes.
inline constexpr UInt16 kAppleLosslessMaxChannels = 8;
// 'alac': 16, 24 and 32 bits, 1 to 8 channels; a track of more channels is not legal.
void setUpAppleLosslessEncodingSettings(CAudioCodecEncodingSettings& settings);
// 'ima4': 16 bits, every standard rate. The WAVE IMA ADPCM codec fills its own ID the same way but
// without the high rates; when it joins, one procedure may serve both.
void setUpIMA4EncodingSettings(CAudioCodecEncodingSettings& settings);
