/*
 * Keeps a phase, a text and a progress value and shows them in a one-line view. Each setter stores
 * its value and then emits a signal, even when nothing changed. The view copies phase and text
 * when a status is set, and afterwards follows that status through the connections it keeps in
 * mBindings.
 */
#include "views/Status.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

// A label whose text, where the line is too narrow for it, ends in an ellipsis instead of being cut off
// mid-word; its text stays whole for whoever reads it.
class ElidingLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect area = contentsRect();
        // Shortened anew at each paint from the whole text, so a resize shows more or less of it
        // without anyone setting it again.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
        style()->drawItemText(&painter, area, int(QStyle::visualAlignment(layoutDirection(), alignment())),
                              palette(), isEnabled(), shown, foregroundRole());
    }
};

} // namespace

void Status::setPhase(const std::optional<QString>& phase)
{
    mPhase = phase;
    // A missing phase is stored as missing but sent as an empty string, which blanks the label.
    emit phaseChanged(phase.value_or(QString()));
}

void Status::setText(const QString& text)
{
    mText = text;
    emit textChanged(text);
}

void Status::setProgress(float progress)
{
    mProgress = progress;
    emit progressChanged(progress);
}

StatusView::StatusView(QWidget* parent)
    : QWidget(parent), mPhaseTextField(new QLabel(this)), mFullTextTextField(new ElidingLabel(this)),
      mProgressTextTextField(new ElidingLabel(this)), mProgressIndicator(new QProgressBar(this))
{
    mPhaseTextField->setObjectName("phaseTextField");
    mFullTextTextField->setObjectName("fullTextTextField");
    mProgressTextTextField->setObjectName("progressTextTextField");
    mProgressIndicator->setObjectName("progressIndicator");
    // A long text is shortened, ending in an ellipsis, rather than widening the window.
    for (QLabel* field : {mPhaseTextField, mFullTextTextField, mProgressTextTextField}) {
        field->setTextFormat(Qt::PlainText);
        field->setMinimumWidth(0);
        // Ignored makes the layout disregard the width the text asks for; the stretch factors
        // below share out the space instead.
        field->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // The phase takes its natural width back: it is a plain label that can't elide, and it has no
    // stretch.
    mPhaseTextField->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    mProgressIndicator->setTextVisible(false);
    mProgressIndicator->setRange(0, kProgressRange);
    mProgressIndicator->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(mPhaseTextField);
    layout->addWidget(mFullTextTextField, 1);
    layout->addWidget(mProgressTextTextField, 1);
    layout->addWidget(mProgressIndicator, 1);

    mProgressTextTextField->hide();
    mProgressIndicator->hide();
}

StatusView::~StatusView()
{
    setStatus(nullptr);
}

void StatusView::setStatus(Status* status)
{
    // The old status must be unbound first, or both would write to the same labels. With null the
    // last texts stay on show.
    for (const QMetaObject::Connection& binding : mBindings)
        disconnect(binding);
    mBindings.clear();
    mStatus = status;
    if (status == nullptr)
        return;
    mPhaseTextField->setText(status->phase().value_or(QString()));
    mFullTextTextField->setText(status->text());
    mProgressTextTextField->setText(status->text());
    mBindings.push_back(connect(status, &Status::phaseChanged, mPhaseTextField, &QLabel::setText));
    mBindings.push_back(connect(status, &Status::textChanged, mFullTextTextField, &QLabel::setText));
    mBindings.push_back(connect(status, &Status::textChanged, mProgressTextTextField, &QLabel::setText));
    mBindings.push_back(connect(status, &Status::progressChanged, this, &StatusView::showProgress));
}

void StatusView::setShowProgressIndicator(bool show)
{
    // Both fields carry the same text; the second one shares the line with the bar.
    mFullTextTextField->setVisible(!show);
    mProgressTextTextField->setVisible(show);
    mProgressIndicator->setVisible(show);
}

void StatusView::showProgress(float progress)
{
    if (progress == Status::kUnknownProgress) {
        // An empty range turns the bar into Qt's busy indicator; the next known value restores the
        // real range below.
        mProgressIndicator->setRange(0, 0);
        return;
    }
    mProgressIndicator->setRange(0, kProgressRange);
    // Out-of-range values (or not-a-number) are held to the bar's ends.
    float clamped = std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, 1.0f);
    // For example, 1.7 is held to 1.0 and fills the bar, and 0.5 lands on half of kProgressRange.
    mProgressIndicator->setValue(int(std::lround(clamped * kProgressRange)));
}
