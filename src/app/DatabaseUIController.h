// The database's share of the interface that lives as long as the application: the reading, writing and
// analysis progress panels that follow the database's events, the new-set window, and the running
// metadata import. One shared instance, made once the database has been loaded at launch.
//
// Reading and writing hold the application: the start event ('DBR1', 'DBW4') is sent on the main thread
// and runs its panel modally, the threads' posted progress events are delivered inside that run, and the
// end event ('DBR3', 'DBW6') orders the panel out and ends the run, so the start event's send returns.
#pragma once

#include "framework/CEventHandlerBridge.h"
#include "views/HYMediaAssetSetsOutlineView.h"
#include "views/HYPanel.h"

#include <memory>

class CMediaAssetArray;
class CMediaAssetSet;
class CString;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class DatabaseProgressPanel : public HYPanel
{
public:
    explicit DatabaseProgressPanel(const QString& titleKey, QWidget* parent = nullptr);

    // The info field shows the event's 'StSt' text, the bar its 'Prg%' fraction (0 to 1).
    void updateUIFromEvent(const CEvent& event);

    QLabel* infoTextField() const { return mInfoTextField; }
    QProgressBar* progressIndicator() const { return mProgressIndicator; }
    // The bar's value as the fraction it shows.
    double progressFraction() const;

private:
    QLabel* mInfoTextField;
    QProgressBar* mProgressIndicator;
};

class DatabaseNewMediaAssetSetWindow : public HYWindow, public HYMediaAssetSetsOutlineViewListener
{
public:
    explicit DatabaseNewMediaAssetSetWindow(QWidget* parent = nullptr);
    // The list outlives this part of the window: it must not report to it any more.
    ~DatabaseNewMediaAssetSetWindow() override { mMediaAssetSetsOutlineView->setListener(nullptr); }

    // No parent, an empty name, Create disabled.
    void reset();
    CMediaAssetSet* currentParentMediaAssetSet() const { return mCurrentParentMediaAssetSet; }
    void setCurrentParentMediaAssetSet(CMediaAssetSet* set) { mCurrentParentMediaAssetSet = set; }

    HYMediaAssetSetsOutlineView* mediaAssetSetsOutlineView() const { return mMediaAssetSetsOutlineView; }
    QLineEdit* nameTextField() const { return mNameTextField; }
    QPushButton* createButton() const { return mCreateButton; }
    QPushButton* cancelButton() const { return mCancelButton; }

    void hyMediaAssetSetsOutlineViewMediaAssetSetSelected(HYMediaAssetSetsOutlineView*,
                                                          CMediaAssetSet* set) override;
    void hyMediaAssetSetsOutlineViewMediaAssetSetDoubleClicked(HYMediaAssetSetsOutlineView*,
                                                               CMediaAssetSet*) override
    {
    }

private:
    void controlTextDidChange();

    CMediaAssetSet* mCurrentParentMediaAssetSet = nullptr;
    HYMediaAssetSetsOutlineView* mMediaAssetSetsOutlineView;
    QLineEdit* mNameTextField;
    QPushButton* mCreateButton;
    QPushButton* mCancelButton;
};

// What the controller needs of a metadata import: it is started on the database's metadata registry and
// reports its end, with the assets whose metadata it changed, to its delegate.
class DatabaseMetadataImport;
class DatabaseMetadataImportDelegate
{
public:
    virtual ~DatabaseMetadataImportDelegate() = default;
    virtual void metadataImporterControllerFinished(DatabaseMetadataImport* import,
                                                    const CMediaAssetArray& modifiedMediaAssets) = 0;
};

class DatabaseMetadataImport
{
public:
    virtual ~DatabaseMetadataImport() = default;
    // Makes the import for the delegate and starts it; null when there is none to run.
    using Factory = DatabaseMetadataImport* (*)(DatabaseMetadataImportDelegate* delegate);
};

class DatabaseUIController : public CEventHandlerBridgeTarget, public DatabaseMetadataImportDelegate
{
public:
    static DatabaseUIController* sharedDatabaseUIController();
    // For tests: ends the shared instance, its panels and its window.
    static void releaseSharedForTesting();
    // Takes the writing panel down when one is up: a report about the write that just ended is read over
    // the windows, not under a panel that still says it writes.
    static void endWritingProgress();

    // How a metadata import is made; installed once by the importer's controller.
    static void setMetadataImportFactory(DatabaseMetadataImport::Factory factory);

    ~DatabaseUIController() override;

    UInt64 handleEvent(const CEvent& event) override;

    // Replaces any earlier import with a new one.
    void startMetadataImporterController();
    DatabaseMetadataImport* metadataImporterController() const { return mMetadataImporterController; }
    // The import's changes reach the lists ('AsUp') and the smart sets; the import is released on the
    // loop's next turn, as it reports from inside itself.
    void metadataImporterControllerFinished(DatabaseMetadataImport* import,
                                            const CMediaAssetArray& modifiedMediaAssets) override;

    // Runs the new-set window; name and parent are written back whatever the answer; true for Create.
    bool databaseNewMediaAssetSetGetName(CString& name, CMediaAssetSet*& parent);

    DatabaseProgressPanel* readingDatabaseProgressPanel() const
    {
        return mReadingDatabaseProgressPanel.get();
    }
    DatabaseProgressPanel* writingDatabaseProgressPanel() const
    {
        return mWritingDatabaseProgressPanel.get();
    }
    DatabaseProgressPanel* analysisDatabaseProgressPanel() const
    {
        return mAnalysisDatabaseProgressPanel.get();
    }
    DatabaseNewMediaAssetSetWindow* databaseNewMediaAssetSetWindow() const
    {
        return mDatabaseNewMediaAssetSetWindow.get();
    }

private:
    DatabaseUIController();
    void runModalPanel(DatabaseProgressPanel* panel, bool& running);
    void endModalPanel(DatabaseProgressPanel* panel, bool& running);

    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    DatabaseMetadataImport* mMetadataImporterController = nullptr;
    std::unique_ptr<DatabaseProgressPanel> mReadingDatabaseProgressPanel;
    std::unique_ptr<DatabaseProgressPanel> mWritingDatabaseProgressPanel;
    std::unique_ptr<DatabaseProgressPanel> mAnalysisDatabaseProgressPanel;
    std::unique_ptr<DatabaseNewMediaAssetSetWindow> mDatabaseNewMediaAssetSetWindow;
    bool mReading = false;
    bool mWriting = false;
};
