// The editor of the split-file extension sets in the preferences window: a table of every set (its
// channel layout, whether it is its channel count's default, its extensions), buttons to add, edit and
// remove a set, and a sheet that edits one set's channel count, layout and extensions. Commands change
// the program-wide registry at once; nothing is stored until the window's OK (commitChanges), and the
// window's Cancel (cancelChanges) reads the stored sets back, throwing every change away.
#pragma once

#include "framework/CDictionaryX.h"
#include "views/HYViewController.h"
#include "views/HYWindow.h"

#include <memory>

class CSplitAudioFileExtensionSet;
class HYTableView;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QStandardItemModel;

// The sheet that edits one set. It edits a copy of the set, which OK hands to the registry's set: Cancel
// (or Escape) leaves every set and every default of the registry as it was. The channel count is shown
// once: as text for a set that is edited, as a control for the one New made.
class ExtensionListWindow : public HYWindow
{
public:
    explicit ExtensionListWindow(QWidget* parent = nullptr);

    // newSet: the set New made, whose channel count the sheet lets the person choose.
    void setupWithSplitAudioFileExtensionSet(CSplitAudioFileExtensionSet* set, bool newSet = false);

    // The stepper's value becomes the edited copy's plain channel count.
    void channelsChanged();
    // Done with code 1 (the copy, with the chosen layout, given to the set) or 0 (nothing changed).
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

    // The registry's set, changed only by OK.
    CSplitAudioFileExtensionSet* mSplitAudioFileExtensionSet = nullptr;
    // What the sheet shows and changes, a copy of the registry's set; outside the registry, so that changing
    // its count moves no set of the registry and no default.
    std::unique_ptr<CSplitAudioFileExtensionSet> mEditedSet;
    // The set's channel count: shown, not typed.
    QLabel* mChannelsTextField;
    // A new set's channel count.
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
