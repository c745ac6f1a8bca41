// A path control: the components of a location from the root down, one button each, and a button to
// choose another folder. Clicking a component opens that location (a folder in the file manager, a file in
// its application) and reports nothing; choosing a new location shows it and reports it to urlUpdatedProc.
// Where the control is narrow, the components nearest the root give way first.
#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class PathComponentsLayout;
class QToolButton;

class HYPathControl : public QWidget
{
public:
    using URLProc = std::function<void(const QUrl& url)>;
    // Opens a location; QDesktopServices by default. Tests replace it so nothing is launched.
    using Opener = std::function<bool(const QUrl& url)>;

    explicit HYPathControl(QWidget* parent = nullptr);

    const URLProc& urlUpdatedProc() const { return mURLUpdatedProc; }
    void setUrlUpdatedProc(URLProc proc);

    QUrl url() const { return mURL; }
    // Shows the location; reports nothing.
    void setURL(const QUrl& url);

    // The locations of the components, root first, as the buttons show them.
    QList<QUrl> componentURLs() const;
    // The component buttons, root first.
    QList<QToolButton*> componentButtons() const;
    QToolButton* chooseButton() const { return mChooseButton; }

    // A new location chosen (by the folder chooser): shown, then reported.
    void chooseURL(const QUrl& url);

    static void setOpener(Opener opener);

private:
    // The control's action: from a component's button (its index), or from a new choice (-1).
    void handleAction(int clickedComponent);
    void rebuildComponents();
    void runChooser();

    URLProc mURLUpdatedProc;
    QUrl mURL;
    QList<QUrl> mComponentURLs;
    QList<QToolButton*> mComponentButtons;
    PathComponentsLayout* mComponentLayout = nullptr;
    QToolButton* mChooseButton = nullptr;
};
