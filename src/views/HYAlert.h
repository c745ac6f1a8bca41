// Questions to the user. Every alert of the application is built here from a description: a style, a
// message (the bold first line), an informative text, the button titles in order (the first is the
// default; the answer is the index of the pressed button in this order, which fixes each answer's meaning),
// an optional check box that suppresses further questions, and placeholders ("<FILENAME>") replaced in
// both texts. The texts come either as they are or as keys into a strings table, by convention one stem
// followed by "MessageText", "InfoText", "ButtonTitles" (the titles separated by ",") and
// "SuppressionButtonTitle".
//
// Return presses the first button. Escape presses the button titled "Cancel", else the one titled "Stop"
// (in the texts of the table "HYAlert"; a question a job asks during a run stops the run), else the only
// button; otherwise it does nothing, so that no answer is taken for the user.
// Application-modal alerts return the pressed button's index from 0. Window-modal alerts are sheets on a
// window (through CPresenter): the call returns at once, and the completion later gets the response code,
// 1000 plus the index, with the state of the check box.
#pragma once

#include "toolbox/Types.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

// One placeholder and its replacement, applied literally (exact, case-sensitive) to the whole text.
struct SAlertReplacement
{
    QString mToBeReplacedString;
    QString mReplacementString;
};
using AlertReplacements = std::vector<SAlertReplacement>;

// The keys of an alert's texts in a strings table. No suppression key: no check box.
struct SAlertKeys
{
    QString mTable;
    QString mMessageTextKey;
    QString mInformativeTextKey;
    QString mButtonTitlesKey;
    std::optional<QString> mSuppressionButtonTitleKey;

    // The keys of a stem: stem + "MessageText", "InfoText", "ButtonTitles" and, when asked for,
    // "SuppressionButtonTitle".
    static SAlertKeys fromStem(const QString& table, const QString& stem, bool withSuppression = false);
};

class HYAlert
{
public:
    // Critical is for errors and failures, also those that then ask what to do. The others show as a
    // question when they have several buttons, else as a warning or a notice.
    enum EStyle : UInt32 { kStyleWarning = 0, kStyleInformational = 1, kStyleCritical = 2 };

    // The response code of the first button of a window-modal alert.
    static constexpr UInt32 kFirstButtonResponse = 1000;

    using Completion = std::function<void(UInt32 response, bool suppressionButtonOn)>;

    // Application-modal: the index of the pressed button; outSuppressionButtonOn, when given, gets whether
    // the check box was ticked (false when there is none).
    static UInt32 showAppModal(UInt32 style, const QString& messageText, const QString& informativeText,
                               const QStringList& buttonTitles,
                               const std::optional<QString>& suppressionButtonTitle,
                               const AlertReplacements& replacements, bool* outSuppressionButtonOn = nullptr);
    static UInt32 showAppModal(UInt32 style, const SAlertKeys& keys, const AlertReplacements& replacements,
                               bool* outSuppressionButtonOn = nullptr);

    // Window-modal, on the window of the widget. When the window already shows a sheet the alert is run
    // application-modally instead, so that the question is still asked; the completion gets the same codes.
    static void showWindowModal(UInt32 style, const QString& messageText, const QString& informativeText,
                                const QStringList& buttonTitles,
                                const std::optional<QString>& suppressionButtonTitle,
                                const AlertReplacements& replacements, QWidget* window,
                                Completion completion);
    static void showWindowModal(UInt32 style, const SAlertKeys& keys, const AlertReplacements& replacements,
                                QWidget* window, Completion completion);

    // Fills a message box that the caller shows itself.
    static void setup(QMessageBox& box, UInt32 style, const QString& messageText,
                      const QString& informativeText, const QStringList& buttonTitles,
                      const std::optional<QString>& suppressionButtonTitle,
                      const AlertReplacements& replacements);
    static void setup(QMessageBox& box, UInt32 style, const SAlertKeys& keys,
                      const AlertReplacements& replacements);

    // The index of the box's pressed button in the order of its titles; when none was pressed, that of its
    // Escape button, else the last.
    static UInt32 getClickedButtonIndex(const QMessageBox& box);
    // Whether the box's check box is ticked; false without one.
    static bool isSuppressionButtonOn(const QMessageBox& box);

    // The button titles of a titles text: split at every ",", in order, untrimmed.
    static QStringList splitButtonTitles(const QString& titles);
};
