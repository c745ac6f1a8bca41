#include "views/CPresenter.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace {

// The sheet each window shows. Entries of windows that went away are dropped when looked at.
QHash<const QWidget*, QPointer<QDialog>>& sSheets()
{
    static QHash<const QWidget*, QPointer<QDialog>> sSheetsOfWindows;
    return sSheetsOfWindows;
}

CPresenter::Answerer& sAnswerer()
{
    static CPresenter::Answerer sScriptedAnswerer;
    return sScriptedAnswerer;
}

const QWidget* sWindowOf(const QWidget* widget)
{
    return (widget != nullptr) ? widget->window() : nullptr;
}

// Hands the dialog to the scripted answerer from the loop, once it is up: not from within the call that
// shows it, since no person answers before the dialog is there.
void sScheduleScriptedAnswer(QDialog* dialog)
{
    if (!sAnswerer())
        return;
    QPointer<QDialog> shown(dialog);
    QTimer::singleShot(0, dialog, [shown] {
        if (!shown.isNull() && shown->isVisible() && sAnswerer())
            sAnswerer()(shown.data());
    });
}

} // namespace

bool CPresenter::showSheet(QWidget* window, QDialog* sheet, Completion completion)
{
    const QWidget* top = sWindowOf(window);
    if ((top == nullptr) || (sheet == nullptr) || hasSheet(top))
        return false;
    sSheets().insert(top, sheet);
    if (sheet->parentWidget() != top)
        sheet->setParent(const_cast<QWidget*>(top), sheet->windowFlags() | Qt::Sheet);
    // Once only: the dialog may be shown again later, as a sheet with another completion.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection =
        QObject::connect(sheet, &QDialog::finished, sheet, [top, sheet, completion, connection](int result) {
            QObject::disconnect(*connection);
            if (sSheets().value(top) == sheet)
                sSheets().remove(top);
            if (completion)
                completion(result);
        });
    centre(sheet);
    sScheduleScriptedAnswer(sheet);
    sheet->open();
    return true;
}

bool CPresenter::hasSheet(const QWidget* window)
{
    return getSheet(window) != nullptr;
}

QDialog* CPresenter::getSheet(const QWidget* window)
{
    const QWidget* top = sWindowOf(window);
    auto found = sSheets().find(top);
    if (found == sSheets().end())
        return nullptr;
    if (found->isNull() || !(*found)->isVisible()) {
        sSheets().erase(found);
        return nullptr;
    }
    return found->data();
}

int CPresenter::runModal(QDialog* dialog)
{
    dialog->setWindowModality(Qt::ApplicationModal);
    centre(dialog);
    sScheduleScriptedAnswer(dialog);
    return dialog->exec();
}

void CPresenter::beginModalSession(QDialog* dialog)
{
    dialog->setWindowModality(Qt::ApplicationModal);
    centre(dialog);
    sScheduleScriptedAnswer(dialog);
    dialog->show();
}

void CPresenter::endModalSession(QDialog* dialog)
{
    dialog->hide();
}

QFileDialog* CPresenter::makeFileDialog(QWidget* parent, const QString& title, QFileDialog::FileMode mode,
                                        QFileDialog::AcceptMode acceptMode)
{
    QFileDialog* dialog = new QFileDialog(parent, title);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setFileMode(mode);
    dialog->setAcceptMode(acceptMode);
    return dialog;
}

void CPresenter::centre(QWidget* window)
{
    // A window its owner sized keeps its size; any other gets the size its content asks for.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    QWidget* parent = window->parentWidget();
    QRect area;
    if (parent != nullptr)
        area = parent->window()->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    else
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}

void CPresenter::setScriptedAnswerer(Answerer answerer)
{
    sAnswerer() = std::move(answerer);
}
