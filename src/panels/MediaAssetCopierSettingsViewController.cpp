/*
 * Runs the panel that edits a copier settings object owned elsewhere. The constructor builds the
 * controls, and setup then attaches the settings and picks the starting destination. A change made
 * by a person is written to the settings, the controls are refreshed from them, and the listener
 * is told last. Events about naming options and applications rebuild the matching pop-up and
 * select the stored choice again. The view may end up in a host's window and be deleted before the
 * panel, so event handling checks for it first.
 */
#include "panels/MediaAssetCopierSettingsViewController.h"

#include "framework/CEventRegistry.h"
#include "framework/CFolderX.h"
#include "framework/CImageX.h"
#include "framework/CURLX.h"
#include "jobs/copier/CMediaAssetCopierSettings.h"
#include "jobs/naming/CNamingOptionsRegistry.h"
#include "library/COpenWithApplicationsRegistry.h"
#include "panels/PanelTexts.h"
#include "views/CPresenter.h"
#include "views/CStringsTable.h"
#include "views/HYPathControl.h"
#include "views/InterfaceAdditions.h"
#include "views/MenuAdditions.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <optional>

namespace {

QString sText(const char* key)
{
    return CStringsTable::getString(MediaAssetCopierSettingsViewController::kStringsTable,
                                    QString::fromLatin1(key));
}

// Returns the widget with its own type, so it can be created, named and assigned to its member in
// one expression.
template <typename T> T* sNamed(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QUrl sURLOfFolder(const CFolderX& folder)
{
    // An unset folder is passed on as an empty QUrl, without asking it for a path.
    if (folder.getURL().isEmpty())
        return QUrl();
    return QUrl::fromLocalFile(toQString(folder.getPath()));
}

// A remembered folder that exists; none for empty data, a bookmark that names nothing, or a folder gone.
std::optional<CFolderX> sExistingFolder(const CURLX& url)
{
    if (url.isEmpty())
        return std::nullopt;
    // Both remembered destinations pass through this check, so a folder that has since been
    // removed cannot replace the one in the settings.
    CFolderX folder(url);
    if (!folder.exists())
        return std::nullopt;
    return folder;
}

} // namespace

MediaAssetCopierSettingsViewController::MediaAssetCopierSettingsViewController(QObject* parent)
    : HYViewController(parent)
{
    // The registry is handed a bare pointer to this bridge while the panel owns it, so the bridge
    // has to outlive its registration.
    mEventHandlerBridge = std::make_unique<CEventHandlerBridge>(this);
    const UInt64 codes[] = {makeEventClassAndKind(kEventClassCustom, kOpenWithApplicationAddedEventKind),
                            makeEventClassAndKind(kEventClassCustom, kNamingOptionsUpdatedEventKind)};
    // The 2 is the number of entries in codes and must be changed together with the array.
    CEventRegistry::addHandler(codes, 2, mEventHandlerBridge.get());
    // The controls must exist before the application pop-up is filled and the path control gets
    // its callback. The naming pop-up stays empty until setup refreshes the panel or an event
    // arrives.
    buildView();
    reloadOpenWithApplicationPopUpButton();
    // The path control keeps the callback, so it holds a weak pointer, which turns null once the
    // panel is destroyed.
    QPointer<MediaAssetCopierSettingsViewController> weakSelf(this);
    mDestinationPathControl->setUrlUpdatedProc([weakSelf](const QUrl& url) {
        if (weakSelf != nullptr)
            weakSelf->destinationChosen(url);
    });
}

MediaAssetCopierSettingsViewController::~MediaAssetCopierSettingsViewController()
{
    // The handler is taken out of the registry before the bridge is destroyed; the other order
    // would leave the registry with a dangling pointer for a moment.
    CEventRegistry::removeHandlerFromAll(mEventHandlerBridge.get());
    mEventHandlerBridge.reset();
    // The view may sit in a host's window by now; it goes with the panel all the same.
    delete view();
}

// Every control is a child of the view, so deleting the view deletes them as well, and the member
// pointers are of use only while the view exists.
void MediaAssetCopierSettingsViewController::buildView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("MediaAssetCopierSettingsView"));
    setView(view);
    auto* form = new QGridLayout(view);
    mDestinationPathControl = sNamed(new HYPathControl(view), "mDestinationPathControl");
    mSetDestinationButton =
        sNamed(new QPushButton(sText("setPathButtonTitle"), view), "mSetDestinationButton");
    mRetainOriginalFolderStructureCheckBox =
        sNamed(new QCheckBox(sText("retainStructureTitle"), view), "mRetainOriginalFolderStructureCheckBox");
    mNamingOptionPopUpButton = sNamed(new HYPopUpButton(view), "mNamingOptionPopUpButton");
    mLimitFilenameLengthCheckBox =
        sNamed(new QCheckBox(sText("limitFilenameLengthTitle"), view), "mLimitFilenameLengthCheckBox");
    mOpenWithCheckBox = sNamed(new QCheckBox(sText("openWithTitle"), view), "mOpenWithCheckBox");
    mOpenWithPopUpButton = sNamed(new HYPopUpButton(view), "mOpenWithPopUpButton");

    auto* destinationLabel = new QLabel(sText("destinationTitle"), view);
    // A mnemonic in the label moves the focus to its buddy, here the button that opens the folder
    // chooser.
    destinationLabel->setBuddy(mSetDestinationButton);
    form->addWidget(destinationLabel, 0, 0, Qt::AlignRight);
    form->addWidget(mDestinationPathControl, 0, 1);
    form->addWidget(mSetDestinationButton, 0, 2);
    form->addWidget(mRetainOriginalFolderStructureCheckBox, 1, 1, 1, 2);
    auto* namingLabel = new QLabel(sText("namingTitle"), view);
    namingLabel->setBuddy(mNamingOptionPopUpButton);
    form->addWidget(namingLabel, 2, 0, Qt::AlignRight);
    form->addWidget(mNamingOptionPopUpButton, 2, 1, 1, 2);
    form->addWidget(mLimitFilenameLengthCheckBox, 3, 1, 1, 2);
    form->addWidget(mOpenWithCheckBox, 4, 0, Qt::AlignRight);
    form->addWidget(mOpenWithPopUpButton, 4, 1, 1, 2);
    // The middle column takes the spare width, and the empty row 5 takes the spare height, which
    // keeps the controls together at the top.
    form->setColumnStretch(1, 1);
    form->setRowStretch(5, 1);

    // Keyboard order: top to bottom, the path control's own buttons before the chooser.
    QWidget::setTabOrder(mSetDestinationButton, mRetainOriginalFolderStructureCheckBox);
    QWidget::setTabOrder(mRetainOriginalFolderStructureCheckBox, mNamingOptionPopUpButton);
    QWidget::setTabOrder(mNamingOptionPopUpButton, mLimitFilenameLengthCheckBox);
    QWidget::setTabOrder(mLimitFilenameLengthCheckBox, mOpenWithCheckBox);
    QWidget::setTabOrder(mOpenWithCheckBox, mOpenWithPopUpButton);

    QObject::connect(mSetDestinationButton, &QPushButton::clicked, this, [this] { setDestination(); });
    // clicked reports a person's action and is not emitted by setChecked, so the refresh that
    // follows a change does not call settingChanged again through these boxes.
    for (QCheckBox* box :
         {mRetainOriginalFolderStructureCheckBox, mLimitFilenameLengthCheckBox, mOpenWithCheckBox})
        QObject::connect(box, &QCheckBox::clicked, this, [this] { settingChanged(); });
    for (HYPopUpButton* popUp : {mNamingOptionPopUpButton, mOpenWithPopUpButton})
        QObject::connect(popUp, &HYPopUpButton::itemChosen, this, [this] { settingChanged(); });
}

// The settings are kept by pointer, not copied, so they must live as long as they are attached.
// Passing null detaches the panel: the editing methods then return early, and the controls keep
// what they last showed.
void MediaAssetCopierSettingsViewController::setup(CMediaAssetCopierSettings* settings,
                                                   const SPref& lastDestinationPref,
                                                   const SPref& legacyLastDestinationPref)
{
    mSettings = settings;
    mLastDestinationPref = lastDestinationPref;
    if (mSettings == nullptr)
        return;
    // The resolver answers an empty URL for a bookmark it cannot resolve: the session's folder then stays.
    CData bookmark = CPreferences::getData(mLastDestinationPref);
    // The remembered folder goes before the destination the settings arrived with, provided it
    // still exists.
    if (!bookmark.isEmpty())
        if (std::optional<CFolderX> folder =
                sExistingFolder(CURLX::getFilesystemURLFromBookmarkData(bookmark, true)))
            mSettings->mDestination = *folder;
    // The older preference is a last resort, read only if neither the remembered folder nor the
    // settings' own destination exists. A null key string means that there is no such preference.
    if (!mSettings->mDestination.exists() && (legacyLastDestinationPref.mKeyString != nullptr)) {
        CData alias = CPreferences::getData(legacyLastDestinationPref);
        if (!alias.isEmpty())
            if (std::optional<CFolderX> folder =
                    sExistingFolder(CURLX::getFilesystemURLFromAliasData(alias, false)))
                mSettings->mDestination = *folder;
    }
    // The listener is not called here, although the destination may have been replaced above.
    updateUI();
}

// Copies the settings into the controls and never the other way, so it can be called after each
// change without altering what is stored.
void MediaAssetCopierSettingsViewController::updateUI()
{
    if (mSettings == nullptr)
        return;
    mDestinationPathControl->setURL(sURLOfFolder(mSettings->mDestination));
    mRetainOriginalFolderStructureCheckBox->setChecked(mSettings->mRetainStructureEnabled);
    // This rebuilds the whole pop-up as well as selecting in it, so options added or removed since
    // the last refresh show up.
    updateNamingOptionPopUpButton();
    mLimitFilenameLengthCheckBox->setChecked(mSettings->mLimitFilenameLengthEnabled);
    mOpenWithCheckBox->setChecked(mSettings->mOpenWithEnabled);
    selectStoredOpenWithApplication();
}

// The settings are used without a null test, so callers must check them first, as updateUI and
// handleEvent do.
void MediaAssetCopierSettingsViewController::selectStoredOpenWithApplication()
{
    const UInt32 count = COpenWithApplicationsRegistry::getNumOpenWithApplications();
    const CFolderX* stored = mSettings->mOpenWithApplication;
    // With nothing stored, an application that is gone or an empty registry, the selection is left
    // as it stands.
    if ((stored == nullptr) || !stored->exists() || (count == 0))
        return;
    // The match is by full name and not by location, and the first one wins. Both sides are raw
    // names; the titles in the pop-up, which lack their ending, are not used.
    const QString name = toQString(stored->getName());
    for (UInt32 index = 0; index < count; index++)
        if (QString::localeAwareCompare(
                toQString(COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(index)->getName()),
                name) == 0) {
            // The pop-up is filled in registry order, so the registry index is also the item
            // index.
            mOpenWithPopUpButton->selectItemAtIndex(int(index));
            return;
        }
}

// One handler serves all the check boxes and pop-ups: it reads every control again, so it need not
// know which one was changed.
void MediaAssetCopierSettingsViewController::settingChanged()
{
    if (mSettings == nullptr)
        return;
    mSettings->mRetainStructureEnabled = mRetainOriginalFolderStructureCheckBox->isChecked();
    // A pop-up left without a selection (its option was removed) keeps the stored option.
    const int naming = mNamingOptionPopUpButton->indexOfSelectedItem();
    // Stored options count from 1, with 1 for the unchanged original name. Item 0 is stored as 1,
    // and item 2, the registry's option at index 1, as 3.
    if (naming >= 0)
        mSettings->mNamingOption = UInt16(naming + 1);
    mSettings->mLimitFilenameLengthEnabled = mLimitFilenameLengthCheckBox->isChecked();
    mSettings->mOpenWithEnabled = mOpenWithCheckBox->isChecked();
    const UInt32 count = COpenWithApplicationsRegistry::getNumOpenWithApplications();
    const int application = mOpenWithPopUpButton->indexOfSelectedItem();
    // With no applications registered, the pop-up still has its placeholder selected at index 0;
    // the test of the count keeps that from being looked up in the registry.
    if ((count > 0) && (application >= 0) && (UInt32(application) < count))
        mSettings->mOpenWithApplication =
            COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(UInt32(application));
    // The controls are refreshed before the listener hears of the change, so it finds the panel
    // and the settings in agreement.
    updateUI();
    if (mListener != nullptr)
        mListener->mediaAssetCopierSettingsViewController(this);
}

void MediaAssetCopierSettingsViewController::setDestination()
{
    if (mSettings == nullptr)
        return;
    QFileDialog* chooser = CPresenter::makeFileDialog(view(), sText("setDestinationTitle"),
                                                      QFileDialog::Directory, QFileDialog::AcceptOpen);
    chooser->setOption(QFileDialog::ShowDirsOnly, true);
    chooser->setLabelText(QFileDialog::Accept, sText("setDestinationPrompt"));
    // The chooser opens at the present destination if that still exists; otherwise it keeps its
    // own starting folder.
    if (mSettings->mDestination.exists())
        chooser->setDirectory(toQString(mSettings->mDestination.getPath()));
    // The panel may be destroyed while the sheet is open, so the callback holds it weakly and
    // tests it before use.
    QPointer<MediaAssetCopierSettingsViewController> weakSelf(this);
    const bool shown = CPresenter::showSheet(view(), chooser, [weakSelf, chooser](int result) {
        // The selection is copied out first. The chooser is then released with deleteLater,
        // because this code runs while the chooser is finishing, and that happens on Cancel and
        // after the panel's end as well.
        const QList<QUrl> urls = chooser->selectedUrls();
        chooser->deleteLater();
        if ((weakSelf == nullptr) || (result != QDialog::Accepted) || urls.isEmpty())
            return;
        weakSelf->destinationChosen(urls.first());
    });
    // If the sheet could not be shown, the chooser is freed here instead of in the callback.
    if (!shown)
        delete chooser;
}

// The path control and the folder chooser both end here, so storing, remembering and notifying
// happen in the same way for each.
void MediaAssetCopierSettingsViewController::destinationChosen(const QUrl& url)
{
    // Only local paths can become a folder; other URLs and empty paths leave the destination
    // alone, and the listener is not called.
    if ((mSettings == nullptr) || !url.isLocalFile() || url.toLocalFile().isEmpty())
        return;
    mSettings->mDestination = CFolderX(CURLX(toCString(url.toLocalFile()), true, CURLX::kPathStylePOSIX));
    // Remembered at once: the next search window starts here even when this session is never saved.
    CPreferences::setData(mLastDestinationPref, mSettings->mDestination.getURL().getFilesystemBookmarkData());
    // The path control is set again from the stored folder, so it shows what the settings hold and
    // not merely what was picked.
    updateUI();
    // The session holds the destination too: without this a chosen folder was lost when it was closed.
    if (mListener != nullptr)
        mListener->mediaAssetCopierSettingsViewController(this);
}

// Fills the pop-up from the registry and ends on the first item. The stored application is not
// selected here, so a caller with settings attached has to do that afterwards.
void MediaAssetCopierSettingsViewController::reloadOpenWithApplicationPopUpButton()
{
    HYPopUpButton* popUp = mOpenWithPopUpButton;
    popUp->popUpMenu()->clear();
    const UInt32 count = COpenWithApplicationsRegistry::getNumOpenWithApplications();
    // Without applications, the switch and the pop-up are disabled and a placeholder is shown. The
    // switch is cleared on screen only; the stored flag is not touched here.
    if (count == 0) {
        mOpenWithCheckBox->setChecked(false);
        mOpenWithCheckBox->setEnabled(false);
        popUp->addEnabledItemWithTitle(sText("openWithApplicationNoneAvailable"), nullptr, QByteArray(),
                                       QString());
        popUp->selectItemAtIndex(0);
        popUp->setEnabled(false);
        return;
    }
    // The menu font's size sets the icon size, so the icons match the height of the text beside
    // them.
    const int side = QFontInfo(QApplication::font("QMenu")).pointSize();
    for (UInt32 index = 0; index < count; index++) {
        const CFolderX* application = COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(index);
        QString title = toQString(application->getName());
        // "Player.app" is shown as "Player". Only the title is shortened; the name in the registry
        // keeps its ending, and the search for the stored application depends on it.
        if (title.endsWith(QStringLiteral(".app")))
            title.chop(4);
        popUp->addEnabledItemWithTitle(title, nullptr, QByteArray(), QString());
        QPixmap icon = InterfaceAdditions::nsImageFromCImageX(application->getIcon());
        // The item just added is the last one in the array, so the icon must be set before the
        // loop adds the next.
        if (!icon.isNull() && (side > 0))
            popUp->itemArray().last()->setIcon(
                QPixmap::fromImage(InterfaceAdditions::resizedImage(icon.toImage(), QSize(side, side))));
    }
    popUp->selectItemAtIndex(0);
}

void MediaAssetCopierSettingsViewController::updateNamingOptionPopUpButton()
{
    HYPopUpButton* popUp = mNamingOptionPopUpButton;
    // Emptied first, since this runs at each refresh and would otherwise add the options again.
    popUp->popUpMenu()->clear();
    // The copier copies files unchanged: of the original-name choices only the unchanged name applies.
    popUp->addEnabledItemWithTitle(sText("namingOptionOriginalFilenameNoChange"), nullptr, QByteArray(),
                                   QString());
    // The registry's options follow the fixed first item, so option index 0 stands at item 1;
    // settingChanged relies on this offset.
    const UInt32 count = CNamingOptionsRegistry::getNamingOptionCount();
    for (UInt32 index = 0; index < count; index++)
        popUp->addEnabledItemWithTitle(
            toQString(CNamingOptionsRegistry::getNamingOptionAtIndex(index)->getName()), nullptr,
            QByteArray(), QString());
    // The stored number counts from 1: a stored 3 selects item 2, which is the registry's option
    // at index 1. Without settings the unchanged name is selected.
    popUp->selectItemAtIndex((mSettings != nullptr) ? int(mSettings->mNamingOption) - 1 : 0);
}

// Returns 0 for the two kinds the constructor registered, and the not-handled result for other
// events or when the view is gone.
UInt64 MediaAssetCopierSettingsViewController::handleEvent(const CEvent& event)
{
    // The view goes with its host's window, which may be deleted before the panel: nothing to update then.
    if ((event.getClass() != kEventClassCustom) || (view() == nullptr))
        return kEventNotHandledResult;
    switch (event.getKind()) {
    case kNamingOptionsUpdatedEventKind:
        // The rebuild also selects the stored option again, so no separate step is needed as there
        // is for the applications.
        updateNamingOptionPopUpButton();
        return 0;
    case kOpenWithApplicationAddedEventKind:
        reloadOpenWithApplicationPopUpButton();
        // The rebuilt pop-up would otherwise show the first application, and the next change of a switch
        // would store it in place of the one the settings hold.
        if (mSettings != nullptr)
            selectStoredOpenWithApplication();
        // The reload disables both controls when the registry is empty but does not enable them
        // again, so that is done here once an application has been added.
        mOpenWithCheckBox->setEnabled(true);
        mOpenWithPopUpButton->setEnabled(true);
        return 0;
    default:
        return kEventNotHandledResult;
    }
}
