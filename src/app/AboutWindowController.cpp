/*
 * Builds one non-modal window of version texts in the constructor; after that the same window is
 * only resized, shown, raised and closed. The labels, link fields, close action and layout are all
 * children of the window, so the destructor's single delete frees them too. The close command runs
 * through one action, which validateMenuItem knows by its pointer and not by its title.
 */
#include "app/AboutWindowController.h"

#include "app/AppText.h"

#include "framework/CMacOSApplication.h"
#include "views/CStringsTable.h"
#include "views/HYWindow.h"
#include "views/LinkText.h"

#include <FLAC/format.h>
#include <lame/lame.h>

#include <QAction>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString kTable("AboutWindow");

QString sText(const char* key)
{
    return CStringsTable::getString(kTable, QString(key));
}

QLabel* sLabel(const char* name, const QString& text, QWidget* parent)
{
    QLabel* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignHCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

AboutWindowController::AboutWindowController() : HYWindowController(new HYWindow())
{
    HYWindow* about = window();
    about->setObjectName("BRAboutWindow");
    about->setWindowTitle(sText("windowTitle"));
    about->setModal(false);

    QLabel* name = sLabel("appNameTextField", appQString(CMacOSApplication::getDisplayName()), about);
    QFont bold = name->font();
    bold.setBold(true);
    // One and a half times the label's own size: 13 points become 19.5.
    bold.setPointSizeF(bold.pointSizeF() * 1.5);
    name->setFont(bold);
    mAppVersionTextField = sLabel(
        "mAppVersionTextField",
        sText("appVersionStringFormat").arg(appQString(CMacOSApplication::getShortVersion().mText)), about);
    mEmailLinkText = new LinkText(about);
    mEmailLinkText->setObjectName("mEmailLinkText");
    // A hidden widget takes no room in a layout, so the link fields leave no gap although they are
    // added below.
    mEmailLinkText->hide();
    mWebLinkText = new LinkText(about);
    mWebLinkText->setObjectName("mWebLinkText");
    mWebLinkText->hide();
    // Both encoder versions are asked of the linked libraries at run time, so they can differ from
    // the headers compiled against.
    mFLACVersionTextField =
        sLabel("mFLACVersionTextField",
               sText("FLACVersionStringFormat").arg(QString::fromUtf8(FLAC__VERSION_STRING)), about);
    mLAMEVersionTextField =
        sLabel("mLAMEVersionTextField",
               sText("LAMEVersionStringFormat").arg(QString::fromUtf8(get_lame_version())), about);

    mCloseWindowAction = new QAction(sText("closeWindowMenuItemTitle"), about);
    mCloseWindowAction->setObjectName("closeWindow");
    // Given as it is: the toolkit's Close is Ctrl+F4 or Ctrl+W depending on the platform.
    mCloseWindowAction->setShortcut(QKeySequence("Ctrl+W"));
    connect(mCloseWindowAction, &QAction::triggered, this, &AboutWindowController::closeWindow);
    // An action's shortcut needs a widget to work in; this makes Ctrl+W answer while the window is
    // active.
    about->addAction(mCloseWindowAction);

    QVBoxLayout* layout = new QVBoxLayout(about);
    layout->setContentsMargins(28, 22, 28, 22);
    layout->addWidget(name);
    layout->addWidget(mAppVersionTextField);
    layout->addWidget(mEmailLinkText);
    layout->addWidget(mWebLinkText);
    layout->addSpacing(10);
    layout->addWidget(mFLACVersionTextField);
    layout->addWidget(mLAMEVersionTextField);
}

AboutWindowController::~AboutWindowController()
{
    delete window();
}

bool AboutWindowController::validateMenuItem(QAction* item)
{
    if (item == mCloseWindowAction) {
        item->setText(sText("closeWindowMenuItemTitle"));
        item->setEnabled(true);
        return true;
    }
    item->setEnabled(false);
    return false;
}

void AboutWindowController::closeWindow()
{
    window()->close();
}

void AboutWindowController::showAboutWindow()
{
    // Fits the window to its texts before it appears. Raising and activating matter when it is
    // already open behind others, where show alone changes nothing.
    window()->adjustSize();
    window()->show();
    window()->raise();
    window()->activateWindow();
}
