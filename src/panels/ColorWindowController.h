// The floating colour window: every interface colour of the colour registry, group by group, one well per
// colour, and presets. The preset pop-up shows which stored set (factory set or user preset) the current
// colours equal, and choosing one applies it; the action pop-up saves the current colours as a new preset,
// saves them into an existing user preset, or removes the current user preset. Every change goes straight
// into the registry, which saves itself and tells every open window and waveform view; the window itself
// stores nothing. Rows are made once, for the groups and colours registered when the window is built.
#pragma once

#include "panels/ColorRegistryColorView.h"
#include "toolbox/CColorRegistry.h"
#include "views/HYWindow.h"

#include <QObject>
#include <QPointer>

#include <vector>

class QAction;
class QComboBox;
class QLineEdit;
class QListWidget;
class QToolButton;

// The sheet asking for a new preset's name.
class NewColorRegistryPresetNameWindow : public HYWindow
{
public:
    explicit NewColorRegistryPresetNameWindow(QWidget* parent = nullptr);
    QLineEdit* presetNameTextField() const { return mPresetNameTextField; }

private:
    QLineEdit* mPresetNameTextField;
};

// The sheet choosing the user preset to overwrite.
class SelectColorRegistryPresetWindow : public HYWindow
{
public:
    explicit SelectColorRegistryPresetWindow(QWidget* parent = nullptr);
    // Keeps a copy of the sets, lists them and selects the first.
    void setupWithColorSets(const TNArray<CColorSet>& sets);
    // The set of the selected row, if any.
    TOptional<CColorSet> selectedColorSet() const;
    QListWidget* presetsTableView() const { return mPresetsTableView; }

private:
    TNArray<CColorSet> mColorSets;
    QListWidget* mPresetsTableView;
};

class ColorWindowController : public QObject, private ColorRegistryColorViewListener
{
public:
    // Action pop-up item tags.
    enum : int { kCreatePresetTag = 1, kUpdatePresetTag = 2, kRemovePresetTag = 3 };

    // Builds the window over the registry's groups. The menu item (may be null) shows and hides it and is
    // titled accordingly.
    ColorWindowController(CColorRegistry& registry, QAction* menuItem, QObject* parent = nullptr);
    ~ColorWindowController() override;

    HYWindow* window() const { return mWindow; }
    CColorRegistry& colorRegistry() const { return mColorRegistry; }
    const std::vector<ColorRegistryColorView*>& colorRegistryColorViews() const
    {
        return mColorRegistryColorViews;
    }
    QComboBox* presetPopUpButton() const { return mPresetPopUpButton; }
    QToolButton* presetActionPopUpButton() const { return mPresetActionPopUpButton; }
    QAction* presetActionItem(int tag) const;
    NewColorRegistryPresetNameWindow* presetNameWindow() const { return mPresetNameWindow; }
    SelectColorRegistryPresetWindow* selectPresetWindow() const { return mSelectPresetWindow; }

    // The name shown for a set: the factory sets' titles from the table, a user preset's own name.
    static QString displayName(const CColorSet& set);

    void reloadPresetPopUpButton();
    // The pop-up's item at the index; the placeholder item changes nothing.
    void presetSelected(int index);
    void createPreset();
    void updatePreset();
    void removePreset();
    void toggleColorWindowShowHide();
    // Titles the show/hide item by the window's visibility.
    bool validateMenuItem(QAction* item);

protected:
    // The menu item follows the window however it is shown or hidden (its close button included).
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void colorRegistryColorViewColorUpdated(ColorRegistryColorView* view) override;
    void addSubviewToContentView(QWidget* view, int deltaOffset);

    CColorRegistry& mColorRegistry;
    QPointer<HYWindow> mWindow;
    // The window as the event filter compares it: a QPointer would cast a window half destroyed.
    QObject* mWindowObject = nullptr;
    QPointer<QAction> mMenuItem;
    // The sets behind the pop-up's items, after the placeholder when there is one.
    TNArray<CColorSet> mColorSets;
    bool mHasPlaceholder = false;
    std::vector<ColorRegistryColorView*> mColorRegistryColorViews;
    QComboBox* mPresetPopUpButton = nullptr;
    QToolButton* mPresetActionPopUpButton = nullptr;
    QPointer<NewColorRegistryPresetNameWindow> mPresetNameWindow;
    QPointer<SelectColorRegistryPresetWindow> mSelectPresetWindow;
};
