// The droplet maker: writes a small application bundle that carries a set of process settings. Files
// handed to the bundle's program ("Contents/MacOS/Droplet") go to this application with those settings,
// to be rapid-converted. The program, its icon, its interface descriptions and texts and the template of
// its information list are resources of this application and are copied, not built.
//
// The bundle is built under the hidden name "." + name and given its name only once complete, so that a
// failed build never leaves a half-made droplet under the chosen name. Beside the bundle a desktop entry
// (the bundle's name + ".desktop") starts its program with the files dropped on it: desktops hand dropped
// files to launchers, not to folders.
#pragma once

#include "framework/CFolderX.h"
#include "toolbox/CString.h"

#include <QFileDialog>

class CMediaAssetProcessSettings;
class QWidget;

class Droplet
{
public:
    // Asks for the droplet's name and place (the name offered is that of the first preset, in name order,
    // whose settings equal these, else "untitled") and writes the bundle there. Failures are logged. The
    // parent only places the dialog.
    static void makeDropletWithSettings(const CMediaAssetProcessSettings* settings, QWidget* parentWindow);

    // The name the save dialog offers for the settings.
    static CString getDefaultName(const CMediaAssetProcessSettings& settings);
    // The chosen name with ".app" appended unless it ends so.
    static CString getBundleName(const CString& chosenName);

    // Writes the bundle named bundleName (ending in ".app") into the folder, with its launcher beside it.
    // An item already at the bundle's path is moved to the Trash just before the finished bundle takes its
    // place; nothing else of the folder is touched but our own hidden build folder. 0, or the code of the
    // first failure, logged once with the activity that failed.
    [[nodiscard]] static ResultCode writeBundle(const CFolderX& folder, const CString& bundleName,
                                                const CMediaAssetProcessSettings& settings);

    // The launcher's contents for the bundle at the path; empty when the path can't be written in one
    // (a control character in it).
    static QString getLauncherText(const QString& bundlePath, const QString& displayName);
};

// The save dialog of the droplet maker. A droplet is a folder, so the dialog's own handling of a typed
// name that is a folder (it opens it) and of one that exists (its overwrite question names what was
// typed) would act on the wrong item: the suffix is added to the typed name first, and the question is
// asked about the bundle that would be replaced.
class DropletSavePanel : public QFileDialog
{
    Q_OBJECT

public:
    DropletSavePanel(QWidget* parent, const QString& defaultName);

    // The bundle's path once accepted: the folder shown and the typed name with its suffix.
    const QString& getBundlePath() const { return mBundlePath; }

public slots:
    void accept() override;

private:
    QString mBundlePath;
};
