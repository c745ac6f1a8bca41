#include "app/EmptyDatabaseWindowController.h"

#include "views/CPresenter.h"
#include "views/CStringsTable.h"
#include "views/HYWindow.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kTable("EmptyDatabaseWindow");

// The buttons top to bottom, with their object names and title keys, by selection.
struct SButton
{
    const char* mName;
    const char* mTitleKey;
};
constexpr SButton kButtons[5] = {
    {"importFoldersButton", "importFoldersButtonTitle"},
    {"importFromCDButton", "importFromCDButtonTitle"},
    {"importDatabaseButton", "importDatabaseButtonTitle"},
    {"importITunesLibraryButton", "importITunesLibraryButtonTitle"},
    {"skipImportButton", "skipImportButtonTitle"},
};

// Closing the window without a button skips, and reports so.
class CEmptyDatabaseWindow : public HYWindow
{
public:
    std::function<void()> mOnReject;

protected:
    void reject() override
    {
        if (mOnReject)
            mOnReject();
        HYWindow::reject();
    }
};

} // namespace

EmptyDatabaseWindowController::EmptyDatabaseWindowController()
    : HYWindowController(new CEmptyDatabaseWindow())
{
    CEmptyDatabaseWindow* question = static_cast<CEmptyDatabaseWindow*>(window());
    question->setObjectName("EmptyDatabaseWindow");
    question->setWindowTitle(CStringsTable::getString(kTable, "windowTitle"));
    question->setModal(true);
    // The window paints the registry's background, as every window does, and its texts keep the palette's.

    QLabel* message = new QLabel(CStringsTable::getString(kTable, "messageText"), question);
    message->setObjectName("messageText");
    QFont bold = message->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    message->setFont(bold);
    QLabel* info = new QLabel(CStringsTable::getString(kTable, "infoText"), question);
    info->setObjectName("infoText");
    info->setWordWrap(true);

    for (UInt64 index = 0; index < 5; ++index) {
        QPushButton* button =
            new QPushButton(CStringsTable::getString(kTable, kButtons[index].mTitleKey), question);
        button->setObjectName(kButtons[index].mName);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, index]() { select(index); });
        // The word-wrapped text above lets the window narrow below the row of buttons, which would then
        // cut their titles: each keeps its whole title.
        button->setMinimumWidth(button->sizeHint().width());
        mButtons[index] = button;
    }
    // Nothing here reads a disc: a button for it would import nothing. Its answer is still a skip.
    mButtons[kImportFromCD]->hide();
    // As in the other windows: the way out on the left, the choices on the right, the default last.
    QHBoxLayout* buttons = new QHBoxLayout();
    buttons->addWidget(mButtons[kSkipImport]);
    buttons->addStretch(1);
    for (UInt64 index : {kImportFromCD, kImportDatabase, kImportITunesLibrary, kImportFolders})
        buttons->addWidget(mButtons[index]);

    QVBoxLayout* layout = new QVBoxLayout(question);
    layout->addWidget(message);
    layout->addWidget(info);
    layout->addSpacing(8);
    layout->addStretch(1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    // Return imports folders, the answer most people want on a first launch.
    mButtons[kImportFolders]->setDefault(true);
    question->setTabOrder(mButtons[kSkipImport], mButtons[kImportDatabase]);
    question->setTabOrder(mButtons[kImportDatabase], mButtons[kImportITunesLibrary]);
    question->setTabOrder(mButtons[kImportITunesLibrary], mButtons[kImportFolders]);
    question->mOnReject = [this]() {
        if (!mAnswered) {
            mSelection = kSkipImport;
            mAnswered = true;
        }
    };
    question->setMinimumWidth(420);
}

EmptyDatabaseWindowController::~EmptyDatabaseWindowController()
{
    delete window();
}

QPushButton* EmptyDatabaseWindowController::button(UInt64 selection) const
{
    return selection < 5 ? mButtons[selection] : nullptr;
}

void EmptyDatabaseWindowController::select(UInt64 selection)
{
    mSelection = selection;
    mAnswered = true;
    window()->done(int(selection));
}

UInt64 EmptyDatabaseWindowController::runModal()
{
    mAnswered = false;
    window()->adjustSize();
    CPresenter::runModal(window());
    return mSelection;
}

UInt64 EmptyDatabaseWindowController::showEmptyDatabaseWindowController()
{
    EmptyDatabaseWindowController controller;
    return controller.runModal();
}
