// The progress sheet of the spotting commands. The commands never run on this platform, so nothing feeds
// it events; it keeps its fields so that a preparing message can be shown and its buttons swap like the
// other job sheets'.
#pragma once

#include "views/HYWindow.h"

#include <QPointer>

class CEvent;
class HYProgressIndicator;
class QLabel;
class QPushButton;

class RegionSpotterProgressWindow : public HYWindow
{
public:
    static constexpr const char* kStringsTable = "RegionSpotterUI";

    explicit RegionSpotterProgressWindow(QWidget* parent = nullptr);

    QLabel* preparingMessageTextField() const { return mPreparingMessageTextField; }
    QLabel* sourceAssetTextField() const { return mSourceAssetTextField; }
    HYProgressIndicator* assetProgressIndicator() const { return mAssetProgressIndicator; }
    HYProgressIndicator* overallProgressIndicator() const { return mOverallProgressIndicator; }
    QPushButton* pauseButton() const { return mPauseButton; }
    QPushButton* resumeButton() const { return mResumeButton; }

    void updateUIPreparingMessage(const QString& text);
    // Takes no events.
    void updateUIFromEvent(const CEvent& event);
    // Empty texts, both bars at 0, the overall one indeterminate, and the running state.
    void resetUI();
    void regionSpotterDidPause();
    void regionSpotterDidResume();

private:
    QPointer<QLabel> mPreparingMessageTextField;
    QPointer<QLabel> mSourceAssetTextField;
    QPointer<HYProgressIndicator> mAssetProgressIndicator;
    QPointer<HYProgressIndicator> mOverallProgressIndicator;
    QPointer<QPushButton> mPauseButton;
    QPointer<QPushButton> mResumeButton;
};
