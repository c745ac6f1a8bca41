// The about window: the application's version and the versions of the FLAC and MP3 encoder libraries it
// runs with. The maker has no public e-mail or web address, so the two link fields stay hidden. Texts in
// the strings table "AboutWindow". Made at the end of launch, shown on demand.
#pragma once

#include "views/HYWindowController.h"

class LinkText;
class QLabel;

class AboutWindowController : public HYWindowController
{
public:
    AboutWindowController();
    ~AboutWindowController() override;

    // Only the close command is enabled, titled "closeWindowMenuItemTitle"; every other item is disabled.
    bool validateMenuItem(QAction* item) override;
    void closeWindow();
    void showAboutWindow();

    // The action of the close command, which validateMenuItem recognises.
    QAction* closeWindowAction() const { return mCloseWindowAction; }

    QLabel* appVersionTextField() const { return mAppVersionTextField; }
    LinkText* emailLinkText() const { return mEmailLinkText; }
    LinkText* webLinkText() const { return mWebLinkText; }
    QLabel* flacVersionTextField() const { return mFLACVersionTextField; }
    QLabel* lameVersionTextField() const { return mLAMEVersionTextField; }

private:
    QLabel* mAppVersionTextField;
    LinkText* mEmailLinkText;
    LinkText* mWebLinkText;
    QLabel* mFLACVersionTextField;
    QLabel* mLAMEVersionTextField;
    QAction* mCloseWindowAction;
};
