// The small panel of the search window in which the user sets how found assets are copied: the
// destination folder, whether the library's folder structure is rebuilt below it, the naming option, the
// file-name length limit and the application that opens the copies. It edits the search session's copy
// settings in place (the session keeps the record alive while the panel shows it) and remembers the last
// destination as bookmark data in a preference, so that the next search window starts with it even when
// the session was never saved.
//
// The naming pop-up lists the copier's own choices: the source file's name unchanged, then the naming
// options of the registry; the selected index + 1 is the record's naming option.
#pragma once

#include "framework/CEventHandlerBridge.h"
#include "toolbox/CPreferences.h"
#include "views/HYViewController.h"

#include <memory>

class CMediaAssetCopierSettings;
class HYPathControl;
class HYPopUpButton;
class MediaAssetCopierSettingsViewController;
class QCheckBox;
class QPushButton;

class MediaAssetCopierSettingsViewControllerListener
{
public:
    virtual ~MediaAssetCopierSettingsViewControllerListener() = default;
    // A control changed the settings (the destination included).
    virtual void
    mediaAssetCopierSettingsViewController(MediaAssetCopierSettingsViewController* controller) = 0;
};

class MediaAssetCopierSettingsViewController : public HYViewController, public CEventHandlerBridgeTarget
{
public:
    static constexpr const char* kStringsTable = "MediaAssetCopierSettingsView";

    // Builds the view, fills the open-with pop-up and follows 'OWAA' and 'NORU' from here on.
    explicit MediaAssetCopierSettingsViewController(QObject* parent = nullptr);
    ~MediaAssetCopierSettingsViewController() override;

    // The record (not owned) and the preferences of the last destination (bookmark data) and of its older
    // form (alias data, only read). A remembered folder that exists becomes the destination.
    void setup(CMediaAssetCopierSettings* settings, const SPref& lastDestinationPref,
               const SPref& legacyLastDestinationPref);

    // Every control from the record.
    void updateUI();
    // The switches and pop-ups into the record, then updateUI and the listener.
    void settingChanged();
    // The folder chooser, as a sheet on the view's window.
    void setDestination();
    void reloadOpenWithApplicationPopUpButton();
    void updateNamingOptionPopUpButton();

    UInt64 handleEvent(const CEvent& event) override;

    CMediaAssetCopierSettings* settings() const { return mSettings; }
    MediaAssetCopierSettingsViewControllerListener* listener() const { return mListener; }
    void setListener(MediaAssetCopierSettingsViewControllerListener* listener) { mListener = listener; }

    // Outlets.
    HYPathControl* destinationPathControl() const { return mDestinationPathControl; }
    QPushButton* setDestinationButton() const { return mSetDestinationButton; }
    QCheckBox* retainOriginalFolderStructureCheckBox() const
    {
        return mRetainOriginalFolderStructureCheckBox;
    }
    QCheckBox* limitFilenameLengthCheckBox() const { return mLimitFilenameLengthCheckBox; }
    QCheckBox* openWithCheckBox() const { return mOpenWithCheckBox; }
    HYPopUpButton* namingOptionPopUpButton() const { return mNamingOptionPopUpButton; }
    HYPopUpButton* openWithPopUpButton() const { return mOpenWithPopUpButton; }

private:
    void buildView();
    // A folder chosen by the chooser or picked in the path control: the destination, remembered at once.
    void destinationChosen(const QUrl& url);
    void selectStoredOpenWithApplication();

    CMediaAssetCopierSettings* mSettings = nullptr;
    SPref mLastDestinationPref{nullptr};
    MediaAssetCopierSettingsViewControllerListener* mListener = nullptr;
    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    HYPathControl* mDestinationPathControl = nullptr;
    QPushButton* mSetDestinationButton = nullptr;
    QCheckBox* mRetainOriginalFolderStructureCheckBox = nullptr;
    QCheckBox* mLimitFilenameLengthCheckBox = nullptr;
    QCheckBox* mOpenWithCheckBox = nullptr;
    HYPopUpButton* mNamingOptionPopUpButton = nullptr;
    HYPopUpButton* mOpenWithPopUpButton = nullptr;
};
