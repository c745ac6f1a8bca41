// Enabling or disabling every control of a box at once.
#pragma once

class QGroupBox;

namespace BoxAdditions {

// Every widget inside the box gets the flag; the box itself, and its title, stay as they are.
void setEnabled(QGroupBox* box, bool enabled);

} // namespace BoxAdditions
