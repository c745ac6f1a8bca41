// What the asset list's source files share and nothing else needs.
#pragma once

#include "views/HYMediaAssetsOutlineView.h"

class MediaAssetsOutlineDataSource : public OutlineViewDataSource
{
public:
    explicit MediaAssetsOutlineDataSource(HYMediaAssetsOutlineView* list);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    HYMediaAssetsOutlineView* mList;
};

namespace MediaAssetsOutlineView {

QString qString(const CString& string);
CString cString(const QString& string);
// A four-character code as its text, and back (0 for a text of another length).
QString codeText(UInt32 code);
UInt32 codeFromText(const QString& text);
// Row objects are media infos (assets and tracks), kept in the records as plain pointers.
CMediaInfo* rowObject(const SOutlineViewDataSourceItem* item);
void* rowItem(CMediaInfo* mediaInfo);

} // namespace MediaAssetsOutlineView
