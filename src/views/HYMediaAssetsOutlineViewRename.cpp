// Renaming an asset's file from the asset list: which assets have a name to edit, and what a typed name
// becomes. The name is the file's on disk, so nothing is renamed that the user didn't plainly mean: an
// empty name is refused, a name typed without the file's extension keeps it, and a new extension is
// asked about first.
#include "views/HYMediaAssetsOutlineView.h"

#include "views/HYMediaAssetsOutlineViewPrivate.h"

#include "library/HeldMetadataValueStorages.h"
#include "toolbox/ResultCodes.h"
#include "views/CStringsTable.h"
#include "views/HYAlert.h"

#include <QPointer>

#include <cerrno>

using namespace MediaAssetsOutlineView;

namespace {

// The extension of a file name, without its dot; none when the only dot starts the name (a hidden file) or
// ends it.
QString sExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QChar('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return QString();
    return name.mid(dot + 1);
}

bool sIsBlank(const QString& name)
{
    for (QChar c : name)
        if (!c.isSpace())
            return false;
    return true;
}

} // namespace

bool HYMediaAssetsOutlineView::isRenamableMediaAsset(const CMediaAsset* asset)
{
    // Several files can't all take the one typed name, and without a file there is nothing to rename.
    return asset != nullptr && asset->getNumFileMediaInfos() == 1;
}

bool HYMediaAssetsOutlineView::isRenameSelectedMediaAssetAvailable() const
{
    CMediaAssetArray assets = selectedMediaAssets();
    return assets.getCount() == 1 && assets[0]->getAvailability() == CMediaAsset::kAvailabilityAvailable &&
           isRenamableMediaAsset(assets[0]) && tableColumnForMetadataItemID('FlNm') >= 0;
}

void HYMediaAssetsOutlineView::renameSelectedMediaAsset()
{
    const std::vector<QModelIndex> rows = selectedRows();
    const int column = tableColumnForMetadataItemID('FlNm');
    if (rows.empty() || column < 0)
        return;
    const QModelIndex index = rows.front().siblingAtColumn(column);
    setCurrentIndex(index);
    edit(index, AllEditTriggers, nullptr);
}

void HYMediaAssetsOutlineView::renameMediaAsset(CMediaAsset* asset, const QString& typedName)
{
    if (!isRenamableMediaAsset(asset)) {
        // Its files changed while the name was edited.
        refuseRename(asset, typedName, makePOSIXResultCode(ENOTSUP));
        return;
    }
    const QString oldName = qString(asset->getFileMediaInfoAtIndex(0)->getFilename());
    if (typedName == oldName)
        return;
    if (sIsBlank(typedName)) {
        HYAlert::showWindowModal(HYAlert::kStyleWarning,
                                 SAlertKeys::fromStem(kStringsTable, QStringLiteral("renameMediaAssetEmptyName")),
                                 {{QStringLiteral("<FILENAME>"), oldName}}, window(), [](UInt32, bool) {});
        return;
    }
    const QString oldExtension = sExtension(oldName);
    const QString newExtension = sExtension(typedName);
    if (oldExtension.isEmpty() || newExtension.compare(oldExtension, Qt::CaseInsensitive) == 0) {
        giveMediaAssetFileName(asset, typedName);
        return;
    }
    const QString kept = typedName + QChar('.') + oldExtension;
    if (newExtension.isEmpty()) {
        giveMediaAssetFileName(asset, kept);
        return;
    }

    // Another extension: the file may then be taken for another kind of file. The texts name both.
    const AlertReplacements replacements = {{QStringLiteral("<FILENAME>"), oldName},
                                            {QStringLiteral("<OLDEXTENSION>"), oldExtension},
                                            {QStringLiteral("<NEWEXTENSION>"), newExtension}};
    const SAlertKeys keys = SAlertKeys::fromStem(kStringsTable, QStringLiteral("renameMediaAssetChangeExtension"));
    // The titles are split first: an extension may hold the separator.
    QStringList titles = HYAlert::splitButtonTitles(CStringsTable::getString(kStringsTable, keys.mButtonTitlesKey));
    for (QString& title : titles)
        for (const SAlertReplacement& replacement : replacements)
            title.replace(replacement.mToBeReplacedString, replacement.mReplacementString);
    QPointer<HYMediaAssetsOutlineView> self(this);
    const CHeldMediaAsset held(asset);
    HYAlert::showWindowModal(
        HYAlert::kStyleWarning, CStringsTable::getString(kStringsTable, keys.mMessageTextKey),
        CStringsTable::getString(kStringsTable, keys.mInformativeTextKey), titles, std::nullopt, replacements,
        window(), [self, held, oldName, typedName, kept](UInt32 response, bool) {
            // The asset may have gone (another may live at its address since), or have been renamed
            // otherwise, while the question was up.
            CMediaAsset* asset = held.get();
            if (self == nullptr || asset == nullptr || !isRenamableMediaAsset(asset) ||
                qString(asset->getFileMediaInfoAtIndex(0)->getFilename()) != oldName)
                return;
            if (response == HYAlert::kFirstButtonResponse)
                self->giveMediaAssetFileName(asset, kept);
            else if (response == HYAlert::kFirstButtonResponse + 1)
                self->giveMediaAssetFileName(asset, typedName);
        });
}

void HYMediaAssetsOutlineView::giveMediaAssetFileName(CMediaAsset* asset, const QString& newName)
{
    const QString oldName = qString(asset->getFilenamesString());
    if (newName == oldName)
        return;
    const ResultCode result = asset->renameFile(cString(newName));
    // The file may have its new name and still report a fault (a resource fork left behind).
    if (qString(asset->getFilenamesString()) != oldName)
        finishEdit({asset});
    if (result != kNoError)
        refuseRename(asset, newName, result);
}

void HYMediaAssetsOutlineView::refuseRename(CMediaAsset* asset, const QString& newName, ResultCode result)
{
    QString reasonKey;
    if (result == makePOSIXResultCode(EEXIST))
        reasonKey = QStringLiteral("renameMediaAssetNameTakenReason");
    else if (result == makePOSIXResultCode(EINVAL))
        reasonKey = QStringLiteral("renameMediaAssetUnsafeNameReason");
    else if (result == makePOSIXResultCode(ENOTSUP) && asset->getNumFileMediaInfos() > 1)
        reasonKey = QStringLiteral("renameMediaAssetSeveralFilesReason");
    else if (result == makePOSIXResultCode(ENOTSUP) && asset->getNumFileMediaInfos() == 0)
        reasonKey = QStringLiteral("renameMediaAssetNoFileReason");
    const QString reason = reasonKey.isEmpty() ? qString(getErrorDescription(result))
                                               : CStringsTable::getString(kStringsTable, reasonKey);
    HYAlert::showWindowModal(HYAlert::kStyleWarning,
                             SAlertKeys::fromStem(kStringsTable, QStringLiteral("renameMediaAssetFailed")),
                             {{QStringLiteral("<FILENAME>"), qString(asset->getFilenamesString())},
                              {QStringLiteral("<NEWFILENAME>"), newName},
                              {QStringLiteral("<REASON>"), reason}},
                             window(), [](UInt32, bool) {});
}
