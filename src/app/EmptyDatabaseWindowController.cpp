#include "app/EmptyDatabaseWindowController.h"

#include "views/CPresenter.h"
#include "views/CStringsTable.h"
#include "views/HYWindow.h"

#include <QEventLoop>
#include <QLabel>
#include <QPalette>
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
    // The window is black, whatever the colour set; its texts are light on it.
    question->setAutoFillBackground(true);
    QPalette palette = question->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    question->setPalette(palette);
    if (question->colorView() != nullptr)
        question->colorView()->hide();

    QLabel* message = new QLabel(CStringsTable::getString(kTable, "messageText"), question);
    message->setObjectName("messageText");
    QFont bold = message->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    message->setFont(bold);
    QLabel* info = new QLabel(CStringsTable::getString(kTable, "infoText"), question);
    info->setObjectName("infoText");
    info->setWordWrap(true);

    QVBoxLayout* layout = new QVBoxLayout(question);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->addWidget(message);
    layout->addWidget(info);
    layout->addSpacing(8);
    for (UInt64 index = 0; index < 5; ++index) {
        QPushButton* button =
            new QPushButton(CStringsTable::getString(kTable, kButtons[index].mTitleKey), question);
        button->setObjectName(kButtons[index].mName);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, index]() { select(index); });
        layout->addWidget(button);
        mButtons[index] = button;
    }
    // Return imports folders, the answer most people want on a first launch.
    mButtons[kImportFolders]->setDefault(true);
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
