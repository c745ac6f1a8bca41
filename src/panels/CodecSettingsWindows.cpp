#include "panels/CodecSettingsWindows.h"

#include "panels/CodecSettingsWindowSupport.h"
#include "toolbox/Assertion.h"
#include "views/CStringsTable.h"
#include "views/HYWindowController.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSlider>

int nearestBitRateIndex(const std::vector<SInt64>& rates, SInt64 rate)
{
    int nearest = -1;
    SInt64 nearestDistance = 0;
    for (int index = 0; index < int(rates.size()); ++index) {
        SInt64 distance = rates[index] > rate ? rates[index] - rate : rate - rates[index];
        // Strictly nearer only: on a tie the earlier, lower rate stays.
        if (nearest < 0 || distance < nearestDistance) {
            nearest = index;
            nearestDistance = distance;
        }
    }
    return nearest;
}

CodecSettingsWindow::CodecSettingsWindow(const QString& nibName)
{
    setObjectName(nibName);
}

void CodecSettingsWindow::addButtons(QBoxLayout* layout)
{
    auto* buttons = new QDialogButtonBox(this);
    mOKButton = buttons->addButton(codecsettings::text("okButtonTitle"), QDialogButtonBox::AcceptRole);
    mOKButton->setObjectName("mOKButton");
    mCancelButton =
        buttons->addButton(codecsettings::text("cancelButtonTitle"), QDialogButtonBox::RejectRole);
    mCancelButton->setObjectName("mCancelButton");
    layout->addWidget(buttons);
}

namespace codecsettings {

QString text(const char* key)
{
    return CStringsTable::getString(QStringLiteral("CodecSettingsWindows"), QString::fromLatin1(key));
}

QSlider* makeSlider(QWidget* parent, const char* objectName, int minimum, int maximum)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(objectName);
    slider->setRange(minimum, maximum);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(1);
    slider->setFocusPolicy(Qt::StrongFocus);
    slider->setMinimumWidth(160);
    return slider;
}

void setTabOrder(std::initializer_list<QWidget*> widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (previous != nullptr)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

bool runModal(CodecSettingsWindow* window)
{
    HYWindowController controller(window);
    controller.setOKButton(window->mOKButton);
    controller.setCancelButton(window->mCancelButton);
    return controller.runModalAndReturnClickedButtonTag() == HYWindowController::kModalOK;
}

CAudioTrackMediaInfo* audioTrack(const SCodecSettingsWindowContext& context)
{
    AssertFailIfNil(context.mAudioTrackMediaInfo);
    return context.mAudioTrackMediaInfo;
}

} // namespace codecsettings

void installCodecSettingsWindowHooks()
{
    SSettingsWindowHooks hooks = CSettingsWindowHooks::getHooks();
    hooks.mShowFLACEncoderSettings = showFLACAudioCodecSettings;
    hooks.mShowLAMESettings = showLAMEAudioCodecSettings;
    hooks.mShowVorbisSettings = showVorbisAudioCodecSettings;
    hooks.mShowAACSettings = showAACAudioCodecSettings;
    CSettingsWindowHooks::setHooks(hooks);
}
