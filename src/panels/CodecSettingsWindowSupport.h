// What the encoder settings windows share inside the panels: their texts, their sliders, and the modal
// run of a window with its OK and Cancel buttons.
#pragma once

#include "library/CAudioTrackMediaInfo.h"
#include "panels/CodecSettingsWindows.h"

#include <QString>

#include <initializer_list>

class QHBoxLayout;
class QSlider;
class QWidget;

namespace codecsettings {

// A text of the "CodecSettingsWindows" strings table.
QString text(const char* key);

// A horizontal slider of whole steps, reachable by Tab and moved by the arrow keys.
QSlider* makeSlider(QWidget* parent, const char* objectName, int minimum, int maximum);

// The value of the slider, written as a label beside it and kept up as it moves: the slider and its label
// in a row.
QHBoxLayout* sliderWithValue(QSlider* slider);

// Tab goes through the widgets in this order (the reading order of the window), then back to the first.
void setTabOrder(std::initializer_list<QWidget*> widgets);

// Centres, shows and runs the window modally; true for OK.
bool runModal(CodecSettingsWindow* window);

// The track the procedure edits; null (asserted) when the context has none.
CAudioTrackMediaInfo* audioTrack(const SCodecSettingsWindowContext& context);

} // namespace codecsettings
