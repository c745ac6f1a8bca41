// The asset list's sorting, what the user means by a command, the saved open and selected rows, and
// dragging assets out.
#include "views/HYMediaAssetsOutlineView.h"

#include "views/HYMediaAssetsOutlineViewPrivate.h"

#include "framework/CArrayX.h"
#include "framework/CImageX.h"
#include "framework/SDictionaryStorage.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMetadataItemViewInfos.h"
#include "library/CVideoTrackMediaInfo.h"
#include "views/InProcessDragData.h"
#include "views/InterfaceAdditions.h"
#include "views/TableViewAdditions.h"

#include <QApplication>
#include <QDrag>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <unordered_map>
#include <vector>

using namespace MediaAssetsOutlineView;

namespace {

// These names are written into the saved selection and read back from it, so a changed spelling
// leaves earlier entries without a match.
const CString kMediaInfoTypeIDKey("mediaInfoTypeID");
const CString kMediaInfoDBMediaObjectKey("mediaInfoDBMediaObject2");
const CString kMediaInfoTrackInfoKey("mediaInfoTrackInfo");
// Read from asset reference dictionaries. The restoring methods look its number up against
// getID(), so the two have to agree.
const CString kObjectIDKey("objectID");

// The selection-state dictionary of a row object; empty for objects of other kinds.
CDictionaryX selectionDictionary(CMediaInfo* object)
{
    CDictionaryX dictionary;
    const UInt32 typeID = object->getTypeID();
    if (typeID != 'MeAs' && typeID != 'CAMI' && typeID != 'CVMI')
        return dictionary;
    // The asset's reference goes in for all three kinds. Track kinds add their own info below,
    // which keeps two tracks of one asset apart.
    CMediaAsset* asset = HYMediaAssetsOutlineView::mediaAssetOfMediaInfo(object);
    if (asset == nullptr)
        return dictionary;
    dictionary.setUInt32(kMediaInfoTypeIDKey, typeID);
    dictionary.setDictionary(kMediaInfoDBMediaObjectKey, asset->newReferenceDictionary());
    if (typeID != 'MeAs') {
        // The storage serves only to write the track's info and is disposed of by hand, after the
        // result has gone into the dictionary.
        SDictionaryStorage* storage = SDictionaryStorage::create();
        dictionary.setDictionary(kMediaInfoTrackInfoKey, object->writeToDictionary(*storage));
        storage->dispose();
    }
    return dictionary;
}

// A cheap key that equal dictionaries share, so that a saved entry is compared deeply only with rows of
// the same kind and asset ID.
UInt64 selectionBucket(const CDictionaryX& dictionary)
{
    // The widening comes before the shift, as shifting a 32-bit value by 32 is undefined. Type
    // 0x4D654173 with asset ID 5 gives 0x4D65417300000005.
    return (UInt64(dictionary.getUInt32(kMediaInfoTypeIDKey)) << 32) |
           dictionary.getDictionary(kMediaInfoDBMediaObjectKey).getUInt32(kObjectIDKey);
}

} // namespace

// Sorting.

void HYMediaAssetsOutlineView::sortOutlineViewDataSourceItems(OutlineViewDataSource*,
                                                              const SOutlineViewDataSourceItem*,
                                                              SOutlineViewDataSourceItem** items, int count,
                                                              const OutlineViewSortDescriptors& descriptors)
{
    // Returning here leaves the rows in the order they came in. Past this point there is a first
    // descriptor, and it alone decides the order.
    if (descriptors.isEmpty() || count < 2)
        return;
    const UInt32 sortType = codeFromText(descriptors.first().mKey);
    const bool ascending = descriptors.first().mAscending;
    if (sortType == HYMediaAssetsOutlineViewTableColumn::kBinColumnID) {
        std::vector<std::pair<bool, SOutlineViewDataSourceItem*>> flagged;
        flagged.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            CMediaInfo* object = rowObject(items[i]);
            // Rows without an object and track rows count as outside the bin. The bin is asked
            // once per row here, not in each comparison.
            const bool inBin = object != nullptr && object->getTypeID() == 'MeAs' &&
                               isMediaAssetInBin(static_cast<CMediaAsset*>(object));
            flagged.emplace_back(inBin, items[i]);
        }
        // The row whose flag equals the direction sorts after the other.
        std::stable_sort(flagged.begin(), flagged.end(), [ascending](const auto& a, const auto& b) {
            // Ascending puts rows outside the bin first: flags true, false, true give second,
            // first, third. Descending gives first, third, second. Rows with equal flags keep
            // their order.
            return a.first != b.first && b.first == ascending;
        });
        for (int i = 0; i < count; ++i)
            items[i] = flagged[size_t(i)].second;
        return;
    }
    if (mMetadataItemViewInfos == nullptr)
        return;
    TOptional<CMetadataItemViewInfo*> viewInfo = mMetadataItemViewInfos->getMetadataItemViewInfo(sortType);
    if (!viewInfo.hasValue())
        return;
    // Filled in row order, so that an index in the sorted order is also an index into items.
    TPtrArray<CMetadataValueProvider*> providers{UInt32(count)};
    for (int i = 0; i < count; ++i)
        providers.add(rowObject(items[i]));
    // An asset given twice has two records; the sort is stable, so they keep their order.
    const std::vector<UInt32> order = (*viewInfo)->getMetadataItem().getSortedOrder(providers, ascending);
    // An order that does not match the row count is dropped whole, since applying it could lose
    // rows or read past its end.
    if (int(order.size()) != count)
        return;
    // The copy is needed because items is overwritten while the old order is still being read. An
    // order of 2, 0, 1 puts the third row first, then the first and the second.
    const std::vector<SOutlineViewDataSourceItem*> unsorted(items, items + count);
    for (int i = 0; i < count; ++i)
        items[i] = unsorted[order[size_t(i)]];
}

void HYMediaAssetsOutlineView::outlineViewDataSourceSortDescriptorsChanged(OutlineViewDataSource*)
{
    // Cleared before the early return, as rows also move when the sort was applied by code.
    mRowIndexValid = false;
    // A sort coming from applySortDescriptor is neither stored as a preference nor reported to the
    // listener.
    if (mApplyingSortDescriptor)
        return;
    const OutlineViewSortDescriptors descriptors = mDataSource->sortDescriptors();
    if (!descriptors.isEmpty()) {
        if (mSortTypePref.mKeyString != nullptr)
            CPreferences::set(mSortTypePref, codeFromText(descriptors.first().mKey));
        // 1 stands for ascending and 2 for descending, the same numbers currentSortType hands out.
        if (mSortOrderPref.mKeyString != nullptr)
            CPreferences::set(mSortOrderPref, descriptors.first().mAscending ? UInt32(1) : UInt32(2));
    } else {
        if (mSortTypePref.mKeyString != nullptr)
            CPreferences::removeValue(mSortTypePref);
        if (mSortOrderPref.mKeyString != nullptr)
            CPreferences::removeValue(mSortOrderPref);
    }
    if (mListener != nullptr)
        mListener->hyMediaAssetsOutlineViewSortingChanged(this);
}

// Without a sort the preferences' default values are reported, not stored ones. Either pointer may
// be null if the caller wants only the other value.
void HYMediaAssetsOutlineView::currentSortType(UInt32* outSortType, UInt32* outSortOrder) const
{
    const OutlineViewSortDescriptors descriptors = mDataSource->sortDescriptors();
    UInt32 sortType = mSortTypePref.mDefaultValue;
    UInt32 sortOrder = mSortOrderPref.mDefaultValue;
    if (!descriptors.isEmpty()) {
        sortType = codeFromText(descriptors.first().mKey);
        sortOrder = descriptors.first().mAscending ? 1 : 2;
    }
    if (outSortType != nullptr)
        *outSortType = sortType;
    if (outSortOrder != nullptr)
        *outSortOrder = sortOrder;
}

void HYMediaAssetsOutlineView::sortByColumn(UInt32 sortType, bool ascending)
{
    header()->setSortIndicator(tableColumnForMetadataItemID(sortType),
                               ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void HYMediaAssetsOutlineView::applySortDescriptor(UInt32 sortType, bool ascending)
{
    // The flag works only while the header's change is handled before sortByColumn returns;
    // handled later, the sort would be stored as the user's own.
    mApplyingSortDescriptor = true;
    sortByColumn(sortType, ascending);
    mApplyingSortDescriptor = false;
    // Cleared here as well, so that the row index is rebuilt even if the header reports no change.
    mRowIndexValid = false;
}

// What the user means.

TPtrArray<CMediaInfo*> HYMediaAssetsOutlineView::selectedMediaInfos() const
{
    // Tracks are included, unlike in selectedMediaAssets; rows without an object are left out.
    TPtrArray<CMediaInfo*> objects;
    for (const QModelIndex& row : selectedRows())
        if (CMediaInfo* object = mediaInfoAtIndex(row))
            objects.add(object);
    return objects;
}

CMediaAssetArray HYMediaAssetsOutlineView::selectedMediaAssets() const
{
    CMediaAssetArray assets;
    for (const QModelIndex& row : selectedRows())
        if (CMediaInfo* object = mediaInfoAtIndex(row); object != nullptr && object->getTypeID() == 'MeAs')
            assets.add(static_cast<CMediaAsset*>(object));
    return assets;
}

CMediaAssetArray HYMediaAssetsOutlineView::displayedMediaAssets() const
{
    // Straight from the rows' wrappers: a model index per row costs more than the row itself. The top rows
    // are the list's assets (tracks are only ever rows below them), so no row is asked what it is.
    const int count = mDataSource->rowCount();
    // A negative count would turn into a huge unsigned capacity, hence the floor of 0.
    CMediaAssetArray assets(UInt32(std::max(count, 0)));
    OutlineViewItem* root = mDataSource->rootItem();
    for (int row = 0; (root != nullptr) && (row < count); ++row)
        if (CMediaInfo* object = rowObject(root->childItemAtIndex(row)->outlineViewDataSourceItem()))
            assets.add(static_cast<CMediaAsset*>(object));
    return assets;
}

// Any selection wins over the whole list. One of tracks alone gives an empty array, not the
// displayed assets.
CMediaAssetArray HYMediaAssetsOutlineView::actionMediaAssets() const
{
    if (selectionModel() != nullptr && selectionModel()->hasSelection())
        return selectedMediaAssets();
    return displayedMediaAssets();
}

// Counts rows without building an array or asking what they are, so a selected track counts as
// one.
UInt32 HYMediaAssetsOutlineView::actionMediaAssetsCount() const
{
    if (selectionModel() != nullptr && selectionModel()->hasSelection())
        return UInt32(selectedRows().size());
    return mMediaAssets.getCount();
}

CMediaAssetArray HYMediaAssetsOutlineView::allMediaAssets() const
{
    return CMediaAssetArray(mMediaAssets);
}

// Saved state.

std::vector<QModelIndex> HYMediaAssetsOutlineView::shownRows() const
{
    std::vector<QModelIndex> rows;
    // The walk goes down the visible rows, so children of closed rows are missing. An empty list
    // has no valid first index and gives no rows.
    for (QModelIndex index = mDataSource->index(0, 0); index.isValid(); index = indexBelow(index))
        rows.push_back(index);
    return rows;
}

void HYMediaAssetsOutlineView::mediaAssetsOpenedAsContainers(CArrayX& outArray) const
{
    // The index is rebuilt only on demand, and the lookup below needs it to be current.
    if (!mRowIndexValid)
        rebuildRowIndex();
    for (const QModelIndex& index : shownRows()) {
        if (!isExpanded(index))
            continue;
        CMediaInfo* object = mediaInfoAtIndex(index);
        if (object == nullptr || object->getTypeID() != 'MeAs')
            continue;
        CMediaAsset* asset = static_cast<CMediaAsset*>(object);
        if (mRowIndex.count(asset) != 0)
            outArray += asset->newReferenceDictionary();
    }
}

void HYMediaAssetsOutlineView::setMediaAssetsOpenedAsContainersArray(const CArrayX& array)
{
    // Saved dictionaries by asset ID; strings of the older form as one set, composed alike.
    std::unordered_multimap<UInt32, CDictionaryX> dictionaries;
    QSet<QString> keys;
    for (UInt32 i = 0; i < array.getCount(); i++) {
        const SInt32 type = array.getValueTypeAtIndex(i);
        if (type == kDictionaryValueTypeDictionary) {
            CDictionaryX entry = array.getDictionaryAtIndex(i);
            // Several entries may share an asset ID: the ID narrows the choice, and the full
            // comparison below decides.
            dictionaries.emplace(entry.getUInt32(kObjectIDKey), entry);
        } else if (type == kDictionaryValueTypeString) {
            // Composing both sides lets an "é" saved as one character match one made of "e" and an
            // accent.
            keys.insert(qString(array.getStringAtIndex(i)).normalized(QString::NormalizationForm_C));
        }
    }
    if (dictionaries.empty() && keys.isEmpty())
        return;
    // The row count is read again after each row: an expansion reveals rows to walk too.
    for (QModelIndex index = mDataSource->index(0, 0); index.isValid(); index = indexBelow(index)) {
        CMediaInfo* object = mediaInfoAtIndex(index);
        if (object == nullptr || object->getTypeID() != 'MeAs' || !mDataSource->hasChildren(index))
            continue;
        CMediaAsset* asset = static_cast<CMediaAsset*>(object);
        bool open = false;
        if (!dictionaries.empty()) {
            const CDictionaryX reference = asset->newReferenceDictionary();
            auto [first, last] = dictionaries.equal_range(asset->getID());
            for (auto it = first; it != last && !open; ++it)
                open = it->second == reference;
        }
        if (!open && !keys.isEmpty() && asset->getMediaAssetLibrary() != nullptr) {
            // The key ends in the name of the asset's first file, or in its CD track index if it
            // has no files.
            const CString tail = asset->getNumFileMediaInfos() > 0
                                     ? asset->getFileMediaInfoAtIndex(0)->getFilename()
                                     : asset->getString(kMediaAssetCDTrackIndexItemID);
            // The key may have been saved with either separator in the library path. For the parts
            // "Music" and "Live" the path is tried as "Music\Live" and with a tab between the two.
            for (const char* separator : {"\\", "\t"}) {
                const QString key = qString(asset->getMediaAssetLibrary()->getPathString(
                                        nullptr, false, CString(separator))) +
                                    QLatin1Char('\t') + qString(tail);
                open = open || keys.contains(key.normalized(QString::NormalizationForm_C));
            }
        }
        // Rows are only opened here: an asset missing from the array keeps the state it has.
        if (open)
            expand(index);
    }
}

void HYMediaAssetsOutlineView::selectedMediaInfos(CArrayX& outArray) const
{
    for (const QModelIndex& row : selectedRows()) {
        CMediaInfo* object = mediaInfoAtIndex(row);
        if (object == nullptr)
            continue;
        CDictionaryX dictionary = selectionDictionary(object);
        // Rows of kinds that cannot be saved give an empty dictionary and are left out.
        if (dictionary.getCount() > 0)
            outArray += dictionary;
    }
}

void HYMediaAssetsOutlineView::setSelectedMediaInfosArray(const CArrayX& array)
{
    std::unordered_multimap<UInt64, CDictionaryX> saved;
    for (UInt32 i = 0; i < array.getCount(); i++) {
        if (array.getValueTypeAtIndex(i) != kDictionaryValueTypeDictionary)
            continue;
        CDictionaryX entry = array.getDictionaryAtIndex(i);
        saved.emplace(selectionBucket(entry), entry);
    }
    if (saved.empty())
        return;
    QItemSelection selection;
    // Only visible rows are searched. To find a saved track, its asset has to be open already, so
    // restore the open rows before the selection.
    for (const QModelIndex& index : shownRows()) {
        CMediaInfo* object = mediaInfoAtIndex(index);
        CMediaAsset* asset = mediaAssetOfMediaInfo(object);
        if (asset == nullptr)
            continue;
        // The same key as selectionBucket makes, built without a dictionary. Change both together,
        // or no saved entry will be found.
        auto [first, last] = saved.equal_range((UInt64(object->getTypeID()) << 32) | asset->getID());
        if (first == last)
            continue;
        // Built only once the key has matched, which spares most rows the writing of their track
        // info.
        const CDictionaryX dictionary = selectionDictionary(object);
        for (auto it = first; it != last; ++it)
            if (it->second == dictionary) {
                // The range runs to the last column, so that the whole row is selected.
                selection.select(index, index.siblingAtColumn(mDataSource->columnCount() - 1));
                break;
            }
    }
    // Added to the selection there is.
    if (!selection.isEmpty())
        selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Dragging out.

QStringList HYMediaAssetsOutlineView::dragFilePaths(const std::vector<CMediaAsset*>& assets)
{
    // Unavailable assets and those without files are skipped, and only the first file counts. The
    // result can be shorter than the input, so its positions do not match the assets'.
    QStringList paths;
    for (CMediaAsset* asset : assets) {
        if (asset->getAvailability() != CMediaAsset::kAvailabilityAvailable)
            continue;
        TIArray<CFileX> files;
        asset->getFiles(files);
        if (files.getCount() > 0)
            paths.append(qString(files[0].getURL().getFilesystemPath()));
    }
    return paths;
}

bool HYMediaAssetsOutlineView::writeItems(OutlineViewDataSource*,
                                          const SOutlineViewDataSourceItem* const* items, int count,
                                          QMimeData* pasteboard)
{
    if ((mOptions & kOptionDragOut) == 0)
        return false;
    std::vector<const void*> addresses;
    std::vector<CMediaAsset*> assets;
    for (int i = 0; i < count; ++i) {
        CMediaInfo* object = rowObject(items[i]);
        if (object == nullptr || object->getTypeID() != 'MeAs')
            continue;
        CMediaAsset* asset = static_cast<CMediaAsset*>(object);
        // The address is that of a CMediaAsset, so the receiver has to cast it back to exactly
        // that type. It means something only within this process and while the asset lives.
        addresses.push_back(asset);
        assets.push_back(asset);
    }
    if (assets.empty())
        return false;
    pasteboard->setData(QString::fromLatin1(kMediaAssetPasteboardType), InProcessDragData::encode(addresses));
    QList<QUrl> urls;
    for (const QString& path : dragFilePaths(assets))
        urls.append(QUrl::fromLocalFile(path));
    // Assets without a usable file can still be dragged inside the application; the URLs are an
    // addition for other receivers.
    if (!urls.isEmpty())
        pasteboard->setUrls(urls);
    return true;
}

// The first available asset with a file gives its icon. Failing that, the first asset's file names
// are drawn as text.
QPixmap HYMediaAssetsOutlineView::dragImageForMediaInfos(const std::vector<CMediaInfo*>& mediaInfos) const
{
    CMediaAsset* textAsset = nullptr;
    for (CMediaInfo* object : mediaInfos) {
        if (object == nullptr || object->getTypeID() != 'MeAs')
            continue;
        CMediaAsset* asset = static_cast<CMediaAsset*>(object);
        if (asset->getAvailability() == CMediaAsset::kAvailabilityAvailable) {
            TIArray<CFileX> files;
            asset->getFiles(files);
            if (files.getCount() > 0)
                return InterfaceAdditions::nsImageFromCImageX(files[0].getIcon());
        }
        if (textAsset == nullptr)
            textAsset = asset;
    }
    const QString text = textAsset != nullptr ? qString(textAsset->getFilenamesString()) : QString();
    QFont font = QApplication::font();
    // A font sized in pixels reports a point size of -1, so 13 stands in and gives 11. The floor
    // of 6 keeps small fonts readable: 7 gives 6, not 5.
    font.setPointSizeF(std::max<qreal>((font.pointSizeF() > 0 ? font.pointSizeF() : 13) - 2, 6));
    font.setWeight(QFont::Normal);
    font.setItalic(textAsset != nullptr && textAsset->getAvailability() == CMediaAsset::kAvailabilityNoFiles);
    const QSize size = QFontMetrics(font).size(Qt::TextSingleLine, text);
    // With no text there is nothing to draw; startDrag takes the null pixmap as a sign to set no
    // image.
    if (size.width() <= 0 || size.height() <= 0)
        return QPixmap();
    // The pixmap is made in device pixels but painted in logical ones: at a ratio of 2, a text of
    // 100 by 14 gets 200 by 28 pixels.
    QPixmap image(size * devicePixelRatioF());
    image.setDevicePixelRatio(devicePixelRatioF());
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor(Qt::gray));
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    return image;
}

void HYMediaAssetsOutlineView::startDrag(Qt::DropActions supportedActions)
{
    const std::vector<QModelIndex> rows = selectedRows();
    QModelIndexList indexes;
    std::vector<CMediaInfo*> objects;
    for (const QModelIndex& row : rows) {
        indexes.append(row);
        // May be null; dragImageForMediaInfos skips such entries.
        objects.push_back(mediaInfoAtIndex(row));
    }
    QMimeData* data = mDataSource->mimeData(indexes);
    if (data == nullptr)
        return;
    auto* drag = new QDrag(this);
    // The drag takes ownership of the data, so it is not deleted here.
    drag->setMimeData(data);
    const QPixmap image = dragImageForMediaInfos(objects);
    if (!image.isNull())
        drag->setPixmap(image);
    drag->exec(supportedActions, Qt::CopyAction);
}
