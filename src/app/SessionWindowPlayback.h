// What the session windows (convert and search) do alike with their transport's progress: while the
// transport analyses before it plays (a phase is given), the analysis sheet shows the progress; while it
// plays, the status line says which asset plays and where.
#pragma once

#include "toolbox/Types.h"

#include <QString>

#include <optional>

class CTimeInfo;
class MediaAssetPlayerAnalysisProgressWindow;

namespace SessionWindowPlayback {

// Hands an analysis's progress to the sheet and answers nothing; otherwise answers the status text made
// from the format ("%1 of %2: %3 (%4 / %5)": the asset's number and the count, its name, its time and
// duration in the preferred time units, without unit letters).
std::optional<QString> showProgress(MediaAssetPlayerAnalysisProgressWindow* analysisSheet,
                                    const QString& statusFormat, const QString& phase, UInt32 assetIndex,
                                    UInt32 assetCount, const QString& assetName, const CTimeInfo& assetTime,
                                    const CTimeInfo& assetDuration, const CTimeInfo& overallTime,
                                    const CTimeInfo& overallTotal);

} // namespace SessionWindowPlayback
