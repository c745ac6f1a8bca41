#include "views/HYPathControl.h"

#include "views/CPresenter.h"
#include "views/CStringsTable.h"
#include "views/FocusChainOrder.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>

#include <utility>

namespace {

const QString kTable("HYPathControl");

HYPathControl::Opener& sOpener()
{
    static HYPathControl::Opener opener;
    return opener;
}

} // namespace

HYPathControl::HYPathControl(QWidget* parent) : QWidget(parent), mURLUpdatedProc([](const QUrl&) {})
{
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mComponentLayout = new QHBoxLayout();
    mComponentLayout->setContentsMargins(0, 0, 0, 0);
    mComponentLayout->setSpacing(0);
    layout->addLayout(mComponentLayout);
    layout->addStretch(1);
    mChooseButton = new QToolButton(this);
    mChooseButton->setObjectName("choosePathButton");
    mChooseButton->setText(CStringsTable::getString(kTable, "chooseButtonTitle"));
    mChooseButton->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(mChooseButton);
    connect(mChooseButton, &QToolButton::clicked, this, [this] { runChooser(); });
}

void HYPathControl::setUrlUpdatedProc(URLProc proc)
{
    mURLUpdatedProc = proc ? std::move(proc) : URLProc([](const QUrl&) {});
}

void HYPathControl::setURL(const QUrl& url)
{
    mURL = url;
    rebuildComponents();
}

QList<QUrl> HYPathControl::componentURLs() const
{
    return mComponentURLs;
}

QList<QToolButton*> HYPathControl::componentButtons() const
{
    return mComponentButtons;
}

void HYPathControl::chooseURL(const QUrl& url)
{
    setURL(url);
    handleAction(-1);
}

void HYPathControl::setOpener(Opener opener)
{
    sOpener() = std::move(opener);
}

void HYPathControl::handleAction(int clickedComponent)
{
    if ((clickedComponent >= 0) && (clickedComponent < mComponentURLs.size())) {
        const QUrl& componentURL = mComponentURLs[clickedComponent];
        if (componentURL.isValid() && !componentURL.isEmpty()) {
            if (sOpener())
                sOpener()(componentURL);
            else
                QDesktopServices::openUrl(componentURL);
            return;
        }
    }
    if (mURL.isEmpty())
        return;
    URLProc proc = mURLUpdatedProc;
    proc(mURL);
}

void HYPathControl::rebuildComponents()
{
    for (QToolButton* button : mComponentButtons)
        delete button;
    mComponentButtons.clear();
    mComponentURLs.clear();
    if (!mURL.isLocalFile())
        return;

    // The components from the root down to the location itself.
    QString path = QDir::cleanPath(mURL.toLocalFile());
    QStringList paths;
    for (QString current = path; !current.isEmpty();) {
        paths.prepend(current);
        if (current == "/")
            break;
        QString parent = QFileInfo(current).path();
        if (parent == current)
            break;
        current = parent;
    }
    QFileIconProvider icons;
    for (const QString& componentPath : paths) {
        QFileInfo info(componentPath);
        QToolButton* button = new QToolButton(this);
        button->setObjectName("pathComponent");
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setText((componentPath == "/") ? QString("/") : info.fileName());
        button->setIcon(icons.icon(info));
        button->setToolTip(componentPath);
        button->setFocusPolicy(Qt::StrongFocus);
        int index = int(mComponentButtons.size());
        connect(button, &QToolButton::clicked, this, [this, index] { handleAction(index); });
        mComponentLayout->addWidget(button);
        mComponentButtons.append(button);
        mComponentURLs.append(QUrl::fromLocalFile(componentPath));
    }
    // New buttons join the end of the window's keyboard order: they go back before the choose button.
    FocusChain::insertBefore(mChooseButton,
                             QList<QWidget*>(mComponentButtons.begin(), mComponentButtons.end()));
}

void HYPathControl::runChooser()
{
    QFileDialog* dialog =
        CPresenter::makeFileDialog(this, CStringsTable::getString(kTable, "chooseDialogTitle"),
                                   QFileDialog::Directory, QFileDialog::AcceptOpen);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    if (mURL.isLocalFile())
        dialog->setDirectory(mURL.toLocalFile());
    QPointer<HYPathControl> control(this);
    bool shown = CPresenter::showSheet(window(), dialog, [control, dialog](int result) {
        QList<QUrl> chosen = dialog->selectedUrls();
        dialog->deleteLater();
        if ((control != nullptr) && (result == QDialog::Accepted) && !chosen.isEmpty())
            control->chooseURL(chosen.first());
    });
    if (!shown)
        dialog->deleteLater();
}
