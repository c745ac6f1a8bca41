/*
 * Shows a modal window for a track's FLAC encoder parameters and stores the result in the track.
 * showFLACAudioCodecSettings reads the track's record, sets the preset slider, fills the other
 * controls, and after OK copies them back into the record. Moving the preset slider refills every
 * control below it through the same setupUIWithSettings that the first filling uses. Two pieces of
 * state tie the handlers together: mSettingUp silences them while code sets the controls, and
 * mSetUpOrders keeps the exact orders of sliders nobody has moved yet.
 */
#include "media/flac/FLACAudioCodecSettings.h"
#include "panels/CodecSettingsWindowSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

using codecsettings::text;

namespace {

// The block sizes the encoder takes at every rate while it keeps to the streamable subset.
constexpr UInt32 kBlockSizes[] = {192, 256, 512, 576, 1024, 1152, 2048, 2304, 4096, 4608};

} // namespace

FLACAudioCodecSettingsWindow::FLACAudioCodecSettingsWindow() : CodecSettingsWindow("FLACAudioCodecUI")
{
    setWindowTitle(text("flacWindowTitle"));
    auto* layout = new QVBoxLayout(this);

    // The preset first: it sets everything below it.
    mPresetSlider = codecsettings::makeSlider(this, "mPresetSlider", 0, 8);
    auto* presetRow = new QHBoxLayout();
    presetRow->addWidget(new QLabel(text("flacPresetFastest"), this));
    presetRow->addLayout(codecsettings::sliderWithValue(mPresetSlider), 1);
    presetRow->addWidget(new QLabel(text("flacPresetSmallest"), this));
    auto* presetForm = new QFormLayout();
    presetForm->addRow(text("flacPresetLabel"), presetRow);
    layout->addLayout(presetForm);

    auto* form = new QFormLayout();
    mBlockSizePopUpButton = new QComboBox(this);
    mBlockSizePopUpButton->setObjectName("mBlockSizePopUpButton");
    // Each item carries its size as data, so set-up and reading back go by the size and not by the
    // item's position; the list can change without touching them.
    for (UInt32 size : kBlockSizes)
        mBlockSizePopUpButton->addItem(text("flacBlockSizeItem").arg(size), QVariant::fromValue(size));
    form->addRow(text("flacBlockSizeLabel"), mBlockSizePopUpButton);
    mLinearPredictionConstantOrderSlider =
        codecsettings::makeSlider(this, "mLinearPredictionConstantOrderSlider", 0, 12);
    form->addRow(text("flacLPCOrderLabel"),
                 codecsettings::sliderWithValue(mLinearPredictionConstantOrderSlider));
    mMinimumResidualPartionOrderSlider =
        codecsettings::makeSlider(this, "mMinimumResidualPartionOrderSlider", 0, 8);
    form->addRow(text("flacMinimumPartitionOrderLabel"),
                 codecsettings::sliderWithValue(mMinimumResidualPartionOrderSlider));
    mMaximumResidualPartionOrderSlider =
        codecsettings::makeSlider(this, "mMaximumResidualPartionOrderSlider", 0, 8);
    form->addRow(text("flacMaximumPartitionOrderLabel"),
                 codecsettings::sliderWithValue(mMaximumResidualPartionOrderSlider));
    mDoMidSideCheckBox = new QCheckBox(text("flacMidSideCheckBox"), this);
    mDoMidSideCheckBox->setObjectName("mDoMidSideCheckBox");
    mDoAdaptiveMidSideCheckBox = new QCheckBox(text("flacAdaptiveMidSideCheckBox"), this);
    mDoAdaptiveMidSideCheckBox->setObjectName("mDoAdaptiveMidSideCheckBox");
    mDoExhaustiveModelSearchCheckBox = new QCheckBox(text("flacExhaustiveModelSearchCheckBox"), this);
    mDoExhaustiveModelSearchCheckBox->setObjectName("mDoExhaustiveModelSearchCheckBox");
    form->addRow(mDoMidSideCheckBox);
    form->addRow(mDoAdaptiveMidSideCheckBox);
    form->addRow(mDoExhaustiveModelSearchCheckBox);
    layout->addLayout(form);
    layout->addStretch(1);
    addButtons(layout);

    // valueChanged also fires when code calls setValue, so these slider handlers test mSettingUp
    // to tell a person's move from a filling. The mid-side handler needs no such test: it just
    // derives one enabled state from the other check box.
    connect(mPresetSlider, &QSlider::valueChanged, this, [this] { presetChanged(); });
    for (QSlider* slider : {mLinearPredictionConstantOrderSlider, mMinimumResidualPartionOrderSlider,
                            mMaximumResidualPartionOrderSlider})
        connect(slider, &QSlider::valueChanged, this, [this, slider] { sliderMoved(slider); });
    connect(mMinimumResidualPartionOrderSlider, &QSlider::valueChanged, this,
            [this] { minimumResidualPartitionOrderChanged(); });
    connect(mMaximumResidualPartionOrderSlider, &QSlider::valueChanged, this,
            [this] { maximumResidualPartitionOrderChanged(); });
    connect(mDoMidSideCheckBox, &QCheckBox::toggled, this, [this] { midSideChanged(); });
}

void FLACAudioCodecSettingsWindow::setupUIWithSettings(const SFLACAudioCodecSettings& settings)
{
    // The record's values as they stand, even partition orders out of order: the ordering rules are for
    // what a person does.
    mSettingUp = true;
    // findData gives -1 for a size that isn't in the list, such as 4000, and the pop-up then shows
    // no item. showFLACAudioCodecSettings takes that as a sign to leave the stored size alone.
    mBlockSizePopUpButton->setCurrentIndex(
        mBlockSizePopUpButton->findData(QVariant::fromValue(settings.mBlockSize)));
    mDoAdaptiveMidSideCheckBox->setChecked(settings.mLooseMidSideStereo);
    mDoExhaustiveModelSearchCheckBox->setChecked(settings.mExhaustiveModelSearch);
    mDoMidSideCheckBox->setChecked(settings.mMidSideStereo);
    // An order above a slider's range (the encoder takes more than the streamable subset, which the
    // sliders keep to) shows with the slider at its top and its own number beside it.
    mSetUpOrders.clear();
    const std::pair<QSlider*, UInt32> orders[] = {
        {mLinearPredictionConstantOrderSlider, settings.mMaxLPCOrder},
        {mMinimumResidualPartionOrderSlider, settings.mMinResidualPartitionOrder},
        {mMaximumResidualPartionOrderSlider, settings.mMaxResidualPartitionOrder},
    };
    // A stored order of 20 on the prediction slider puts it at 12, writes 20 beside it and
    // remembers 20. The label is set after the slider, so that the true number is what stays
    // there.
    for (const auto& [slider, order] : orders) {
        slider->setValue(int(std::min<UInt32>(order, UInt32(slider->maximum()))));
        if (auto* value = findChild<QLabel*>(slider->objectName() + "Value"))
            value->setText(QString::number(order));
        mSetUpOrders.emplace_back(slider, order);
    }
    mSettingUp = false;
    // Called directly because toggled isn't emitted when setChecked leaves the state as it was,
    // for instance when a new window's empty box is set to false.
    midSideChanged();
}

// Gives the order to store for a slider: the one it was filled with while nobody has moved it,
// otherwise its position. With a stored 20 shown at 12, an untouched slider gives 20; moved to 10
// and back to 12, it gives 12.
UInt32 FLACAudioCodecSettingsWindow::orderOfSlider(const QSlider* slider) const
{
    for (const auto& [setUpSlider, order] : mSetUpOrders)
        if (setUpSlider == slider)
            return order;
    return UInt32(slider->value());
}

// Drops the slider's remembered order, so that its position counts from now on. A slider pushed
// along by the partition order rules below comes through here too.
void FLACAudioCodecSettingsWindow::sliderMoved(QSlider* slider)
{
    if (mSettingUp)
        return;
    std::erase_if(mSetUpOrders, [slider](const auto& entry) { return entry.first == slider; });
}

void FLACAudioCodecSettingsWindow::midSideChanged()
{
    // libFLAC switches adaptively only between the mid-side and the left-right forms: without mid-side
    // stereo the adaptive choice does nothing.
    mDoAdaptiveMidSideCheckBox->setEnabled(mDoMidSideCheckBox->isChecked());
}

// Places the preset slider without applying the preset: mSettingUp makes presetChanged return at
// once, so the parameters aren't replaced. A level above 8 shows as 8.
void FLACAudioCodecSettingsWindow::setPresetLevel(UInt32 level)
{
    mSettingUp = true;
    mPresetSlider->setValue(int(std::min<UInt32>(level, UInt32(mPresetSlider->maximum()))));
    mSettingUp = false;
}

// Fills the controls from a new record with the chosen level applied, so edits made by hand since
// the last preset are lost from the window. The track's own record isn't touched before OK.
// Filling doesn't move the preset slider, so this doesn't call itself again.
void FLACAudioCodecSettingsWindow::presetChanged()
{
    if (mSettingUp)
        return;
    SFLACAudioCodecSettings settings;
    settings.mCompressionLevel = UInt32(mPresetSlider->value());
    settings.applyCompressionLevel(settings.mCompressionLevel);
    setupUIWithSettings(settings);
}

// Keeps the minimum from passing the maximum by taking the maximum along: with the maximum at 3,
// moving the minimum to 5 sets both to 5. That setValue runs the handler below, which finds them
// equal and stops.
void FLACAudioCodecSettingsWindow::minimumResidualPartitionOrderChanged()
{
    if (mSettingUp)
        return;
    if (mMinimumResidualPartionOrderSlider->value() > mMaximumResidualPartionOrderSlider->value())
        mMaximumResidualPartionOrderSlider->setValue(mMinimumResidualPartionOrderSlider->value());
}

// The same rule from the other side: with the minimum at 4, moving the maximum down to 2 brings
// the minimum to 2.
void FLACAudioCodecSettingsWindow::maximumResidualPartitionOrderChanged()
{
    if (mSettingUp)
        return;
    if (mMinimumResidualPartionOrderSlider->value() > mMaximumResidualPartionOrderSlider->value())
        mMinimumResidualPartionOrderSlider->setValue(mMaximumResidualPartionOrderSlider->value());
}

void showFLACAudioCodecSettings(const SCodecSettingsWindowContext& context, UInt32 mode)
{
    // This mode leaves the track as it is. Any other mode goes on to setCodecSettings at the end,
    // also without a window or after Cancel, and then stores the record as it was read.
    if (mode == 1)
        return;
    CAudioTrackMediaInfo* track = codecsettings::audioTrack(context);
    if (track == nullptr)
        return;
    SFLACAudioCodecSettings settings(track->getCodecSettings());
    if (mode == kShowSettingsWindowModal) {
        FLACAudioCodecSettingsWindow window;
        // The stored parameters, not the level's preset: a person may have changed them after choosing it.
        window.setPresetLevel(settings.mCompressionLevel);
        window.setupUIWithSettings(settings);
        if (codecsettings::runModal(&window)) {
            settings.mCompressionLevel = UInt32(window.mPresetSlider->value());
            settings.mMaxLPCOrder = window.orderOfSlider(window.mLinearPredictionConstantOrderSlider);
            // A stored size no item carries stays as it was.
            if (window.mBlockSizePopUpButton->currentIndex() >= 0)
                settings.mBlockSize = window.mBlockSizePopUpButton->currentData().toUInt();
            // A disabled check box keeps its check, so the adaptive choice is stored even while
            // mid-side stereo is off.
            settings.mLooseMidSideStereo = window.mDoAdaptiveMidSideCheckBox->isChecked();
            settings.mExhaustiveModelSearch = window.mDoExhaustiveModelSearchCheckBox->isChecked();
            settings.mMidSideStereo = window.mDoMidSideCheckBox->isChecked();
            settings.mMinResidualPartitionOrder =
                window.orderOfSlider(window.mMinimumResidualPartionOrderSlider);
            settings.mMaxResidualPartitionOrder =
                window.orderOfSlider(window.mMaximumResidualPartionOrderSlider);
        }
    }
    track->setCodecSettings(settings.getData());
}
