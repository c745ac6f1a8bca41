/*
 * Supplies the parts the encoder settings windows have in common and puts the windows' procedures
 * into the engine's hook table. A window builds its sliders with makeSlider and sliderWithValue
 * and its buttons with addButtons. runModal hands those buttons to a HYWindowController and
 * reduces the outcome to a bool, so addButtons must have run first: until then both button
 * pointers are null.
 */
#include "panels/CodecSettingsWindows.h"

#include "panels/CodecSettingsWindowSupport.h"
#include "toolbox/Assertion.h"
#include "views/CStringsTable.h"
#include "views/HYWindowController.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace {

// Gives a slider's value label the slider's enabled state whenever that changes.
class SliderValueEnabler : public QObject
{
public:
    // The label is also the QObject parent, so the filter dies with it and mValue cannot dangle;
    // Qt drops a deleted filter from the slider by itself.
    explicit SliderValueEnabler(QLabel* value) : QObject(value), mValue(value) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends EnabledChange once the new state is set, and also when a parent widget is what
        // got disabled, so isEnabled() is current here.
        if (event->type() == QEvent::EnabledChange)
            mValue->setEnabled(static_cast<QWidget*>(watched)->isEnabled());
        // False passes the event on, so the slider still does its own handling of the change.
        return false;
    }

private:
    QLabel* mValue;
};

} // namespace

int nearestBitRateIndex(const std::vector<SInt64>& rates, SInt64 rate)
{
    // -1 also means that nothing has been compared yet, so the first rate is taken whatever its
    // distance. With rates 64, 96, 128 and a rate of 80, index 0 is taken at distance 16; 96 is
    // just as far and doesn't replace it.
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
    // Qt's default page step is 10, which would cross a short range in one Page Up or groove
    // click.
    slider->setPageStep(1);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(1);
    slider->setFocusPolicy(Qt::StrongFocus);
    slider->setMinimumWidth(160);
    return slider;
}

// The slider needs its parent, name and range beforehand: the label takes over the parent and
// derives its name. The returned row belongs to nobody until the caller adds it to a layout.
QHBoxLayout* sliderWithValue(QSlider* slider)
{
    auto* row = new QHBoxLayout();
    auto* value = new QLabel(QString::number(slider->value()), slider->parentWidget());
    value->setObjectName(slider->objectName() + "Value");
    // Room for two digits, so the slider keeps its width when the value goes from 9 to 10.
    value->setMinimumWidth(value->fontMetrics().horizontalAdvance("88"));
    QObject::connect(slider, &QSlider::valueChanged, value, [value](int v) { value->setNum(v); });
    // The value is the slider's: it looks as enabled as the slider does.
    value->setEnabled(slider->isEnabled());
    slider->installEventFilter(new SliderValueEnabler(value));
    row->addWidget(slider, 1);
    row->addWidget(value);
    return row;
}

void setTabOrder(std::initializer_list<QWidget*> widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        // The first widget has no predecessor; A, B, C gives the links A to B and B to C.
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
    // Starts from the current table because setHooks takes a whole one; a fresh struct would lose
    // the entries not set below.
    SSettingsWindowHooks hooks = CSettingsWindowHooks::getHooks();
    hooks.mShowFLACEncoderSettings = showFLACAudioCodecSettings;
    hooks.mShowLAMESettings = showLAMEAudioCodecSettings;
    hooks.mShowVorbisSettings = showVorbisAudioCodecSettings;
    hooks.mShowAACSettings = showAACAudioCodecSettings;
    CSettingsWindowHooks::setHooks(hooks);
}
