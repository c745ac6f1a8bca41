// A document shown application-modally with OK, Accept and Decline: the licence agreement and the read-me
// (HTML resources). The answer is the button: 1 OK, 2 Accept, 3 Decline; closing the window counts as OK,
// as a window without a choice must still let the user go on.
#pragma once

#include "toolbox/Types.h"
#include "views/HYWindowController.h"

class CFileX;
class QPushButton;
class QTextBrowser;

class TextDisplayWindowController : public HYWindowController
{
public:
    enum : UInt64 { kClickedNone = 0, kClickedOK = 1, kClickedAccept = 2, kClickedDecline = 3 };

    // The window's object name and title come from the name ("LicenseAgreementWindow", "ReadmeWindow");
    // a file that can't be read leaves the text empty.
    TextDisplayWindowController(const QString& windowName, const CFileX& textFile);
    ~TextDisplayWindowController() override;

    // Creates the controller, runs its window and answers the clicked button.
    static UInt64 showTextDisplayWindowController(const QString& windowName, const CFileX& textFile);

    UInt64 runModal();

    void ok() { click(kClickedOK); }
    void accept() { click(kClickedAccept); }
    void decline() { click(kClickedDecline); }
    UInt64 clickedButtonType() const { return mClickedButtonType; }

    QTextBrowser* textView() const { return mTextView; }

private:
    void click(UInt64 type);

    UInt64 mClickedButtonType = kClickedNone;
    QTextBrowser* mTextView;
};
