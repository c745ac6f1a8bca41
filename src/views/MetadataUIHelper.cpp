#include "views/MetadataUIHelper.h"

#include "library/CMetadataRegistry.h"
#include "library/HeldMetadataValueStorages.h"
#include "platform/ApplicationBundle.h"
#include "views/CPresenter.h"
#include "views/InterfaceAdditions.h"
#include "views/ListCells.h"
#include "views/MetadataEditSheets.h"
#include "views/MetadataPictureSheets.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

#include <memory>

namespace {

QPixmap sButtonImage(const char* name, const QColor& fallback)
{
    std::string path = platform::findResource(std::string(name) + ".png");
    if (!path.empty()) {
        QPixmap pixmap(QString::fromStdString(path));
        if (!pixmap.isNull())
            return pixmap;
    }
    // Without the resource a small round button with an ellipsis still shows where to click.
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(fallback);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(0.5, 0.5, 13, 13));
    painter.setBrush(Qt::white);
    for (int i = 0; i < 3; ++i)
        painter.drawEllipse(QRectF(3 + i * 3, 6, 2, 2));
    return pixmap;
}

} // namespace

MetadataUIHelperCellInfo::MetadataUIHelperCellInfo(const CMetadataItem& item,
                                                   const TPtrArray<CMetadataValueStorage*>& storages)
    : mMetadataItemID(item.getItemID()), mMetadataValueStorages(storages)
{
}

MetadataUIHelper::MetadataUIHelper(QObject* parent) : QObject(parent) {}

MetadataUIHelper::~MetadataUIHelper()
{
    // A shown sheet belongs to the window it was shown over, which may have deleted it already.
    for (auto& entry : mSheets)
        delete entry.second.data();
}

QStyledItemDelegate* MetadataUIHelper::dataCellForMetadataItem(const CMetadataItem* item)
{
    if (mTextFieldCell == nullptr) {
        mTextFieldCell = new QStyledItemDelegate(this);
        mTextAndButtonCell = new TextAndButtonCell(this);
        mTextAndButtonCell->setButtonNormalImage(sButtonImage("MetaDataEditUp", QColor(120, 120, 120)));
        mTextAndButtonCell->setButtonPressedImage(sButtonImage("MetaDataEditDown", QColor(60, 60, 60)));
        mTextAndButtonCell->setButtonOverImage(sButtonImage("MetaDataEditOver", QColor(90, 90, 90)));
        mTextAndButtonCell->setButtonTargetAction([this](QStyledItemDelegate* cell) { buttonClicked(cell); });
    }
    if (item == nullptr)
        return nullptr;
    if (item->hasCustomEditor())
        return mTextAndButtonCell;
    if (item->isDisplayable())
        return mTextFieldCell;
    return nullptr;
}

SMetadataCellSetup MetadataUIHelper::setupDataCell(QStyledItemDelegate* cell, const CMetadataItem& item,
                                                   const CMetadataRegistry* /*registry*/,
                                                   const TPtrArray<CMetadataValueStorage*>& storages,
                                                   bool forEditing, UInt64 options)
{
    SMetadataCellSetup setup;
    const bool isOurs = (cell != nullptr) && ((cell == mTextFieldCell) || (cell == mTextAndButtonCell));
    if (!isOurs)
        return setup;
    if (cell == mTextAndButtonCell) {
        mTextAndButtonCellInfo = MetadataUIHelperCellInfo(item, storages);
        mHasTextAndButtonCellInfo = true;
    }
    setup.mText = QString::fromStdString(
        CMetadataRegistry::getCommonValueString(item, storages, forEditing).getUTF8String());

    QFont font = QApplication::font();
    const qreal regular = font.pointSizeF() > 0 ? font.pointSizeF() : 13;
    // The small size is the toolkit's regular size less two points, as small controls use.
    font.setPointSizeF((options & kOptionSmallFont) ? std::max<qreal>(regular - 2, 6) : regular);
    if (options & kOptionBold)
        font = InterfaceAdditions::boldFont(font);
    if (options & kOptionItalic)
        font = InterfaceAdditions::italicFont(font);
    setup.mFont = font;
    setup.mTextColor = (options & kOptionGray) ? QColor(Qt::gray) : QColor(Qt::black);
    setup.mEditable = item.isEditable();
    return setup;
}

bool MetadataUIHelper::setValueFromEditedText(const CMetadataItem& item, const CString& text,
                                              const CString& editorText,
                                              const TPtrArray<CMetadataValueStorage*>& storages)
{
    if (text == editorText)
        return false;
    item.setValueFromString(text, storages);
    return true;
}

const MetadataUIHelperCellInfo* MetadataUIHelper::representedObject(const QStyledItemDelegate* cell) const
{
    return ((cell == mTextAndButtonCell) && mHasTextAndButtonCellInfo) ? &mTextAndButtonCellInfo : nullptr;
}

MetadataEditSheet* MetadataUIHelper::sheetForMetadataItemID(UInt32 itemID)
{
    loadSheetsIfNeeded();
    auto found = mSheets.find(itemID);
    return (found != mSheets.end()) ? found->second.data() : nullptr;
}

void MetadataUIHelper::loadSheetsIfNeeded()
{
    if (!mSheets.empty())
        return;
    MetadataEditSheet* sheets[] = {new ID3AttachedPictureWindow, new ID3CommentsWindow,
                                   new ID3UserDefinedTextWindow, new ID3UserDefinedURLWindow,
                                   new MPEG4CovertArtWindow};
    for (MetadataEditSheet* sheet : sheets) {
        sheet->setButtonAction([this, sheet](int code) {
            if (code == kReturnCodeConfirm)
                confirmSheet(sheet);
            else if (code == kReturnCodeRemove)
                remove(sheet);
            else
                cancelSheet(sheet);
        });
        mSheets[sheet->metadataItemID()] = sheet;
    }
}

void MetadataUIHelper::buttonClicked(QStyledItemDelegate* cell)
{
    const MetadataUIHelperCellInfo* info = representedObject(cell);
    if (info == nullptr)
        return;
    MetadataEditSheet* sheet = sheetForMetadataItemID(info->metadataItemID());
    if (sheet == nullptr)
        return;
    // The cell may be set up for another row while the sheet is open, and any asset it was set up with may
    // go meanwhile (another window removes it, an update or a replaced library deletes it): the sheet ends
    // with the item and the storages held by their assets now, while they exist.
    const UInt32 itemID = info->metadataItemID();
    auto storages = std::make_shared<const CHeldMetadataValueStorages>(info->metadataValueStorages());
    sheet->setupUIWithMetadataValueProviders(info->metadataValueStorages());
    if (mListener != nullptr)
        mListener->metadataUIHelperShowingSheet(this);
    QWidget* window = (mListener != nullptr) ? mListener->metadataUIHelperParentWindow(this) : nullptr;
    // Without a window to show it over (or one already showing a sheet) the edit ends as cancelled, so
    // the listener's showing notice is always paired with a hiding one.
    if (!CPresenter::showSheet(
            window, sheet, [this, itemID, storages](int result) { sheetEnded(itemID, *storages, result); }))
        sheetEnded(itemID, *storages, kReturnCodeCancel);
}

void MetadataUIHelper::sheetEnded(UInt32 itemID, const CHeldMetadataValueStorages& storages, int returnCode)
{
    if (mListener != nullptr)
        mListener->metadataUIHelperHidingSheet(this);
    if (returnCode == kReturnCodeCancel)
        return;
    mCurrentMetadataItemID = itemID;
    mCurrentReturnCode = returnCode;
    // Only what is still there is written; when nothing the sheet was opened on is left, the edit has
    // nowhere to go and nobody is told.
    const TPtrArray<CMetadataValueStorage*> live = storages.getLiveStorages();
    if ((mListener != nullptr) && (live.getCount() > 0))
        mListener->metadataUIHelperMetadataEditsPending(this, live);
}

void MetadataUIHelper::cancelSheet(MetadataEditSheet* sheet)
{
    sheet->done(kReturnCodeCancel);
}

void MetadataUIHelper::confirmSheet(MetadataEditSheet* sheet)
{
    sheet->done(kReturnCodeConfirm);
}

void MetadataUIHelper::remove(MetadataEditSheet* sheet)
{
    sheet->done(kReturnCodeRemove);
}

void MetadataUIHelper::applyMetadataEditsToMetadataValueStorages(
    const TPtrArray<CMetadataValueStorage*>& storages)
{
    MetadataEditSheet* sheet = sheetForMetadataItemID(mCurrentMetadataItemID);
    if (sheet == nullptr)
        return;
    if (mCurrentReturnCode == kReturnCodeConfirm)
        sheet->collectUIToMetadataValueStorages(storages);
    else if (mCurrentReturnCode == kReturnCodeRemove)
        sheet->removeForMetadataValueStorages(storages);
}
