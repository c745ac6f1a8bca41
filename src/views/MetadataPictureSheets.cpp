/*
 * Edits embedded pictures for several storages, as an attached picture with type and description
 * or as plain cover art. The image view holds the full-size image and remembers whether the user
 * replaced it by drop or paste. Setup passes two drawn placeholders to the common-value lookup,
 * and showPicture recognises them by their bytes when they come back. On collecting,
 * encodedPicture turns the view and the storage-type choice into one of three outcomes, remove,
 * keep own or write, and each window applies that outcome to the storages. Setup must therefore
 * precede collecting.
 */
#include "views/MetadataPictureSheets.h"

#include "framework/CImageX.h"
#include "media/CMP4MetadataItems.h"
#include "tags/id3/CID3TagMetadataItems.h"
#include "tags/id3/ID3TagFrameRecords.h"
#include "views/CStringsTable.h"
#include "views/InterfaceAdditions.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>

namespace {

CData sCData(const QByteArray& bytes)
{
    return CData(bytes.constData(), UInt32(bytes.size()));
}

// Empty or undecodable data gives a null image, which the view shows as blank. The format is
// detected from the bytes, so the declared image type plays no part.
QImage sDecoded(const CData& data)
{
    QImage image;
    if (!data.isEmpty())
        image.loadFromData(static_cast<const uchar*>(data.getBytePtr()), int(data.getLength()));
    return image;
}

// A placeholder drawn as a framed box with a mark: one box for "no picture", three stacked for "several".
CImageX sPlaceholder(int boxes)
{
    QImage image(128, 128, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres the whole stack on the 128-pixel canvas. One box gives (128 - 84) / 2 = 22, so it
    // spans 22 to 106. Three boxes give (128 - 84 - 24) / 2 = 10, so they start at 10, 22 and 34,
    // and the last ends at 118, leaving 10 on both sides.
    const qreal side = 84, step = 12, offset = (128 - side - (boxes - 1) * step) / 2;
    // The front box last, so it covers those behind it.
    for (int i = boxes - 1; i >= 0; --i) {
        painter.setBrush(QColor(235, 235, 235));
        painter.setPen(QPen(QColor(150, 150, 150), 2, boxes == 1 ? Qt::DashLine : Qt::SolidLine));
        painter.drawRoundedRect(QRectF(offset + i * step, offset + i * step, side, side), 6, 6);
    }
    // The painter must be finished before the image is saved below.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return CImageX(sCData(png), CImageX::kImageTypePNG);
}

bool sIsSameData(const CData& one, const CData& other)
{
    // Lengths are compared first so that memcmp stays within both buffers, and two empty blocks
    // count as equal without touching their pointers.
    return (one.getLength() == other.getLength()) &&
           ((one.getLength() == 0) || (memcmp(one.getBytePtr(), other.getBytePtr(), one.getLength()) == 0));
}

} // namespace

MetadataImageView::MetadataImageView(QWidget* parent) : QLabel(parent)
{
    setObjectName("mImageView");
    setAcceptDrops(true);
    // Without keyboard focus the view would get no paste key; strong focus allows both clicking
    // and tabbing into it.
    setFocusPolicy(Qt::StrongFocus);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
    setMinimumSize(160, 160);
}

// For pictures coming from the storages: it clears the changed flag, while takeImage, for pictures
// coming from the user, sets it. encodedPicture depends on this difference to tell an untouched
// placeholder from a replacement.
void MetadataImageView::setImage(const QImage& image)
{
    mImage = image;
    mImageChanged = false;
    showScaled();
}

void MetadataImageView::takeImage(const QImage& image)
{
    mImage = image;
    mImageChanged = true;
    showScaled();
}

// On failure the current image and its changed flag stay as they are, which lets callers try one
// file after another.
bool MetadataImageView::takeImageFile(const QString& path)
{
    QImage image(path);
    if (image.isNull())
        return false;
    takeImage(image);
    return true;
}

void MetadataImageView::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepting here is what lets the drop arrive. Any URL is let in at this point; whether it is
    // a readable local picture is found out only in dropEvent.
    if (event->mimeData()->hasUrls() || event->mimeData()->hasImage())
        event->acceptProposedAction();
}

void MetadataImageView::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    // Image data wins over URLs when a drag carries both, as no file has to be read then.
    if (data->hasImage()) {
        takeImage(qvariant_cast<QImage>(data->imageData()));
        event->acceptProposedAction();
        return;
    }
    // The first local file that loads is taken and the rest are ignored; when none loads, the view
    // keeps its image.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && takeImageFile(url.toLocalFile())) {
            event->acceptProposedAction();
            return;
        }
}

void MetadataImageView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        if (data != nullptr && data->hasImage())
            takeImage(qvariant_cast<QImage>(data->imageData()));
        else if (data != nullptr)
            for (const QUrl& url : data->urls())
                if (url.isLocalFile() && takeImageFile(url.toLocalFile()))
                    break;
        // The paste key counts as handled even if the clipboard held nothing usable; other keys go
        // on to the label.
        return;
    }
    QLabel::keyPressEvent(event);
}

void MetadataImageView::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    showScaled();
}

// Scales from the full-size mImage each time, never from the shown pixmap, so repeated resizing
// loses no quality and the encoder gets the original dimensions.
void MetadataImageView::showScaled()
{
    if (mImage.isNull()) {
        setPixmap(QPixmap());
        return;
    }
    // Leaves 8 pixels in each direction around the picture. With a contents area of 158 by 158 the
    // bounds are 150 by 150, and a 300 by 200 image is shown at 150 by 100. The minimum of 1 by 1
    // keeps a very small view from asking for an empty or negative size.
    const QSize bounds = contentsRect().size() - QSize(8, 8);
    setPixmap(QPixmap::fromImage(
        mImage.scaled(bounds.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

MetadataPictureSheet::MetadataPictureSheet(UInt32 itemID, const QString& title, QWidget* parent)
    : MetadataEditSheet(itemID, title, parent), mImageView(new MetadataImageView(this)),
      mImageStorageTypePopUpButton(new QComboBox(this))
{
    mImageStorageTypePopUpButton->setObjectName("mImageStorageTypePopUpButton");
    // The entries must stay in the order of the kStorageType constants, because the current index
    // is compared with them directly.
    mImageStorageTypePopUpButton->addItems(
        {localizedString("storageJPEG"), localizedString("storagePNG"), localizedString("storageNone")});
    formLayout()->addRow(mImageView);
    formLayout()->addRow(localizedString("storageTypeLabel"), mImageStorageTypePopUpButton);
}

// Built once and kept, so the bytes given to the common-value lookup are the ones showPicture
// compares with afterwards.
const CImageX& MetadataPictureSheet::noImagePicture()
{
    static const CImageX picture = sPlaceholder(1);
    return picture;
}

const CImageX& MetadataPictureSheet::multipleImagesPicture()
{
    static const CImageX picture = sPlaceholder(3);
    return picture;
}

void MetadataPictureSheet::showPicture(UInt32 imageType, const CData& data)
{
    // Decides by content, as the lookup returns only type and data and does not say whether it
    // chose a placeholder.
    mShowsPlaceholder =
        sIsSameData(data, noImagePicture().getData()) || sIsSameData(data, multipleImagesPicture().getData());
    mImageView->setImage(sDecoded(data));
    // Any type other than JPEG selects PNG, so "none" is never preselected and removal by that
    // entry takes a deliberate choice.
    mImageStorageTypePopUpButton->setCurrentIndex(imageType == CImageX::kImageTypeJPEG ? kStorageTypeJPEG
                                                                                       : kStorageTypePNG);
}

MetadataPictureSheet::EOutcome MetadataPictureSheet::encodedPicture(UInt32& imageType, CData& data) const
{
    const int index = mImageStorageTypePopUpButton->currentIndex();
    // Tested before the placeholder, so choosing "none" removes the pictures even while the
    // several-pictures placeholder is showing.
    if ((index != kStorageTypeJPEG) && (index != kStorageTypePNG))
        return EOutcome::kRemove;
    // A placeholder the user did not replace stands for each storage's own picture (or for none).
    if (mShowsPlaceholder && !mImageView->isImageChanged())
        return EOutcome::kKeepOwn;
    const QByteArray bytes = InterfaceAdditions::dataForImageFormat(
        mImageView->image(), (index == kStorageTypeJPEG) ? "image/jpeg" : "image/png");
    // No bytes means there was no image to encode, for instance after setup with data that could
    // not be decoded; this counts as removal. The two output arguments are set only for kWrite.
    if (bytes.isEmpty())
        return EOutcome::kRemove;
    imageType = (index == kStorageTypeJPEG) ? CImageX::kImageTypeJPEG : CImageX::kImageTypePNG;
    data = sCData(bytes);
    return EOutcome::kWrite;
}

ID3AttachedPictureWindow::ID3AttachedPictureWindow(QWidget* parent)
    : MetadataPictureSheet('APIC', localizedString("attachedPictureTitle"), parent),
      mPictureTypePopUpButton(new QComboBox(this)), mDescriptionTextField(new QLineEdit(this))
{
    setObjectName("ID3AttachedPictureWindow");
    mPictureTypePopUpButton->setObjectName("mPictureTypePopUpButton");
    mDescriptionTextField->setObjectName("mDescriptionTextField");
    // The base constructor has already added the image and storage-type rows, so inserting at 0
    // puts the picture type on top. The tab order below follows the resulting rows.
    formLayout()->insertRow(0, localizedString("pictureTypeLabel"), mPictureTypePopUpButton);
    formLayout()->addRow(localizedString("descriptionLabel"), mDescriptionTextField);
    setTabOrder(mPictureTypePopUpButton, imageView());
    setTabOrder(imageView(), imageStorageTypePopUpButton());
    setTabOrder(imageStorageTypePopUpButton(), mDescriptionTextField);
    setTabOrder(mDescriptionTextField, okButton());
}

void ID3AttachedPictureWindow::setupUIWithMetadataValueProviders(
    const TPtrArray<CMetadataValueStorage*>& storages)
{
    SID3TagAttachedPicture* picture = CID3TagAttachedPictureMetadataItem::getCommonPicture(
        providersOf(storages), noImagePicture(), multipleImagesPicture(), toCString(multipleValuesText()));
    // Cleared and refilled at every setup, so using the sheet again does not pile up duplicate
    // names.
    mPictureTypePopUpButton->clear();
    const TPtrArray<CString*>& names = CID3TagAttachedPictureMetadataItem::getPictureTypeNames();
    for (UInt32 i = 0; i < names.getCount(); i++)
        mPictureTypePopUpButton->addItem(toQString(*names[i]));
    // The index in the name list doubles as the picture type number; collecting writes the current
    // index back as the type, so the list must not be sorted or filtered.
    mPictureTypePopUpButton->setCurrentIndex(int(picture->mPictureType));
    showPicture(picture->mImageType, picture->mImageData);
    mDescriptionTextField->setText(toQString(picture->mDescription));
    SID3TagAttachedPicture::destroy(picture);
    mPictureTypePopUpButton->setFocus();
}

// Works per storage because the picture and the description can each be kept from the storage's
// own record. Example: two storages with different pictures show the several-pictures placeholder;
// the user only edits the description. The outcome is kKeepOwn, so each record is rewritten with
// its own bytes and image type, but with the new description and the picture type of the pop-up.
void ID3AttachedPictureWindow::collectUIToMetadataValueStorages(
    const TPtrArray<CMetadataValueStorage*>& storages)
{
    UInt32 imageType = 0;
    CData data;
    const EOutcome outcome = encodedPicture(imageType, data);
    if (outcome == EOutcome::kRemove) {
        // Removal announces the changes itself, hence the return without reaching the announcement
        // below.
        removeForMetadataValueStorages(storages);
        return;
    }
    const QString description = mDescriptionTextField->text();
    for (UInt32 i = 0; i < storages.getCount(); i++) {
        SID3TagAttachedPicture* own = CID3TagAttachedPictureMetadataItem::getPicture(*storages[i]);
        const UInt32 type = (outcome == EOutcome::kWrite) ? imageType : own->mImageType;
        const CData bytes = (outcome == EOutcome::kWrite) ? data : own->mImageData;
        const CString text =
            (description == multipleValuesText()) ? own->mDescription : toCString(description);
        // A storage without a picture of its own gets none from a placeholder.
        if ((type != 0) && !bytes.isEmpty()) {
            SID3TagAttachedPicture* record = nullptr;
            SID3TagAttachedPicture::create(record, type, bytes,
                                           UInt32(mPictureTypePopUpButton->currentIndex()), text);
            CID3TagAttachedPictureMetadataItem::setPicture(
                *record, TPtrArray<CMetadataValueStorage*>(storages[i], false));
            SID3TagAttachedPicture::destroy(record);
        }
        // Released only now, since the type, bytes and description above may come from it.
        SID3TagAttachedPicture::destroy(own);
    }
    announceChanges(storages);
}

void ID3AttachedPictureWindow::removeForMetadataValueStorages(
    const TPtrArray<CMetadataValueStorage*>& storages)
{
    CID3TagAttachedPictureMetadataItem::removePictures(storages);
    announceChanges(storages);
}

MPEG4CovertArtWindow::MPEG4CovertArtWindow(QWidget* parent)
    : MetadataPictureSheet('M4Cv', localizedString("coverArtTitle"), parent)
{
    setObjectName("MPEG4CovertArtWindow");
    setTabOrder(imageView(), imageStorageTypePopUpButton());
    setTabOrder(imageStorageTypePopUpButton(), okButton());
}

void MPEG4CovertArtWindow::setupUIWithMetadataValueProviders(
    const TPtrArray<CMetadataValueStorage*>& storages)
{
    // Cover art has no description, so no multiple-values text is passed; only the two placeholder
    // pictures are needed.
    SMP4CoverArt* cover = CMP4CoverArtMetadataItem::getCommonCoverArt(providersOf(storages), noImagePicture(),
                                                                      multipleImagesPicture());
    showPicture(cover->mImageType, cover->mImage);
    SMP4CoverArt::destroy(cover);
    imageView()->setFocus();
}

void MPEG4CovertArtWindow::collectUIToMetadataValueStorages(const TPtrArray<CMetadataValueStorage*>& storages)
{
    UInt32 imageType = 0;
    CData data;
    const EOutcome outcome = encodedPicture(imageType, data);
    if (outcome == EOutcome::kRemove) {
        removeForMetadataValueStorages(storages);
        return;
    }
    // An untouched placeholder leaves every storage's own cover as it is.
    if (outcome == EOutcome::kWrite) {
        // One record serves the whole list in a single call, as there is no per-storage field to
        // preserve, unlike with the attached picture.
        SMP4CoverArt* cover = SMP4CoverArt::create(imageType, data);
        CMP4CoverArtMetadataItem::setCoverArt(*cover, storages);
        SMP4CoverArt::destroy(cover);
    }
    announceChanges(storages);
}

// Also reached from collecting when the outcome is kRemove, so the Remove button and the "none"
// entry have the same effect.
void MPEG4CovertArtWindow::removeForMetadataValueStorages(const TPtrArray<CMetadataValueStorage*>& storages)
{
    CMP4CoverArtMetadataItem::removeCoverArt(storages);
    announceChanges(storages);
}
