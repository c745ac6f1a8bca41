// The model of a window's status line: a phase, a text and a progress value that the session windows
// update while their jobs run, and the view that shows it.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QProgressBar;

class Status : public QObject
{
    Q_OBJECT
public:
    // The progress that means "unknown": the bar moves without showing a value.
    static constexpr float kUnknownProgress = -1.0f;

    static Status* status(QObject* parent = nullptr) { return new Status(parent); }
    explicit Status(QObject* parent = nullptr) : QObject(parent) {}

    // None until a caller sets one.
    const std::optional<QString>& phase() const { return mPhase; }
    const QString& text() const { return mText; }
    float progress() const { return mProgress; }

    void setPhase(const std::optional<QString>& phase);
    void setText(const QString& text);
    void setProgress(float progress);

signals:
    void phaseChanged(const QString& phase);
    void textChanged(const QString& text);
    void progressChanged(float progress);

private:
    std::optional<QString> mPhase;
    QString mText;
    float mProgress = 0;
};

// Shows a Status: the phase, and either the full text alone or the text beside a bar.
class StatusView : public QWidget
{
    Q_OBJECT
public:
    explicit StatusView(QWidget* parent = nullptr);
    ~StatusView() override;

    Status* status() const { return mStatus; }
    // Stops following the status shown before, and follows this one (or none).
    void setStatus(Status* status);
    // Shown: the text sits beside the bar; not shown: the full text alone.
    void setShowProgressIndicator(bool show);

    QLabel* phaseTextField() const { return mPhaseTextField; }
    QLabel* fullTextTextField() const { return mFullTextTextField; }
    QLabel* progressTextTextField() const { return mProgressTextTextField; }
    QProgressBar* progressIndicator() const { return mProgressIndicator; }

    // The bar's range; a determinate progress p shows p of it.
    static constexpr int kProgressRange = 1000;

private:
    void showProgress(float progress);

    QPointer<Status> mStatus;
    std::vector<QMetaObject::Connection> mBindings;
    QLabel* mPhaseTextField;
    QLabel* mFullTextTextField;
    QLabel* mProgressTextTextField;
    QProgressBar* mProgressIndicator;
};
