/*
 * Builds a modal window around one HTML file and turns the way it is closed into a number. The
 * constructor loads the text and wires the three buttons to one path: each click stores its value
 * and ends the window. The blocking run then reads that stored value, so the answer travels
 * through the member and not through the window's own result.
 */
#include "app/TextDisplayWindowController.h"

#include "framework/CFileX.h"
#include "framework/CURLX.h"
#include "views/CPresenter.h"
#include "views/CStringsTable.h"
#include "views/HYWindow.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

const QString kTable("TextDisplayWindow");

} // namespace

TextDisplayWindowController::TextDisplayWindowController(const QString& windowName, const CFileX& textFile)
    : HYWindowController(new HYWindow())
{
    HYWindow* display = window();
    display->setObjectName(windowName);
    // The title's key is the window name with "Title" added: "ReadmeWindow" looks up
    // "ReadmeWindowTitle", so a new window name needs an entry of that form in the table.
    display->setWindowTitle(CStringsTable::getString(kTable, windowName + "Title"));
    display->setModal(true);

    mTextView = new QTextBrowser(display);
    mTextView->setObjectName("textView");
    // Links in our own documents stay inside the window; nothing is opened elsewhere.
    mTextView->setOpenLinks(false);
    std::string path = textFile.getURL().getFilesystemPath().getUTF8String();
    QFile file(QString::fromUtf8(path.data(), qsizetype(path.size())));
    if (file.open(QIODevice::ReadOnly))
        mTextView->setHtml(QString::fromUtf8(file.readAll()));

    QPushButton* declineButton =
        new QPushButton(CStringsTable::getString(kTable, "declineButtonTitle"), display);
    declineButton->setObjectName("declineButton");
    QPushButton* acceptButton =
        new QPushButton(CStringsTable::getString(kTable, "acceptButtonTitle"), display);
    acceptButton->setObjectName("acceptButton");
    QPushButton* okButton = new QPushButton(CStringsTable::getString(kTable, "okButtonTitle"), display);
    okButton->setObjectName("okButton");
    // The licence is accepted or declined; the read-me is only read. Each window shows its own buttons.
    bool isLicence = windowName == "LicenseAgreementWindow";
    // All three buttons exist in either window and only their visibility differs. Any name other
    // than the exact licence one gets OK alone.
    declineButton->setVisible(isLicence);
    acceptButton->setVisible(isLicence);
    okButton->setVisible(!isLicence);
    (isLicence ? acceptButton : okButton)->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, [this]() { ok(); });
    connect(acceptButton, &QPushButton::clicked, this, [this]() { accept(); });
    connect(declineButton, &QPushButton::clicked, this, [this]() { decline(); });

    QHBoxLayout* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(declineButton);
    buttons->addWidget(acceptButton);
    buttons->addWidget(okButton);
    QVBoxLayout* layout = new QVBoxLayout(display);
    layout->addWidget(mTextView, 1);
    layout->addLayout(buttons);
    display->resize(620, 480);
}

TextDisplayWindowController::~TextDisplayWindowController()
{
    // The text view and the buttons are the window's children and are deleted with it.
    delete window();
}

void TextDisplayWindowController::click(UInt64 type)
{
    // Stored before the window is ended, because runModal() reads it once the window has gone.
    // Decline, for example, stores 3 and also ends the window with 3.
    mClickedButtonType = type;
    window()->done(int(type));
}

UInt64 TextDisplayWindowController::runModal()
{
    CPresenter::runModal(window());
    // Closed by the window's own control or Escape: counted as OK.
    if (mClickedButtonType == kClickedNone)
        mClickedButtonType = kClickedOK;
    // The licence window can answer 1 as well, although its OK button is hidden.
    return mClickedButtonType;
}

UInt64 TextDisplayWindowController::showTextDisplayWindowController(const QString& windowName,
                                                                    const CFileX& textFile)
{
    // The controller lives only for this call; the answer is a plain number and outlasts the
    // window.
    TextDisplayWindowController controller(windowName, textFile);
    return controller.runModal();
}
