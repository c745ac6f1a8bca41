/*
 * Shows a local location as a row of buttons, one for each folder on the way to it, and lets the
 * user open any of them or pick another folder. setURL rebuilds the buttons and their URLs as two
 * parallel lists, and each button carries its index in them to handleAction. A pick in the dialog
 * goes through chooseURL, which updates the row first and then reaches handleAction with -1, the
 * path that calls the URL proc. A private layout decides which buttons fit beside the Choose
 * button.
 */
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
#include <QLayout>
#include <QPointer>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace {

const QString kTable("HYPathControl");

HYPathControl::Opener& sOpener()
{
    // One opener shared by all the controls, created on first use; while it is empty, handleAction
    // falls back to QDesktopServices.
    static HYPathControl::Opener opener;
    return opener;
}

} // namespace

// The components' row: left to right at their preferred widths. Where the control is too narrow for all of
// them, those nearest the root are hidden first, so that the location's own folder stays in view and no
// component ever reaches under the Choose button.
class PathComponentsLayout : public QLayout
{
public:
    PathComponentsLayout()
    {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(0);
    }
    ~PathComponentsLayout() override
    {
        // The layout owns its items, not the widgets in them. The loop ends when takeAt answers
        // null for the empty list.
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem* item) override { mItems.append(item); }
    int count() const override { return int(mItems.size()); }
    QLayoutItem* itemAt(int index) const override { return mItems.value(index); }
    QLayoutItem* takeAt(int index) override
    {
        // QList::takeAt needs a valid index, while callers of a layout's takeAt count on null past
        // the end.
        return (index >= 0 && index < mItems.size()) ? mItems.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }

    QSize sizeHint() const override
    {
        QSize size(0, 0);
        for (QLayoutItem* item : mItems) {
            QSize component = preferredSize(item);
            size = QSize(size.width() + component.width(), std::max(size.height(), component.height()));
        }
        return size;
    }
    QSize minimumSize() const override
    {
        QSize size(0, 0);
        for (QLayoutItem* item : mItems)
            size.setHeight(std::max(size.height(), preferredSize(item).height()));
        // Only the location's own button claims minimum width, so the control can be made narrower
        // than the whole row; sizeHint still asks for the full sum.
        if (!mItems.isEmpty())
            size.setWidth(preferredSize(mItems.last()).width());
        return size;
    }

    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        // From the location back towards the root, the components that fit; the location always shows.
        int first = int(mItems.size());
        int used = 0;
        for (int index = int(mItems.size()) - 1; index >= 0; index--) {
            int width = preferredSize(mItems[index]).width();
            // The last component is exempt from the test. With widths 20, 60 and 80 in 150 pixels,
            // 80 and 60 make 140 and fit, the 20 would make 160, so first ends at 1 and the root
            // is hidden.
            if ((index < mItems.size() - 1) && (used + width > rect.width()))
                break;
            used += width;
            first = index;
        }
        int x = rect.x();
        for (int index = 0; index < mItems.size(); index++) {
            QWidget* widget = mItems[index]->widget();
            bool shown = index >= first;
            // Visibility is changed only where it differs, because showing or hiding a child makes
            // its parent lay out again.
            if ((widget != nullptr) && (widget->isVisibleTo(widget->parentWidget()) != shown))
                widget->setVisible(shown);
            if (!shown)
                continue;
            // Cuts a location wider than the whole row at the row's edge. QRect::right() is x +
            // width - 1, hence the + 1.
            int width = std::min(preferredSize(mItems[index]).width(), rect.right() + 1 - x);
            mItems[index]->setGeometry(QRect(x, rect.y(), width, rect.height()));
            x += width;
        }
    }

private:
    // A hidden component measures nothing as a layout item: its widget still knows its size.
    static QSize preferredSize(const QLayoutItem* item)
    {
        return (item->widget() != nullptr) ? item->widget()->sizeHint() : item->sizeHint();
    }

    QList<QLayoutItem*> mItems;
};

HYPathControl::HYPathControl(QWidget* parent) : QWidget(parent), mURLUpdatedProc([](const QUrl&) {})
{
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mComponentLayout = new PathComponentsLayout();
    layout->addLayout(mComponentLayout);
    // The stretch takes the spare width, keeping the components at the left and the Choose button
    // at the right.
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
    // An empty proc becomes one that does nothing, so handleAction can call it without a check;
    // calling an empty std::function throws.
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
    // The location is set before the report, so a proc that asks for url() gets the new one.
    setURL(url);
    handleAction(-1);
}

void HYPathControl::setOpener(Opener opener)
{
    sOpener() = std::move(opener);
}

void HYPathControl::handleAction(int clickedComponent)
{
    // An index of -1 skips this block and goes on to the report; a component that is opened
    // returns before it.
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
    // Calls a copy, so the proc may replace itself through setUrlUpdatedProc without destroying
    // the function that is running.
    URLProc proc = mURLUpdatedProc;
    proc(mURL);
}

void HYPathControl::rebuildComponents()
{
    // Deleting a button also takes its item out of the layout. Both lists are cleared together to
    // keep their indexes matched, and a location that is not a local file leaves the row empty.
    for (QToolButton* button : mComponentButtons)
        delete button;
    mComponentButtons.clear();
    mComponentURLs.clear();
    if (!mURL.isLocalFile())
        return;

    // The components from the root down to the location itself.
    QString path = QDir::cleanPath(mURL.toLocalFile());
    QStringList paths;
    // Walks up by parent: "/a/b" gives "/a/b", "/a", "/", each put in front, so paths ends as "/",
    // "/a", "/a/b". A path that is its own parent, such as a drive root or ".", ends the walk as
    // well.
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
        // fileName() is empty for the root, which would leave its button without text.
        button->setText((componentPath == "/") ? QString("/") : info.fileName());
        button->setIcon(icons.icon(info));
        button->setToolTip(componentPath);
        button->setFocusPolicy(Qt::StrongFocus);
        // The size before the appends below is this button's position in both lists; the lambda
        // keeps it by value.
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
    // The control may be destroyed while the sheet is open. The guarded pointer then reads null
    // and the choice is dropped, while the dialog is still released.
    QPointer<HYPathControl> control(this);
    bool shown = CPresenter::showSheet(window(), dialog, [control, dialog](int result) {
        QList<QUrl> chosen = dialog->selectedUrls();
        dialog->deleteLater();
        if ((control != nullptr) && (result == QDialog::Accepted) && !chosen.isEmpty())
            control->chooseURL(chosen.first());
    });
    // With no sheet shown, the dialog is released here instead of in the callback.
    if (!shown)
        dialog->deleteLater();
}
