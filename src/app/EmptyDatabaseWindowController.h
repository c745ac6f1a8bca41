// The question asked at launch while the database holds no library: import folders, import from a CD,
// import a database file, import an iTunes library, or skip. Texts in the strings table
// "EmptyDatabaseWindow".
#pragma once

#include "toolbox/Types.h"
#include "views/HYWindowController.h"

class QPushButton;

class EmptyDatabaseWindowController : public HYWindowController
{
public:
    enum : UInt64 {
        kImportFolders = 0,
        kImportFromCD = 1,
        kImportDatabase = 2,
        kImportITunesLibrary = 3,
        kSkipImport = 4,
    };

    EmptyDatabaseWindowController();
    ~EmptyDatabaseWindowController() override;

    // Shows the question application-modally and answers the chosen button; closing the window skips.
    static UInt64 showEmptyDatabaseWindowController();

    // Centres and shows the window, runs it until a button ends it and answers the selection.
    UInt64 runModal();

    void importFolders() { select(kImportFolders); }
    void importFromCD() { select(kImportFromCD); }
    void importDatabase() { select(kImportDatabase); }
    void importITunesLibrary() { select(kImportITunesLibrary); }
    void skipImport() { select(kSkipImport); }

    UInt64 selection() const { return mSelection; }
    QPushButton* button(UInt64 selection) const;

private:
    void select(UInt64 selection);

    UInt64 mSelection = kImportFolders;
    bool mAnswered = false;
    QPushButton* mButtons[5];
};
