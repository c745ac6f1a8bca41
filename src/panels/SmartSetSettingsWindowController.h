// Runs the smart-set editor modally on one set. The database calls it both for a new smart set and for
// editing one, and refills the set from its rules only when the editor answers that it changed it.
#pragma once

#include "views/HYWindowController.h"

class CMediaAssetSet;
class SmartSetSettingsWindow;

class SmartSetSettingsWindowController : public HYWindowController
{
public:
    // The controller owns its window.
    SmartSetSettingsWindowController();
    ~SmartSetSettingsWindowController() override;

    // A controller for one run: true when the user confirmed and the set was written.
    static bool runModalWithMediaAssetSetAndReturnIfModified(CMediaAssetSet* set);
    bool runModalWithMediaAssetSet(CMediaAssetSet* set);

    SmartSetSettingsWindow* settingsWindow() const { return mSettingsWindow; }

    // OK: the window's settings into the set, then the run ends confirmed. Cancel: the set is untouched.
    void ok();
    void cancel();

private:
    SmartSetSettingsWindow* mSettingsWindow;
};
