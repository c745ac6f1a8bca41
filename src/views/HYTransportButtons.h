// The image buttons of the playback controls and of the search and convert windows. Each one picks its
// normal and pressed artwork from its enabled flag and its own state whenever either changes, so a window
// only sets a flag and never names an image. Fast-forward and rewind also report the start and the end of
// every press, which the playback controls use to wind while the button is held.
//
// Until the first setter runs a button keeps the images it was built with (none, or those set through
// setImageNames by whoever built it).
#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QString>

#include <functional>

class HYImageButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit HYImageButton(QWidget* parent = nullptr);

    // The names of the artwork shown now (resources "<name>.png"): the normal image and the one shown
    // while the button is held down.
    const QString& imageName() const { return mImageName; }
    const QString& alternateImageName() const { return mAlternateImageName; }
    void setImageNames(const QString& image, const QString& alternate);

    // Passes the flag on, then picks the images anew even when the flag did not change. Changes that
    // come another way (a disabled parent) refresh the images too.
    void setEnabled(bool enabled);

    QSize sizeHint() const override;

    // The modifier keys held when the button was last clicked or pressed from the keyboard (Alt asks the
    // play button to play through the settings).
    Qt::KeyboardModifiers lastClickModifiers() const { return mLastClickModifiers; }

protected:
    // Picks the images of the current enabled flag and state; buttons that show no enabled state leave
    // it empty.
    virtual void refreshImages() {}

    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Qt::KeyboardModifiers mLastClickModifiers;
    QString mImageName;
    QString mAlternateImageName;
    QImage mImage;
    QImage mAlternateImage;
};

// The enabled-only buttons: one pair of names when enabled, the inactive one twice when not.
class HYEnabledImageButton : public HYImageButton
{
    Q_OBJECT
public:
    HYEnabledImageButton(const char* stem, QWidget* parent);

protected:
    void refreshImages() override;

private:
    const char* mStem;
};

// Fast-forward and rewind: a press that the button accepts (it is enabled) runs the mouse-down procedure
// before the press is tracked and the mouse-up procedure once when it ends, wherever the mouse is then
// released; a disabled button runs neither.
class HYWindingButton : public HYEnabledImageButton
{
    Q_OBJECT
public:
    using Procedure = std::function<void()>;

    HYWindingButton(const char* stem, QWidget* parent);

    const Procedure& mouseDownProc() const { return mMouseDownProc; }
    void setMouseDownProc(Procedure procedure);
    const Procedure& mouseUpProc() const { return mMouseUpProc; }
    void setMouseUpProc(Procedure procedure);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Closes an open press: the mouse-up procedure runs once.
    void finishPress();

    Procedure mMouseDownProc = [] {};
    Procedure mMouseUpProc = [] {};
    bool mPressOpen = false;
};

class HYFwdButton : public HYWindingButton
{
    Q_OBJECT
public:
    explicit HYFwdButton(QWidget* parent = nullptr) : HYWindingButton("FwdButton", parent) {}
};

class HYRewButton : public HYWindingButton
{
    Q_OBJECT
public:
    explicit HYRewButton(QWidget* parent = nullptr) : HYWindingButton("RewButton", parent) {}
};

class HYNewSetButton : public HYEnabledImageButton
{
    Q_OBJECT
public:
    explicit HYNewSetButton(QWidget* parent = nullptr) : HYEnabledImageButton("CreateSetButton", parent) {}
};

class HYWaveformEditButton : public HYEnabledImageButton
{
    Q_OBJECT
public:
    explicit HYWaveformEditButton(QWidget* parent = nullptr) : HYEnabledImageButton("EditButton", parent) {}
};

class HYPlayPauseButton : public HYImageButton
{
    Q_OBJECT
public:
    // 0: nothing plays, the button offers play; 1: playing, it offers pause.
    enum PlayState : int { kPlayStateStopped = 0, kPlayStatePlaying = 1 };

    explicit HYPlayPauseButton(QWidget* parent = nullptr) : HYImageButton(parent) {}

    PlayState playState() const { return mPlayState; }
    void setPlayState(PlayState state);

protected:
    void refreshImages() override;

private:
    PlayState mPlayState = kPlayStateStopped;
};

class HYLoopButton : public HYImageButton
{
    Q_OBJECT
public:
    enum LoopState : int { kLoopStateOff = 0, kLoopStateAll = 1, kLoopStateOne = 2 };

    explicit HYLoopButton(QWidget* parent = nullptr) : HYImageButton(parent) {}

    LoopState loopState() const { return mLoopState; }
    // The images of the state; the enabled flag plays no part.
    void setLoopState(LoopState state);

private:
    LoopState mLoopState = kLoopStateOff;
};

class HYBinToggleButton : public HYImageButton
{
    Q_OBJECT
public:
    explicit HYBinToggleButton(QWidget* parent = nullptr) : HYImageButton(parent) {}

    // True for the button that adds the selection to the current bin, false for the one removing it.
    bool isAddingToBin() const { return mIsAddingToBin; }
    void setIsAddingToBin(bool adding);

protected:
    void refreshImages() override;

private:
    bool mIsAddingToBin = false;
};
