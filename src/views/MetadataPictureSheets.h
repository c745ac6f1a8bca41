// The sheets that edit a picture: the ID3 attached picture (with its picture type and description) and
// the MPEG-4 cover art. A picture gets into the image view by dropping an image file on it or pasting
// one; the storage pop-up chooses JPEG or PNG for writing it, and its "None" entry removes the picture.
#pragma once

#include "views/MetadataEditSheets.h"

#include <QLabel>

class CImageX;
class QComboBox;

// Shows one picture scaled into its bounds and takes a new one by a dropped or pasted image file or
// image.
class MetadataImageView : public QLabel
{
    Q_OBJECT

public:
    explicit MetadataImageView(QWidget* parent = nullptr);

    const QImage& image() const { return mImage; }
    // Shows the picture; not a change by the user.
    void setImage(const QImage& image);
    // Whether the user put a picture in since the last setImage.
    bool isImageChanged() const { return mImageChanged; }
    // Takes the picture of the file as the user's new picture; false when it is not a picture.
    bool takeImageFile(const QString& path);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void takeImage(const QImage& image);
    void showScaled();

    QImage mImage;
    bool mImageChanged = false;
};

// Common parts of the two picture sheets: the image view and the storage-type pop-up.
class MetadataPictureSheet : public MetadataEditSheet
{
    Q_OBJECT

public:
    enum : int {
        kStorageTypeJPEG = 0,
        kStorageTypePNG = 1,
    };

    MetadataPictureSheet(UInt32 itemID, const QString& title, QWidget* parent = nullptr);

    MetadataImageView* imageView() const { return mImageView; }
    QComboBox* imageStorageTypePopUpButton() const { return mImageStorageTypePopUpButton; }

    // The pictures shown for storages without one and for storages with differing ones; made once.
    static const CImageX& noImagePicture();
    static const CImageX& multipleImagesPicture();

protected:
    // Shows the picture and selects JPEG for a JPEG picture, else PNG.
    void showPicture(UInt32 imageType, const CData& data);
    // What confirming does with the picture: remove it for "None" or a failed encoding; keep each
    // storage's own for an untouched placeholder (placeholders are never written); else write the image
    // view's picture encoded as the pop-up says.
    enum class EOutcome { kRemove, kKeepOwn, kWrite };
    EOutcome encodedPicture(UInt32& imageType, CData& data) const;

private:
    MetadataImageView* mImageView;
    QComboBox* mImageStorageTypePopUpButton;
    bool mShowsPlaceholder = false;
};

class ID3AttachedPictureWindow : public MetadataPictureSheet
{
    Q_OBJECT

public:
    explicit ID3AttachedPictureWindow(QWidget* parent = nullptr);

    QComboBox* pictureTypePopUpButton() const { return mPictureTypePopUpButton; }
    QLineEdit* descriptionTextField() const { return mDescriptionTextField; }

    void setupUIWithMetadataValueProviders(const TPtrArray<CMetadataValueStorage*>& storages) override;
    void collectUIToMetadataValueStorages(const TPtrArray<CMetadataValueStorage*>& storages) override;
    void removeForMetadataValueStorages(const TPtrArray<CMetadataValueStorage*>& storages) override;

private:
    QComboBox* mPictureTypePopUpButton;
    QLineEdit* mDescriptionTextField;
};

class MPEG4CovertArtWindow : public MetadataPictureSheet
{
    Q_OBJECT

public:
    explicit MPEG4CovertArtWindow(QWidget* parent = nullptr);

    void setupUIWithMetadataValueProviders(const TPtrArray<CMetadataValueStorage*>& storages) override;
    void collectUIToMetadataValueStorages(const TPtrArray<CMetadataValueStorage*>& storages) override;
    void removeForMetadataValueStorages(const TPtrArray<CMetadataValueStorage*>& storages) override;
};
