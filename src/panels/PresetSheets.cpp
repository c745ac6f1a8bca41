/*
 * Provides two preset sheets: one asks for the name of a new preset, the other renames and removes
 * existing ones. The first just ends with 1 or 0 and leaves the creating to its caller. The second
 * works straight on the shared preset list through a table model that stores nothing itself, so
 * its changes take effect at once and closing it does not undo them. Since the model has no copy,
 * it has to be reset after a removal. The mouse, the Delete key and the remove button all lead to
 * the same confirmation.
 */
#include "panels/PresetSheets.h"

#include "jobs/settings/CMediaAssetProcessSettingsPreset.h"
#include "panels/PanelTexts.h"
#include "platform/ApplicationBundle.h"
#include "views/CStringsTable.h"
#include "views/HYAlert.h"
#include "views/HYTextField.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString sText(const char* key)
{
    return CStringsTable::getString(QStringLiteral("MediaAssetProcessSettingsView"),
                                    QString::fromLatin1(key));
}

// Looks for a PNG of that name among the resources. A file that is missing or cannot be decoded
// leads to the drawn image below, so the result is never a null pixmap.
QPixmap sRemoveImage(const char* name, const QColor& fallback)
{
    const std::string path = platform::findResource(std::string(name) + ".png");
    if (!path.empty()) {
        QPixmap pixmap(QString::fromStdString(path));
        if (!pixmap.isNull())
            return pixmap;
    }
    // Without the resource a round button with a bar still shows where to click.
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fallback);
    // The circle spans 0.5 to 13.5 of the 14 pixels, which leaves room for its smoothed edge. The
    // bar runs from 3.5 to 10.5 across and 6 to 8 down, so both are centred on 7.
    painter.drawEllipse(QRectF(0.5, 0.5, 13, 13));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(3.5, 6, 7, 2));
    return pixmap;
}

} // namespace

NewPresetNameWindow::NewPresetNameWindow(QWidget* parent) : HYWindow(parent)
{
    setObjectName(QStringLiteral("NewPresetNameWindow"));
    setWindowTitle(sText("newPresetWindowTitle"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(sText("newPresetNameLabel"), this);
    mPresetNameTextField = new HYTextField(this);
    mPresetNameTextField->setObjectName(QStringLiteral("mPresetNameTextField"));
    mPresetNameTextField->setMinimumWidth(260);
    label->setBuddy(mPresetNameTextField);
    mCancelButton = new QPushButton(sText("cancelButtonTitle"), this);
    mCancelButton->setObjectName(QStringLiteral("cancelButton"));
    mCancelButton->setAutoDefault(false);
    mOKButton = new QPushButton(sText("okButtonTitle"), this);
    mOKButton->setObjectName(QStringLiteral("okButton"));
    mOKButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(mCancelButton);
    buttons->addWidget(mOKButton);
    layout->addWidget(label);
    layout->addWidget(mPresetNameTextField);
    layout->addLayout(buttons);
    connect(mCancelButton, &QPushButton::clicked, this, [this] { cancelSheet(); });
    connect(mOKButton, &QPushButton::clicked, this, [this] { confirmSheet(); });
    // The field keeps this procedure, so it holds the window by a weak pointer and does nothing
    // once the window is gone.
    QPointer<NewPresetNameWindow> weakSelf(this);
    mPresetNameTextField->setDidChangeProc([weakSelf](const QString& text) {
        if (weakSelf != nullptr)
            weakSelf->mOKButton->setEnabled(!text.isEmpty());
    });
    reset();
}

void NewPresetNameWindow::reset()
{
    // Prepares the sheet for another use. OK is disabled explicitly, so the state does not depend
    // on whether setting the text calls the change procedure.
    mPresetNameTextField->setText(QString());
    mOKButton->setEnabled(false);
    mPresetNameTextField->setFocus();
}

void NewPresetNameWindow::cancelSheet()
{
    done(0);
}

void NewPresetNameWindow::confirmSheet()
{
    // Return reaches the default button even while it is disabled in some styles.
    if (mOKButton->isEnabled())
        done(1);
}

int PresetsTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows of a flat table have no children. The count is read from
    // the preset list on each call, so it can change before the views have been told.
    return parent.isValid() ? 0 : int(CMediaAssetProcessSettingsPreset::getPresetCount());
}

int PresetsTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant PresetsTableModel::data(const QModelIndex& index, int role) const
{
    // The row is checked against the present count, because an index may be older than the latest
    // removal. The edit role returns the name too, so the editor opens with it filled in.
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return toQString(CMediaAssetProcessSettingsPreset::getPresetAtIndex(UInt32(index.row()))->getName());
}

bool PresetsTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::EditRole)
        return false;
    // An empty name is a name too: the user chose it.
    CMediaAssetProcessSettingsPreset::getPresetAtIndex(UInt32(index.row()))
        ->setName(toCString(value.toString()));
    return true;
}

Qt::ItemFlags PresetsTableModel::flags(const QModelIndex& index) const
{
    // Rows are enabled and editable but not selectable, which is why this window goes by the
    // table's current index and not by its selection.
    return index.isValid() ? (Qt::ItemIsEnabled | Qt::ItemIsEditable) : Qt::NoItemFlags;
}

void PresetsTableModel::reload()
{
    // Nothing stands between the two calls because there is no stored data to swap. The reset
    // makes views ask again, and it also clears their current index.
    beginResetModel();
    endResetModel();
}

void PresetsTableView::endEditing()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    // The text is committed before the editor closes, since closing alone would discard it. With
    // no editor open, the method has already returned.
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void PresetsTableView::keyPressEvent(QKeyEvent* event)
{
    // Both keys count, as keyboards differ in which one they offer. They remove a preset only
    // without modifiers and while no name is being edited; otherwise the table handles the key as
    // usual.
    const bool removeKey = (event->key() == Qt::Key_Delete) || (event->key() == Qt::Key_Backspace);
    if (removeKey && (event->modifiers() == Qt::NoModifier) && (state() != QAbstractItemView::EditingState) &&
        mRemoveProc) {
        mRemoveProc();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

RemovePresetCell::RemovePresetCell(QObject* parent) : TextAndButtonCell(parent) {}

bool RemovePresetCell::editorEvent(QEvent* event, QAbstractItemModel* model,
                                   const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // The row is noted before the base class handles the event, because the button's action
    // carries no row and asks pressedRow for it.
    if (event->type() == QEvent::MouseButtonPress)
        mPressedRow = index.row();
    return TextAndButtonCell::editorEvent(event, model, option, index);
}

ManagePresetsWindow::ManagePresetsWindow(QWidget* parent) : HYWindow(parent)
{
    setObjectName(QStringLiteral("ManagePresetsWindow"));
    setWindowTitle(sText("managePresetsWindowTitle"));
    auto* layout = new QVBoxLayout(this);
    mModel = new PresetsTableModel(this);
    mTableView = new PresetsTableView(this);
    mTableView->setObjectName(QStringLiteral("tableView"));
    mTableView->setModel(mModel);
    mTableView->horizontalHeader()->hide();
    mTableView->horizontalHeader()->setStretchLastSection(true);
    mTableView->verticalHeader()->hide();
    mTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the list for the buttons; the arrows choose the row.
    mTableView->setTabKeyNavigation(false);
    mTableView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::SelectedClicked);
    mTableView->setTextElideMode(Qt::ElideRight);
    mTableView->setMinimumSize(320, 200);
    mTextAndButtonCell = new RemovePresetCell(this);
    mTextAndButtonCell->setButtonNormalImage(sRemoveImage("RemovePresetUp", QColor(150, 150, 150)));
    mTextAndButtonCell->setButtonPressedImage(sRemoveImage("RemovePresetDown", QColor(80, 80, 80)));
    mTextAndButtonCell->setButtonOverImage(sRemoveImage("RemovePresetOver", QColor(200, 60, 60)));
    QPointer<ManagePresetsWindow> weakSelf(this);
    // The action receives the delegate but not the row, so it takes the row of the last mouse
    // press.
    mTextAndButtonCell->setButtonTargetAction([weakSelf](QStyledItemDelegate*) {
        if (weakSelf != nullptr)
            weakSelf->confirmRemovePreset(weakSelf->mTextAndButtonCell->pressedRow());
    });
    mTableView->setItemDelegate(mTextAndButtonCell);
    mTableView->setRemoveProc([weakSelf] {
        if (weakSelf != nullptr)
            weakSelf->confirmRemovePreset();
    });
    // The rows' buttons answer the mouse only: this one, acting on the chosen row, is the keyboard's.
    mRemoveButton = new QPushButton(this);
    mRemoveButton->setObjectName(QStringLiteral("removeButton"));
    mRemoveButton->setIcon(QIcon(sRemoveImage("RemovePresetUp", QColor(150, 150, 150))));
    mRemoveButton->setToolTip(sText("removePresetButtonTitle"));
    mRemoveButton->setAccessibleName(sText("removePresetButtonTitle"));
    mRemoveButton->setAutoDefault(false);
    mCloseButton = new QPushButton(sText("doneButtonTitle"), this);
    mCloseButton->setObjectName(QStringLiteral("closeButton"));
    mCloseButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(mRemoveButton);
    buttons->addStretch(1);
    buttons->addWidget(mCloseButton);
    layout->addWidget(new QLabel(sText("managePresetsLabel"), this));
    layout->addWidget(mTableView, 1);
    layout->addLayout(buttons);
    connect(mCloseButton, &QPushButton::clicked, this, [this] { closeSheet(); });
    connect(mRemoveButton, &QPushButton::clicked, this, [this] { confirmRemovePreset(); });
    // A reset clears the current index without sending currentChanged, so both signals are needed
    // to keep the button's state right. The second connection relies on the selection model that
    // setModel created above.
    connect(mModel, &QAbstractItemModel::modelReset, this, [this] { updateRemoveButton(); });
    connect(mTableView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { updateRemoveButton(); });
    updateRemoveButton();
}

void ManagePresetsWindow::updateUI()
{
    mModel->reload();
    // The keyboard starts on a row, so that Delete and the remove button have one to act on.
    if (mModel->rowCount() > 0)
        mTableView->setCurrentIndex(mModel->index(0, 0));
}

void ManagePresetsWindow::updateRemoveButton()
{
    mRemoveButton->setEnabled(mTableView->currentIndex().isValid());
}

void ManagePresetsWindow::confirmRemovePreset(int row)
{
    // A negative row stands for the table's current one, which is what the Delete key and the
    // remove button act on. If there is none, the row stays -1 and the method returns.
    if (row < 0)
        row = mTableView->currentIndex().isValid() ? mTableView->currentIndex().row() : -1;
    if (row < 0 || UInt32(row) >= CMediaAssetProcessSettingsPreset::getPresetCount())
        return;
    // A name still being typed is stored first, so the question shows the preset under its latest
    // name.
    mTableView->endEditing();
    const QString name =
        toQString(CMediaAssetProcessSettingsPreset::getPresetAtIndex(UInt32(row))->getName());
    // Removing is not undone: as the program's other removals do, it asks first.
    const UInt32 answer = HYAlert::showAppModal(
        HYAlert::kStyleWarning,
        SAlertKeys::fromStem(QStringLiteral("MediaAssetProcessSettingsView"), "removePreset"),
        {{QStringLiteral("<PRESETNAME>"), name}});
    // Answer 0 is the one that goes ahead; any other leaves the preset in place.
    if (answer != 0)
        return;
    removePreset(row);
    // removePreset has put the table back on row 0, so the place is restored here. Removing row 1
    // of three stays on row 1, now the following preset; removing row 2 gives min(2, 1) = 1, the
    // new last row. An empty list has no current row.
    if (mModel->rowCount() > 0)
        mTableView->setCurrentIndex(mModel->index(std::min(row, mModel->rowCount() - 1), 0));
    // The focus returns to the list, so the keyboard can go on from the chosen row.
    mTableView->setFocus();
}

void ManagePresetsWindow::closeSheet()
{
    // Stores a name still in its editor, which would otherwise be lost when the sheet closes.
    mTableView->endEditing();
    done(1);
}

void ManagePresetsWindow::removePreset(int row)
{
    if (row < 0 || UInt32(row) >= CMediaAssetProcessSettingsPreset::getPresetCount())
        return;
    CMediaAssetProcessSettingsPreset::removePresetAtIndex(UInt32(row));
    // The model cannot notice the removal by itself. The reset drops the table's current index,
    // and updateUI then chooses the first row, if there is one.
    updateUI();
}
