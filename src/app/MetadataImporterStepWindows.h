// The step windows of the metadata import other than the field identification: the two set-up windows
// (for the database and for a convert session) and the progress window. Each sends what the user asks to
// its controller and keeps a pointer to the importer it configures, neither owned.
#pragma once

#include "views/HYMediaAssetLibrariesOutlineView.h"
#include "views/HYWindow.h"

#include "toolbox/Types.h"

class CEvent;
class CMediaAssetLibrary;
class CMetadataImporter;
class MetadataImporterControllerStepWindow;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

// The label of a field or a view found by its "tag" property among the window's descendants, or null.
QWidget* metadataImporterViewWithTag(const QWidget* window, int tag);

// Base of the step windows: Escape and the close button cancel the step through the controller.
class MetadataImporterStepWindow : public HYWindow
{
public:
    explicit MetadataImporterStepWindow(QWidget* parent = nullptr);

    void setMetadataImporterController(MetadataImporterControllerStepWindow* controller)
    {
        mMetadataImporterController = controller;
    }
    virtual void setMetadataImporter(CMetadataImporter* importer) { mMetadataImporter = importer; }
    CMetadataImporter* metadataImporter() const { return mMetadataImporter; }

protected:
    void reject() override;
    virtual void cancel();

    MetadataImporterControllerStepWindow* mMetadataImporterController = nullptr;
    CMetadataImporter* mMetadataImporter = nullptr;
};

class MetadataImporterSetupForDatabaseWindow : public MetadataImporterStepWindow,
                                               public HYMediaAssetLibrariesOutlineViewListener
{
public:
    explicit MetadataImporterSetupForDatabaseWindow(QWidget* parent = nullptr);
    // The list outlives this part of the window while its base goes: it must not report to it then.
    ~MetadataImporterSetupForDatabaseWindow() override;

    void setMetadataImporter(CMetadataImporter* importer) override;

    // The listener calls of the libraries list.
    void hyMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(HYMediaAssetLibrariesOutlineView* view,
                                                                   CMediaAssetLibrary* library) override;
    void
    hyMediaAssetLibrariesOutlineViewMediaAssetLibraryDoubleClicked(HYMediaAssetLibrariesOutlineView* view,
                                                                   CMediaAssetLibrary* library) override;

    void libraryIdentificationMethodChanged();
    void assetIdentificationMethodChanged(QAbstractButton* sender);
    void configureMetadataImporter();
    void generateTemplateFile();
    void selectFile();
    void updateUI();

    CMediaAssetLibrary* selectedMediaAssetLibrary() const { return mSelectedMediaAssetLibrary; }

private:
    HYMediaAssetLibrariesOutlineView* mSelectLibraryOutlineView;
    QLabel* mSelectLibraryIncludeChildLibrariesTitleTextField;
    QWidget* mSelectLibraryIncludeChildLibrariesMatrix;
    QButtonGroup* mIncludeChildLibrariesGroup;
    QLabel* mSelectLibraryLibraryTreePathSeparatorTitleTextField;
    QWidget* mSelectLibraryLibraryTreePathSeparatorMatrix;
    QButtonGroup* mTreePathSeparatorGroup;
    QAbstractButton* mMediaAssetIdentificationFilenameButton;
    QAbstractButton* mMediaAssetIdentificationCDNameTrackIndexAs1FieldButton;
    QAbstractButton* mMediaAssetIdentificationCDNameTrackIndexAs3FieldsButton;
    QWidget* mTemplateFileTypeMatrix;
    QButtonGroup* mTemplateFileTypeGroup;
    QPushButton* mTemplateFileGenerateButton;
    QPushButton* mSelectFileButton;
    CMediaAssetLibrary* mSelectedMediaAssetLibrary = nullptr;
};

class MetadataImporterSetupForAudioConvertSessionWindow : public MetadataImporterStepWindow
{
public:
    explicit MetadataImporterSetupForAudioConvertSessionWindow(QWidget* parent = nullptr);

    void generateTemplateFile();
    void selectFile();

private:
    QWidget* mTemplateFileTypeMatrix;
    QButtonGroup* mTemplateFileTypeGroup;
};

class MetadataImporterProgressWindow : public MetadataImporterStepWindow
{
public:
    explicit MetadataImporterProgressWindow(QWidget* parent = nullptr);

    void resetUI();
    // The progress event of the job: its header titles, the current row's texts and the matched count.
    void updateUIFromEvent(const CEvent& event);
    void pause();
    void resume();
    void stop();

protected:
    void cancel() override;

private:
    QLabel* mTotalAssetsProcessedTextField;
    QPushButton* mPauseButton;
    QPushButton* mResumeButton;
};
