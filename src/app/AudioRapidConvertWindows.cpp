/*
 * Builds the two windows and keeps them in step with a settings record and with the processor's
 * events; no job is started or stopped here. Each window is laid out once in its constructor and
 * then filled by setupWithMediaAssetProcessSettings, which has to run before showing: until then
 * the settings window has no panel, and the progress window has its details open and both Pause
 * and Resume visible. Closing goes out through the callbacks, which the owner sets, and neither
 * reject() hides its window. The details area depends on a flag, a fixed height and a relative
 * window resize that have to agree.
 */
#include "app/AudioRapidConvertWindows.h"

#include "framework/CEvent.h"
#include "framework/CTimeInfo.h"
#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "jobs/settings/CMediaAssetProcessSettingsPreset.h"
#include "library/CMetadataRegistry.h"
#include "panels/MediaAssetProcessSettingsViewController.h"
#include "views/CStringsTable.h"
#include "views/InterfaceAdditions.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QString sString(const char* key)
{
    return CStringsTable::getString(QStringLiteral("AudioRapidConvertWindow"), QString::fromLatin1(key));
}

// Null gives an empty string, so callers can pass an optional text on without testing it. The
// result is a copy and doesn't depend on the source string afterwards.
QString sQ(const CString* text)
{
    return (text != nullptr) ? QString::fromStdString(text->getUTF8String()) : QString();
}

QLabel* sField(QWidget* parent, const QString& name)
{
    auto* field = new QLabel(parent);
    field->setObjectName(name);
    // Without this QLabel guesses the format, and a file name that contains something like <b>
    // could be shown as rich text.
    field->setTextFormat(Qt::PlainText);
    field->setMinimumWidth(120);
    // The text's own width is ignored, so a long path can't widen the window; only the minimum of
    // 120 counts, and longer text is cut off.
    field->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return field;
}

QPushButton* sButton(QWidget* parent, const char* titleKey, const char* name)
{
    auto* button = new QPushButton(sString(titleKey), parent);
    button->setObjectName(QString::fromLatin1(name));
    // In a dialog, a push button with auto-default becomes the default one when it gets the focus.
    // With it off, Return stays with the button that was made default explicitly.
    button->setAutoDefault(false);
    return button;
}

// The details' labels, in the fields' order.
constexpr std::array<const char*, 10> kDetailsTitleKeys = {
    "detailsDestinationTitle",   "detailsFolderStructureTitle", "detailsNamingOptionTitle",
    "detailsFilenameLimitTitle", "detailsOpenWithAppTitle",     "detailsAudioSettingsTitle",
    "detailsNormalizeTitle",     "detailsMetadataTitle",        "detailsVideoSettingsTitle",
    "detailsPluginPipelineTitle"};

} // namespace

AudioRapidConvertSettingsWindow::AudioRapidConvertSettingsWindow(QWidget* parent) : HYWindow(parent)
{
    setObjectName(QStringLiteral("AudioRapidConvertSettingsWindow"));
    setWindowTitle(sString("settingsWindowTitle"));
    auto* layout = new QVBoxLayout(this);
    mSettingsParentView = new QWidget(this);
    mSettingsParentView->setObjectName(QStringLiteral("mSettingsParentView"));
    // Stays an empty holder until the set-up puts the panel's view in it.
    mSettingsParentView->setMinimumSize(560, 480);
    layout->addWidget(mSettingsParentView, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    mCancelButton = sButton(this, "cancelButtonTitle", "mCancelButton");
    mProcessButton = sButton(this, "processButtonTitle", "mProcessButton");
    mProcessButton->setDefault(true);
    buttons->addWidget(mCancelButton);
    buttons->addWidget(mProcessButton);
    layout->addLayout(buttons);
    connect(mProcessButton, &QPushButton::clicked, this, [this] {
        // The callback may be unset, and calling an empty std::function throws.
        if (mOnProcess)
            mOnProcess();
    });
    // Goes through reject() so that the button and the other ways of closing share one path to
    // mOnCancel.
    connect(mCancelButton, &QPushButton::clicked, this, [this] { reject(); });
}

AudioRapidConvertSettingsWindow::~AudioRapidConvertSettingsWindow()
{
    // The panel's view lives in this window; the panel itself goes first, while its view is still there.
    delete mMediaAssetProcessSettingsViewController;
}

void AudioRapidConvertSettingsWindow::setupWithMediaAssetProcessSettings(CMediaAssetProcessSettings* settings)
{
    // The panel is made on the first call only; later calls just point it at the record given. A
    // widget can hold only one layout, so this block must not run twice on the same parent view.
    if (mMediaAssetProcessSettingsViewController == nullptr) {
        // Made without a parent, so this window owns it and its destructor deletes it.
        mMediaAssetProcessSettingsViewController = new MediaAssetProcessSettingsViewController();
        QWidget* view = mMediaAssetProcessSettingsViewController->view();
        auto* layout = new QVBoxLayout(mSettingsParentView);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        view->resize(mSettingsParentView->size());
        // Tab goes through the panel's controls, then Cancel and Process: the panel came in after the
        // buttons, so its controls are moved in front of them.
        QWidget* lastInPanel = nullptr;
        // The focus chain is a ring, so the walk starts behind Cancel and ends on coming back to
        // it. For Cancel, Process, A, B with A and B in the panel, it leaves B. Moving Cancel
        // behind B and then Process behind Cancel gives A, B, Cancel, Process.
        for (QWidget* w = mCancelButton->nextInFocusChain(); w != mCancelButton; w = w->nextInFocusChain())
            if (view->isAncestorOf(w) && ((w->focusPolicy() & Qt::TabFocus) != 0))
                lastInPanel = w;
        // Null when no control in the panel takes Tab; Cancel then stays where it is.
        if (lastInPanel != nullptr)
            setTabOrder(lastInPanel, mCancelButton);
        setTabOrder(mCancelButton, mProcessButton);
    }
    mMediaAssetProcessSettingsViewController->setup(settings, &CHYMetadataRegistry::getSharedRegistry(), 0);
    adjustSize();
}

void AudioRapidConvertSettingsWindow::reject()
{
    // The window stays until the controller hides it, so that a cancel is answered exactly once.
    if (mOnCancel)
        mOnCancel();
}

AudioRapidConvertProcessProgressWindow::AudioRapidConvertProcessProgressWindow(QWidget* parent)
    : HYWindow(parent)
{
    setObjectName(QStringLiteral("AudioRapidConvertProcessProgressWindow"));
    setWindowTitle(sString("progressWindowTitle"));
    auto* layout = new QVBoxLayout(this);

    auto* presetRow = new QHBoxLayout();
    auto* presetTitle = new QLabel(sString("presetTitle"), this);
    mPresetTextField = sField(this, QStringLiteral("mPresetTextField"));
    presetRow->addWidget(presetTitle);
    presetRow->addWidget(mPresetTextField, 1);
    layout->addLayout(presetRow);

    mProcessingMessageTextField = sField(this, QStringLiteral("mProcessingMessageTextField"));
    mProcessingMessageTextField->setFont(InterfaceAdditions::boldFont(mProcessingMessageTextField->font()));
    mSourceFilesTextField = sField(this, QStringLiteral("mSourceFilesTextField"));
    mDestinationFilesTextField = sField(this, QStringLiteral("mDestinationFilesTextField"));
    mAssetProgressIndicator = new HYProgressIndicator(this);
    mAssetProgressIndicator->setObjectName(QStringLiteral("mAssetProgressIndicator"));
    mOverallProgressIndicator = new HYProgressIndicator(this);
    mOverallProgressIndicator->setObjectName(QStringLiteral("mOverallProgressIndicator"));
    // The element type is spelled out because the members are QPointers of different classes,
    // which have to convert to one common pointer type.
    for (QWidget* row : std::initializer_list<QWidget*>{mProcessingMessageTextField, mSourceFilesTextField,
                                                        mDestinationFilesTextField, mAssetProgressIndicator,
                                                        mOverallProgressIndicator})
        layout->addWidget(row);

    auto* bottom = new QHBoxLayout();
    mDetailsDisclosureTriangle = new QToolButton(this);
    mDetailsDisclosureTriangle->setObjectName(QStringLiteral("mDetailsDisclosureTriangle"));
    mDetailsDisclosureTriangle->setCheckable(true);
    // Matches mDetailsOpen, which starts true, and the arrow below. The first set-up can then
    // really close the area instead of returning early.
    mDetailsDisclosureTriangle->setChecked(true);
    mDetailsDisclosureTriangle->setArrowType(Qt::DownArrow);
    mDetailsDisclosureTriangle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    mDetailsDisclosureTriangle->setText(sString("detailsTitle"));
    mDetailsDisclosureTriangle->setAutoRaise(true);
    mDetailsDisclosureTriangle->setFocusPolicy(Qt::StrongFocus);
    mPauseButton = sButton(this, "pauseButtonTitle", "mPauseButton");
    mResumeButton = sButton(this, "resumeButtonTitle", "mResumeButton");
    mStopButton = sButton(this, "stopButtonTitle", "mStopButton");
    bottom->addWidget(mDetailsDisclosureTriangle);
    bottom->addStretch(1);
    bottom->addWidget(mPauseButton);
    bottom->addWidget(mResumeButton);
    bottom->addWidget(mStopButton);
    layout->addLayout(bottom);

    mDetailsView = new QWidget(this);
    mDetailsView->setObjectName(QStringLiteral("mDetailsView"));
    auto* grid = new QGridLayout(mDetailsView);
    grid->setContentsMargins(0, 0, 0, 0);
    // The row index ties together the titles, the field names, the fields and kDetailsItems, so a
    // row has to be added or moved in all of them. Row 5, for example, is the audio settings
    // title, mDetailsAudioSettingsTextField and description item 6, and row 9 is the plugin
    // pipeline with item 11.
    for (size_t i = 0; i < mDetailsTextFields.size(); i++) {
        auto* title = new QLabel(sString(kDetailsTitleKeys[i]), mDetailsView);
        title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        mDetailsTextFields[i] = sField(mDetailsView, QString::fromLatin1(kDetailsFieldNames[i]));
        grid->addWidget(title, int(i), 0);
        grid->addWidget(mDetailsTextFields[i], int(i), 1);
        // These two titles are picked by position, so the numbers have to follow if the rows are
        // reordered.
        if (i == 8) {
            title->setObjectName(QStringLiteral("mDetailsVideoSettingsTitleTextField"));
            mDetailsVideoSettingsTitleTextField = title;
        } else if (i == 9) {
            title->setObjectName(QStringLiteral("mDetailsPluginPipelineTitleTextField"));
            mDetailsPluginPipelineTitleTextField = title;
        }
    }
    grid->setColumnStretch(1, 1);
    // The area and the spacing before it make up exactly the height the window changes by.
    mDetailsView->setFixedHeight(kDetailsHeight - layout->spacing());
    // With a spacing of 6 the view is 234 high, and hiding it frees 234 + 6 = 240, just what
    // setDetailsOpen takes off the window.
    layout->addWidget(mDetailsView);

    setTabOrder(mDetailsDisclosureTriangle, mPauseButton);
    setTabOrder(mPauseButton, mResumeButton);
    setTabOrder(mResumeButton, mStopButton);
    // The hint still includes the open details, so this is the height from which the first closing
    // subtracts.
    resize(520, sizeHint().height());
}

void AudioRapidConvertProcessProgressWindow::setupWithMediaAssetProcessSettings(
    const CMediaAssetProcessSettings* settings)
{
    mProcessingMessageTextField->clear();
    mSourceFilesTextField->clear();
    mDestinationFilesTextField->clear();
    mAssetProgressIndicator->setUsesThreadedAnimation(true);
    mOverallProgressIndicator->setUsesThreadedAnimation(false);
    mAssetProgressIndicator->setDoubleValue(0.0);
    mOverallProgressIndicator->setDoubleValue(0.0);
    mOverallProgressIndicator->setIndeterminate(true);

    // Stays when no preset equals the settings.
    QString preset = sString("noMatchedPresetTitle");
    UInt32 count = CMediaAssetProcessSettingsPreset::getPresetCount();
    for (UInt32 i = 0; i < count; i++) {
        CMediaAssetProcessSettingsPreset* candidate = CMediaAssetProcessSettingsPreset::getPresetAtIndex(i);
        // Compared as plain settings, so the preset's name plays no part. The first match wins: if
        // presets 1 and 2 both equal the settings, the name of 1 is shown.
        if ((candidate != nullptr) &&
            (static_cast<const CMediaAssetProcessSettings&>(*candidate) == *settings)) {
            preset = sQ(&candidate->getName());
            break;
        }
    }
    mPresetTextField->setText(preset);

    // setDetailsOpen only turns the arrow, so the checked state has to be reset separately or the
    // two would disagree.
    mDetailsDisclosureTriangle->setChecked(false);
    setDetailsOpen(false, true);
    for (size_t i = 0; i < mDetailsTextFields.size(); i++) {
        CString description = settings->getDescription(kDetailsItems[i]);
        QString text = sQ(&description);
        mDetailsTextFields[i]->setText(text);
        // The field may cut the text off, so the tooltip carries it in full.
        mDetailsTextFields[i]->setToolTip(text);
    }
    // A run begins unpaused; this also hides the Resume button left over from construction or from
    // an earlier pause.
    processorDidResume();
}

// A null text empties the line.
void AudioRapidConvertProcessProgressWindow::updateProcessingMessage(const CString* text)
{
    mProcessingMessageTextField->setText(sQ(text));
}

void AudioRapidConvertProcessProgressWindow::updateUIFromEvent(const CEvent& event)
{
    showProcessorProgress(event, sString("processProgressMessageFormat"), mProcessingMessageTextField,
                          mSourceFilesTextField, mDestinationFilesTextField, mAssetProgressIndicator,
                          mOverallProgressIndicator);
}

// Only swaps the buttons, so that one of the two is visible at a time; the processor itself is not
// touched.
void AudioRapidConvertProcessProgressWindow::processorDidPause()
{
    mPauseButton->setVisible(false);
    mResumeButton->setVisible(true);
}

void AudioRapidConvertProcessProgressWindow::processorDidResume()
{
    mPauseButton->setVisible(true);
    mResumeButton->setVisible(false);
}

void AudioRapidConvertProcessProgressWindow::setDetailsOpen(bool open, bool animate)
{
    // The window's height changes by a relative amount, so a repeated call has to do nothing:
    // opening twice would otherwise add 480.
    if (open == mDetailsOpen)
        return;
    mDetailsOpen = open;
    mDetailsDisclosureTriangle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    if (open) {
        // The room is made before the view appears; otherwise the layout's larger minimum could
        // enlarge the window first, and the offset would come on top. A window 300 high becomes
        // 540, and 300 again on closing.
        InterfaceAdditions::offsetHeight(this, kDetailsHeight, true, animate);
        mDetailsView->setVisible(true);
    } else {
        // Hidden before shrinking, because the visible view's fixed height counts towards the
        // layout's minimum and would keep the window from getting smaller.
        mDetailsView->setVisible(false);
        InterfaceAdditions::offsetHeight(this, -kDetailsHeight, true, animate);
    }
}

// The base class is not called, so the window stays up until its owner hides it; with no callback
// set, closing does nothing.
void AudioRapidConvertProcessProgressWindow::reject()
{
    if (mOnStop)
        mOnStop();
}
