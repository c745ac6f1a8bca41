/*
 * Decides what a window's commands may do and carries out a few of them: which buttons are on or
 * hidden, which files are revealed or opened, how items and status lines read, and what a drop
 * delivers. The functions are free-standing and keep no state between calls apart from one
 * constant list, so the caller passes in the assets, counts or settings each time. Asset checks
 * build on isUsable, and the application menus and openWithApplication are tied together by an
 * application's index in the registry.
 */
#include "app/SearchWindowCommandRules.h"

#include "app/SessionWindowController.h"
#include "framework/CFolderX.h"
#include "framework/CImageX.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAssetCollection.h"
#include "library/COpenWithApplicationsRegistry.h"
#include "views/CStringsTable.h"
#include "views/InterfaceAdditions.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFontInfo>
#include <QIcon>
#include <QMenu>
#include <QMimeData>

namespace SearchWindowCommandRules {

namespace {

QString sText(const char* key)
{
    return CStringsTable::getString(QString::fromLatin1(kStringsTable), QString::fromLatin1(key));
}

// The protected codec: such a track can't be edited or played.
constexpr UInt32 kProtectedCodecTypeID = 'drms';

} // namespace

const QStringList& sourceListActions()
{
    static const QStringList actions = {
        QStringLiteral("mbUpdateLibrary"),
        QStringLiteral("mbReconnectLibrary"),
        QStringLiteral("mbRenameLibrary"),
        QStringLiteral("mbRemoveLibrary"),
        QStringLiteral("mbNewSet"),
        QStringLiteral("mbNewSmartSet"),
        QStringLiteral("mbEditSmartSet"),
        QStringLiteral("mbRenameSet"),
        QStringLiteral("mbDuplicateSet"),
        QStringLiteral("mbRemoveSet"),
        QStringLiteral("mbNewBin"),
        QStringLiteral("mbShowCurrentBin"),
        QStringLiteral("mbEmptyCurrentBin"),
        QStringLiteral("mbEmptyAllBins"),
        QStringLiteral("mbRenameBin"),
        QStringLiteral("mbRemoveBin"),
        QStringLiteral("mbRemoveRecentSearch"),
        QStringLiteral("mbRemoveAllRecentSearches"),
        QStringLiteral("removeAsset"),
    };
    return actions;
}

// Accepts null, so the loops that ask this first need no check of their own. An available asset
// without file information still counts as unusable.
bool isUsable(const CMediaAsset* asset)
{
    return (asset != nullptr) && (asset->getAvailability() == CMediaAsset::kAvailabilityAvailable) &&
           (asset->getNumFileMediaInfos() > 0);
}

bool anyUsable(const CMediaAssetArray& assets)
{
    for (UInt32 i = 0; i < assets.getCount(); i++)
        if (isUsable(assets[i]))
            return true;
    return false;
}

// One editable asset is enough. Only the first file of an asset and the first audio track of that
// file are looked at, so a protected codec on a later track doesn't matter here.
bool anyEditable(const CMediaAssetArray& assets)
{
    for (UInt32 i = 0; i < assets.getCount(); i++) {
        if (!isUsable(assets[i]))
            continue;
        CFileMediaInfo* file = assets[i]->getFileMediaInfoAtIndex(0);
        if ((file != nullptr) && (file->getNumAudioTrackMediaInfos() > 0) &&
            (file->getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID() != kProtectedCodecTypeID))
            return true;
    }
    return false;
}

bool allInBin(const CMediaAssetArray& assets, const CMediaAssetCollection* bin)
{
    // Without this check an empty list would pass the loop and count as being wholly in the bin.
    if ((assets.getCount() == 0) || (bin == nullptr))
        return false;
    for (UInt32 i = 0; i < assets.getCount(); i++)
        if (!bin->getIndexOfMediaAsset(assets[i]).hasValue())
            return false;
    return true;
}

// Works from the inputs alone, so the same inputs give the same states. With playback active, no
// job running and 3 assets to act on, playback stays enabled while copy and process are off,
// because only those two go through canStartJob.
SButtonStates buttonStates(const SButtonInputs& inputs)
{
    SButtonStates states;
    bool selected = inputs.mSelectedCount > 0;
    // A job can start only when there is something to act on, nothing plays and no job runs.
    bool canStartJob = !inputs.mPlaybackActive && !inputs.mBusy && (inputs.mActionCount > 0);
    // The same test as processDestinationUsable, made on values the caller has already gathered;
    // the two must change together.
    bool processDestination =
        (inputs.mProcessDestinationOption == CMediaAssetProcessSettings::kDestinationSameAsSource) ||
        ((inputs.mProcessDestinationOption == CMediaAssetProcessSettings::kDestinationFolder) &&
         inputs.mProcessDestinationExists);
    states.mSearchInDisplayedAssetsEnabled = inputs.mListedCount > 0;
    // The add and remove buttons are hidden by opposite values, so exactly one of them shows.
    states.mAddToBinHidden = inputs.mAllInBin;
    states.mAddToBinEnabled = selected;
    states.mRemoveFromBinHidden = !inputs.mAllInBin;
    states.mWaveformEditEnabled = inputs.mEditable;
    states.mNewSetEnabled = selected;
    states.mPlaybackEnabled = !inputs.mBusy && (inputs.mActionCount > 0);
    states.mCopyEnabled = inputs.mCopyDestinationExists && canStartJob;
    states.mProcessEnabled = processDestination && canStartJob;
    states.mCopyDestinationMissing = !inputs.mCopyDestinationExists;
    // Missing is not the reverse of usable: an option that is neither same-as-source nor folder
    // turns processing off without reporting a missing folder.
    states.mProcessDestinationMissing =
        (inputs.mProcessDestinationOption == CMediaAssetProcessSettings::kDestinationFolder) &&
        !inputs.mProcessDestinationExists;
    return states;
}

bool processDestinationUsable(const CMediaAssetProcessSettings& settings)
{
    return (settings.mDestFolderOption == CMediaAssetProcessSettings::kDestinationSameAsSource) ||
           ((settings.mDestFolderOption == CMediaAssetProcessSettings::kDestinationFolder) &&
            settings.mDestFolder.exists());
}

bool processDestinationMissing(const CMediaAssetProcessSettings& settings)
{
    return (settings.mDestFolderOption == CMediaAssetProcessSettings::kDestinationFolder) &&
           !settings.mDestFolder.exists();
}

// The selection takes precedence: with 3 selected, the count of assets to act on is ignored. With
// nothing selected, an action count of 0 falls through to the last format and is shown as a
// number.
QString statusText(UInt32 selectedCount, UInt32 actionCount)
{
    if (selectedCount == 1)
        return sText("status1AssetSelectedText");
    if (selectedCount > 1)
        return sText("statusMultipleAssetsSelectedFormat").arg(selectedCount);
    if (actionCount == 1)
        return sText("status1AssetText");
    return sText("statusMultipleAssetsFormat").arg(actionCount);
}

QString revealItemTitle(UInt32 selectedCount)
{
    return sText((selectedCount < 2) ? "revealMediaAssetInFinder" : "revealMediaAssetsInFinder");
}

// Adds at most one file per asset, its first, and skips unusable assets, so the result can be
// shorter than the asset list.
void filesToReveal(const CMediaAssetArray& assets, TIArray<CFileX>& files)
{
    for (UInt32 i = 0; i < assets.getCount(); i++) {
        if (!isUsable(assets[i]))
            continue;
        TIArray<CFileX> assetFiles;
        assets[i]->getFiles(assetFiles);
        // A copy is added because assetFiles ends with this pass of the loop.
        if (assetFiles.getCount() > 0)
            files.add(new CFileX(assetFiles[0]));
    }
}

// Takes all files of each asset and, unlike filesToReveal, doesn't filter by isUsable, so the
// array must hold no null entries. The loop counts on getFiles to append to the list.
void filesToOpen(const CMediaAssetArray& assets, TIArray<CFileX>& files)
{
    for (UInt32 i = 0; i < assets.getCount(); i++)
        assets[i]->getFiles(files);
}

void revealInFinder(const CMediaAssetArray& assets)
{
    TIArray<CFileX> files;
    filesToReveal(assets, files);
    for (UInt32 i = 0; i < files.getCount(); i++)
        (void)files[i].revealInFinder();
}

ResultCode openWithApplication(const CMediaAssetArray& assets, UInt32 applicationIndex)
{
    // An index past the end, as from a menu built when the registry was longer, opens nothing and
    // counts as success.
    if (applicationIndex >= COpenWithApplicationsRegistry::getNumOpenWithApplications())
        return kNoError;
    CFolderX* application = COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(applicationIndex);
    TIArray<CFileX> files;
    filesToOpen(assets, files);
    // Holds pointers into files, so it is filled only once that list is complete, and files must
    // outlive the call below.
    TPtrArray<CFileX*> arguments;
    for (UInt32 i = 0; i < files.getCount(); i++)
        arguments.add(&files[i]);
    // Logs its own failure.
    return CFileX::openFilesWithApp(arguments, *application);
}

QString openWithApplicationTitle(const QString& applicationPath)
{
    QString name = applicationPath;
    // A trailing slash would make the last path section empty. "/Applications/Foo.app/" becomes
    // "/Applications/Foo.app", then "Foo.app" and finally "Foo". The size check leaves a lone "/"
    // as it is.
    while (name.endsWith(QLatin1Char('/')) && (name.size() > 1))
        name.chop(1);
    name = name.section(QLatin1Char('/'), -1);
    // Bundles were named with every ".app" taken out, so a name ending in it loses each one.
    if (name.endsWith(QStringLiteral(".app")))
        name.remove(QStringLiteral(".app"));
    return name;
}

// Rebuilds the menus from the registry as it is now. Call it again whenever the registry changes,
// because the items carry positions that would otherwise point at another application.
void reloadOpenWithApplicationMenus(const QList<QMenu*>& menus)
{
    for (QMenu* menu : menus)
        menu->clear();
    UInt32 count = COpenWithApplicationsRegistry::getNumOpenWithApplications();
    if (count == 0) {
        // An empty registry gives each menu one disabled line instead of no items at all.
        for (QMenu* menu : menus) {
            QAction* item = menu->addAction(sText("openWithApplicationNoneAvailable"));
            item->setEnabled(false);
        }
        return;
    }
    // Icons are scaled to a square with sides of the menu font's pixel size, so they line up with
    // the text; one that isn't square is squeezed to fit.
    int side = QFontInfo(QApplication::font("QMenu")).pixelSize();
    for (UInt32 index = 0; index < count; index++) {
        CFolderX* application = COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(index);
        QString title =
            openWithApplicationTitle(QString::fromStdString(application->getPath().getUTF8String()));
        QPixmap icon = InterfaceAdditions::nsImageFromCImageX(application->getIcon());
        // An application without an icon keeps the null pixmap and is listed by its title alone.
        if (!icon.isNull())
            icon = icon.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Each menu gets its own action, while the title and icon are worked out once per
        // application.
        for (QMenu* menu : menus) {
            QAction* item = menu->addAction(QIcon(icon), title);
            item->setObjectName(QString::fromLatin1(kOpenWithApplicationAction));
            // This is the index that openWithApplication expects.
            item->setData(index);
        }
    }
}

QString proposedCSVFileName()
{
    return QStringLiteral("Untitled.csv");
}

QString csvExportPath(const QString& chosenPath)
{
    return SessionWindowController::pathWithSessionExtension(chosenPath, QStringLiteral("csv"));
}

QList<QUrl> droppedURLs(const QMimeData* data)
{
    QList<QUrl> urls;
    if ((data == nullptr) || !data->hasUrls())
        return urls;
    QList<QUrl> given = data->urls();
    // Only local files are gathered, in the order of the drop, so a drop of nothing but web
    // addresses gives an empty list.
    QStringList fileNames;
    for (const QUrl& url : given)
        if (url.isLocalFile())
            fileNames << url.toLocalFile();
    if (fileNames.size() == 1)
        urls << given.first();
    else
        for (const QString& fileName : fileNames)
            urls << QUrl::fromLocalFile(fileName);
    return urls;
}

} // namespace SearchWindowCommandRules
