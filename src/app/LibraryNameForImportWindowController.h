// The question behind a folder import into the database when the folder lies in no library: the name of
// its new library. The field proposes the folder's name; the list shows the top-level libraries. A name
// equal to a library's (case-sensitively) selects that library and offers Replace, or Merge when the
// caller allows it; a free name offers New. Answers: 0 new, 1 merge, 2 replace, 3 cancel.
#pragma once

#include "library/CDatabaseUI.h"
#include "views/HYMediaAssetLibrariesOutlineView.h"
#include "views/HYWindow.h"

class QLabel;
class QLineEdit;
class QPushButton;

class LibraryNameForImportWindowController : public HYWindow, public HYMediaAssetLibrariesOutlineViewListener
{
public:
    // Makes the window for one question, runs it and writes the field's text back into the name.
    static UInt32 runModalAndReturnUserChoiceWithLibraryName(CString& name, bool allowMerge);

    LibraryNameForImportWindowController();
    // The list outlives this part of the window: it must not report to it any more.
    ~LibraryNameForImportWindowController() override
    {
        mHYMediaAssetLibrariesOutlineView->setListener(nullptr);
    }
    UInt32 runModalAndReturnUserChoiceWithLibraryNameOnce(CString& name, bool allowMerge);

    HYMediaAssetLibrariesOutlineView* hyMediaAssetLibrariesOutlineView() const
    {
        return mHYMediaAssetLibrariesOutlineView;
    }
    QLabel* messageTextField() const { return mMessageTextField; }
    QLineEdit* libraryNameTextField() const { return mLibraryNameTextField; }
    QPushButton* replaceButton() const { return mReplaceButton; }
    QPushButton* mergeButton() const { return mMergeButton; }
    QPushButton* theNewButton() const { return mTheNewButton; }
    QPushButton* cancelButton() const { return mCancelButton; }

    void updateButtonsUI();

    void hyMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(HYMediaAssetLibrariesOutlineView*,
                                                                   CMediaAssetLibrary* library) override;
    void hyMediaAssetLibrariesOutlineViewMediaAssetLibraryDoubleClicked(HYMediaAssetLibrariesOutlineView*,
                                                                        CMediaAssetLibrary*) override;

    // Escape and the close box answer Cancel.
    void reject() override { done(kLibraryNameForImportCancel); }

private:
    void setDefaultButton(QPushButton* button);

    bool mUpdatingMediaAssetLibrariesOutlineViewSelection = false;
    HYMediaAssetLibrariesOutlineView* mHYMediaAssetLibrariesOutlineView;
    QLabel* mMessageTextField;
    QLineEdit* mLibraryNameTextField;
    QPushButton* mReplaceButton;
    QPushButton* mMergeButton;
    QPushButton* mTheNewButton;
    QPushButton* mCancelButton;
};
