/*
 * Implements three sheets that edit normalising, the forced sample rate and the extension for
 * tails. Each constructor builds and connects the controls, set-up copies one part of the settings
 * into them, and collecting writes that part back; in between, the edits live in the sheet alone.
 * Set-up has to come before collecting, since it supplies the values, the selections and, where
 * needed, the slider maximum or time format. Slider values are the source for the level and time
 * texts, which are rewritten after each change. The sample-rate sheet instead keeps its two
 * candidate rates in media infos of its own.
 */
#include "panels/ProcessingSettingsSheets.h"

#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CFileMediaInfo.h"
#include "panels/CodecSettingsWindowSupport.h"
#include "panels/MediaFileFormatUIHelper.h"
#include "views/MenuAdditions.h"
#include "views/RadioButtonGroup.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

using namespace processsheets;

namespace {

constexpr char kTable[] = "ProcessSettingsSheets";
// Levels are linear, with 1.0 as full scale, the same reference the level text functions use.
constexpr double kFullScale = 1.0;
constexpr double kMaximumSilenceSeconds = 5.0;

QString sText(const char* key)
{
    return text(kTable, key);
}

} // namespace

// ---- Normalise ----

NormalizeSettingsWindow::NormalizeSettingsWindow()
    : SettingsSheetWindow("NormalizeSettingsWindow", sText("normalizeTitle"))
{
    auto* layout = new QVBoxLayout(this);
    // The order of the titles is tied to the method numbers: row 0 is method 1 and row 1 is method
    // 2, as selectedMethod and setupUIWithSettings assume.
    mMethodMatrix =
        new RadioMatrix(this, "mMethodMatrix", {sText("normalizeMethodPeak"), sText("normalizeMethodRMS")});
    auto* methodBox = new QGroupBox(sText("normalizeMethodTitle"), this);
    (new QVBoxLayout(methodBox))->addWidget(mMethodMatrix);
    layout->addWidget(methodBox);

    auto* levelBox = new QGroupBox(sText("normalizeLevelTitle"), this);
    auto* levelLayout = new QVBoxLayout(levelBox);
    mLevelRadioButtonGroup = new RadioButtonGroup(this);
    // The position of a key is the source number: the index of the chosen button is stored as
    // mSource unchanged. Reordering the keys would change what stored settings mean, and there has
    // to be a key for each of the kButtonCount buttons.
    const char* keys[] = {"normalizeLevelSpecific", "normalizeLevelLowest", "normalizeLevelAverage",
                          "normalizeLevelHighest"};
    for (int index = 0; index < RadioButtonGroup::kButtonCount; ++index) {
        auto* button = new QRadioButton(sText(keys[index]), levelBox);
        button->setObjectName(QStringLiteral("mLevelRadioButton%1").arg(index));
        // Radio buttons with the same parent exclude each other in Qt by default; this is switched
        // off so that the choice is left to the group object.
        button->setAutoExclusive(false);
        mLevelRadioButtonGroup->setRadioButton(index, button);
        levelLayout->addWidget(button);
        if (index == 0) {
            // The specific level's controls sit under its button.
            mLevelSpecificValueSlider = makeRealSlider(levelBox, "mLevelSpecificValueSlider", kFullScale);
            // The level is set with the slider; the two texts only show it, so they are plain text rather
            // than boxes that look as if they took typing.
            mLevelSpecificValueDBTextField = makeValueLabel(levelBox, "mLevelSpecificValueDBTextField", 80);
            mLevelSpecificValuePercentTextField =
                makeValueLabel(levelBox, "mLevelSpecificValuePercentTextField", 80);
            auto* row = new QHBoxLayout();
            row->addSpacing(20);
            row->addWidget(mLevelSpecificValueSlider, 1);
            row->addWidget(mLevelSpecificValueDBTextField);
            row->addWidget(mLevelSpecificValuePercentTextField);
            levelLayout->addLayout(row);
        }
    }
    layout->addWidget(levelBox);
    layout->addStretch(1);
    addButtons(layout);

    mMethodMatrix->setChangeProc([this] { methodChanged(); });
    // Sent for moves by a person and by code alike, so the texts also follow a change of step made
    // by set-up or by a new method.
    connect(mLevelSpecificValueSlider, &QSlider::valueChanged, this,
            [this] { levelSpecificValueSliderChanged(); });
    // Puts the slider between the first and second level buttons, matching the layout. addButtons
    // has to come first, as it creates the OK and Cancel buttons listed here.
    codecsettings::setTabOrder(
        {mMethodMatrix->button(0), mMethodMatrix->button(1),
         static_cast<QWidget*>(mLevelRadioButtonGroup->radioButton(0)), mLevelSpecificValueSlider,
         static_cast<QWidget*>(mLevelRadioButtonGroup->radioButton(1)),
         static_cast<QWidget*>(mLevelRadioButtonGroup->radioButton(2)),
         static_cast<QWidget*>(mLevelRadioButtonGroup->radioButton(3)), mOKButton, mCancelButton});
}

// Methods count from 1 and rows from 0, so no chosen row gives 0, which is no method of this
// sheet. methodChanged runs only after a click has chosen a row, and collectUIToSettings checks
// for a row itself.
SInt32 NormalizeSettingsWindow::selectedMethod() const
{
    return mMethodMatrix->selectedRow() + 1;
}

void NormalizeSettingsWindow::setupUIWithSettings(const CMediaAssetProcessSettings* settings)
{
    const CNormalizeSettings& normalize = settings->mNormalizeSettings;
    mMethodMatrix->selectRow(normalize.mMethod - 1);
    mLevelRadioButtonGroup->selectButtonAtIndex(normalize.mSource);
    // The maximum depends on the method and has to be set before the level. The other way round,
    // the level would be clamped to the maximum of the previous set-up: a target of 1.5 against an
    // old maximum of 1 would be kept as 1.
    setRealSliderMaximum(mLevelSpecificValueSlider,
                         CNormalizeSettings::getMaximumTargetLevel(normalize.mMethod));
    setRealSliderValue(mLevelSpecificValueSlider, normalize.mTargetLevel);
    // The handler is given by its name as text, so renaming the method means changing this string
    // too.
    mLevelRadioButtonGroup->setTarget(this, "levelRadioButtonGroupChanged");
    // Called directly so that the level controls are enabled or disabled to match the stored
    // source from the start.
    levelRadioButtonGroupChanged(mLevelRadioButtonGroup);
    // Needed although the slider has a handler: if the new level falls on the step where the
    // slider already stands, Qt sends no valueChanged and the texts would keep their old content.
    levelSpecificValueSliderChanged();
}

// The specific level can be changed only while its own button is chosen. Disabling leaves the
// slider's value alone, so it is back when the button is chosen again.
void NormalizeSettingsWindow::levelRadioButtonGroupChanged(QObject*)
{
    const bool specific =
        mLevelRadioButtonGroup->indexOfSelectedButton() == CNormalizeSettings::kSourceTargetLevel;
    enableAll(
        {mLevelSpecificValueSlider, mLevelSpecificValueDBTextField, mLevelSpecificValuePercentTextField},
        specific);
}

// The level keeps its real value when the range changes, so the slider may jump; only a level
// above the new maximum is lowered to it. The texts are then refreshed directly, because the step
// may have stayed the same.
void NormalizeSettingsWindow::methodChanged()
{
    setRealSliderMaximum(mLevelSpecificValueSlider,
                         CNormalizeSettings::getMaximumTargetLevel(selectedMethod()));
    levelSpecificValueSliderChanged();
}

void NormalizeSettingsWindow::levelSpecificValueSliderChanged()
{
    const double level = realSliderValue(mLevelSpecificValueSlider);
    mLevelSpecificValueDBTextField->setText(decibelText(level));
    mLevelSpecificValuePercentTextField->setText(percentText(level));
}

void NormalizeSettingsWindow::collectUIToSettings(CMediaAssetProcessSettings* settings)
{
    CNormalizeSettings& normalize = settings->mNormalizeSettings;
    // With no row chosen, which happens when the stored method matches neither row, the stored
    // method is kept; otherwise selectedMethod would write 0.
    if (mMethodMatrix->selectedRow() >= 0)
        normalize.mMethod = selectedMethod();
    normalize.mSource = mLevelRadioButtonGroup->indexOfSelectedButton();
    // Written whichever source is chosen, so the specific level is remembered while another source
    // is in use. If the slider was not moved, this is the level set-up put there, within the
    // range.
    normalize.mTargetLevel = Float32(realSliderValue(mLevelSpecificValueSlider));
}

// ---- Forced sample rate ----

ForceSampleRateSettingsWindow::ForceSampleRateSettingsWindow()
    : SettingsSheetWindow("ForceSampleRateSettingsWindow", sText("forceSampleRateTitle"))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(sText("forceSampleRateMessage"), this));
    mMatrix =
        new RadioMatrix(this, "mMatrix", {sText("forceSampleRatePreSRC"), sText("forceSampleRatePostSRC")});
    mPreSRCSampleRatePopUpButton = new HYPopUpButton(this);
    mPreSRCSampleRatePopUpButton->setObjectName("mPreSRCSampleRatePopUpButton");
    mPostSRCSampleRatePopUpButton = new HYPopUpButton(this);
    mPostSRCSampleRatePopUpButton->setObjectName("mPostSRCSampleRatePopUpButton");
    // Each row with its own pop-up beside it.
    auto* grid = new QFormLayout();
    // Takes the two buttons out of the matrix's own layout. The matrix still holds pointers to
    // them and their click handlers stay connected, so it goes on keeping the choice to one row.
    grid->addRow(mMatrix->button(0), mPreSRCSampleRatePopUpButton);
    grid->addRow(mMatrix->button(1), mPostSRCSampleRatePopUpButton);
    // Its rows sit beside their pop-ups; the matrix keeps only their choice.
    mMatrix->hide();
    // Joining the window's layout makes the two buttons children of the window. Only because of
    // that do they stay visible while the matrix they were created in is hidden.
    layout->addLayout(grid);
    layout->addStretch(1);
    addButtons(layout);

    // Each pop-up has a helper of its own because a helper is set up with one media info, and the
    // two rates are edited independently. The sample-rate pop-up is the only control assigned to
    // it here.
    mPreSRCFileFormatUIHelper = new MediaFileFormatUIHelper(this);
    mPreSRCFileFormatUIHelper->setObjectName("mPreSRCFileFormatUIHelper");
    mPreSRCFileFormatUIHelper->mSampleRatePopUpButton = mPreSRCSampleRatePopUpButton;
    mPostSRCFileFormatUIHelper = new MediaFileFormatUIHelper(this);
    mPostSRCFileFormatUIHelper->setObjectName("mPostSRCFileFormatUIHelper");
    mPostSRCFileFormatUIHelper->mSampleRatePopUpButton = mPostSRCSampleRatePopUpButton;
    codecsettings::setTabOrder({mMatrix->button(0), mPreSRCSampleRatePopUpButton, mMatrix->button(1),
                                mPostSRCSampleRatePopUpButton, mOKButton, mCancelButton});
}

// Defined here, where CFileMediaInfo is a complete type, as the unique_ptr members require to
// delete what they hold.
ForceSampleRateSettingsWindow::~ForceSampleRateSettingsWindow() = default;

void ForceSampleRateSettingsWindow::setupUIWithSettings(const CMediaAssetProcessSettings* settings)
{
    mMatrix->selectRow(settings->mForceSampleRateOption);
    struct SPopUp
    {
        // A reference to the window's own member, so that the info created in the loop below is
        // kept by the window after the loop ends.
        std::unique_ptr<CFileMediaInfo>& mInfo;
        MediaFileFormatUIHelper* mHelper;
    };
    for (SPopUp popUp : {SPopUp{mPreSRCFileMediaInfo, mPreSRCFileFormatUIHelper},
                         SPopUp{mPostSRCFileMediaInfo, mPostSRCFileFormatUIHelper}}) {
        // The infos are made at the first set-up and used again by later ones. They describe no
        // real file: the single audio track is there to carry a sample rate, and the accesses to
        // track 0 here and in collectUIToSettings depend on it.
        if (popUp.mInfo == nullptr) {
            popUp.mInfo = std::make_unique<CFileMediaInfo>(nullptr);
            popUp.mInfo->setFileTypeID('AIFF');
            popUp.mInfo->addAudioTrackMediaInfo()->setCodecTypeID('NONE');
        }
        // Both infos start from the one stored rate, so changing the row before touching a pop-up
        // keeps that rate. It is set before the helper receives the info, so that the helper
        // starts from the current rate.
        popUp.mInfo->getAudioTrackMediaInfoAtIndex(0)->setSampleRate(settings->mForceSampleRateSampleRate);
        popUp.mHelper->setupWithFileMediaInfo(popUp.mInfo.get(), false, false, true, false);
    }
}

void ForceSampleRateSettingsWindow::collectUIToSettings(CMediaAssetProcessSettings* settings)
{
    // Anything but the second row counts as the rate before conversion, so a sheet without a
    // chosen row stores kForceSampleRatePreSRC.
    const bool post = mMatrix->selectedRow() == CMediaAssetProcessSettings::kForceSampleRatePostSRC;
    settings->mForceSampleRateOption = post ? CMediaAssetProcessSettings::kForceSampleRatePostSRC
                                            : CMediaAssetProcessSettings::kForceSampleRatePreSRC;
    // The rate is taken from the info belonging to the chosen row, not from the pop-up; a rate
    // picked in the other row is dropped. Before the first set-up there is no info, and the stored
    // rate stays.
    const CFileMediaInfo* info = post ? mPostSRCFileMediaInfo.get() : mPreSRCFileMediaInfo.get();
    if (info != nullptr)
        settings->mForceSampleRateSampleRate = info->getAudioTrackMediaInfoAtIndex(0)->getSampleRate();
}

// ---- Extend for tails ----

ExtendAudioToKeepTailsSettingsWindow::ExtendAudioToKeepTailsSettingsWindow()
    : SettingsSheetWindow("ExtendAudioToKeepTailsSettingsWindow", sText("tailsTitle"))
{
    auto* layout = new QVBoxLayout(this);
    // The row number is stored as mMode without a shift, unlike the method of the normalise sheet.
    // updateUI relies on row 1 being the detection of silence.
    mModeMatrix =
        new RadioMatrix(this, "mModeMatrix", {sText("tailsModeReported"), sText("tailsModeDetectSilence")});
    layout->addWidget(mModeMatrix);

    auto* grid = new QGridLayout();
    grid->setContentsMargins(20, 0, 0, 0);
    mDetectSilenceSilenceThresholdTitleTextField =
        makeLabel(this, "mDetectSilenceSilenceThresholdTitleTextField", sText("tailsThresholdTitle"));
    SliderRow threshold = makeSliderRow(this, "mDetectSilenceSilenceThreshold", kFullScale,
                                        "mDetectSilenceSilenceThresholdDBTextField");
    mDetectSilenceSilenceThresholdSlider = threshold.mSlider;
    mDetectSilenceSilenceThresholdSliderMinTextField = threshold.mMinimum;
    mDetectSilenceSilenceThresholdSliderMaxTextField = threshold.mMaximum;
    mDetectSilenceSilenceThresholdDBTextField = threshold.mField;
    mDetectSilenceSilenceThresholdPercentTextField =
        makeField(this, "mDetectSilenceSilenceThresholdPercentTextField");
    // The percentage field goes in as an extra and so lands in column 5, right after the decibel
    // field; both show the value of the same slider.
    addSliderRow(grid, 0, mDetectSilenceSilenceThresholdTitleTextField, threshold,
                 {mDetectSilenceSilenceThresholdPercentTextField});
    mDetectSilenceMinimumSilenceDurationTitleTextField =
        makeLabel(this, "mDetectSilenceMinimumSilenceDurationTitleTextField", sText("tailsDurationTitle"));
    SliderRow duration = makeSliderRow(this, "mDetectSilenceMinimumSilenceDuration", kMaximumSilenceSeconds,
                                       "mDetectSilenceMinimumSilenceDurationTextField");
    mDetectSilenceMinimumSilenceDurationSlider = duration.mSlider;
    mDetectSilenceMinimumSilenceDurationSliderMinTextField = duration.mMinimum;
    mDetectSilenceMinimumSilenceDurationSliderMaxTextField = duration.mMaximum;
    mDetectSilenceMinimumSilenceDurationTextField = duration.mField;
    addSliderRow(grid, 1, mDetectSilenceMinimumSilenceDurationTitleTextField, duration);
    layout->addLayout(grid);
    layout->addStretch(1);
    addButtons(layout);

    mModeMatrix->setChangeProc([this] { updateUI(); });
    connect(mDetectSilenceSilenceThresholdSlider, &QSlider::valueChanged, this, [this] { updateUI(); });
    connect(mDetectSilenceMinimumSilenceDurationSlider, &QSlider::valueChanged, this, [this] { updateUI(); });
    // The three fields are read when editing finishes, not at each keystroke, since reading one
    // rewrites the texts and would disturb half-typed input. updateUI fills the fields with
    // setText, which does not send editingFinished, so the handlers do not set each other off.
    connect(mDetectSilenceSilenceThresholdDBTextField, &QLineEdit::editingFinished, this,
            [this] { silenceThresholdDBTextFieldChanged(); });
    connect(mDetectSilenceSilenceThresholdPercentTextField, &QLineEdit::editingFinished, this,
            [this] { silenceThresholdPercentTextFieldChanged(); });
    connect(mDetectSilenceMinimumSilenceDurationTextField, &QLineEdit::editingFinished, this,
            [this] { minimumSilenceDurationTextFieldChanged(); });
    codecsettings::setTabOrder(
        {mModeMatrix->button(0), mModeMatrix->button(1), mDetectSilenceSilenceThresholdSlider,
         mDetectSilenceSilenceThresholdDBTextField, mDetectSilenceSilenceThresholdPercentTextField,
         mDetectSilenceMinimumSilenceDurationSlider, mDetectSilenceMinimumSilenceDurationTextField, mOKButton,
         mCancelButton});
}

void ExtendAudioToKeepTailsSettingsWindow::setupUIWithSettings(const CMediaAssetProcessSettings* settings)
{
    const CExtendAudioForTailsSettings& tails = settings->mExtendAudioForTailsSettings;
    // The rate and the format word have to be known before a slider is set: moving one runs
    // updateUI at once, which writes the duration text with both.
    mSampleRate = outputSampleRate(settings);
    mCurrentTimeInfoFlags = preferredTimeFormatWord();
    // Works on a copy, because the settings passed in are constant and the rate is only needed
    // here for the conversion to seconds.
    CTimeInfo minimumSilence = tails.mMinSilenceDur;
    minimumSilence.setSampleRate(mSampleRate);
    mModeMatrix->selectRow(tails.mMode);
    // No maximum is set here, as both ranges are fixed in the constructor: full scale for the
    // threshold and 5 seconds for the duration. Stored values beyond them are clamped.
    setRealSliderValue(mDetectSilenceSilenceThresholdSlider, tails.mSilenceThreshold);
    mDetectSilenceSilenceThresholdSliderMinTextField->setText(decibelText(0) + " / " + percentText(0));
    mDetectSilenceSilenceThresholdSliderMaxTextField->setText(decibelText(kFullScale) + " / " +
                                                              percentText(kFullScale));
    setRealSliderValue(mDetectSilenceMinimumSilenceDurationSlider, minimumSilence.getSecondCount());
    mDetectSilenceMinimumSilenceDurationSliderMinTextField->setText(
        timeText(0, mSampleRate, mCurrentTimeInfoFlags));
    mDetectSilenceMinimumSilenceDurationSliderMaxTextField->setText(
        timeText(kMaximumSilenceSeconds, mSampleRate, mCurrentTimeInfoFlags));
    // Covers the case where neither slider changed its step and so sent no signal; the enabling
    // and the texts still have to match the new settings.
    updateUI();
}

// Reads the matrix and the sliders and writes only enabled states and texts. As it does not move a
// slider, it can be run from valueChanged without calling itself again.
void ExtendAudioToKeepTailsSettingsWindow::updateUI()
{
    const bool detect = mModeMatrix->selectedRow() == 1;
    enableAll({mDetectSilenceSilenceThresholdTitleTextField, mDetectSilenceSilenceThresholdSlider,
               mDetectSilenceSilenceThresholdSliderMinTextField,
               mDetectSilenceSilenceThresholdSliderMaxTextField, mDetectSilenceSilenceThresholdDBTextField,
               mDetectSilenceSilenceThresholdPercentTextField,
               mDetectSilenceMinimumSilenceDurationTitleTextField, mDetectSilenceMinimumSilenceDurationSlider,
               mDetectSilenceMinimumSilenceDurationSliderMinTextField,
               mDetectSilenceMinimumSilenceDurationSliderMaxTextField,
               mDetectSilenceMinimumSilenceDurationTextField},
              detect);
    const double threshold = realSliderValue(mDetectSilenceSilenceThresholdSlider);
    mDetectSilenceSilenceThresholdDBTextField->setText(decibelText(threshold));
    mDetectSilenceSilenceThresholdPercentTextField->setText(percentText(threshold));
    mDetectSilenceMinimumSilenceDurationTextField->setText(timeText(
        realSliderValue(mDetectSilenceMinimumSilenceDurationSlider), mSampleRate, mCurrentTimeInfoFlags));
}

// The typed level goes into the slider, which clamps it, and the texts are then written from the
// slider. The direct updateUI call matters when the slider does not move: a level above full scale
// typed while it already stands at the end sends no signal, yet the field has to return to the
// value in force.
void ExtendAudioToKeepTailsSettingsWindow::silenceThresholdDBTextFieldChanged()
{
    setRealSliderValue(mDetectSilenceSilenceThresholdSlider,
                       levelFromText(mDetectSilenceSilenceThresholdDBTextField->text()));
    updateUI();
}

void ExtendAudioToKeepTailsSettingsWindow::silenceThresholdPercentTextFieldChanged()
{
    // The added sign makes levelFromText take the text as a percentage: "50" is passed on as "50%"
    // and not as 50 decibels.
    setRealSliderValue(mDetectSilenceSilenceThresholdSlider,
                       levelFromText(mDetectSilenceSilenceThresholdPercentTextField->text() + "%"));
    updateUI();
}

void ExtendAudioToKeepTailsSettingsWindow::minimumSilenceDurationTextFieldChanged()
{
    // Read with the same rate and format word the field was written with. The result is held
    // between 0 and 5 seconds: 7 seconds gives a fraction of 1.4, which becomes 1, and the field
    // then shows 5 seconds.
    setRealSliderValue(mDetectSilenceMinimumSilenceDurationSlider,
                       secondsFromTimeText(mDetectSilenceMinimumSilenceDurationTextField->text(), mSampleRate,
                                           mCurrentTimeInfoFlags));
    updateUI();
}

void ExtendAudioToKeepTailsSettingsWindow::collectUIToSettings(CMediaAssetProcessSettings* settings)
{
    CExtendAudioForTailsSettings& tails = settings->mExtendAudioForTailsSettings;
    // With no row chosen the stored mode is kept, so -1 is not written into the settings.
    if (mModeMatrix->selectedRow() >= 0)
        tails.mMode = mModeMatrix->selectedRow();
    // The threshold and the duration are stored in either mode, so they are still there when
    // detection is chosen again later.
    tails.mSilenceThreshold = Float32(realSliderValue(mDetectSilenceSilenceThresholdSlider));
    // Built from seconds alone; set-up applies the output's rate to its own copy each time the
    // sheet is filled.
    tails.mMinSilenceDur = CTimeInfo(Float32(realSliderValue(mDetectSilenceMinimumSilenceDurationSlider)));
}
