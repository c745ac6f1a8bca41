// The inspector's pane of one metadata family: a two-column table of the family's items (names in column
// "metadata", values over all selected assets in column "value") whose values are edited in place across
// the whole selection. Values that cannot be typed are edited in the sheets of MetadataUIHelper.
//
// Rows are never selected. The value texts are computed once per update or edit and kept, so that
// painting a large selection costs no more than painting one asset. While the editor opens on differing
// values it starts from the first asset's text rather than the multiple-values text.
#pragma once

#include "library/CMediaAsset.h"
#include "views/HYTableView.h"
#include "views/MediaInfoMediaAssetsPanes.h"
#include "views/MetadataUIHelper.h"

#include <QPointer>

#include <vector>

class CHYMetadataRegistry;
struct SMetadataFamily;
class MediaInfoMetadataPaneModel;
class MediaInfoMetadataPaneValueCell;

class MediaInfoMediaAssetsMetadataPaneView : public MediaInfoMediaAssetsPaneView,
                                             public HYTableViewDelegate,
                                             public MetadataUIHelperListener
{
public:
    // Column identifiers.
    static constexpr int kMetadataColumn = 0;
    static constexpr int kValueColumn = 1;
    // The look the value cells take from the helper: small text.
    static constexpr UInt64 kValueCellOptions = MetadataUIHelper::kOptionSmallFont;

    explicit MediaInfoMediaAssetsMetadataPaneView(QWidget* parent = nullptr);
    ~MediaInfoMediaAssetsMetadataPaneView() override;

    // Ends any edit in progress (committing it), then shows the family's items for the infos' assets.
    void updateWithMediaAssetInfosArray(const MediaInfoMediaAssetInfos& infos, CHYMetadataRegistry* registry,
                                        const SMetadataFamily& family);

    HYTableView* tableView() const { return mTableView; }
    MetadataUIHelper* metadataUIHelper() const { return mMetadataUIHelper; }
    const TPtrArray<const CMetadataItem*>& metadataItems() const { return mMetadataItemArray; }
    const CMediaAssetArray& mediaAssets() const { return mMediaAssets; }
    bool isEditing() const { return mIsEditing; }

    // Commits and closes an open editor; nothing without one.
    void endEditing();
    // The sort by the column in the order: names for the "metadata" column, else the values. Nothing
    // before the first update.
    void sortByColumn(int column, Qt::SortOrder order);
    // Opens the editor of the row's value (the table's double click, Return, Alt-click).
    void editValueAtRow(int row);

    // HYTableViewDelegate
    bool tableViewShouldEditTableColumn(HYTableView* tableView, int tableColumn, int row) override;
    void hyTableViewWillBeginEditing(HYTableView*) override { mIsEditing = true; }
    void hyTableViewDidBeginEditing(HYTableView*) override { mIsEditing = false; }

    // MetadataUIHelperListener
    QWidget* metadataUIHelperParentWindow(MetadataUIHelper*) override { return window(); }
    void metadataUIHelperShowingSheet(MetadataUIHelper*) override {}
    void metadataUIHelperHidingSheet(MetadataUIHelper*) override {}
    void metadataUIHelperMetadataEditsPending(MetadataUIHelper* helper,
                                              const TPtrArray<CMetadataValueStorage*>& storages) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class MediaInfoMetadataPaneModel;
    friend class MediaInfoMetadataPaneValueCell;

    // What a row shows, computed once per update or edit.
    struct SRow
    {
        const CMetadataItem* mItem;
        QString mName;
        QStyledItemDelegate* mCell;
        SMetadataCellSetup mSetup;
    };

    TPtrArray<CMetadataValueStorage*> storages() const;
    // Recomputes every row's texts and tells the table: as new values, or (rowsChanged) as rows that may
    // have moved, which resets the table only when the items themselves changed.
    void reloadData(bool rowsChanged = false);
    // Whether the two hold the same items, in any order.
    static bool sameItems(const std::vector<SRow>& rows, const std::vector<SRow>& others);
    void tableViewCellDoubleClick(const QModelIndex& index);
    // The model's edit of a value.
    void setValueFromText(int row, const QString& text);
    // The text the editor starts from: the first asset's when the values differ.
    QString editingText(int row) const;

    bool mIsEditing = false;
    CMediaAssetArray mMediaAssets;
    TPtrArray<const CMetadataItem*> mMetadataItemArray;
    CHYMetadataRegistry* mHYMetadataRegistry = nullptr;
    MetadataUIHelper* mMetadataUIHelper;
    HYTableView* mTableView;
    MediaInfoMetadataPaneModel* mModel;
    MediaInfoMetadataPaneValueCell* mValueCell;
    std::vector<SRow> mRows;
};
