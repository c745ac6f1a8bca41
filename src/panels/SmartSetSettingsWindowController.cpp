#include "panels/SmartSetSettingsWindowController.h"

#include "panels/SmartSetSettingsWindow.h"

#include <QPushButton>

SmartSetSettingsWindowController::SmartSetSettingsWindowController()
    : HYWindowController(new SmartSetSettingsWindow()),
      mSettingsWindow(static_cast<SmartSetSettingsWindow*>(window()))
{
    // OK collects the window's settings before the run ends, so it is not the plain confirming button;
    // it stays the default button that Return presses.
    connect(mSettingsWindow->okButton(), &QPushButton::clicked, this, &SmartSetSettingsWindowController::ok);
    mSettingsWindow->okButton()->setDefault(true);
    mSettingsWindow->okButton()->setAutoDefault(true);
    setCancelButton(mSettingsWindow->cancelButton());
}

SmartSetSettingsWindowController::~SmartSetSettingsWindowController()
{
    delete mSettingsWindow;
}

bool SmartSetSettingsWindowController::runModalWithMediaAssetSetAndReturnIfModified(CMediaAssetSet* set)
{
    SmartSetSettingsWindowController controller;
    return controller.runModalWithMediaAssetSet(set);
}

bool SmartSetSettingsWindowController::runModalWithMediaAssetSet(CMediaAssetSet* set)
{
    if (set == nullptr)
        return false;
    mSettingsWindow->setupWithMediaAssetSet(set);
    return runModalAndReturnClickedButtonTag() == kModalOK;
}

void SmartSetSettingsWindowController::ok()
{
    // Return reaches the default button even while the name is empty: such a set is not written.
    if (!mSettingsWindow->okButton()->isEnabled())
        return;
    mSettingsWindow->collectSettings();
    confirmModal();
}

void SmartSetSettingsWindowController::cancel()
{
    cancelModal();
}
