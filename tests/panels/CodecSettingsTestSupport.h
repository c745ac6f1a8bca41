// What the tests of the encoder settings windows share: a procedure run with its window shown, and a
// pop-up choice made as a person makes it.
#pragma once

#include "PanelsTestSupport.h"
#include "panels/CodecSettingsWindows.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include <functional>

namespace codecsettingstest {

using Procedure = void (*)(const SCodecSettingsWindowContext&, UInt32);

// Calls open, which shows a modal window of that class and returns when it closes; act gets the window
// once it is up and ends it.
template <typename Window>
void actOnModal(const std::function<void()>& open, const std::function<void(Window*)>& act)
{
    bool acted = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(uitest::pumpUntil([] {
            auto* window = dynamic_cast<Window*>(QApplication::activeModalWidget());
            return window != nullptr && window->isVisible();
        }));
        acted = true;
        act(dynamic_cast<Window*>(QApplication::activeModalWidget()));
    });
    open();
    EXPECT_TRUE(acted);
}

// Runs the procedure in the modal mode; act gets the window once it is up and ends it.
template <typename Window>
void runModal(Procedure procedure, const SCodecSettingsWindowContext& context,
              const std::function<void(Window*)>& act)
{
    actOnModal<Window>([&] { procedure(context, kShowSettingsWindowModal); }, act);
}

// The item, then the pop-up's action.
inline void choose(QComboBox* popUp, int index)
{
    popUp->setCurrentIndex(index);
    emit popUp->activated(index);
}

} // namespace codecsettingstest
