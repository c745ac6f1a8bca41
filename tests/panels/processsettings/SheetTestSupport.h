// What the tests of the panel's settings sheets share: typing into a field as a person ends an entry, the
// item of a menu with a tag found through its submenus, the time text the preferred units give, and the
// check that Tab reaches every control of a window.
#pragma once

#include "ProcessSettingsPanelTestSupport.h"
#include "framework/CTimeInfo.h"
#include "library/CAudioDisplaySettings.h"
#include "panels/PanelTexts.h"
#include "views/MenuAdditions.h"

#include <QLineEdit>
#include <QMenu>

namespace processsettingstest {

inline void type(QLineEdit* field, const QString& text)
{
    field->setText(text);
    emit field->editingFinished();
}

inline QAction* itemWithTag(const QMenu* menu, qint64 tag)
{
    for (QAction* item : menu->actions()) {
        if (item->menu() != nullptr) {
            if (QAction* inner = itemWithTag(item->menu(), tag))
                return inner;
        } else if (!item->isSeparator() && MenuAdditions::tag(item) == tag)
            return item;
    }
    return nullptr;
}

// The seconds as the preferred time units show them, without unit letters.
inline QString timeTextOf(double seconds, Float32 sampleRate = 44100.0f)
{
    CTimeInfo time{Float32(seconds)};
    time.setSampleRate(sampleRate);
    return toQString(time.getString(
        CAudioDisplaySettings::getTimeInfoFlagsForUnits(CAudioDisplaySettings::getDefaultHUnits(), false)));
}

// Every control of the shown window that takes focus by Tab and is enabled lies on the Tab chain from
// its first control.
inline void expectTabReachesEveryControl(QWidget* window, QWidget* first)
{
    const QList<QWidget*> chain = tabChain(first, 1000);
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isVisible() && widget->isEnabled() &&
            widget->window() == window) {
            EXPECT_TRUE(chain.contains(widget))
                << window->objectName().toStdString() << ": " << widget->objectName().toStdString() << " "
                << widget->metaObject()->className();
        }
    }
}

} // namespace processsettingstest
