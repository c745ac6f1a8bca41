// The check both sessions make of the process settings they read from a preference or a session file: an
// output that this build cannot write (a file type without a writer, or a codec the type cannot encode)
// would only fail later, asset by asset, so it becomes plain WAVE integer PCM at once.
#pragma once

class CMediaAssetProcessSettings;

// Leaves a writable output as it is. Otherwise the output becomes file type 'WAVE' with the default WAVE
// file settings, and its first audio track (made when there is none) codec 'NONE' without codec settings,
// bits 0, sample rate 0, channel map 0 (all "as the source") and big-endian data. Answers whether it reset.
bool checkSessionOutputFormat(CMediaAssetProcessSettings& settings);
