/*
 * Keeps one settings record and the controls of a tabbed panel in step. A control's handler reads
 * the controls of its page into the record, updateUI then redraws from the record, and
 * tellListener passes a change code to the host. Until setup has supplied the record, these
 * handlers return without effect. Settings sheets and the folder chooser write to the same record,
 * but only once the user accepts. Registry events rebuild the naming and open-with pop-ups and
 * select the stored choice again, so a later read of the page does not replace it.
 */
#include "panels/MediaAssetProcessSettingsViewController.h"

#include "panels/ProcessSettingsSheetSupport.h"

#include "framework/CEventRegistry.h"
#include "framework/CImageX.h"
#include "jobs/naming/CNamingOptionsRegistry.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CMediaAsset.h"
#include "library/CMetadataRegistry.h"
#include "library/COpenWithApplicationsRegistry.h"
#include "media/files/CMediaFileRegistry.h"
#include "panels/PanelTexts.h"
#include "panels/PresetSheets.h"
#include "panels/ProcessSettingsSheetSupport.h"
#include "views/CPresenter.h"
#include "views/CStringsTable.h"
#include "views/HYConstrainedViews.h"
#include "views/HYPathControl.h"
#include "views/InterfaceAdditions.h"
#include "views/MenuAdditions.h"
#include "views/RadioButtonGroup.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QSlider>

namespace {

const QString kTable = QStringLiteral("MediaAssetProcessSettingsView");

QString sText(const char* key)
{
    return CStringsTable::getString(kTable, QString::fromLatin1(key));
}

CFolderX sFolderFromURL(const QUrl& url)
{
    // toLocalFile gives a path with forward slashes on every platform, which is why the path style
    // is POSIX here.
    return CFolderX(CURLX(toCString(url.toLocalFile()), true, CURLX::kPathStylePOSIX));
}

QUrl sURLOfFolder(const CFolderX& folder)
{
    CString path = folder.getPath();
    // A folder without a path becomes an empty URL. That is not a local file, so
    // sReadDestinationFolder would skip it on the way back.
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(toQString(path));
}

// The path control's folder; an empty control has no folder to give, and the stored one stays.
void sReadDestinationFolder(CMediaAssetProcessSettings& settings, const HYPathControl* control)
{
    const QUrl url = control->url();
    // A bare "file:" URL counts as local although its path is empty, hence the second test.
    if (url.isLocalFile() && !url.toLocalFile().isEmpty())
        settings.mDestFolder = sFolderFromURL(url);
}

// The application at the pop-up's selection; the placeholder of an empty list writes nothing.
void sReadOpenWithApplication(CMediaAssetProcessSettings& settings, const HYPopUpButton* popUp)
{
    const int application = popUp->indexOfSelectedItem();
    // With no applications registered the placeholder sits at index 0, and 0 < 0 fails, so
    // mOpenWithApp keeps its value.
    if (application >= 0 && UInt32(application) < COpenWithApplicationsRegistry::getNumOpenWithApplications())
        settings.mOpenWithApp =
            COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(UInt32(application));
}

// May return null; both callers take that as a type with neither video codecs nor a forced sample
// rate.
CMediaFileWriteInfo* sWriteInfoOf(const CMediaAssetProcessSettings& settings)
{
    return CMediaFileRegistry::getWriteFileInfoForType(settings.mFileMediaInfo.getFileTypeID());
}

} // namespace

// The order of steps matters: the view is built before pages are taken out of it, and the mActive
// pointers are set before code that goes through them runs.
MediaAssetProcessSettingsViewController::MediaAssetProcessSettingsViewController(QObject* parent)
    : HYViewController(parent)
{
    buildView();
    reloadPresetPopUpButton();
    // Pages are looked up by identifier, so taking one out does not disturb the search for the
    // next.
    InterfaceAdditions::removeTabViewItemWithIdentifier(mMainTabView, QStringLiteral("generalPro"));
    InterfaceAdditions::removeTabViewItemWithIdentifier(mMainTabView, QStringLiteral("portion"));
    // Shared code reaches the naming and open-with controls through these pointers.
    // reloadOpenWithApplicationPopUpButton dereferences two of them without a test, so they must
    // be set before that call.
    mActiveNamingOptionPopUpButton = mGeneralNamingOptionPopUpButton;
    mActiveOpenWithCheckBox = mGeneralOpenWithCheckBox;
    mActiveOpenWithApplicationPopUpButton = mGeneralOpenWithPopUpButton;
    reloadOpenWithApplicationPopUpButton();
    // Held weakly, so a folder reported after the panel has gone is ignored.
    QPointer<MediaAssetProcessSettingsViewController> weakSelf(this);
    mGeneralDestinationPathControl->setUrlUpdatedProc([weakSelf](const QUrl& url) {
        if (weakSelf != nullptr)
            weakSelf->destinationPicked(url);
    });
    InterfaceAdditions::removeTabViewItemWithIdentifier(mMainTabView, QStringLiteral("audio"));
    // The page shown at first; setUISettings can replace it with a remembered one.
    mMainTabView->setCurrentWidget(
        InterfaceAdditions::tabViewItemForIdentifier(mMainTabView, QStringLiteral("audioPro")));
    // setup uses this pointer without a null test, so it has to be set by the end of construction.
    mActiveMediaFileFormatUIHelper = mAudioProMediaFileFormatUIHelper;
    // Hiding does not take the pop-up out of use: audioProSettingChanged still reads its
    // selection.
    mAudioProDitheringTitleTextField->hide();
    mAudioProDitheringPopUpButton->hide();
    InterfaceAdditions::removeTabViewItemWithIdentifier(mMainTabView, QStringLiteral("plugins"));
    // Stays disabled until setSelectedMediaAssets reports exactly one asset.
    mMetadataCopyFromSelectionButton->setEnabled(false);
    connectControls();

    mEventHandlerBridge = std::make_unique<CEventHandlerBridge>(this);
    const UInt64 codes[] = {makeEventClassAndKind(kEventClassCustom, kOpenWithApplicationAddedEventKind),
                            makeEventClassAndKind(kEventClassCustom, kNamingOptionsUpdatedEventKind)};
    // The count must match the length of codes. The registry gets a plain pointer while the panel
    // keeps ownership of the bridge, so the destructor has to unregister it.
    CEventRegistry::addHandler(codes, 2, mEventHandlerBridge.get());
    installProcessSettingsSheets(this);
    mInitialised = true;
}

MediaAssetProcessSettingsViewController::~MediaAssetProcessSettingsViewController()
{
    // Unregistering comes before the reset, otherwise the registry would still hold a pointer to a
    // destroyed bridge.
    CEventRegistry::removeHandlerFromAll(mEventHandlerBridge.get());
    mEventHandlerBridge.reset();
    // The view may sit in a host's window by now; it goes with the panel all the same, and so do the sheets.
    delete mPresetNameWindow.data();
    // The weak pointer is null if a host window has already deleted the sheet, and deleting null
    // does nothing.
    delete mManagePresetsWindow.data();
    delete view();
}

void MediaAssetProcessSettingsViewController::setup(CMediaAssetProcessSettings* settings,
                                                    CHYMetadataRegistry* metadataRegistry, UInt32 options)
{
    mSettings = settings;
    // Needs a non-null record: the helper is given the address of the mFileMediaInfo inside it,
    // not a separate object.
    mActiveMediaFileFormatUIHelper->setupWithFileMediaInfo(&mSettings->mFileMediaInfo, true, true, true,
                                                           true);
    mMetadataRegistry = metadataRegistry;
    mMetadataCopyFromSelectionButton->setVisible((options & kOptionShowCopyFromSelection) != 0);
    // Options of 3 show the copy button and give mask 145; options of 1 show the button but leave
    // the mask at 17.
    mMetadataCategoryMask = (options & kOptionFullMetadataCategories) != 0 ? kFullMetadataCategoryMask
                                                                           : kBasicMetadataCategoryMask;
    // Comes after the assignments above because it hands the registry, the mask and the record's
    // metadata source to the list.
    setUpMetadataList();
    updateUI();
}

void MediaAssetProcessSettingsViewController::setSelectedMediaAssets(const CMediaAssetArray* selected,
                                                                     const CMediaAssetArray*)
{
    // Only the pointer is kept, so the array must stay alive until another selection replaces it.
    mSelectedMediaAssets = selected;
    mMetadataCopyFromSelectionButton->setEnabled(selected != nullptr && selected->getCount() == 1);
    // Before setup there is no list and this does nothing; setUpMetadataList passes on the stored
    // selection later.
    giveMetadataListTheSelection();
}

// The metadata list lives in mMetadataOutlineViewContainer and is driven from these three places only.
void MediaAssetProcessSettingsViewController::setUpMetadataList()
{
    // Made once. A repeated setup reuses the list, which avoids a second widget in the container
    // and a second connection to the button.
    if (mMetadataOutlineView == nullptr) {
        mMetadataOutlineView = new HYMetadataOutlineView(mMetadataOutlineViewContainer);
        mMetadataOutlineViewContainer->layout()->addWidget(mMetadataOutlineView);
        mMetadataOutlineView->setListener(this);
        // The list is the context object of the connection, so the connection ends when the list
        // is destroyed and the lambda cannot reach it afterwards.
        connect(mMetadataCopyFromSelectionButton, &QPushButton::clicked, mMetadataOutlineView, [this] {
            mMetadataOutlineView->setMetadataItemsFromMediaAsset(mMetadataCopyFromSelectionButton);
        });
    }
    mMetadataOutlineView->setMetadataRegistry(mMetadataRegistry);
    mMetadataOutlineView->setMetadataItemsCategories(mMetadataCategoryMask);
    mMetadataOutlineView->setShowContextualMenu(true);
    giveMetadataListTheSource();
    giveMetadataListTheSelection();
    mMetadataOutlineView->setUISettings(&mMetadataOutlineViewSettings);
}

void MediaAssetProcessSettingsViewController::giveMetadataListTheSource()
{
    // Without a record the list gets a null source. With one it gets the address of the record's
    // own mMetadataSource, which has to be given again if the list is to take up replaced
    // contents.
    if (mMetadataOutlineView != nullptr)
        mMetadataOutlineView->setMetadataSource(mSettings != nullptr ? &mSettings->mMetadataSource : nullptr);
}

void MediaAssetProcessSettingsViewController::giveMetadataListTheSelection()
{
    if (mMetadataOutlineView != nullptr)
        mMetadataOutlineView->setMediaAssets(mSelectedMediaAssets);
}

CDictionaryX MediaAssetProcessSettingsViewController::UISettings() const
{
    CDictionaryX settings;
    // Counted from one: page index 2 is kept as 3. A tab view without pages has index -1 and is
    // kept as 0, which setUISettings turns back into -1 and refuses.
    settings.setSInt32(CString("tabSelected"), SInt32(mMainTabView->currentIndex() + 1));
    settings.setDictionary(CString("fileFormatUIHelper"), mActiveMediaFileFormatUIHelper != nullptr
                                                              ? mActiveMediaFileFormatUIHelper->UISettings()
                                                              : CDictionaryX());
    // The list's own keys over what was given: keys of other versions pass through.
    CDictionaryX list = mMetadataOutlineViewSettings;
    // While there is no list, the state last given to setUISettings is returned as it stands.
    if (mMetadataOutlineView != nullptr) {
        CDictionaryX current = mMetadataOutlineView->UISettings();
        // A key the list does not report keeps the value it was given earlier.
        for (const char* key : {"sortKey", "sortOrder", "expandedCategoryIDs"})
            if (current.containsKey(CString(key)))
                list.getImplementation()->copyValueByKind(CString(key), *current.getImplementation());
    }
    settings.setDictionary(CString("metadataOutlineView"), list);
    return settings;
}

void MediaAssetProcessSettingsViewController::setUISettings(const CDictionaryX& settings)
{
    if (settings.containsKey(CString("tabSelected"))) {
        // With three pages, a stored 3 selects index 2, while a stored 5 gives index 4 and is
        // ignored.
        const SInt32 index = settings.getSInt32(CString("tabSelected")) - 1;
        // A page count that shrank since the state was kept leaves the page as it is.
        if (index >= 0 && index < mMainTabView->count())
            mMainTabView->setCurrentIndex(index);
    }
    if (mActiveMediaFileFormatUIHelper != nullptr)
        mActiveMediaFileFormatUIHelper->setUISettings(settings.getDictionary(CString("fileFormatUIHelper")));
    // Stored even when the list does not exist yet; setUpMetadataList applies it once the list is
    // made.
    mMetadataOutlineViewSettings = settings.getDictionary(CString("metadataOutlineView"));
    if (mMetadataOutlineView != nullptr)
        mMetadataOutlineView->setUISettings(&mMetadataOutlineViewSettings);
}

// Carries values from the record to the controls. Handlers must therefore finish reading their
// controls before they call it, or the user's change would be overwritten by the old value.
void MediaAssetProcessSettingsViewController::updateUI()
{
    if (mSettings == nullptr)
        return;
    const CMediaAssetProcessSettings& settings = *mSettings;
    updatePresetPopUpButtonSelection();

    // The record stores the button's index directly, and generalSettingChanged reads it back the
    // same way.
    mGeneralDestinationMatrix->selectButtonAtIndex(settings.mDestFolderOption);
    mGeneralDestinationPathControl->setURL(sURLOfFolder(settings.mDestFolder));
    // The path button and the folder structure box only make sense with a destination folder. The
    // box still shows its stored state while disabled.
    const bool toFolder = settings.mDestFolderOption == CMediaAssetProcessSettings::kDestinationFolder;
    mGeneralDestinationSetPathButton->setEnabled(toFolder);
    mGeneralRetainOriginalFolderStructureCheckBox->setEnabled(toFolder);
    mGeneralRetainOriginalFolderStructureCheckBox->setChecked(settings.mRetainStructure);
    updateNamingOptionPopUpButton();
    mGeneralLimitFilenameLengthCheckBox->setChecked(settings.mLimitFilenameLength);
    mActiveOpenWithCheckBox->setChecked(settings.mOpenWithEnabled);
    // Leaves the pop-up's selection alone if the stored application is not in the registry.
    selectStoredOpenWithApplication();

    // Retained video and splitting exclude each other. With video retained the pop-up is held at
    // entry 0, so a stored split option of 1 is shown as 0, and the next audioProSettingChanged
    // stores that 0.
    if (settings.mRetainVideoTracks) {
        mAudioProFormatPopUpButton->selectItemAtIndex(0);
        mAudioProFormatPopUpButton->setEnabled(false);
    } else {
        mAudioProFormatPopUpButton->selectItemAtIndex(settings.mSplitAudioFileOption);
        mAudioProFormatPopUpButton->setEnabled(true);
    }
    mAudioProNormalizeCheckBox->setChecked(settings.mNormalizeEnabled);
    mAudioProNormalizeSettingsButton->setEnabled(settings.mNormalizeEnabled);
    CMediaFileWriteInfo* writeInfo = sWriteInfoOf(settings);
    const bool hasVideo = writeInfo != nullptr && writeInfo->getVideoCodecInfoCount() > 0;
    const bool forcedRateAllowed = writeInfo != nullptr && writeInfo->mSupportsForcedSampleRate;
    mAudioProRetainVideoTracksCheckBox->setChecked(settings.mRetainVideoTracks);
    // The other half of that exclusion: video cannot be turned on while kSplitAlways is set, nor
    // for a type without video codecs.
    mAudioProRetainVideoTracksCheckBox->setEnabled(
        settings.mSplitAudioFileOption != CMediaAssetProcessSettings::kSplitAlways && hasVideo);
    mAudioProForceSampleRateCheckBox->setChecked(settings.mForceSampleRateEnabled);
    mAudioProForceSampleRateCheckBox->setEnabled(forcedRateAllowed);
    // The settings button needs both the stored switch and a format that allows a forced rate,
    // whereas the check box needs only the latter.
    mAudioProForceSampleRateSettingsButton->setEnabled(settings.mForceSampleRateEnabled && forcedRateAllowed);
    // Only option 0 is tied to an entry; another value leaves the selection as it was.
    // audioProSettingChanged mirrors this when it writes.
    if (settings.mDitheringOption == 0)
        mAudioProDitheringPopUpButton->selectItemAtIndex(0);

    // Any non-zero value counts as checked, so a stored 1 looks the same as the 3 that
    // metadataSettingChanged writes.
    mMetadataProduceMetadataCheckBox->setChecked(settings.mMetadataOptions != 0);
}

void MediaAssetProcessSettingsViewController::tellListener(UInt32 changeCode)
{
    if (mListener != nullptr)
        mListener->mediaAssetProcessSettingsViewControllerItemChanged(this, changeCode);
}

void MediaAssetProcessSettingsViewController::setSettingsSheet(ESheet which,
                                                               std::unique_ptr<ProcessSettingsSheet> sheet)
{
    // kSheetCount is refused because it is one past the last slot. Ownership moves into the slot
    // and a sheet already there is destroyed; a sheet with a refused index is destroyed on return.
    if (which >= 0 && which < kSheetCount)
        mSheets[size_t(which)] = std::move(sheet);
}

void MediaAssetProcessSettingsViewController::metadataOutlineViewUIUpdated()
{
    tellListener(kDisplayChanged);
}

void MediaAssetProcessSettingsViewController::metadataOutlineViewMetadataUpdated()
{
    // No control is read here, since the list works on the record's own metadata source. Only the
    // preset match has to be worked out again.
    updatePresetPopUpButtonSelection();
    tellListener(kSettingsChanged);
}

// ---- The general page ----

void MediaAssetProcessSettingsViewController::generalSettingChanged(QObject*)
{
    if (mSettings == nullptr)
        return;
    CMediaAssetProcessSettings& settings = *mSettings;
    // One handler serves the whole page: every control is read whichever of them changed, so the
    // sender is not needed.
    settings.mDestFolderOption = mGeneralDestinationMatrix->indexOfSelectedButton();
    sReadDestinationFolder(settings, mGeneralDestinationPathControl);
    settings.mRetainStructure = mGeneralRetainOriginalFolderStructureCheckBox->isChecked();
    // A pop-up left without a selection (its option was removed) keeps the stored option rather than
    // storing one that does not exist.
    const int naming = mActiveNamingOptionPopUpButton->indexOfSelectedItem();
    // Options count from one and entries from zero: entry 0 is stored as 1, and the first registry
    // option, at entry 3, as 4.
    if (naming >= 0)
        settings.mNamingOption = naming + 1;
    settings.mLimitFilenameLength = mGeneralLimitFilenameLengthCheckBox->isChecked();
    settings.mOpenWithEnabled = mActiveOpenWithCheckBox->isChecked();
    sReadOpenWithApplication(settings, mActiveOpenWithApplicationPopUpButton);
    // Must follow all the reads above, because it resets these controls and rebuilds the naming
    // pop-up from the record.
    updateUI();
    tellListener(kSettingsChanged);
}

void MediaAssetProcessSettingsViewController::generalSetDestination(QObject*)
{
    chooseDestinationFolder();
}

void MediaAssetProcessSettingsViewController::chooseDestinationFolder()
{
    if (mSettings == nullptr)
        return;
    QFileDialog* chooser = CPresenter::makeFileDialog(view(), sText("setDestinationTitle"),
                                                      QFileDialog::Directory, QFileDialog::AcceptOpen);
    chooser->setOption(QFileDialog::ShowDirsOnly, true);
    chooser->setLabelText(QFileDialog::Accept, sText("setDestinationPrompt"));
    // The sheet can outlast the panel, so the callback tests this weak pointer before it touches
    // any member.
    QPointer<MediaAssetProcessSettingsViewController> weakSelf(this);
    const bool shown = CPresenter::showSheet(view(), chooser, [weakSelf, chooser](int result) {
        // Read before the chooser is released. deleteLater postpones the deletion to the event
        // loop, as the dialog may still be running its own closing code.
        const QList<QUrl> urls = chooser->selectedUrls();
        chooser->deleteLater();
        if (weakSelf == nullptr || weakSelf->mSettings == nullptr || result != QDialog::Accepted ||
            urls.isEmpty())
            return;
        // The destination option is left alone, unlike in destinationPicked: updateUI enables the
        // general page's path button only when the folder option is already chosen.
        weakSelf->mSettings->mDestFolder = sFolderFromURL(urls.first());
        weakSelf->updateUI();
        // The host keeps its settings only when told: without this a chosen folder was lost on closing.
        weakSelf->tellListener(kSettingsChanged);
    });
    // No sheet was shown, so the chooser is freed here rather than in the callback.
    if (!shown)
        delete chooser;
}

void MediaAssetProcessSettingsViewController::destinationPicked(const QUrl& url)
{
    if (mSettings == nullptr || !url.isLocalFile())
        return;
    // A folder picked in the path control also switches the destination to that folder, so the
    // choice takes effect without a click on the radio button.
    mSettings->mDestFolderOption = CMediaAssetProcessSettings::kDestinationFolder;
    mSettings->mDestFolder = sFolderFromURL(url);
    updateUI();
    tellListener(kSettingsChanged);
}

void MediaAssetProcessSettingsViewController::reloadOpenWithApplicationPopUpButton()
{
    HYPopUpButton* popUp = mActiveOpenWithApplicationPopUpButton;
    popUp->popUpMenu()->clear();
    const UInt32 count = COpenWithApplicationsRegistry::getNumOpenWithApplications();
    // The placeholder and the disabled controls remain until an application is registered;
    // handleEvent then rebuilds the pop-up and enables both controls again.
    if (count == 0) {
        mActiveOpenWithCheckBox->setChecked(false);
        mActiveOpenWithCheckBox->setEnabled(false);
        popUp->addEnabledItemWithTitle(sText("openWithApplicationNoneAvailable"), this,
                                       "generalSettingChanged", QString());
        popUp->selectItemAtIndex(0);
        popUp->setEnabled(false);
        return;
    }
    const int side = QFontInfo(QApplication::font("QMenu")).pointSize();
    // Entries follow the registry's order, so an entry's index is also its registry index.
    // sReadOpenWithApplication and selectStoredOpenWithApplication depend on this.
    for (UInt32 i = 0; i < count; i++) {
        const CFolderX* application = COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(i);
        QString title = toQString(application->getName());
        if (title.endsWith(QStringLiteral(".app")))
            title.remove(QStringLiteral(".app"));
        popUp->addEnabledItemWithTitle(title, this, "generalSettingChanged", QString());
        QPixmap icon = InterfaceAdditions::nsImageFromCImageX(application->getIcon());
        // The entry just added is the last one. Without an icon it keeps its title alone;
        // otherwise the icon is scaled to a square with the menu font's point size as its side, 13
        // by 13 for a 13 point font.
        if (!icon.isNull() && side > 0)
            popUp->itemArray().last()->setIcon(
                QPixmap::fromImage(InterfaceAdditions::resizedImage(icon.toImage(), QSize(side, side))));
    }
    // A provisional choice: callers that have a record follow with
    // selectStoredOpenWithApplication.
    popUp->selectItemAtIndex(0);
}

void MediaAssetProcessSettingsViewController::selectStoredOpenWithApplication()
{
    const UInt32 count = COpenWithApplicationsRegistry::getNumOpenWithApplications();
    // The existence test must pass before mOpenWithApp is dereferenced below.
    if (mSettings == nullptr || !CMediaAssetProcessSettings::sApplicationExists(mSettings->mOpenWithApp) ||
        count == 0)
        return;
    // Matching is by name, not by pointer, so a stored folder object other than the registry's own
    // is still found. If two applications share a name, the first one is selected.
    const CString name = mSettings->mOpenWithApp->getName();
    for (UInt32 i = 0; i < count; i++)
        if (COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(i)->getName() == name) {
            mActiveOpenWithApplicationPopUpButton->selectItemAtIndex(int(i));
            return;
        }
}

void MediaAssetProcessSettingsViewController::updateNamingOptionPopUpButton()
{
    HYPopUpButton* popUp = mActiveNamingOptionPopUpButton;
    popUp->popUpMenu()->clear();
    // The three built-in options come first and take entries 0 to 2, which the record stores as 1
    // to 3. Their order is therefore part of the stored format, and registry options begin at
    // entry 3.
    for (const char* key :
         {"namingOptionOriginalFilenameChangeExtension", "namingOptionOriginalFilenameAddExtension",
          "namingOptionOriginalFilenameNoChange"})
        popUp->addEnabledItemWithTitle(sText(key), this, "generalSettingChanged", QString());
    const UInt32 count = CNamingOptionsRegistry::getNamingOptionCount();
    for (UInt32 i = 0; i < count; i++)
        popUp->addEnabledItemWithTitle(
            toQString(CNamingOptionsRegistry::getNamingOptionAtIndex(i)->getName()), this,
            "generalSettingChanged", QString());
    // A stored 5 selects entry 4, the second registry option. A naming event can arrive before
    // setup, and then the first entry is selected.
    popUp->selectItemAtIndex(mSettings != nullptr ? mSettings->mNamingOption - 1 : 0);
}

// ---- The audio page ----

void MediaAssetProcessSettingsViewController::audioProSettingChanged(QObject*)
{
    if (mSettings == nullptr)
        return;
    CMediaAssetProcessSettings& settings = *mSettings;
    const int split = mAudioProFormatPopUpButton->indexOfSelectedItem();
    // Without a selection the index is -1, and the stored option is kept.
    if (split >= 0)
        settings.mSplitAudioFileOption = split;
    settings.mNormalizeEnabled = mAudioProNormalizeCheckBox->isChecked();
    settings.mRetainVideoTracks = mAudioProRetainVideoTracksCheckBox->isChecked();
    settings.mForceSampleRateEnabled = mAudioProForceSampleRateCheckBox->isChecked();
    // Another entry, or none, leaves the stored dithering option untouched.
    if (mAudioProDitheringPopUpButton->indexOfSelectedItem() == 0)
        settings.mDitheringOption = 0;
    updateUI();
    tellListener(kSettingsChanged);
}

void MediaAssetProcessSettingsViewController::audioProNormalizeSettings(QObject*)
{
    runSettingsSheet(kNormalizeSheet, kProcessingChanged);
}

void MediaAssetProcessSettingsViewController::audioProForceSampleRateSettings(QObject*)
{
    runSettingsSheet(kForceSampleRateSheet, kProcessingChanged);
}

// Runs one sheet from start to finish. The index goes straight into mSheets, so it must name a
// real sheet and not kSheetCount.
void MediaAssetProcessSettingsViewController::runSettingsSheet(ESheet which, UInt32 changeCode)
{
    ProcessSettingsSheet* sheet = mSheets[size_t(which)].get();
    if (sheet == nullptr || mSettings == nullptr)
        return;
    // The sheet is filled from the record each time it opens, so values left over from a cancelled
    // run do not come back.
    sheet->setupUIWithSettings(mSettings);
    // Blocks until the sheet closes. On cancel the record is unchanged, as the sheet has only had
    // it as const so far, and the host is not told.
    if (CPresenter::runModal(sheet->window()) != QDialog::Accepted)
        return;
    sheet->collectUIToSettings(mSettings);
    tellListener(changeCode);
}

void MediaAssetProcessSettingsViewController::mediaFileFormatUIHelperFileMediaInfoChanged(
    MediaFileFormatUIHelper*)
{
    if (mSettings == nullptr)
        return;
    CMediaFileWriteInfo* writeInfo = sWriteInfoOf(*mSettings);
    // Settings the new format cannot carry out are cleared before updateUI. That call only
    // disables their boxes, so a switch left on would stay checked with no way for the user to
    // turn it off.
    if (writeInfo == nullptr || writeInfo->getVideoCodecInfoCount() == 0)
        mSettings->mRetainVideoTracks = false;
    if (writeInfo == nullptr || !writeInfo->mSupportsForcedSampleRate)
        mSettings->mForceSampleRateEnabled = false;
    updateUI();
    tellListener(kProcessingChanged);
}

// ---- The metadata page ----

void MediaAssetProcessSettingsViewController::metadataSettingChanged(QObject*)
{
    if (mSettings == nullptr)
        return;
    // Written as 3 or 0, with nothing in between; a different non-zero value in the record is
    // replaced by 3 when the box is read as checked.
    mSettings->mMetadataOptions = mMetadataProduceMetadataCheckBox->isChecked() ? 3 : 0;
    tellListener(kSettingsChanged);
    updateUI();
}

// ---- The removed pages ----

void MediaAssetProcessSettingsViewController::generalProSettingChanged(QObject*)
{
    if (mSettings == nullptr)
        return;
    CMediaAssetProcessSettings& settings = *mSettings;
    // Writes the same destination and open-with fields as generalSettingChanged, but leaves the
    // naming option and the filename limit alone.
    settings.mDestFolderOption = mGeneralProDestinationMatrix->indexOfSelectedButton();
    sReadDestinationFolder(settings, mGeneralProDestinationPathControl);
    settings.mRetainStructure = mGeneralProRetainOriginalFolderStructureCheckBox->isChecked();
    settings.mOpenWithEnabled = mGeneralProOpenWithCheckBox->isChecked();
    sReadOpenWithApplication(settings, mGeneralProOpenWithPopUpButton);
    updateUI();
    tellListener(kSettingsChanged);
}

void MediaAssetProcessSettingsViewController::generalProSetDestination(QObject*)
{
    chooseDestinationFolder();
}

void MediaAssetProcessSettingsViewController::portionSettingChanged(QObject*)
{
    if (mSettings == nullptr)
        return;
    // This option is stored as the button's index from zero, while the naming option below counts
    // from one.
    mSettings->mExportPortionOption = mPortionExportSelectionMatrix->indexOfSelectedButton();
    const int naming = mPortionNamingOptionPopUpButton->indexOfSelectedItem();
    if (naming >= 0)
        mSettings->mNamingOption = naming + 1;
    mSettings->mLimitFilenameLength = mPortionLimitFilenameLengthCheckBox->isChecked();
    updateUI();
    tellListener(kSettingsChanged);
}

void MediaAssetProcessSettingsViewController::portionExportSpecifiedPortionSettings(QObject*)
{
    // The three export sheets report kSettingsChanged, unlike the normalise, sample rate and tails
    // sheets, which report kProcessingChanged.
    runSettingsSheet(kExportSpecifiedPortionSheet, kSettingsChanged);
}

void MediaAssetProcessSettingsViewController::portionExportRegionsSettings(QObject*)
{
    runSettingsSheet(kExportRegionsSheet, kSettingsChanged);
}

void MediaAssetProcessSettingsViewController::portionExportLoopsSettings(QObject*)
{
    runSettingsSheet(kExportLoopsSheet, kSettingsChanged);
}

void MediaAssetProcessSettingsViewController::audioSettingChanged(QObject*)
{
    if (mSettings == nullptr)
        return;
    const int split = mAudioFormatPopUpButton->indexOfSelectedItem();
    if (split >= 0)
        mSettings->mSplitAudioFileOption = split;
    mSettings->mNormalizeEnabled = mAudioNormalizeCheckBox->isChecked();
    const int method = mAudioNormalizePopUpButton->indexOfSelectedItem();
    // Methods count from one: entry 0 is stored as method 1, and a missing selection keeps the
    // stored method.
    if (method >= 0)
        mSettings->mNormalizeSettings.mMethod = method + 1;
    // A QSlider holds integers, so the target level set here is always a whole number.
    mSettings->mNormalizeSettings.mTargetLevel = Float32(mAudioNormalizeSlider->value());
    updateUI();
    tellListener(kSettingsChanged);
}

void MediaAssetProcessSettingsViewController::pluginsSettingChanged(QObject*)
{
    if (mSettings == nullptr)
        return;
    mSettings->mExtendAudioForTails = mPluginsExtendAudioToKeepTailsCheckBox->isChecked();
    updateUI();
}

void MediaAssetProcessSettingsViewController::pluginsClearPipeline(QObject*)
{
    if (mSettings == nullptr)
        return;
    mSettings->mAudioPipeline.removeAll();
    updateUI();
}

void MediaAssetProcessSettingsViewController::pluginsExtendAudioToKeepTailsSettings(QObject*)
{
    runSettingsSheet(kExtendAudioToKeepTailsSheet, kProcessingChanged);
}

// ---- Events ----

UInt64 MediaAssetProcessSettingsViewController::handleEvent(const CEvent& event)
{
    // The view goes with its host's window, which may be deleted before the panel: nothing to update then.
    if (view() == nullptr)
        return kEventNotHandledResult;
    if (event.getClass() == kEventClassCustom && event.getKind() == kNamingOptionsUpdatedEventKind) {
        // Also selects the stored option again. The record is not changed, so the host is not
        // told; 0 marks the event as handled.
        updateNamingOptionPopUpButton();
        return 0;
    }
    if (event.getClass() == kEventClassCustom && event.getKind() == kOpenWithApplicationAddedEventKind) {
        reloadOpenWithApplicationPopUpButton();
        // The rebuilt pop-up would otherwise show the first application, and the next change of the page
        // would store it in place of the one the settings hold.
        selectStoredOpenWithApplication();
        // The rebuild disables both controls when the registry is empty but does not enable them
        // when it is not, so that is done here.
        mActiveOpenWithCheckBox->setEnabled(true);
        mActiveOpenWithApplicationPopUpButton->setEnabled(true);
        updatePresetPopUpButtonSelection();
        return 0;
    }
    // Other events are reported as not handled.
    return kEventNotHandledResult;
}
