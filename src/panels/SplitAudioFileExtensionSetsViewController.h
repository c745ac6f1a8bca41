// The editor of the split-file extension sets in the preferences window: a table of every set (its
// channel layout, whether it is its channel count's default, its extensions), buttons to add, edit and
// remove a set, and a sheet that edits one set's channel count, layout and extensions. Commands change
// the program-wide registry at once; nothing is stored until the window's OK (commitChanges), and the
// window's Cancel (cancelChanges) reads the stored sets back, throwing every change away.
#pragma once

#include "framework/CDictionaryX.h"
#include "views/HYViewController.h"
#include "views/HYWindow.h"

class CSplitAudioFileExtensionSet;
class HYTableView;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QStandardItemModel;

// The sheet that edits one set in place; Cancel puts back the set as it was when the sheet opened.
class ExtensionListWindow : public HYWindow
{
public:
    explicit ExtensionListWindow(QWidget* parent = nullptr);

    void setupWithSplitAudioFileExtensionSet(CSplitAudioFileExtensionSet* set);

    // The stepper's value becomes the set's plain channel count.
    void channelsChanged();
    // Done with code 1 (the chosen layout applied) or 0 (the set restored).
    void ok();
    void cancel();
    void updateUI();

    QLabel* channelsTextField() const { return mChannelsTextField; }
    QSpinBox* channelsStepper() const { return mChannelsStepper; }
    HYTableView* tableView() const { return mTableView; }
    QComboBox* channelMapPopUpButton() const { return mChannelMapPopUpButton; }

    void reject() override { cancel(); }
    void accept() override { ok(); }

private:
    void reloadTable();
    void extensionEdited(int row, const QString& text);

    CDictionaryX mOriginalInfo;
    CSplitAudioFileExtensionSet* mSplitAudioFileExtensionSet = nullptr;
    // The set's channel count: shown, not typed.
    QLabel* mChannelsTextField;
    QSpinBox* mChannelsStepper;
    HYTableView* mTableView;
    QStandardItemModel* mModel;
    QComboBox* mChannelMapPopUpButton;
    bool mReloading = false;
};

class SplitAudioFileExtensionSetsViewController : public HYViewController
{
public:
    explicit SplitAudioFileExtensionSetsViewController(QObject* parent = nullptr);
    ~SplitAudioFileExtensionSetsViewController() override;

    void commitChanges();
    void cancelChanges();

    void newExtensionSet();
    void editExtensionSet();
    void removeExtensionSet();
    void beginEditsForSplitAudioFileExtensionSet(CSplitAudioFileExtensionSet* set);

    // The registry's sets, table order; reloads rows, keeping the selected row when it still exists.
    void reloadTable();
    void tableViewSelectionDidChange();
    // The "default" column's tool tip of a row.
    static QString defaultToolTip(const CSplitAudioFileExtensionSet* set);

    HYTableView* tableView() const { return mTableView; }
    QPushButton* editButton() const { return mEditButton; }
    QPushButton* removeButton() const { return mRemoveButton; }
    ExtensionListWindow* extensionListWindow() const { return mExtensionListWindow; }

    enum EColumn { kChannelsColumn, kDefaultColumn, kExtensionsColumn };

private:
    CSplitAudioFileExtensionSet* selectedSet() const;
    void defaultChecked(int row, bool checked);

    // Owned by the registry: the set New added, removed again when its sheet is cancelled.
    CSplitAudioFileExtensionSet* mSplitAudioFileExtensionSetToRemoveOnCancel = nullptr;
    HYTableView* mTableView;
    QStandardItemModel* mModel;
    QPushButton* mNewButton;
    QPushButton* mEditButton;
    QPushButton* mRemoveButton;
    QPointer<ExtensionListWindow> mExtensionListWindow;
    bool mReloading = false;
};
