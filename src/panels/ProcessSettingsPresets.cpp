// The process-settings panel's presets: the pop-up that applies a preset and shows the one the settings
// equal, and the action menu that creates, updates and manages presets.
#include "jobs/settings/CMediaAssetProcessSettingsPreset.h"
#include "media/files/CMediaFileRegistry.h"
#include "panels/Droplet.h"
#include "panels/MediaAssetProcessSettingsViewController.h"
#include "panels/PanelTexts.h"
#include "panels/PresetSheets.h"
#include "views/CPresenter.h"
#include "views/CStringsTable.h"
#include "views/HYAlert.h"
#include "views/HYTextField.h"
#include "views/MenuAdditions.h"

#include <QMenu>

namespace {

const QString kTable = QStringLiteral("MediaAssetProcessSettingsView");

// Compares addresses only and does not look into the preset, so it can be asked about a pointer
// whose preset may already be gone. The count is read again on each pass.
bool sStillListed(const CMediaAssetProcessSettingsPreset* preset)
{
    for (UInt32 i = 0; i < CMediaAssetProcessSettingsPreset::getPresetCount(); i++)
        if (CMediaAssetProcessSettingsPreset::getPresetAtIndex(i) == preset)
            return true;
    return false;
}

} // namespace

// The result keeps the order of the program-wide list but can be shorter, so a position in it is
// not an index for getPresetAtIndex. The pop-up shows exactly these presets after its first item;
// code that turns a pop-up index into a preset has to go through this vector.
std::vector<CMediaAssetProcessSettingsPreset*> MediaAssetProcessSettingsViewController::listedPresets()
{
    std::vector<CMediaAssetProcessSettingsPreset*> listed;
    const UInt32 count = CMediaAssetProcessSettingsPreset::getPresetCount();
    for (UInt32 i = 0; i < count; i++) {
        CMediaAssetProcessSettingsPreset* preset = CMediaAssetProcessSettingsPreset::getPresetAtIndex(i);
        // A preset whose output type can no longer be written stays in the list but is not offered; nor is
        // one whose stored output has not exactly one audio track, which the output-format pop-ups edit.
        CMediaFileWriteInfo* writeInfo =
            CMediaFileRegistry::getWriteFileInfoForType(preset->mFileMediaInfo.getFileTypeID());
        if (writeInfo != nullptr && writeInfo->getAudioCodecEncodingSettingsCount() > 0 &&
            preset->mFileMediaInfo.getNumAudioTrackMediaInfos() == 1)
            listed.push_back(preset);
    }
    return listed;
}

// Item 0 stands for no preset, and the preset at position i of listedPresets becomes item i + 1.
// The selection is left on item 0, so callers that want the matching preset shown call
// updatePresetPopUpButtonSelection afterwards.
void MediaAssetProcessSettingsViewController::reloadPresetPopUpButton()
{
    mMainPresetPopUpButton->popUpMenu()->clear();
    mMainPresetPopUpButton->addEnabledItemWithTitle(
        CStringsTable::getString(kTable, QStringLiteral("noPresetSelected")), this, "mainSelectPreset",
        QString());
    for (CMediaAssetProcessSettingsPreset* preset : listedPresets())
        mMainPresetPopUpButton->addEnabledItemWithTitle(toQString(preset->getName()), this,
                                                        "mainSelectPreset", QString());
    mMainPresetPopUpButton->selectItemAtIndex(0);
}

// Derives the selection from the settings themselves; no record is kept of which preset was
// applied last. The cast limits the comparison to the settings part, so a preset's name plays no
// role. Without settings, or without a match, item 0 is selected.
void MediaAssetProcessSettingsViewController::updatePresetPopUpButtonSelection()
{
    int selected = 0;
    if (mSettings != nullptr) {
        const std::vector<CMediaAssetProcessSettingsPreset*> listed = listedPresets();
        for (size_t i = 0; i < listed.size(); i++)
            if (static_cast<const CMediaAssetProcessSettings&>(*listed[i]) == *mSettings) {
                // A match at listed[2] selects item 3, because item 0 is taken. The search stops
                // at the first match, so of two presets with equal settings the earlier one is
                // shown.
                selected = int(i) + 1;
                break;
            }
    }
    mMainPresetPopUpButton->selectItemAtIndex(selected);
}

// Reverses the shift by one: item 3 applies listed[2]. The vector is built anew here, so the upper
// bound guards against a list that has become shorter since the pop-up was filled. Choosing item 0
// leaves the settings as they are.
void MediaAssetProcessSettingsViewController::mainSelectPreset(QObject*)
{
    const int index = mMainPresetPopUpButton->indexOfSelectedItem();
    const std::vector<CMediaAssetProcessSettingsPreset*> listed = listedPresets();
    if (mSettings == nullptr || index <= 0 || size_t(index) > listed.size())
        return;
    applyPreset(*listed[size_t(index) - 1]);
}

// Copies only the settings part of the preset; later edits do not reach the preset. mSettings must
// not be null, which mainSelectPreset checks before calling. The new values have to be in place
// before the interface, the format helper and the listener are told, since these calls announce a
// change already made.
void MediaAssetProcessSettingsViewController::applyPreset(const CMediaAssetProcessSettingsPreset& preset)
{
    *mSettings = static_cast<const CMediaAssetProcessSettings&>(preset);
    updateUI();
    mActiveMediaFileFormatUIHelper->informFileMediaInfoChanged();
    giveMetadataListTheSource();
    tellListener(kSettingsChanged);
    tellListener(kProcessingChanged);
}

// Creating and updating are possible only while the pop-up shows no preset, which a missing
// selection (-1) also counts as. The update submenu is refilled from the whole list, including
// presets that listedPresets leaves out, so a position in it is directly an index for
// getPresetAtIndex.
void MediaAssetProcessSettingsViewController::menuNeedsUpdate(QMenu* menu)
{
    if (menu != presetActionMenu)
        return;
    const UInt32 count = CMediaAssetProcessSettingsPreset::getPresetCount();
    const int selected = mMainPresetPopUpButton->indexOfSelectedItem();
    createPresetMenuItem->setEnabled(selected <= 0);
    updatePresetMenuItem->setEnabled(selected <= 0 && count > 0);
    updatePresetMenu->clear();
    for (UInt32 i = 0; i < count; i++)
        MenuAdditions::addEnabledItemWithTitle(
            updatePresetMenu, toQString(CMediaAssetProcessSettingsPreset::getPresetAtIndex(i)->getName()),
            this, "mainUpdatePreset", QString());
    managePresetsMenuItem->setEnabled(count > 0);
}

// The preset is created only once the sheet has ended with 1, so cancelling leaves the list
// untouched. It receives the settings as they are at that moment, not as they were when the sheet
// opened. The weak pointer covers a controller destroyed while the sheet is up.
void MediaAssetProcessSettingsViewController::mainCreatePreset(QObject*)
{
    if (mSettings == nullptr)
        return;
    mPresetNameWindow->reset();
    QPointer<MediaAssetProcessSettingsViewController> weakSelf(this);
    CPresenter::showSheet(view(), mPresetNameWindow, [weakSelf](int result) {
        if (weakSelf == nullptr || weakSelf->mSettings == nullptr || result != 1)
            return;
        CMediaAssetProcessSettingsPreset* preset = CMediaAssetProcessSettingsPreset::createPreset();
        preset->setName(toCString(weakSelf->mPresetNameWindow->presetNameTextField()->text()));
        preset->setSettings(*weakSelf->mSettings);
        weakSelf->reloadPresetPopUpButton();
        weakSelf->updatePresetPopUpButtonSelection();
    });
}

// The position of the chosen action in the submenu is the list index, because menuNeedsUpdate adds
// one action per preset in list order. A sender that is no action, or is not in this submenu,
// gives -1 and ends here.
void MediaAssetProcessSettingsViewController::mainUpdatePreset(QObject* sender)
{
    auto* item = qobject_cast<QAction*>(sender);
    const int index = item != nullptr ? int(updatePresetMenu->actions().indexOf(item)) : -1;
    if (mSettings == nullptr || index < 0 ||
        UInt32(index) >= CMediaAssetProcessSettingsPreset::getPresetCount())
        return;
    CMediaAssetProcessSettingsPreset* preset =
        CMediaAssetProcessSettingsPreset::getPresetAtIndex(UInt32(index));
    SAlertKeys keys{kTable, QStringLiteral("updatePresetMessageText"), QStringLiteral("updatePresetInfoText"),
                    QStringLiteral("updatePresetButtonTitles"), std::nullopt};
    QPointer<MediaAssetProcessSettingsViewController> weakSelf(this);
    HYAlert::showWindowModal(HYAlert::kStyleInformational, keys,
                             {{QStringLiteral("<PRESETNAME>"), toQString(preset->getName())}}, view(),
                             [weakSelf, preset](UInt32 response, bool) {
                                 // The preset may have been removed while the question was up.
                                 if (weakSelf == nullptr || weakSelf->mSettings == nullptr ||
                                     response != HYAlert::kFirstButtonResponse || !sStillListed(preset))
                                     return;
                                 preset->setSettings(*weakSelf->mSettings);
                                 weakSelf->reloadPresetPopUpButton();
                                 weakSelf->updatePresetPopUpButtonSelection();
                             });
}

// The sheet edits the list directly, so its result is ignored and the pop-up is rebuilt however
// the sheet ended. The selection is worked out afterwards because a removal can shift positions or
// take away the matching preset.
void MediaAssetProcessSettingsViewController::mainManagePresets(QObject*)
{
    mManagePresetsWindow->updateUI();
    QPointer<MediaAssetProcessSettingsViewController> weakSelf(this);
    CPresenter::showSheet(view(), mManagePresetsWindow, [weakSelf](int) {
        if (weakSelf == nullptr)
            return;
        weakSelf->reloadPresetPopUpButton();
        weakSelf->updatePresetPopUpButtonSelection();
    });
}

void MediaAssetProcessSettingsViewController::mainCreateDroplet(QObject*)
{
    if (mSettings != nullptr)
        Droplet::makeDropletWithSettings(mSettings, view()->window());
}
