/*
 * Builds the import's windows for setting up and following the work, and passes what the user does
 * there to the importer and the controller. In the database set-up a library has to be selected
 * before either action button is enabled; each action first writes the choices into the importer
 * and then calls the controller. The convert session set-up has no such choices and calls the
 * controller directly. The progress window finds its labels by number, fills them from report
 * events, and pauses or resumes the importer itself, while stopping goes through the controller.
 * Both set-up windows share the small helpers for radio columns and buttons, where the selected
 * row number stands for the choice.
 */
#include "app/MetadataImporterStepWindows.h"

#include "app/MetadataImporterController.h"
#include "framework/CArrayX.h"
#include "framework/CEvent.h"
#include "jobs/metadataimport/CMetadataImporter.h"
#include "library/CMediaAssetLibrary.h"
#include "views/CStringsTable.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

QString sText(const char* key)
{
    return CStringsTable::getString(kMetadataImporterUITable, key);
}

QString sQString(const CString& text)
{
    // QString::fromStdString reads its input as UTF-8, so the text has to be handed over in that
    // encoding for characters outside ASCII to survive.
    return QString::fromStdString(text.getUTF8String());
}

// A column of radio buttons, one per title, the first selected; the group answers the selected row.
QWidget* sMakeMatrix(QWidget* parent, const QString& name, const std::vector<const char*>& titleKeys,
                     QButtonGroup*& group)
{
    auto* matrix = new QWidget(parent);
    matrix->setObjectName(name);
    auto* layout = new QVBoxLayout(matrix);
    layout->setContentsMargins(0, 0, 0, 0);
    // The group is a child of the matrix, as the radio buttons are, so the pointer handed back
    // through the reference is valid just as long as the matrix exists.
    group = new QButtonGroup(matrix);
    for (size_t row = 0; row < titleKeys.size(); row++) {
        auto* button = new QRadioButton(sText(titleKeys[row]), matrix);
        // The id is set to the row, counted from 0, because sSelectedRow returns the id as the
        // row. Without an explicit id Qt would hand out negative numbers.
        group->addButton(button, int(row));
        layout->addWidget(button);
    }
    // This needs at least one title, since an empty list would leave no button with id 0.
    group->button(0)->setChecked(true);
    return matrix;
}

int sSelectedRow(const QButtonGroup* group)
{
    // checkedId() is -1 while no button is checked; the lower limit of 0 turns that into the first
    // row, so callers can treat the result as a valid choice.
    return std::max(group->checkedId(), 0);
}

// The button row of a step window, right-aligned, the default button last.
QHBoxLayout* sButtonRow(const std::vector<QPushButton*>& buttons)
{
    auto* row = new QHBoxLayout;
    // The stretch comes first and takes the spare width, which pushes the buttons to the right in
    // the order they were passed.
    row->addStretch(1);
    for (QPushButton* button : buttons)
        row->addWidget(button);
    return row;
}

QPushButton* sButton(QWidget* parent, const char* name, const char* titleKey)
{
    auto* button = new QPushButton(sText(titleKey), parent);
    button->setObjectName(name);
    // Push buttons in a Qt dialog are auto-default, so the one with the focus would take the
    // Return key. Switching that off leaves Return to the button that the window marks with
    // setDefault.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Searches the children at all depths and returns the first with this tag, or null when there is
// none; the loops of the progress window end on that null. A widget without the property reads as
// 0, so a tag that is searched for must not be 0.
QWidget* metadataImporterViewWithTag(const QWidget* window, int tag)
{
    for (QWidget* child : window->findChildren<QWidget*>())
        if (child->property("tag").toInt() == tag)
            return child;
    return nullptr;
}

MetadataImporterStepWindow::MetadataImporterStepWindow(QWidget* parent) : HYWindow(parent) {}

void MetadataImporterStepWindow::reject()
{
    // Dismissing the dialog takes the same way as the Cancel button, so the controller hears of
    // both.
    cancel();
}

// With a controller the window does not close itself but leaves that decision to the controller.
// Without one it calls the base class's reject directly; calling this class's reject() would lead
// straight back here and never end.
void MetadataImporterStepWindow::cancel()
{
    if (mMetadataImporterController != nullptr)
        mMetadataImporterController->metadataImporterControllerStepWindowCancel(this);
    else
        HYWindow::reject();
}

// --- Set-up for the database ---------------------------------------------------------------------------

MetadataImporterSetupForDatabaseWindow::MetadataImporterSetupForDatabaseWindow(QWidget* parent)
    : MetadataImporterStepWindow(parent)
{
    setObjectName("MetadataImporterSetupForDatabaseWindow");
    setWindowTitle(sText("setupWindowTitle"));

    auto* libraryBox = new QGroupBox(sText("selectLibraryBoxTitle"), this);
    mSelectLibraryOutlineView = new HYMediaAssetLibrariesOutlineView(this);
    // The view keeps reporting selections to this window until the destructor takes the listener
    // away again.
    mSelectLibraryOutlineView->setListener(this);
    mSelectLibraryOutlineView->setObjectName("mSelectLibraryOutlineView");
    mSelectLibraryIncludeChildLibrariesTitleTextField = new QLabel(sText("includeChildLibrariesTitle"), this);
    mSelectLibraryIncludeChildLibrariesTitleTextField->setObjectName(
        "mSelectLibraryIncludeChildLibrariesTitleTextField");
    mSelectLibraryIncludeChildLibrariesMatrix =
        sMakeMatrix(this, "mSelectLibraryIncludeChildLibrariesMatrix",
                    {"includeChildLibrariesNo", "includeChildLibrariesYes"}, mIncludeChildLibrariesGroup);
    mSelectLibraryLibraryTreePathSeparatorTitleTextField = new QLabel(sText("treePathSeparatorTitle"), this);
    mSelectLibraryLibraryTreePathSeparatorTitleTextField->setObjectName(
        "mSelectLibraryLibraryTreePathSeparatorTitleTextField");
    mSelectLibraryLibraryTreePathSeparatorMatrix =
        sMakeMatrix(this, "mSelectLibraryLibraryTreePathSeparatorMatrix",
                    {"treePathSeparatorSlash", "treePathSeparatorBackslash"}, mTreePathSeparatorGroup);
    auto* libraryLayout = new QGridLayout(libraryBox);
    // The list spans all five rows of the left column, while the titles and matrices fill rows 0
    // to 3 on the right.
    libraryLayout->addWidget(mSelectLibraryOutlineView, 0, 0, 5, 1);
    libraryLayout->addWidget(mSelectLibraryIncludeChildLibrariesTitleTextField, 0, 1);
    libraryLayout->addWidget(mSelectLibraryIncludeChildLibrariesMatrix, 1, 1);
    libraryLayout->addWidget(mSelectLibraryLibraryTreePathSeparatorTitleTextField, 2, 1);
    libraryLayout->addWidget(mSelectLibraryLibraryTreePathSeparatorMatrix, 3, 1);
    // The empty row 4 takes the spare height, which keeps the choices at the top beside a tall
    // list.
    libraryLayout->setRowStretch(4, 1);
    libraryLayout->setColumnStretch(0, 1);

    auto* assetBox = new QGroupBox(sText("assetIdentificationBoxTitle"), this);
    auto* assetLayout = new QVBoxLayout(assetBox);
    auto makeCheck = [&](const char* name, const char* key) {
        auto* button = new QRadioButton(sText(key), assetBox);
        // Exclusivity is kept by assetIdentificationMethodChanged, as the three are separate buttons.
        button->setAutoExclusive(false);
        button->setObjectName(name);
        assetLayout->addWidget(button);
        // clicked is emitted for the user's clicks but not for setChecked, so the handler can set
        // all three buttons without calling itself again. The button is captured by value because
        // the connection outlives this local variable.
        connect(button, &QAbstractButton::clicked, this,
                [this, button] { assetIdentificationMethodChanged(button); });
        return button;
    };
    mMediaAssetIdentificationFilenameButton =
        makeCheck("mMediaAssetIdentificationFilenameButton", "assetByFilename");
    mMediaAssetIdentificationCDNameTrackIndexAs1FieldButton = makeCheck(
        "mMediaAssetIdentificationCDNameTrackIndexAs1FieldButton", "assetByCDNameTrackIndexAs1Field");
    mMediaAssetIdentificationCDNameTrackIndexAs3FieldsButton = makeCheck(
        "mMediaAssetIdentificationCDNameTrackIndexAs3FieldsButton", "assetByCDNameTrackIndexAs3Fields");
    mMediaAssetIdentificationFilenameButton->setChecked(true);

    auto* templateBox = new QGroupBox(sText("templateBoxTitle"), this);
    auto* templateLayout = new QHBoxLayout(templateBox);
    mTemplateFileTypeMatrix = sMakeMatrix(this, "mTemplateFileTypeMatrix",
                                          {"templateTypeTab", "templateTypeCSV"}, mTemplateFileTypeGroup);
    mTemplateFileGenerateButton = sButton(this, "mTemplateFileGenerateButton", "generateTemplateButtonTitle");
    templateLayout->addWidget(mTemplateFileTypeMatrix, 1);
    templateLayout->addWidget(mTemplateFileGenerateButton, 0, Qt::AlignBottom);

    auto* cancelButton = sButton(this, "cancelButton", "cancelButtonTitle");
    mSelectFileButton = sButton(this, "mSelectFileButton", "selectFileButtonTitle");
    mSelectFileButton->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(libraryBox, 1);
    layout->addWidget(assetBox);
    layout->addWidget(templateBox);
    layout->addLayout(sButtonRow({cancelButton, mSelectFileButton}));

    // Only this group is connected, because its choice decides whether the separator is shown. The
    // separator and file type choices are simply read when an action needs them.
    connect(mIncludeChildLibrariesGroup, &QButtonGroup::idClicked, this,
            [this] { libraryIdentificationMethodChanged(); });
    connect(mTemplateFileGenerateButton, &QPushButton::clicked, this, [this] { generateTemplateFile(); });
    connect(mSelectFileButton, &QPushButton::clicked, this, [this] { selectFile(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });

    setTabOrder(mSelectLibraryOutlineView, mIncludeChildLibrariesGroup->button(0));
    resize(560, 520);
    // Runs last, since it touches widgets from all parts of the window.
    updateUI();
}

MetadataImporterSetupForDatabaseWindow::~MetadataImporterSetupForDatabaseWindow()
{
    // The outline view is a child and is deleted by the QWidget destructor, after this class's
    // part of the object is gone. Clearing the listener first keeps the view from calling into it
    // during that time.
    mSelectLibraryOutlineView->setListener(nullptr);
}

// A new importer starts with identification by file name. The other two buttons are cleared by
// hand because they do not exclude each other automatically. The selected library and the radio
// columns keep their state.
void MetadataImporterSetupForDatabaseWindow::setMetadataImporter(CMetadataImporter* importer)
{
    MetadataImporterStepWindow::setMetadataImporter(importer);
    mMediaAssetIdentificationFilenameButton->setChecked(true);
    mMediaAssetIdentificationCDNameTrackIndexAs1FieldButton->setChecked(false);
    mMediaAssetIdentificationCDNameTrackIndexAs3FieldsButton->setChecked(false);
    updateUI();
}

void MetadataImporterSetupForDatabaseWindow::hyMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(
    HYMediaAssetLibrariesOutlineView*, CMediaAssetLibrary* library)
{
    // Only the pointer is kept, for updateUI and configureMetadataImporter, so the library must
    // stay alive while it is selected here. Null counts as no selection and disables both actions.
    mSelectedMediaAssetLibrary = library;
    updateUI();
}

void MetadataImporterSetupForDatabaseWindow::hyMediaAssetLibrariesOutlineViewMediaAssetLibraryDoubleClicked(
    HYMediaAssetLibrariesOutlineView*, CMediaAssetLibrary*)
{
}

void MetadataImporterSetupForDatabaseWindow::libraryIdentificationMethodChanged()
{
    updateUI();
}

// Each button is set by comparing it with the sender, so exactly the clicked one ends up checked.
// This also covers a click on the button that is already checked: without auto-exclusivity the
// click switches it off, and the loop switches it on again.
void MetadataImporterSetupForDatabaseWindow::assetIdentificationMethodChanged(QAbstractButton* sender)
{
    for (QAbstractButton* button :
         {mMediaAssetIdentificationFilenameButton, mMediaAssetIdentificationCDNameTrackIndexAs1FieldButton,
          mMediaAssetIdentificationCDNameTrackIndexAs3FieldsButton})
        button->setChecked(button == sender);
}

// Copies the window's choices into the importer. Both actions call it before the controller, so
// that the controller works with what is on the screen. Without an importer or a selected library
// it returns early and leaves the importer's settings as they were.
void MetadataImporterSetupForDatabaseWindow::configureMetadataImporter()
{
    if ((mMetadataImporter == nullptr) || (mSelectedMediaAssetLibrary == nullptr))
        return;
    TPtrArray<CMediaAssetLibrary*> libraries;
    libraries.add(mSelectedMediaAssetLibrary);
    mMetadataImporter->setLibraries(libraries);
    // Row 1 is the answer yes, which matches libraries by name or tree path; row 0 uses the first
    // library, which is the one added above.
    mMetadataImporter->setLibraryMatchMethod((sSelectedRow(mIncludeChildLibrariesGroup) != 0)
                                                 ? CMetadataImporter::kLibraryMatchNameOrTreePath
                                                 : CMetadataImporter::kLibraryMatchFirst);
    mMetadataImporter->setTreePathSeparator(
        CString((sSelectedRow(mTreePathSeparatorGroup) != 0) ? "\\" : "/"));
    // The starting value is the method of the three-field button, which is therefore not tested
    // below. A further method would need its own branch, or it would end up as this one.
    UInt32 assetMethod = CMetadataImporter::kAssetMatchCDNameTrackIndex;
    if (mMediaAssetIdentificationFilenameButton->isChecked())
        assetMethod = CMetadataImporter::kAssetMatchFilename;
    else if (mMediaAssetIdentificationCDNameTrackIndexAs1FieldButton->isChecked())
        assetMethod = CMetadataImporter::kAssetMatchCDTrackIndex;
    mMetadataImporter->setAssetMatchMethod(assetMethod);
}

void MetadataImporterSetupForDatabaseWindow::generateTemplateFile()
{
    configureMetadataImporter();
    if (mMetadataImporterController != nullptr)
        mMetadataImporterController->metadataImporterControllerStepWindowGenerateTemplateFile(
            this, (sSelectedRow(mTemplateFileTypeGroup) != 0) ? 1 : 0);
}

void MetadataImporterSetupForDatabaseWindow::selectFile()
{
    configureMetadataImporter();
    if (mMetadataImporterController != nullptr)
        mMetadataImporterController->metadataImporterControllerStepWindowSelectFile(this);
}

// Each condition builds on the one before, and the short-circuit keeps a null library from being
// asked for its children. For a library with two children the include question appears; answering
// yes also shows the separator, answering no hides it. For a library without children both are
// hidden, whatever was answered earlier.
void MetadataImporterSetupForDatabaseWindow::updateUI()
{
    bool chosen = mSelectedMediaAssetLibrary != nullptr;
    bool hasChildren = chosen && (mSelectedMediaAssetLibrary->getNumChildren() > 0);
    bool includesChildren = hasChildren && (sSelectedRow(mIncludeChildLibrariesGroup) != 0);
    mSelectLibraryIncludeChildLibrariesTitleTextField->setVisible(hasChildren);
    mSelectLibraryIncludeChildLibrariesMatrix->setVisible(hasChildren);
    mSelectLibraryLibraryTreePathSeparatorTitleTextField->setVisible(includesChildren);
    mSelectLibraryLibraryTreePathSeparatorMatrix->setVisible(includesChildren);
    mTemplateFileGenerateButton->setEnabled(chosen);
    mSelectFileButton->setEnabled(chosen);
}

// --- Set-up for a convert session ----------------------------------------------------------------------

MetadataImporterSetupForAudioConvertSessionWindow::MetadataImporterSetupForAudioConvertSessionWindow(
    QWidget* parent)
    : MetadataImporterStepWindow(parent)
{
    setObjectName("MetadataImporterSetupForAudioConvertSessionWindow");
    setWindowTitle(sText("setupWindowTitle"));
    auto* message = new QLabel(sText("convertSessionSetupMessage"), this);
    message->setWordWrap(true);
    auto* templateBox = new QGroupBox(sText("templateBoxTitle"), this);
    auto* templateLayout = new QHBoxLayout(templateBox);
    mTemplateFileTypeMatrix = sMakeMatrix(this, "mTemplateFileTypeMatrix",
                                          {"templateTypeTab", "templateTypeCSV"}, mTemplateFileTypeGroup);
    auto* generateButton = sButton(this, "mTemplateFileGenerateButton", "generateTemplateButtonTitle");
    templateLayout->addWidget(mTemplateFileTypeMatrix, 1);
    templateLayout->addWidget(generateButton, 0, Qt::AlignBottom);
    auto* cancelButton = sButton(this, "cancelButton", "cancelButtonTitle");
    auto* selectFileButton = sButton(this, "mSelectFileButton", "selectFileButtonTitle");
    selectFileButton->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addWidget(templateBox);
    layout->addStretch(1);
    // The default button stands last, at the right edge, as in the database set-up.
    layout->addLayout(sButtonRow({cancelButton, selectFileButton}));
    connect(generateButton, &QPushButton::clicked, this, [this] { generateTemplateFile(); });
    connect(selectFileButton, &QPushButton::clicked, this, [this] { selectFile(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    resize(460, 240);
}

// Nothing is written to the importer beforehand, as this window's only choice is the file type,
// which goes along as an argument: 0 for tab, 1 for CSV.
void MetadataImporterSetupForAudioConvertSessionWindow::generateTemplateFile()
{
    if (mMetadataImporterController != nullptr)
        mMetadataImporterController->metadataImporterControllerStepWindowGenerateTemplateFile(
            this, (sSelectedRow(mTemplateFileTypeGroup) != 0) ? 1 : 0);
}

void MetadataImporterSetupForAudioConvertSessionWindow::selectFile()
{
    if (mMetadataImporterController != nullptr)
        mMetadataImporterController->metadataImporterControllerStepWindowSelectFile(this);
}

// --- Progress ------------------------------------------------------------------------------------------

namespace {
// The tags run from 101 to 108 for titles and from 201 to 208 for values. Both ranges must stay
// without gaps and apart from each other, because the loops below count upwards until a tag is not
// found; the distance of 100 leaves room for more rows.
constexpr int kProgressLabelCount = 8;
constexpr int kFirstTitleTag = 101;
constexpr int kFirstValueTag = 201;
} // namespace

MetadataImporterProgressWindow::MetadataImporterProgressWindow(QWidget* parent)
    : MetadataImporterStepWindow(parent)
{
    setObjectName("MetadataImporterProgressWindow");
    setWindowTitle(sText("progressWindowTitle"));
    auto* grid = new QGridLayout;
    for (int i = 0; i < kProgressLabelCount; i++) {
        auto* title = new QLabel(this);
        title->setProperty("tag", kFirstTitleTag + i);
        title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* value = new QLabel(this);
        value->setProperty("tag", kFirstValueTag + i);
        // Lets the user select a value with the mouse and copy it.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(title, i, 0);
        grid->addWidget(value, i, 1);
    }
    grid->setColumnStretch(1, 1);
    auto* totalTitle = new QLabel(sText("totalAssetsUpdatedTitle"), this);
    totalTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mTotalAssetsProcessedTextField = new QLabel(this);
    mTotalAssetsProcessedTextField->setObjectName("mTotalAssetsProcessedTextField");
    // The total goes in row 8, just below rows 0 to 7. Its labels carry no tag, so the loops over
    // the tagged fields pass them by.
    grid->addWidget(totalTitle, kProgressLabelCount, 0);
    grid->addWidget(mTotalAssetsProcessedTextField, kProgressLabelCount, 1);

    mPauseButton = sButton(this, "mPauseButton", "pauseButtonTitle");
    mResumeButton = sButton(this, "mResumeButton", "resumeButtonTitle");
    auto* stopButton = sButton(this, "stopButton", "stopButtonTitle");
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(sButtonRow({stopButton, mPauseButton, mResumeButton}));
    connect(mPauseButton, &QPushButton::clicked, this, [this] { pause(); });
    connect(mResumeButton, &QPushButton::clicked, this, [this] { resume(); });
    connect(stopButton, &QPushButton::clicked, this, [this] { stop(); });
    resize(460, 320);
    // Has to follow the creation of the labels and both buttons, as it sets them all to their
    // starting state.
    resetUI();
}

void MetadataImporterProgressWindow::resetUI()
{
    // The loop ends at the first tag without a view, here 109. The cast relies on only labels
    // having tags in these ranges.
    for (int tag = kFirstTitleTag; QWidget* view = metadataImporterViewWithTag(this, tag); tag++)
        static_cast<QLabel*>(view)->clear();
    for (int tag = kFirstValueTag; QWidget* view = metadataImporterViewWithTag(this, tag); tag++)
        static_cast<QLabel*>(view)->clear();
    mTotalAssetsProcessedTextField->setText("0");
    // Pause and Resume share one place in the button row, and exactly one of them is visible at a
    // time.
    mPauseButton->setVisible(true);
    mResumeButton->setVisible(false);
}

// Shows one report of the import. The first pass puts the header texts into the title labels, the
// second the row texts into the value labels, matched by position, so text i of one list belongs
// to text i of the other.
void MetadataImporterProgressWindow::updateUIFromEvent(const CEvent& event)
{
    const int firstTags[] = {kFirstTitleTag, kFirstValueTag};
    const OSType parameters[] = {kMetadataImporterReportHeaderParameter, kMetadataImporterReportRowParameter};
    for (int list = 0; list < 2; list++) {
        // Whoever sends the event must put a CArrayX under both parameters; a null list is allowed
        // and empties its labels.
        auto* texts = static_cast<const CArrayX*>(event.getObjectParameter(parameters[list]));
        for (int i = 0;; i++) {
            auto* field = static_cast<QLabel*>(metadataImporterViewWithTag(this, firstTags[list] + i));
            if (field == nullptr)
                break;
            // Labels beyond the end of the list are emptied, so nothing from an earlier, longer
            // report remains. With five texts, 201 to 205 are filled and 206 to 208 cleared; with
            // ten, the last two are not shown because no label is left for them.
            bool has = (texts != nullptr) && (UInt32(i) < texts->getCount());
            field->setText(has ? sQString(texts->getStringAtIndex(UInt32(i))) : QString());
        }
    }
    mTotalAssetsProcessedTextField->setText(QString::number(
        UInt32(event.getParameter(kMetadataImporterMatchedCountParameter, kEventParameterTypeUInt32, 4))));
}

// Speaks to the importer directly, without the controller, and then offers Resume in place of
// Pause. The buttons change over even when no importer is set.
void MetadataImporterProgressWindow::pause()
{
    if (mMetadataImporter != nullptr)
        mMetadataImporter->pause();
    mPauseButton->setVisible(false);
    mResumeButton->setVisible(true);
}

void MetadataImporterProgressWindow::resume()
{
    if (mMetadataImporter != nullptr)
        (void)mMetadataImporter->start();
    mPauseButton->setVisible(true);
    mResumeButton->setVisible(false);
}

// Only passes the request on; the window neither stops the importer nor closes itself here.
// Without a controller nothing happens.
void MetadataImporterProgressWindow::stop()
{
    if (mMetadataImporterController != nullptr)
        mMetadataImporterController->metadataImporterControllerStepWindowStop(this);
}

// Cancelling here means stopping the import, so the controller receives its stop call instead of
// the cancel call that the other steps send.
void MetadataImporterProgressWindow::cancel()
{
    stop();
}
