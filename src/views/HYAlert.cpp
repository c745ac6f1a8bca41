/*
 * Builds message boxes from texts or strings-table keys, shows them, and turns the way they were
 * closed into a button number. Each show function makes a box, has setup fill it and passes it to
 * CPresenter; the answer is read from the box afterwards. setup stores each button's place as a
 * property that getClickedButtonIndex relies on, so setup must come first. Application-modal calls
 * return the zero-based index, while window-modal calls return at once and later give their
 * completion kFirstButtonResponse plus that index.
 */
#include "views/HYAlert.h"

#include "views/CPresenter.h"
#include "views/CStringsTable.h"

#include "platform/ApplicationBundle.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace {

const QString kAlertTable("HYAlert");

// Applies the replacements in turn to the same text, so a later one also acts on what an earlier
// one put in: with A to B and then B to C, an A ends as C.
QString sReplaced(QString text, const AlertReplacements& replacements)
{
    for (const SAlertReplacement& replacement : replacements)
        text.replace(replacement.mToBeReplacedString, replacement.mReplacementString, Qt::CaseSensitive);
    return text;
}

// The icon tells what the alert is before it is read: a failure in red whatever its buttons; else a
// question when there are buttons to choose between, and with one button a notice of the alert's style.
QMessageBox::Icon sIcon(UInt32 style, qsizetype buttonCount)
{
    if (style == HYAlert::kStyleCritical)
        return QMessageBox::Critical;
    if (buttonCount > 1)
        return QMessageBox::Question;
    return (style == HYAlert::kStyleWarning) ? QMessageBox::Warning : QMessageBox::Information;
}

// The box's buttons in the order of their titles (the order they were added in).
QList<QAbstractButton*> sButtonsInOrder(const QMessageBox& box)
{
    QList<QAbstractButton*> buttons = box.buttons();
    // The box's own list need not follow the order of adding, so the property set in setup
    // decides.
    std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
        return a->property("alertButtonIndex").toInt() < b->property("alertButtonIndex").toInt();
    });
    return buttons;
}

} // namespace

// A stem of "quit" gives quitMessageText, quitInfoText and quitButtonTitles. Without suppression
// the last key stays unset, which later means no checkbox.
SAlertKeys SAlertKeys::fromStem(const QString& table, const QString& stem, bool withSuppression)
{
    SAlertKeys keys{table, stem + "MessageText", stem + "InfoText", stem + "ButtonTitles", std::nullopt};
    if (withSuppression)
        keys.mSuppressionButtonTitleKey = stem + "SuppressionButtonTitle";
    return keys;
}

QStringList HYAlert::splitButtonTitles(const QString& titles)
{
    // Empty parts are kept so that every title keeps its position: "A,,B" gives three buttons,
    // with B at index 2. An empty text still gives one untitled button.
    return titles.split(QChar(','), Qt::KeepEmptyParts);
}

// Replacements reach the message and informative texts only; button and suppression titles are
// used as given.
void HYAlert::setup(QMessageBox& box, UInt32 style, const QString& messageText,
                    const QString& informativeText, const QStringList& buttonTitles,
                    const std::optional<QString>& suppressionButtonTitle,
                    const AlertReplacements& replacements)
{
    // Left empty, the title would be the executable's name.
    box.setWindowTitle(QString::fromStdString(platform::getMainBundleInfo().mDisplayName));
    box.setIcon(sIcon(style, buttonTitles.size()));
    box.setText(sReplaced(messageText, replacements));
    box.setInformativeText(sReplaced(informativeText, replacements));
    // A replacement may bring in markup characters, in a name for instance; as plain text the
    // message shows them literally.
    box.setTextFormat(Qt::PlainText);

    // Every button has the same role, so the platform's button order keeps them as given: the order
    // of the titles is what the answers mean.
    QString cancelTitle = CStringsTable::getString(kAlertTable, "cancelButtonTitle");
    QString stopTitle = CStringsTable::getString(kAlertTable, "stopButtonTitle");
    QAbstractButton* cancelButton = nullptr;
    QAbstractButton* stopButton = nullptr;
    for (qsizetype index = 0; index < buttonTitles.size(); index++) {
        QPushButton* button = box.addButton(buttonTitles[index], QMessageBox::ActionRole);
        button->setProperty("alertButtonIndex", int(index));
        button->setObjectName(QString("alertButton%1").arg(index));
        if (index == 0)
            box.setDefaultButton(button);
        // Matching goes by the shown title, so an alert's Cancel or Stop must be worded as in
        // kAlertTable, apart from case, to be found here. The first match wins.
        if ((cancelButton == nullptr) && (buttonTitles[index].compare(cancelTitle, Qt::CaseInsensitive) == 0))
            cancelButton = button;
        if ((stopButton == nullptr) && (buttonTitles[index].compare(stopTitle, Qt::CaseInsensitive) == 0))
            stopButton = button;
    }
    // A question asked during a run has no Cancel: Stop is what backs out of it.
    QAbstractButton* escapeButton = (cancelButton != nullptr) ? cancelButton : stopButton;
    // A lone button answers Escape whatever its title. With several buttons and neither title none
    // is set; as all share one role, Qt finds none either and Escape does nothing.
    if ((escapeButton == nullptr) && (buttonTitles.size() == 1))
        escapeButton = box.buttons().first();
    box.setEscapeButton(escapeButton);

    if (suppressionButtonTitle.has_value()) {
        QCheckBox* checkBox = new QCheckBox(*suppressionButtonTitle);
        checkBox->setObjectName("suppressionButton");
        box.setCheckBox(checkBox);
    } else
        box.setCheckBox(nullptr);
}

void HYAlert::setup(QMessageBox& box, UInt32 style, const SAlertKeys& keys,
                    const AlertReplacements& replacements)
{
    std::optional<QString> suppressionTitle;
    if (keys.mSuppressionButtonTitleKey.has_value())
        suppressionTitle = CStringsTable::getString(keys.mTable, *keys.mSuppressionButtonTitleKey);
    setup(box, style, CStringsTable::getString(keys.mTable, keys.mMessageTextKey),
          CStringsTable::getString(keys.mTable, keys.mInformativeTextKey),
          splitButtonTitles(CStringsTable::getString(keys.mTable, keys.mButtonTitlesKey)), suppressionTitle,
          replacements);
}

UInt32 HYAlert::getClickedButtonIndex(const QMessageBox& box)
{
    QList<QAbstractButton*> buttons = sButtonsInOrder(box);
    QAbstractButton* clicked = box.clickedButton();
    // A box closed without a click counts as answered by its escape button. Without one the last
    // button is the answer: for "Delete,Keep" indexOf gives -1 and the result is 1, Keep. A box
    // with no buttons gives 0.
    if (clicked == nullptr)
        clicked = box.escapeButton();
    qsizetype index = buttons.indexOf(clicked);
    if (index < 0)
        index = buttons.size() - 1;
    return UInt32(std::max<qsizetype>(index, 0));
}

bool HYAlert::isSuppressionButtonOn(const QMessageBox& box)
{
    return (box.checkBox() != nullptr) && box.checkBox()->isChecked();
}

namespace {

UInt32 sRunAppModal(QMessageBox& box, bool* outSuppressionButtonOn)
{
    // The dialog's result is ignored, since the answer comes from the clicked button, which the
    // box still knows after closing.
    CPresenter::runModal(&box);
    if (outSuppressionButtonOn != nullptr)
        *outSuppressionButtonOn = HYAlert::isSuppressionButtonOn(box);
    return HYAlert::getClickedButtonIndex(box);
}

} // namespace

UInt32 HYAlert::showAppModal(UInt32 style, const QString& messageText, const QString& informativeText,
                             const QStringList& buttonTitles,
                             const std::optional<QString>& suppressionButtonTitle,
                             const AlertReplacements& replacements, bool* outSuppressionButtonOn)
{
    QMessageBox box;
    setup(box, style, messageText, informativeText, buttonTitles, suppressionButtonTitle, replacements);
    return sRunAppModal(box, outSuppressionButtonOn);
}

UInt32 HYAlert::showAppModal(UInt32 style, const SAlertKeys& keys, const AlertReplacements& replacements,
                             bool* outSuppressionButtonOn)
{
    QMessageBox box;
    setup(box, style, keys, replacements);
    return sRunAppModal(box, outSuppressionButtonOn);
}

namespace {

void sShowWindowModal(QMessageBox* box, QWidget* window, HYAlert::Completion completion)
{
    QPointer<QMessageBox> shown(box);
    auto answer = [shown, completion](int) {
        UInt32 response = HYAlert::kFirstButtonResponse + HYAlert::getClickedButtonIndex(*shown);
        bool suppressionOn = HYAlert::isSuppressionButtonOn(*shown);
        // Deferred, because this runs while the box is still reporting its end. Both answers are
        // read before it, and the completion gets plain values, not the box.
        shown->deleteLater();
        if (completion)
            completion(response, suppressionOn);
    };
    // A refused sheet never calls its completion, so connecting the same callback below cannot
    // answer twice.
    if (CPresenter::showSheet(window, box, answer))
        return;
    // The window is busy with another sheet: ask application-modally, and answer from the loop all the
    // same, as a sheet would.
    QObject::connect(box, &QDialog::finished, box, answer);
    CPresenter::beginModalSession(box);
}

} // namespace

void HYAlert::showWindowModal(UInt32 style, const QString& messageText, const QString& informativeText,
                              const QStringList& buttonTitles,
                              const std::optional<QString>& suppressionButtonTitle,
                              const AlertReplacements& replacements, QWidget* window, Completion completion)
{
    // Made on the heap, because this call returns before the box is answered; the answer callback
    // deletes it.
    QMessageBox* box = new QMessageBox(window != nullptr ? window->window() : nullptr);
    setup(*box, style, messageText, informativeText, buttonTitles, suppressionButtonTitle, replacements);
    sShowWindowModal(box, window, std::move(completion));
}

void HYAlert::showWindowModal(UInt32 style, const SAlertKeys& keys, const AlertReplacements& replacements,
                              QWidget* window, Completion completion)
{
    QMessageBox* box = new QMessageBox(window != nullptr ? window->window() : nullptr);
    setup(*box, style, keys, replacements);
    sShowWindowModal(box, window, std::move(completion));
}
