/*
 * Routes one progress report of a session's transport either to the analysis sheet or into a
 * status text. An empty phase means playing.
 */
#include "app/SessionWindowPlayback.h"

#include "framework/CTimeInfo.h"
#include "library/CAudioDisplaySettings.h"
#include "panels/JobProgressWindows.h"

namespace {

QString sTimeText(const CTimeInfo& time)
{
    const UInt32 format =
        CAudioDisplaySettings::getTimeInfoFlagsForUnits(CAudioDisplaySettings::getDefaultHUnits(), false);
    return QString::fromStdString(time.getString(format).getUTF8String());
}

} // namespace

std::optional<QString> SessionWindowPlayback::showProgress(
    MediaAssetPlayerAnalysisProgressWindow* analysisSheet, const QString& statusFormat, const QString& phase,
    UInt32 assetIndex, UInt32 assetCount, const QString& assetName, const CTimeInfo& assetTime,
    const CTimeInfo& assetDuration, const CTimeInfo& overallTime, const CTimeInfo& overallTotal)
{
    if (!phase.isEmpty()) {
        // Without a sheet the report is dropped, yet the answer stays empty, so analysis never
        // produces a status text.
        if (analysisSheet != nullptr)
            analysisSheet->updateUIWithCurrentAssetIndex(assetIndex, assetCount, assetName, assetTime,
                                                         assetDuration, overallTime, overallTotal);
        return std::nullopt;
    }
    // The numbers go in first and the three texts together in one call, so that a "%4" inside an
    // asset's name is not taken for a place to fill.
    return statusFormat.arg(assetIndex)
        .arg(assetCount)
        .arg(assetName, sTimeText(assetTime), sTimeText(assetDuration));
}
