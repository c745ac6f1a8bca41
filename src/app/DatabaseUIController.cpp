/*
 * Follows the database's events with progress panels, asks for the name and parent of a new media
 * asset set, and owns the running metadata import. Events arrive through a bridge registered for a
 * fixed list of codes, and handleEvent() turns them into running, updating or ending a panel. A
 * start event blocks inside its panel's modal run, so progress and end events are handled in
 * nested calls until the end event lets the first one return. Imports are made by an installed
 * factory, report back to the controller as their delegate, and are deleted from the main loop.
 */
#include "app/DatabaseUIController.h"

#include "framework/CEventRegistry.h"
#include "library/CDatabase.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetSet.h"
#include "panels/PanelTexts.h"
#include "platform/MainLoop.h"
#include "views/CPresenter.h"
#include "views/CStringsTable.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kTable = QStringLiteral("DatabaseUI");
// The bar counts in thousandths of the fraction the database sends.
constexpr int kProgressSteps = 1000;

QString sText(const char* key)
{
    return CStringsTable::getString(kTable, QString::fromLatin1(key));
}

// Packs class and kind into the single value the registry takes; handleEvent() reads the two parts
// separately.
UInt64 sCode(OSType kind)
{
    return makeEventClassAndKind(kEventClassCustom, kind);
}

// Gives access to the pointer without creating the controller, which lets endWritingProgress() and
// releaseSharedForTesting() see that there is none.
DatabaseUIController*& sShared()
{
    static DatabaseUIController* sController = nullptr;
    return sController;
}

// A function-local static is ready on first use, so a factory can be installed whatever the order
// in which the program's globals are set up.
DatabaseMetadataImport::Factory& sMetadataImportFactory()
{
    static DatabaseMetadataImport::Factory sFactory = nullptr;
    return sFactory;
}

// Has the plain function shape the main loop takes. The pointer must be handed over as a
// DatabaseMetadataImport*, since the cast from void* restores exactly that type; the virtual
// destructor then ends the concrete import.
void sDeleteMetadataImport(void* import)
{
    delete static_cast<DatabaseMetadataImport*>(import);
}

} // namespace

DatabaseProgressPanel::DatabaseProgressPanel(const QString& titleKey, QWidget* parent)
    : HYPanel(parent), mInfoTextField(new QLabel(this)), mProgressIndicator(new QProgressBar(this))
{
    setWindowTitle(CStringsTable::getString(kTable, titleKey));
    mInfoTextField->setObjectName("infoTextField");
    mInfoTextField->setMinimumWidth(360);
    // Plain text keeps characters such as "<" in a message from being read as markup.
    mInfoTextField->setTextFormat(Qt::PlainText);
    mProgressIndicator->setObjectName("progressIndicator");
    mProgressIndicator->setRange(0, kProgressSteps);
    // A new QProgressBar stands one below its minimum, so without this progressFraction() would
    // answer -0.001 before the first event.
    mProgressIndicator->setValue(0);
    mProgressIndicator->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mInfoTextField);
    layout->addWidget(mProgressIndicator);
}

void DatabaseProgressPanel::updateUIFromEvent(const CEvent& event)
{
    // Text and fraction are independent: an event that lacks one leaves that part of the panel as
    // it was.
    if (const auto* text = static_cast<const CString*>(event.getObjectParameter('StSt')))
        mInfoTextField->setText(toQString(*text));
    Float32 fraction = 0.0f;
    // Clamps first, then rounds to the nearest step: 0.2567 gives 256.7 + 0.5 = 257.2, stored as
    // 257, and 1.2 is held at 1000.
    if (event.getParameter('Prg%', kEventParameterTypeFloat32, sizeof(fraction), &fraction) == 0)
        mProgressIndicator->setValue(int(std::clamp(fraction, 0.0f, 1.0f) * kProgressSteps + 0.5f));
}

double DatabaseProgressPanel::progressFraction() const
{
    return double(mProgressIndicator->value()) / kProgressSteps;
}

DatabaseNewMediaAssetSetWindow::DatabaseNewMediaAssetSetWindow(QWidget* parent)
    : HYWindow(parent), mMediaAssetSetsOutlineView(new HYMediaAssetSetsOutlineView(this)),
      mNameTextField(new QLineEdit(this)),
      mCreateButton(new QPushButton(sText("newMediaAssetSetCreateButtonTitle"), this)),
      mCancelButton(new QPushButton(sText("newMediaAssetSetCancelButtonTitle"), this))
{
    setObjectName("databaseNewMediaAssetSetWindow");
    setWindowTitle(sText("newMediaAssetSetTitle"));
    mMediaAssetSetsOutlineView->setObjectName("mediaAssetSetsOutlineView");
    mNameTextField->setObjectName("nameTextField");
    mCreateButton->setObjectName("createButton");
    mCancelButton->setObjectName("cancelButton");
    // Only plain sets take child sets.
    mMediaAssetSetsOutlineView->setDisplaySmartMediaAssetSets(false);
    mMediaAssetSetsOutlineView->setListener(this);
    mMediaAssetSetsOutlineView->setMinimumSize(280, 180);

    auto* form = new QFormLayout();
    form->addRow(sText("newMediaAssetSetNameTitle"), mNameTextField);
    form->addRow(sText("newMediaAssetSetParentTitle"), mMediaAssetSetsOutlineView);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(mCancelButton, QDialogButtonBox::RejectRole);
    buttons->addButton(mCreateButton, QDialogButtonBox::AcceptRole);
    mCreateButton->setDefault(true);
    // Otherwise Cancel would take over the Return key from Create whenever it has the focus.
    mCancelButton->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addWidget(buttons);
    setTabOrder(mNameTextField, mMediaAssetSetsOutlineView);
    setTabOrder(mMediaAssetSetsOutlineView, mCancelButton);
    setTabOrder(mCancelButton, mCreateButton);

    // The codes matter to databaseNewMediaAssetSetGetName(), which takes 1 alone as Create.
    connect(mCreateButton, &QPushButton::clicked, this, [this] { done(1); });
    connect(mCancelButton, &QPushButton::clicked, this, [this] { done(0); });
    connect(mNameTextField, &QLineEdit::textChanged, this, [this] { controlTextDidChange(); });
    reset();
}

void DatabaseNewMediaAssetSetWindow::reset()
{
    mCurrentParentMediaAssetSet = nullptr;
    mMediaAssetSetsOutlineView->clearSelection();
    mNameTextField->clear();
    // Called directly because clearing a field that is already empty sends no textChanged, and
    // Create would keep its initial enabled state.
    controlTextDidChange();
}

void DatabaseNewMediaAssetSetWindow::controlTextDidChange()
{
    // Tests only for emptiness: a name made of spaces enables Create.
    mCreateButton->setEnabled(!mNameTextField->text().isEmpty());
}

void DatabaseNewMediaAssetSetWindow::hyMediaAssetSetsOutlineViewMediaAssetSetSelected(
    HYMediaAssetSetsOutlineView*, CMediaAssetSet* set)
{
    mCurrentParentMediaAssetSet = set;
}

// Made on first use and kept until releaseSharedForTesting(); later calls return the same
// instance.
DatabaseUIController* DatabaseUIController::sharedDatabaseUIController()
{
    if (sShared() == nullptr)
        sShared() = new DatabaseUIController();
    return sShared();
}

void DatabaseUIController::releaseSharedForTesting()
{
    delete sShared();
    sShared() = nullptr;
}

// Reads the pointer directly, so that reporting a failed write does not create a controller and
// its panels just to hide one.
void DatabaseUIController::endWritingProgress()
{
    if (DatabaseUIController* shared = sShared())
        shared->endModalPanel(shared->mWritingDatabaseProgressPanel.get(), shared->mWriting);
}

void DatabaseUIController::setMetadataImportFactory(DatabaseMetadataImport::Factory factory)
{
    sMetadataImportFactory() = factory;
}

DatabaseUIController::DatabaseUIController()
    : mEventHandlerBridge(std::make_unique<CEventHandlerBridge>(this)),
      mReadingDatabaseProgressPanel(std::make_unique<DatabaseProgressPanel>("readingDatabaseTitle")),
      mWritingDatabaseProgressPanel(std::make_unique<DatabaseProgressPanel>("writingDatabaseTitle")),
      mAnalysisDatabaseProgressPanel(std::make_unique<DatabaseProgressPanel>("analysisDatabaseTitle")),
      mDatabaseNewMediaAssetSetWindow(std::make_unique<DatabaseNewMediaAssetSetWindow>())
{
    mReadingDatabaseProgressPanel->setObjectName("readingDatabaseProgressPanel");
    mWritingDatabaseProgressPanel->setObjectName("writingDatabaseProgressPanel");
    mAnalysisDatabaseProgressPanel->setObjectName("analysisDatabaseProgressPanel");
    const UInt64 codes[] = {
        sCode(kDatabaseReadStartedEventKind),      sCode(kDatabaseReadProgressEventKind),
        sCode(kDatabaseReadEndedEventKind),        sCode(kDatabaseWriteStartedEventKind),
        sCode(kDatabaseWriteProgressEventKind),    sCode(kDatabaseWriteEndedEventKind),
        sCode(kDatabaseAnalysisProgressEventKind), sCode(kDatabaseAnalysisStoppedEventKind),
        sCode(kDatabaseAnalysisDoneEventKind)};
    // Comes last, when the panels that the handler uses exist. A kind handled in handleEvent()
    // also has to be in the list above, or its events are not delivered here.
    CEventRegistry::addHandler(codes, UInt32(std::size(codes)), mEventHandlerBridge.get());
}

DatabaseUIController::~DatabaseUIController()
{
    // Deregistered before the bridge is destroyed, so the registry is not left with a dangling
    // handler; the panels go after both. An import still held is deleted at once, not by way of
    // the main loop.
    CEventRegistry::removeHandlerFromAll(mEventHandlerBridge.get());
    mEventHandlerBridge.reset();
    delete mMetadataImporterController;
}

// Blocks until the panel's run ends. The flag stays set for that whole time, so a second start
// event arriving from inside the run returns at once and does not nest another run of the same
// panel.
void DatabaseUIController::runModalPanel(DatabaseProgressPanel* panel, bool& running)
{
    if (running)
        return;
    running = true;
    CPresenter::runModal(panel);
    panel->hide();
    running = false;
}

// Ends the run but leaves the flag alone: runModalPanel() clears it once its loop has unwound.
// With no run active this merely hides the panel, so an end event without a start does no harm.
void DatabaseUIController::endModalPanel(DatabaseProgressPanel* panel, bool& running)
{
    if (running)
        panel->done(0);
    panel->hide();
}

UInt64 DatabaseUIController::handleEvent(const CEvent& event)
{
    if (event.getClass() != kEventClassCustom)
        return kEventNotHandledResult;
    // A result of 0 marks the event as handled, while unknown kinds are passed on. For the two
    // start events that result is returned only after the panel has been taken down.
    switch (event.getKind()) {
    case kDatabaseReadStartedEventKind:
        runModalPanel(mReadingDatabaseProgressPanel.get(), mReading);
        return 0;
    case kDatabaseReadProgressEventKind:
        mReadingDatabaseProgressPanel->updateUIFromEvent(event);
        return 0;
    case kDatabaseReadEndedEventKind:
        endModalPanel(mReadingDatabaseProgressPanel.get(), mReading);
        return 0;
    case kDatabaseWriteStartedEventKind:
        runModalPanel(mWritingDatabaseProgressPanel.get(), mWriting);
        return 0;
    case kDatabaseWriteProgressEventKind:
        mWritingDatabaseProgressPanel->updateUIFromEvent(event);
        return 0;
    case kDatabaseWriteEndedEventKind:
        endModalPanel(mWritingDatabaseProgressPanel.get(), mWriting);
        return 0;
    case kDatabaseAnalysisProgressEventKind:
        // Analysis runs in the background: the panel informs without holding the application.
        mAnalysisDatabaseProgressPanel->setModal(false);
        mAnalysisDatabaseProgressPanel->show();
        mAnalysisDatabaseProgressPanel->raise();
        mAnalysisDatabaseProgressPanel->updateUIFromEvent(event);
        return 0;
    case kDatabaseAnalysisStoppedEventKind:
    case kDatabaseAnalysisDoneEventKind:
        mAnalysisDatabaseProgressPanel->hide();
        return 0;
    default:
        return kEventNotHandledResult;
    }
}

void DatabaseUIController::startMetadataImporterController()
{
    // The exchange clears the member before the old import is queued for deletion. If that import
    // still reports in the meantime, it no longer matches the member and is not queued a second
    // time.
    if (mMetadataImporterController != nullptr)
        platform::performOnMainLoop(sDeleteMetadataImport, sDeleteMetadataImport,
                                    std::exchange(mMetadataImporterController, nullptr));
    // With no factory installed, or when the factory answers null, the member stays null and no
    // import runs.
    if (sMetadataImportFactory() != nullptr)
        mMetadataImporterController = sMetadataImportFactory()(this);
}

void DatabaseUIController::metadataImporterControllerFinished(DatabaseMetadataImport* import,
                                                              const CMediaAssetArray& modifiedMediaAssets)
{
    // The lists and the smart sets learn what the import changed; without this its edits stay unseen
    // until the next change of those assets.
    if (modifiedMediaAssets.getCount() > 0) {
        // Done before the ownership check, so the changes of an import that has since been
        // replaced are announced too.
        modifiedMediaAssets.postMediaAssetsUpdated(this);
        CDatabase::updateSmartMediaAssetSets(modifiedMediaAssets);
    }
    // Only the current import is released here; a replaced one was already queued by
    // startMetadataImporterController().
    if (import != nullptr && import == mMetadataImporterController) {
        mMetadataImporterController = nullptr;
        // The import reports from inside itself: it goes once its call has returned.
        platform::performOnMainLoop(sDeleteMetadataImport, sDeleteMetadataImport, import);
    }
}

bool DatabaseUIController::databaseNewMediaAssetSetGetName(CString& name, CMediaAssetSet*& parent)
{
    DatabaseNewMediaAssetSetWindow* window = mDatabaseNewMediaAssetSetWindow.get();
    // The same window serves every request, so the name and parent of the previous one have to be
    // cleared first.
    window->reset();
    window->nameTextField()->setFocus();
    int result = CPresenter::runModal(window);
    window->hide();
    // The field and the parent are read after the run whatever the result, which is safe for the
    // window's lifetime because it is hidden, not destroyed.
    name = toCString(window->nameTextField()->text());
    parent = window->currentParentMediaAssetSet();
    return result == 1;
}
