// The metadata import's interface: the controller leads the user through its steps (set up the libraries
// and how rows identify them and their assets, or write a template; choose the file; say what each field
// holds; confirm; watch the progress) and hands the changed assets to its delegate at the end. Two flows:
// for the media database every step window is an application-modal session; for a convert session every
// step window is a sheet on the convert window. One step window is up at a time.
#pragma once

#include "framework/CEventHandlerBridge.h"
#include "library/CMediaAsset.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class CAudioConvertSession;
class CMetadataImporter;
class CMetadataRegistry;
class MetadataImporterController;
class MetadataImporterIdentifyFieldsWindow;
class MetadataImporterProgressWindow;
class MetadataImporterSetupForAudioConvertSessionWindow;
class MetadataImporterSetupForDatabaseWindow;
class QDialog;
class QWidget;

constexpr const char* kMetadataImporterUITable = "MetadataImporterUI";

class MetadataImporterControllerDelegate
{
public:
    virtual ~MetadataImporterControllerDelegate() = default;
    // The flow ended; the delegate may delete the controller here. Called from the loop, never from inside
    // an event of the job.
    virtual void
    metadataImporterControllerFinishedWithModifiedMediaAssets(MetadataImporterController* controller,
                                                              CMediaAssetArray* modifiedMediaAssets) = 0;
};

// What the step windows ask of the controller; each passes itself.
class MetadataImporterControllerStepWindow
{
public:
    virtual ~MetadataImporterControllerStepWindow() = default;
    // fileType: 0 tab-delimited, 1 comma-separated.
    virtual void metadataImporterControllerStepWindowGenerateTemplateFile(QDialog* window,
                                                                          UInt32 fileType) = 0;
    virtual void metadataImporterControllerStepWindowSelectFile(QDialog* window) = 0;
    virtual void metadataImporterControllerStepWindowImport(QDialog* window) = 0;
    virtual void metadataImporterControllerStepWindowBack(QDialog* window) = 0;
    virtual void metadataImporterControllerStepWindowCancel(QDialog* window) = 0;
    virtual void metadataImporterControllerStepWindowStop(QDialog* window) = 0;
};

class MetadataImporterController : public QObject,
                                   public CEventHandlerBridgeTarget,
                                   public MetadataImporterControllerStepWindow
{
public:
    MetadataImporterController();
    // Deleting the importer stops the job.
    ~MetadataImporterController() override;

    void beginForDatabaseWithHYMetadataRegistry(const CMetadataRegistry* registry);
    // The importer searches the session's libraries, by a library folder path column with "/".
    void beginForAudioConvertSession(CAudioConvertSession* session, QWidget* parentWindow);

    UInt64 handleEvent(const CEvent& event) override;

    void metadataImporterControllerStepWindowGenerateTemplateFile(QDialog* window, UInt32 fileType) override;
    void metadataImporterControllerStepWindowSelectFile(QDialog* window) override;
    void metadataImporterControllerStepWindowImport(QDialog* window) override;
    void metadataImporterControllerStepWindowBack(QDialog* window) override;
    void metadataImporterControllerStepWindowCancel(QDialog* window) override;
    void metadataImporterControllerStepWindowStop(QDialog* window) override;

    // The confirmation's answer as a response code: 1000 starts, 1001 goes back to the fields, any other
    // ends the flow.
    void confirmationAlertDidEnd(UInt32 returnCode);

    void setDelegate(MetadataImporterControllerDelegate* delegate) { mDelegate = delegate; }
    MetadataImporterControllerDelegate* delegate() const { return mDelegate; }
    MetadataImporterSetupForDatabaseWindow* metadataImporterSetupForDatabaseWindow() const;
    MetadataImporterSetupForAudioConvertSessionWindow*
    metadataImporterSetupForAudioConvertSessionWindow() const;
    MetadataImporterIdentifyFieldsWindow* metadataImporterIdentifyFieldsWindow() const;
    MetadataImporterProgressWindow* metadataImporterProgressWindow() const;
    CMetadataImporter* metadataImporter() const { return mMetadataImporter.get(); }
    UInt32 totalAssetsUpdated() const { return mTotalAssetsUpdated; }

private:
    void beginImporter(const CMetadataRegistry* registry);
    void loadWindows();
    QDialog* setupWindow() const;
    // A step window comes up as a sheet on the convert window, or as an application-modal session.
    void showStepWindow(QDialog* window);
    void endStepWindow(QDialog* window);
    // Runs a file panel or alert the flow's way; the completion gets the panel's result.
    void runPanel(QDialog* panel, const std::function<void(int)>& completion);
    void writeTemplate(const QString& path);
    void importerFinished();
    // Tells the delegate on the next turn of the loop.
    void finish();

    CMediaAssetArray mModifiedMediaAssets;
    std::unique_ptr<CMetadataImporter> mMetadataImporter;
    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    MetadataImporterControllerDelegate* mDelegate = nullptr;
    UInt32 mGenerateTemplateFileType = 0;
    UInt32 mTotalAssetsUpdated = 0;
    // Rows read that matched no asset, a row of column titles among them.
    UInt32 mRowsMatchingNoAsset = 0;
    bool mFinishing = false;
    QPointer<QWidget> mParentWindow;
    std::unique_ptr<MetadataImporterSetupForDatabaseWindow> mMetadataImporterSetupForDatabaseWindow;
    std::unique_ptr<MetadataImporterSetupForAudioConvertSessionWindow>
        mMetadataImporterSetupForAudioConvertSessionWindow;
    std::unique_ptr<MetadataImporterIdentifyFieldsWindow> mMetadataImporterIdentifyFieldsWindow;
    std::unique_ptr<MetadataImporterProgressWindow> mMetadataImporterProgressWindow;
};
