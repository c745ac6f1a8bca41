// The base of the application's floating panels (the database progress panels): a tool window that paints
// the registry's window background, 'BGCo' of group 'WIND', and follows only that colour, as every
// HYWindow does.
#pragma once

#include "views/HYWindow.h"

class HYPanel : public HYWindow
{
public:
    // Panels and windows take their colours from the one registry set at launch.
    static void setColorRegistry(CColorRegistry* registry) { HYWindow::setColorRegistry(registry); }

    explicit HYPanel(QWidget* parent = nullptr) : HYWindow(parent, Qt::Tool) {}
};
