/*
 * Draws the image buttons and keeps their artwork in step with their state. Setters and enabled
 * changes lead to refreshImages, whose override picks two names, and setImageNames loads and
 * repaints them. The loop button names its images straight from its setter instead. A winding
 * button also opens a press on the left button and closes it once, on release, disabling or
 * hiding.
 */
#include "views/HYTransportButtons.h"

#include "views/PlaybackControlDrawing.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

HYImageButton::HYImageButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void HYImageButton::setImageNames(const QString& image, const QString& alternate)
{
    // Only a changed name loads its image again, so refreshes that pick the same artwork cost no
    // loading.
    if (image != mImageName) {
        mImageName = image;
        mImage = playbackcontrol::loadImage(image);
    }
    if (alternate != mAlternateImageName) {
        mAlternateImageName = alternate;
        mAlternateImage = playbackcontrol::loadImage(alternate);
    }
    updateGeometry();
    update();
}

void HYImageButton::setEnabled(bool enabled)
{
    // A real change sends EnabledChange during the base call, and changeEvent refreshes there. The
    // direct call serves an unchanged flag, such as setEnabled(true) on a new button, which would
    // otherwise stay without images.
    bool changes = (enabled != isEnabled());
    QAbstractButton::setEnabled(enabled);
    if (!changes)
        refreshImages();
}

QSize HYImageButton::sizeHint() const
{
    return mImage.isNull() ? QSize(28, 22) : mImage.size();
}

void HYImageButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage& image = (isDown() && !mAlternateImage.isNull()) ? mAlternateImage : mImage;
    if (!image.isNull())
        painter.drawImage(QPoint((width() - image.width()) / 2, (height() - image.height()) / 2), image);
    if (hasFocus()) {
        painter.setPen(QPen(palette().highlight().color(), 1));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void HYImageButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Stored before the base handler, which emits clicked, so a slot that reads the modifiers gets
    // those of this click.
    mLastClickModifiers = event->modifiers();
    QAbstractButton::mouseReleaseEvent(event);
}

void HYImageButton::keyPressEvent(QKeyEvent* event)
{
    mLastClickModifiers = event->modifiers();
    QAbstractButton::keyPressEvent(event);
}

void HYImageButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        refreshImages();
}

HYEnabledImageButton::HYEnabledImageButton(const char* stem, QWidget* parent)
    : HYImageButton(parent), mStem(stem)
{
}

void HYEnabledImageButton::refreshImages()
{
    // "FwdButton" gives "FwdButtonActive" and "FwdButtonActiveDown" when enabled,
    // "FwdButtonInactive" twice when not.
    QString stem = QString::fromLatin1(mStem);
    if (isEnabled())
        setImageNames(stem + "Active", stem + "ActiveDown");
    else
        setImageNames(stem + "Inactive", stem + "Inactive");
}

HYWindingButton::HYWindingButton(const char* stem, QWidget* parent) : HYEnabledImageButton(stem, parent) {}

void HYWindingButton::setMouseDownProc(Procedure procedure)
{
    // An empty procedure becomes one that does nothing, so the press handlers call it unchecked.
    mMouseDownProc = procedure ? std::move(procedure) : Procedure([] {});
}

void HYWindingButton::setMouseUpProc(Procedure procedure)
{
    mMouseUpProc = procedure ? std::move(procedure) : Procedure([] {});
}

void HYWindingButton::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled() || (event->button() != Qt::LeftButton) || mPressOpen) {
        HYEnabledImageButton::mousePressEvent(event);
        return;
    }
    // Set before the procedure runs: if that disables or hides the button, finishPress finds the
    // press open and ends it.
    mPressOpen = true;
    mMouseDownProc();
    HYEnabledImageButton::mousePressEvent(event);
}

void HYWindingButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The button keeps the mouse while pressed, so a release outside it still arrives here.
    HYEnabledImageButton::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        finishPress();
}

void HYWindingButton::changeEvent(QEvent* event)
{
    HYEnabledImageButton::changeEvent(event);
    // A button disabled while held gets no release: its press ends here so the winding stops.
    if ((event->type() == QEvent::EnabledChange) && !isEnabled())
        finishPress();
}

void HYWindingButton::hideEvent(QHideEvent* event)
{
    HYEnabledImageButton::hideEvent(event);
    // A button hidden while held ends its press here, without waiting for a release.
    finishPress();
}

void HYWindingButton::finishPress()
{
    if (!mPressOpen)
        return;
    // Cleared before the call, so a procedure that hides or disables the button can't run a second
    // time for the same press.
    mPressOpen = false;
    mMouseUpProc();
}

void HYPlayPauseButton::setPlayState(PlayState state)
{
    mPlayState = state;
    refreshImages();
}

void HYPlayPauseButton::refreshImages()
{
    // Disabled artwork wins over the play state, which is kept: enabling the button while playing
    // brings the pause images back.
    if (!isEnabled())
        setImageNames("PlayButtonInactive", "PlayButtonInactive");
    else if (mPlayState == kPlayStatePlaying)
        setImageNames("PauseButtonActive", "PauseButtonActiveDown");
    else
        setImageNames("PlayButtonActive", "PlayButtonActiveDown");
}

void HYLoopButton::setLoopState(LoopState state)
{
    static const char* const kNames[] = {"LoopButtonActiveOff", "LoopButtonActiveAll", "LoopButtonActiveOne"};
    // The state indexes kNames, so a value outside 0 to 2 is dropped and the old state and images
    // stay. State 1 gives "LoopButtonActiveAll" and "LoopButtonActiveAllDown".
    if ((state < kLoopStateOff) || (state > kLoopStateOne))
        return;
    mLoopState = state;
    QString name = QString::fromLatin1(kNames[state]);
    setImageNames(name, name + "Down");
}

void HYBinToggleButton::setIsAddingToBin(bool adding)
{
    mIsAddingToBin = adding;
    refreshImages();
}

void HYBinToggleButton::refreshImages()
{
    QString stem = mIsAddingToBin ? "TagButton" : "UntagButton";
    if (isEnabled())
        setImageNames(stem + "Active", stem + "ActiveDown");
    else
        setImageNames(stem + "Inactive", stem + "Inactive");
}
