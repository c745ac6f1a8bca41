/*
 * Shows a modal window for the MP3 encoder settings of an audio track and stores what was chosen
 * back in the track. The entry function reads the track's settings data into a struct, loads the
 * controls from it, runs the window and, if it is accepted, copies the controls back before
 * writing the data to the track. The three bit rate pop-ups share one item list, so equal indexes
 * mean equal rates. The change handlers rely on this to keep the minimum at or below the bit rate
 * and the maximum at or above it, which needs the list in ascending order.
 */
#include "media/lame/CLAMEAudioCodec.h"
#include "media/lame/SLAMEAudioCodecSettings.h"
#include "panels/CodecSettingsWindowSupport.h"
#include "panels/PanelTexts.h"
#include "views/BoxAdditions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

using codecsettings::text;

namespace {

QComboBox* sPopUp(QWidget* parent, const char* objectName)
{
    auto* popUp = new QComboBox(parent);
    popUp->setObjectName(objectName);
    return popUp;
}

QCheckBox* sCheckBox(QWidget* parent, const char* objectName, const char* key)
{
    auto* box = new QCheckBox(text(key), parent);
    box->setObjectName(objectName);
    return box;
}

// The index of the item of the kbit/s rate; -1 when none carries it.
int sIndexOfKbps(const TPtrArray<const CMediaInfoBitrateInfo*>& items, UInt32 kbps)
{
    // Rates are compared in whole kbit/s after an integer division, so 128000 bit/s matches 128.
    // If two items share a rate, the first one wins.
    for (UInt32 index = 0; index < items.getCount(); ++index)
        if (items[index]->mBitsPerSecond / 1000 == kbps)
            return int(index);
    return -1;
}

} // namespace

// The window takes over the list it is given. Its order must not change while the window is open,
// since a pop-up index is used directly as an index into it.
LAMEAudioCodecSettingsWindow::LAMEAudioCodecSettingsWindow(TPtrArray<const CMediaInfoBitrateInfo*> items)
    : CodecSettingsWindow("LAMEAudioCodecUI"), mItems(std::move(items))
{
    setWindowTitle(text("lameWindowTitle"));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QFormLayout();
    mMethodPopUpButton = sPopUp(this, "mMethodPopUpButton");
    // The position of an entry is the value stored as the method: 0 constant, 1 average, 2
    // variable. Reordering them would change the meaning of stored settings and break the
    // comparisons in methodChanged.
    mMethodPopUpButton->addItems(
        {text("lameMethodConstant"), text("lameMethodAverage"), text("lameMethodVariable")});
    top->addRow(text("lameMethodLabel"), mMethodPopUpButton);
    layout->addLayout(top);

    mBitrateBox = new QGroupBox(text("lameBitRateBox"), this);
    mBitrateBox->setObjectName("mBitrateBox");
    auto* grid = new QGridLayout(mBitrateBox);
    mBitratePopUpButton = sPopUp(mBitrateBox, "mBitratePopUpButton");
    mBitrateMinimumEnabledCheckBox =
        sCheckBox(mBitrateBox, "mBitrateMinimumEnabledCheckBox", "lameMinimumCheckBox");
    mBitrateMinimumPopUpButton = sPopUp(mBitrateBox, "mBitrateMinimumPopUpButton");
    mBitrateMinimumStrictlyEnforcedCheckBox =
        sCheckBox(mBitrateBox, "mBitrateMinimumStrictlyEnforcedCheckBox", "lameStrictlyEnforcedCheckBox");
    mBitrateMaximumEnabledCheckBox =
        sCheckBox(mBitrateBox, "mBitrateMaximumEnabledCheckBox", "lameMaximumCheckBox");
    mBitrateMaximumPopUpButton = sPopUp(mBitrateBox, "mBitrateMaximumPopUpButton");
    // Each pop-up receives the complete list, even where a rate would break the limits; the change
    // handlers move the other pop-ups instead of removing items.
    for (QComboBox* popUp : {mBitratePopUpButton, mBitrateMinimumPopUpButton, mBitrateMaximumPopUpButton})
        for (UInt32 index = 0; index < mItems.getCount(); ++index)
            popUp->addItem(toQString(mItems[index]->mLabel));
    grid->addWidget(new QLabel(text("lameBitRateLabel"), mBitrateBox), 0, 0);
    grid->addWidget(mBitratePopUpButton, 0, 1);
    grid->addWidget(mBitrateMinimumEnabledCheckBox, 1, 0);
    grid->addWidget(mBitrateMinimumPopUpButton, 1, 1);
    grid->addWidget(mBitrateMinimumStrictlyEnforcedCheckBox, 1, 2);
    grid->addWidget(mBitrateMaximumEnabledCheckBox, 2, 0);
    grid->addWidget(mBitrateMaximumPopUpButton, 2, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(mBitrateBox);

    mQualityBox = new QGroupBox(text("lameQualityBox"), this);
    mQualityBox->setObjectName("mQualityBox");
    auto* qualityRow = new QHBoxLayout(mQualityBox);
    // The slider rises towards the highest quality, whereas the stored number falls, so it is
    // mirrored both on loading and on storing.
    mQualitySlider = codecsettings::makeSlider(mQualityBox, "mQualitySlider", 0, 9);
    qualityRow->addWidget(new QLabel(text("lameQualityLowest"), mQualityBox));
    qualityRow->addWidget(mQualitySlider, 1);
    qualityRow->addWidget(new QLabel(text("lameQualityHighest"), mQualityBox));
    layout->addWidget(mQualityBox);

    auto* options = new QFormLayout();
    mStereoModePopUpButton = sPopUp(this, "mStereoModePopUpButton");
    // Here too the position is the stored value: 0 automatic, 1 mono, 2 stereo, 3 joint.
    mStereoModePopUpButton->addItems({text("lameStereoAutomatic"), text("lameStereoMono"),
                                      text("lameStereoStereo"), text("lameStereoJoint")});
    options->addRow(text("lameStereoModeLabel"), mStereoModePopUpButton);
    mBitrateAllowSampleRateAdjustmentCheckBox =
        sCheckBox(this, "mBitrateAllowSampleRateAdjustmentCheckBox", "lameAllowSampleRateAdjustmentCheckBox");
    mAudioIsCopyrightedCheckBox = sCheckBox(this, "mAudioIsCopyrightedCheckBox", "lameCopyrightedCheckBox");
    mOriginalMaterialCheckBox = sCheckBox(this, "mOriginalMaterialCheckBox", "lameOriginalCheckBox");
    mEnforceStrictISOComplianceCheckBox =
        sCheckBox(this, "mEnforceStrictISOComplianceCheckBox", "lameStrictISOCheckBox");
    options->addRow(mBitrateAllowSampleRateAdjustmentCheckBox);
    options->addRow(mAudioIsCopyrightedCheckBox);
    options->addRow(mOriginalMaterialCheckBox);
    options->addRow(mEnforceStrictISOComplianceCheckBox);
    layout->addLayout(options);
    layout->addStretch(1);
    addButtons(layout);

    // The actions follow what a person chooses (activated, clicked), not the procedure setting the controls.
    connect(mMethodPopUpButton, &QComboBox::activated, this, [this] { methodChanged(); });
    // The three rate handlers set each other's pop-ups with setCurrentIndex, which does not emit
    // activated, so one adjustment cannot set off another in a loop.
    connect(mBitratePopUpButton, &QComboBox::activated, this, [this] { bitrateChanged(); });
    connect(mBitrateMinimumEnabledCheckBox, &QCheckBox::clicked, this,
            [this] { minimumBitrateEnabledChanged(); });
    connect(mBitrateMinimumPopUpButton, &QComboBox::activated, this, [this] { minimumBitrateChanged(); });
    connect(mBitrateMaximumEnabledCheckBox, &QCheckBox::clicked, this,
            [this] { maximumBitrateEnabledChanged(); });
    connect(mBitrateMaximumPopUpButton, &QComboBox::activated, this, [this] { maximumBitrateChanged(); });
}

// Constant leaves just the bit rate usable, average adds the two limits, and variable turns the
// rate box off and the quality box on. It reads the check boxes, so they must hold their final
// state before it is called.
void LAMEAudioCodecSettingsWindow::methodChanged()
{
    const int method = mMethodPopUpButton->currentIndex();
    const bool average = method == 1;
    // The box as a whole is switched first and the single controls after it, so that their finer
    // conditions have the last word.
    BoxAdditions::setEnabled(mBitrateBox, method != 2);
    mBitrateMinimumEnabledCheckBox->setEnabled(average);
    // A limit's pop-up needs both the average method and its own tick; going to another method and
    // back therefore restores it as it was.
    mBitrateMinimumPopUpButton->setEnabled(average && mBitrateMinimumEnabledCheckBox->isChecked());
    mBitrateMinimumStrictlyEnforcedCheckBox->setEnabled(average &&
                                                        mBitrateMinimumEnabledCheckBox->isChecked());
    mBitrateMaximumEnabledCheckBox->setEnabled(average);
    mBitrateMaximumPopUpButton->setEnabled(average && mBitrateMaximumEnabledCheckBox->isChecked());
    BoxAdditions::setEnabled(mQualityBox, method == 2);
}

// The chosen rate wins and the limits give way. With the minimum at index 5 and the maximum at 8,
// choosing index 3 pulls the minimum down to 3 and leaves the maximum. Limits that are switched
// off are moved too, so they already fit when they are ticked.
void LAMEAudioCodecSettingsWindow::bitrateChanged()
{
    const int rate = mBitratePopUpButton->currentIndex();
    if (mBitrateMinimumPopUpButton->currentIndex() > rate)
        mBitrateMinimumPopUpButton->setCurrentIndex(rate);
    if (mBitrateMaximumPopUpButton->currentIndex() < rate)
        mBitrateMaximumPopUpButton->setCurrentIndex(rate);
}

// The method need not be tested again: methodChanged leaves this check box enabled for average
// alone, and a disabled box sends no click.
void LAMEAudioCodecSettingsWindow::minimumBitrateEnabledChanged()
{
    const bool on = mBitrateMinimumEnabledCheckBox->isChecked();
    mBitrateMinimumPopUpButton->setEnabled(on);
    mBitrateMinimumStrictlyEnforcedCheckBox->setEnabled(on);
}

// The minimum wins here and pushes the others up. With the rate at index 4 and the maximum at 6, a
// new minimum of 7 moves both to 7.
void LAMEAudioCodecSettingsWindow::minimumBitrateChanged()
{
    const int minimum = mBitrateMinimumPopUpButton->currentIndex();
    if (mBitratePopUpButton->currentIndex() < minimum)
        mBitratePopUpButton->setCurrentIndex(minimum);
    if (mBitrateMaximumPopUpButton->currentIndex() < minimum)
        mBitrateMaximumPopUpButton->setCurrentIndex(minimum);
}

void LAMEAudioCodecSettingsWindow::maximumBitrateEnabledChanged()
{
    mBitrateMaximumPopUpButton->setEnabled(mBitrateMaximumEnabledCheckBox->isChecked());
}

// The mirror case: a lowered maximum pulls the rate and the minimum down with it, so a maximum of
// 2 with the rate at 4 and the minimum at 3 leaves all three at 2.
void LAMEAudioCodecSettingsWindow::maximumBitrateChanged()
{
    const int maximum = mBitrateMaximumPopUpButton->currentIndex();
    if (mBitratePopUpButton->currentIndex() > maximum)
        mBitratePopUpButton->setCurrentIndex(maximum);
    if (mBitrateMinimumPopUpButton->currentIndex() > maximum)
        mBitrateMinimumPopUpButton->setCurrentIndex(maximum);
}

void showLAMEAudioCodecSettings(const SCodecSettingsWindowContext& context, UInt32 mode)
{
    // This mode leaves at once, with the track neither read nor written.
    if (mode == 1)
        return;
    CAudioTrackMediaInfo* track = codecsettings::audioTrack(context);
    if (track == nullptr)
        return;
    // The struct is a working copy. Changes reach the track only through the setCodecSettings call
    // at the end.
    SLAMEAudioCodecSettings settings(track->getCodecSettings());
    if (mode == kShowSettingsWindowModal) {
        LAMEAudioCodecSettingsWindow window(CLAMEAudioCodec::getBitRateMenuItems(*track));
        // The list belongs to the window, so this reference, and the lambdas that capture it, hold
        // only while the window exists.
        const TPtrArray<const CMediaInfoBitrateInfo*>& items = window.bitRateItems();
        window.mMethodPopUpButton->setCurrentIndex(int(settings.mMethod));
        // A rate the list lacks leaves the pop-up at its first item, which OK then stores: the list is what
        // the encoder can make at this format.
        auto select = [&](QComboBox* popUp, UInt32 kbps) {
            // A rate of 0 means that a limit is off. It has no item to search for, so the pop-up
            // is put on the first one.
            const int index = kbps == 0 ? 0 : sIndexOfKbps(items, kbps);
            if (index >= 0)
                popUp->setCurrentIndex(index);
        };
        select(window.mBitratePopUpButton, settings.mBitRate);
        select(window.mBitrateMinimumPopUpButton, settings.mMinimumBitRate);
        select(window.mBitrateMaximumPopUpButton, settings.mMaximumBitRate);
        window.mBitrateAllowSampleRateAdjustmentCheckBox->setChecked(settings.mAllowSampleRateAdjustment);
        window.mBitrateMinimumStrictlyEnforcedCheckBox->setChecked(settings.mMinimumStrictlyEnforced);
        // Whether a limit is on is not stored separately; a rate other than 0 is what ticks the
        // box.
        window.mBitrateMinimumEnabledCheckBox->setChecked(settings.mMinimumBitRate != 0);
        window.mBitrateMaximumEnabledCheckBox->setChecked(settings.mMaximumBitRate != 0);
        // Stored 0 puts the slider at 9 and stored 2 puts it at 7. The cap at 9 keeps a larger
        // stored number, say 12, from giving a negative position.
        window.mQualitySlider->setValue(9 - int(std::min<UInt8>(settings.mQuality, 9)));
        window.mStereoModePopUpButton->setCurrentIndex(int(settings.mStereoMode));
        window.mAudioIsCopyrightedCheckBox->setChecked(settings.mCopyrighted);
        window.mOriginalMaterialCheckBox->setChecked(settings.mOriginal);
        window.mEnforceStrictISOComplianceCheckBox->setChecked(settings.mStrictISOCompliance);
        // Setting controls from code emits neither activated nor clicked, so the handlers are
        // called by hand once the controls are loaded.
        window.methodChanged();
        // This also gives an unused maximum a sensible start: loaded as 0 it sits on index 0, and
        // with the rate at index 8 it is raised to 8.
        window.bitrateChanged();
        // When the window is not accepted, this block is skipped and the struct keeps the values
        // it was read with.
        if (codecsettings::runModal(&window)) {
            // The kbit/s of the item at the index; what was stored when the pop-up has none selected.
            auto kbpsAt = [&](const QComboBox* popUp, UInt32 stored) {
                const int index = popUp->currentIndex();
                return index >= 0 && UInt32(index) < items.getCount()
                           ? items[UInt32(index)]->mBitsPerSecond / 1000
                           : stored;
            };
            // A pop-up without a selection reports -1, which as a UInt32 would be stored as
            // 4294967295; the old method is kept instead.
            if (window.mMethodPopUpButton->currentIndex() >= 0)
                settings.mMethod = UInt32(window.mMethodPopUpButton->currentIndex());
            // The rates are stored whatever the method is, so a choice made for constant or
            // average survives a change to variable.
            settings.mBitRate = kbpsAt(window.mBitratePopUpButton, settings.mBitRate);
            settings.mAllowSampleRateAdjustment =
                window.mBitrateAllowSampleRateAdjustmentCheckBox->isChecked();
            // An unticked limit is stored as 0, which is what leaves the box unticked the next
            // time. The rate its pop-up showed is not remembered.
            settings.mMinimumBitRate =
                window.mBitrateMinimumEnabledCheckBox->isChecked()
                    ? kbpsAt(window.mBitrateMinimumPopUpButton, settings.mMinimumBitRate)
                    : 0;
            settings.mMinimumStrictlyEnforced = window.mBitrateMinimumStrictlyEnforcedCheckBox->isChecked();
            settings.mMaximumBitRate =
                window.mBitrateMaximumEnabledCheckBox->isChecked()
                    ? kbpsAt(window.mBitrateMaximumPopUpButton, settings.mMaximumBitRate)
                    : 0;
            // The mirror of the loading step: slider 7 is stored as 2. The slider's range of 0 to
            // 9 keeps the result within 0 to 9.
            settings.mQuality = UInt8(9 - window.mQualitySlider->value());
            if (window.mStereoModePopUpButton->currentIndex() >= 0)
                settings.mStereoMode = UInt32(window.mStereoModePopUpButton->currentIndex());
            settings.mCopyrighted = window.mAudioIsCopyrightedCheckBox->isChecked();
            settings.mOriginal = window.mOriginalMaterialCheckBox->isChecked();
            settings.mStrictISOCompliance = window.mEnforceStrictISOComplianceCheckBox->isChecked();
        }
    }
    // This runs after a cancelled window too, and for modes that show no window; the data written
    // is then built from the values read above.
    track->setCodecSettings(settings.getData());
}
