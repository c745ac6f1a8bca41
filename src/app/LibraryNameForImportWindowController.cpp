/*
 * Asks for the name of an import's library and whether to create, merge, replace or cancel. The
 * static method makes a window for one question; the Once method fills it, runs it modally and
 * turns the dialog's result into the answer. While it runs, the name field is the one source of
 * truth: each edit calls updateButtonsUI, which looks for a library of that name, selects it in
 * the list and enables the fitting buttons. A choice in the list travels the other way, into the
 * field, and a flag keeps the two directions from feeding each other.
 */
#include "app/LibraryNameForImportWindowController.h"

#include "library/CDatabase.h"
#include "library/CMediaAssetLibrary.h"
#include "panels/PanelTexts.h"
#include "views/CPresenter.h"
#include "views/CStringsTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

QString sText(const char* key)
{
    return CStringsTable::getString(QStringLiteral("LibraryNameForImportWindow"), QString::fromLatin1(key));
}

} // namespace

// The name is written back whatever the answer, Cancel included, so callers should look at the
// answer before they use it.
UInt32 LibraryNameForImportWindowController::runModalAndReturnUserChoiceWithLibraryName(CString& name,
                                                                                        bool allowMerge)
{
    auto controller = std::make_unique<LibraryNameForImportWindowController>();
    return controller->runModalAndReturnUserChoiceWithLibraryNameOnce(name, allowMerge);
}

// The widgets are children of the window and deleted with it. Text changes aren't connected here
// but in the Once method, after the proposed name is set.
LibraryNameForImportWindowController::LibraryNameForImportWindowController()
    : mHYMediaAssetLibrariesOutlineView(new HYMediaAssetLibrariesOutlineView(this)),
      mMessageTextField(new QLabel(this)), mLibraryNameTextField(new QLineEdit(this)),
      mReplaceButton(new QPushButton(sText("replaceButtonTitle"), this)),
      mMergeButton(new QPushButton(sText("mergeButtonTitle"), this)),
      mTheNewButton(new QPushButton(sText("newButtonTitle"), this)),
      mCancelButton(new QPushButton(sText("cancelButtonTitle"), this))
{
    setObjectName("libraryNameForImportWindow");
    setWindowTitle(sText("windowTitle"));
    mHYMediaAssetLibrariesOutlineView->setObjectName("hyMediaAssetLibrariesOutlineView");
    mLibraryNameTextField->setObjectName("libraryNameTextField");
    mReplaceButton->setObjectName("replaceButton");
    mMergeButton->setObjectName("mergeButton");
    mTheNewButton->setObjectName("theNewButton");
    mCancelButton->setObjectName("cancelButton");
    mHYMediaAssetLibrariesOutlineView->setMinimumSize(320, 160);

    mMessageTextField->setObjectName("messageTextField");
    mMessageTextField->setWordWrap(true);
    auto* nameRow = new QHBoxLayout();
    auto* nameLabel = new QLabel(sText("nameTitle"), this);
    nameLabel->setBuddy(mLibraryNameTextField);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(mLibraryNameTextField, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(mCancelButton);
    buttons->addStretch(1);
    buttons->addWidget(mReplaceButton);
    buttons->addWidget(mMergeButton);
    buttons->addWidget(mTheNewButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mMessageTextField);
    layout->addLayout(nameRow);
    layout->addWidget(mHYMediaAssetLibrariesOutlineView, 1);
    layout->addLayout(buttons);
    // Qt's tab order follows creation, which would put the list before the name field and Cancel
    // last.
    setTabOrder(mLibraryNameTextField, mHYMediaAssetLibrariesOutlineView);
    setTabOrder(mHYMediaAssetLibrariesOutlineView, mCancelButton);
    setTabOrder(mCancelButton, mReplaceButton);
    setTabOrder(mReplaceButton, mMergeButton);
    setTabOrder(mMergeButton, mTheNewButton);
    // In a dialog a focused auto-default button takes over as default, which would override the
    // choice made by setDefaultButton.
    for (QPushButton* button : {mReplaceButton, mMergeButton, mTheNewButton, mCancelButton})
        button->setAutoDefault(false);

    // Each button ends the dialog with its answer as the result code, which the Once method gets
    // back from the modal run.
    connect(mTheNewButton, &QPushButton::clicked, this, [this] { done(kLibraryNameForImportNew); });
    connect(mMergeButton, &QPushButton::clicked, this, [this] { done(kLibraryNameForImportMerge); });
    connect(mReplaceButton, &QPushButton::clicked, this, [this] { done(kLibraryNameForImportReplace); });
    connect(mCancelButton, &QPushButton::clicked, this, [this] { done(kLibraryNameForImportCancel); });
}

// For one call per window: each call adds a further connection to the field's textChanged.
UInt32 LibraryNameForImportWindowController::runModalAndReturnUserChoiceWithLibraryNameOnce(CString& name,
                                                                                            bool allowMerge)
{
    // Folder imports make top-level libraries only: the names to compare with are theirs.
    mHYMediaAssetLibrariesOutlineView->setDisplayChildMediaAssetLibraries(false);
    mHYMediaAssetLibrariesOutlineView->setListener(this);
    // The name proposed is the folder's: the message names the folder, which the user may not have
    // chosen (a file handed to the program brings its folder).
    mMessageTextField->setText(sText("messageText").replace(QStringLiteral("<FOLDERNAME>"), toQString(name)));
    mLibraryNameTextField->setText(toQString(name));
    // Has to come before updateButtonsUI, which reads from the Merge button whether merging is
    // offered.
    mMergeButton->setVisible(allowMerge);
    updateButtonsUI();
    connect(mLibraryNameTextField, &QLineEdit::textChanged, this, [this] { updateButtonsUI(); });
    mLibraryNameTextField->setFocus();
    // Escape, like the window's close box, is Cancel (3), not the dialog's own reject code.
    int result = CPresenter::runModal(this);
    hide();
    mHYMediaAssetLibrariesOutlineView->setListener(nullptr);
    name = toCString(mLibraryNameTextField->text());
    // A code outside the four answers, such as -1, counts as Cancel. A plain reject code of 0
    // would pass as New, which is why the class overrides reject().
    if (result < int(kLibraryNameForImportNew) || result > int(kLibraryNameForImportCancel))
        return kLibraryNameForImportCancel;
    return UInt32(result);
}

// Clears the other three as well, so that one button at most is the default.
void LibraryNameForImportWindowController::setDefaultButton(QPushButton* button)
{
    for (QPushButton* each : {mReplaceButton, mMergeButton, mTheNewButton, mCancelButton})
        each->setDefault(each == button);
}

// Must run after each change of the name or of the Merge button's visibility. The name is compared
// as typed, without trimming: "Music " doesn't match "Music".
void LibraryNameForImportWindowController::updateButtonsUI()
{
    QString text = mLibraryNameTextField->text();
    CMediaAssetLibrary* match = nullptr;
    for (UInt32 i = 0; i < CDatabase::getNumMediaAssetLibraries() && match == nullptr; i++) {
        CMediaAssetLibrary* library = CDatabase::getMediaAssetLibraryAtIndex(i);
        // Case matters: "Music" beside "music" is a free name.
        if (toQString(library->getDisplayName(false, false)) == text)
            match = library;
    }
    // Selecting in the list can call back into the selection handler, which for a null library
    // would empty the field under the user's typing; the flag makes it return at once.
    mUpdatingMediaAssetLibrariesOutlineViewSelection = true;
    mHYMediaAssetLibrariesOutlineView->setSelectedMediaAssetLibrary(match);
    mUpdatingMediaAssetLibrariesOutlineViewSelection = false;

    // isHidden rather than isVisible: before the window is on screen its children count as not
    // visible, though Merge may well be offered.
    bool mergeShown = !mMergeButton->isHidden();
    // With "Music" in the database and merging allowed, typing "Music" enables Merge and Replace
    // and makes Merge the default; without merging, Replace is the default.
    if (match != nullptr) {
        mTheNewButton->setEnabled(false);
        mReplaceButton->setEnabled(true);
        mMergeButton->setEnabled(mergeShown);
        setDefaultButton(mergeShown ? mMergeButton : mReplaceButton);
    } else {
        // An empty name that matches no library leaves only Cancel enabled.
        mTheNewButton->setEnabled(!text.isEmpty());
        mReplaceButton->setEnabled(false);
        mMergeButton->setEnabled(false);
        setDefaultButton(mTheNewButton);
    }
}

// Handles the user's choice in the list; with no library chosen the field is emptied.
void LibraryNameForImportWindowController::hyMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(
    HYMediaAssetLibrariesOutlineView*, CMediaAssetLibrary* library)
{
    if (mUpdatingMediaAssetLibrariesOutlineViewSelection)
        return;
    mLibraryNameTextField->setText(library != nullptr ? toQString(library->getDisplayName(false, false))
                                                      : QString());
    mLibraryNameTextField->setFocus();
    // setText emits textChanged only if the text differs, so this call brings list and buttons in
    // line even when the name was already there.
    updateButtonsUI();
}

// Answers at once, with Merge if offered and otherwise Replace. The library passed isn't read: the
// name handed back is the field's text.
void LibraryNameForImportWindowController::hyMediaAssetLibrariesOutlineViewMediaAssetLibraryDoubleClicked(
    HYMediaAssetLibrariesOutlineView*, CMediaAssetLibrary*)
{
    done(mMergeButton->isHidden() ? kLibraryNameForImportReplace : kLibraryNameForImportMerge);
}
