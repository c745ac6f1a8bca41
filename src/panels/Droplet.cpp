/*
 * Turns a set of process settings into a droplet bundle on disk, with a launcher beside it.
 * makeDropletWithSettings() asks for the place through DropletSavePanel, which adds the suffix and
 * asks about replacing, then hands folder and name to writeBundle(). There a chain of steps shares
 * one result code: after the first failure the later steps do nothing, and that failure is logged
 * at the end. The order matters: the bundle is filled under its hidden name, an item in its way
 * goes to the Trash, the bundle is renamed, and the launcher, which holds the final path, comes
 * last.
 */
#include "panels/Droplet.h"

#include "framework/CDictionaryX.h"
#include "framework/CFileX.h"
#include "framework/CMacOSApplication.h"
#include "framework/SDictionaryStorage.h"
#include "jobs/settings/CMediaAssetProcessSettingsPreset.h"
#include "panels/PanelTexts.h"
#include "toolbox/CLogFile.h"
#include "views/CPresenter.h"
#include "views/CStringsTable.h"
#include "views/HYAlert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include <cstdlib>
#include <functional>
#include <memory>

#include <sys/stat.h>

namespace {

const QString kTable("DropletMaker");
const CString kBundleSuffix(".app");
// Added to the whole bundle name, suffix included: "Mix.app" gets the launcher "Mix.app.desktop".
const CString kLauncherSuffix(".desktop");
// The signature of the bundle's PkgInfo: the package type, then the droplet's creator code.
const char kPackageType[4] = {'A', 'P', 'P', 'L'};
// Four characters packed into one number, the first in the highest byte; writeBundle() takes them
// apart by shifting, so the order in the file doesn't depend on the machine's byte order.
constexpr UInt32 kDropletCreatorCode = 'BRDr';

// Runs one file operation with error alerts held back, so that the file layer shows nothing while the
// build is under way; the build reports the failure once itself.
ResultCode sQuietly(const std::function<ResultCode()>& operation)
{
    // The previous state is put back rather than plain false because calls nest: sWriteLauncher()
    // runs inside a quiet step and calls sQuietly() itself, and alerts must still be held back
    // after its first inner call.
    bool previous = getSuppressErrorAlerts();
    setSuppressErrorAlerts(true);
    ResultCode result = operation();
    setSuppressErrorAlerts(previous);
    return result;
}

CString sPath(const CFolderX& folder, const CString& name)
{
    return folder.getURL()
        .getFilesystemURLByAppendingPathComponent(name, false)
        .getFilesystemPath(CURLX::kPathStylePOSIX);
}

CFileX sFileAt(const CString& path)
{
    return CFileX(CURLX(path, false, CURLX::kPathStylePOSIX));
}

bool sAnythingAt(const CString& path)
{
    // lstat() looks at the item itself, so a symbolic link whose target is gone still counts as
    // something in the way. A failing lstat() counts as nothing there.
    struct stat status;
    return ::lstat(path.getUTF8String().c_str(), &status) == 0;
}

bool sIsRealFolder(const CString& path)
{
    // A link to a folder gives false here, which is what keeps sRemoveBuildFolder() from walking
    // into the link's target.
    struct stat status;
    return (::lstat(path.getUTF8String().c_str(), &status) == 0) && S_ISDIR(status.st_mode);
}

// A resource as the file it is: the installation may keep resources as links to files elsewhere, and a
// link copied into the bundle would point nowhere once the bundle moves.
CFileX sResource(const char* name)
{
    CFileX resource = CMacOSApplication::getResourceFile(CString(name));
    // With a null second argument realpath() allocates the result, which has to be released with
    // free().
    char* real = ::realpath(
        resource.getURL().getFilesystemPath(CURLX::kPathStylePOSIX).getUTF8String().c_str(), nullptr);
    // The path can't be resolved, for example because the resource is absent. The unresolved file
    // is returned, so the failure shows up in the step that opens or copies it.
    if (real == nullptr)
        return resource;
    CFileX file = sFileAt(CString(real));
    std::free(real);
    return file;
}

// Removes a hidden build folder that an earlier, failed build left, with everything in it. Only our own
// build folder comes here. A symbolic link is removed itself, never followed: what it points at isn't ours.
ResultCode sRemoveBuildFolder(const CString& path)
{
    // Plain files and links, including links to folders, are removed as single items; only a real
    // folder is emptied first.
    if (!sIsRealFolder(path))
        return sFileAt(path).remove();
    CFolderX folder(CURLX(path, true, CURLX::kPathStylePOSIX));
    TPtrArray<CFolderX*> folders;
    TPtrArray<CFileX*> files;
    ResultCode result = folder.getContents(&folders, &files);
    // After a failure nothing more is removed, but both loops run to their end because the listed
    // objects belong to this function and each must be deleted.
    for (UInt32 i = 0; i < files.getCount(); i++) {
        if (result == kNoError)
            result = files[i]->remove();
        delete files[i];
    }
    for (UInt32 i = 0; i < folders.getCount(); i++) {
        // The recursion makes the real-folder test again for each entry, so a link listed among
        // the folders is removed and not entered.
        if (result == kNoError)
            result = sRemoveBuildFolder(folders[i]->getPath());
        delete folders[i];
    }
    return (result == kNoError) ? folder.remove() : result;
}

// The text of a desktop entry value: backslash, newline, tab and carriage return escaped.
QString sEscapedValue(const QString& value)
{
    QString escaped;
    for (QChar c : value) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\t')
            escaped += "\\t";
        else if (c == '\r')
            escaped += "\\r";
        else
            escaped += c;
    }
    return escaped;
}

// One argument of a desktop entry's command line: quoted, with the characters that are special inside
// quotes escaped, and "%" doubled so that it is no field code.
QString sQuotedArgument(const QString& argument)
{
    QString quoted("\"");
    for (QChar c : argument) {
        // The backslash goes in before the special character, which is itself added below: a$b
        // becomes "a\$b" and 50% becomes "50%%", both with the surrounding quotes.
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

// Writes the launcher beside the bundle, executable (desktops start only launchers marked so), through a
// hidden file renamed into place so that a launcher is there whole or not at all.
ResultCode sWriteLauncher(const CFolderX& folder, const CString& bundleName)
{
    QString bundlePath = toQString(sPath(folder, bundleName));
    QString displayName = toQString(bundleName);
    // Relies on the name ending in ".app", as writeBundle() requires: four characters are cut
    // whatever they are, so "Mix.app" is shown as "Mix".
    displayName.chop(kBundleSuffix.getLength());
    QString text = Droplet::getLauncherText(bundlePath, displayName);
    if (text.isEmpty())
        return kFileUnableToWriteError;
    CString launcherName = bundleName + kLauncherSuffix;
    // The hidden file lies in the same folder as the launcher, so giving it its final name is a
    // plain rename.
    CFileX hidden = sFileAt(sPath(folder, CString(".") + launcherName));
    std::string bytes = text.toStdString();
    ResultCode result = sQuietly([&] { return hidden.open(CFileX::kOpenModeWrite); });
    if (result == kNoError)
        result = sQuietly([&] { return hidden.write(bytes.data(), bytes.size()); });
    // Closing is tried even after a failed open or write. Its own code counts only if nothing
    // failed before, since a write error may surface as late as the close.
    ResultCode closed = sQuietly([&] { return hidden.close(); });
    if (result == kNoError)
        result = closed;
    // The permissions are set before the rename, so the launcher doesn't appear under its final
    // name without being executable.
    if (result == kNoError)
        result = sQuietly([&] { return hidden.setPermissions(0755); });
    if (result == kNoError)
        result = sQuietly([&] { return hidden.rename(launcherName); });
    // The outcome of this clean-up is dropped so that the caller gets the code of the failure that
    // led here.
    if ((result != kNoError) && hidden.exists())
        (void)sQuietly([&] { return hidden.remove(); });
    return result;
}

} // namespace

CString Droplet::getDefaultName(const CMediaAssetProcessSettings& settings)
{
    UInt32 count = CMediaAssetProcessSettingsPreset::getPresetCount();
    for (UInt32 i = 0; i < count; i++) {
        const CMediaAssetProcessSettingsPreset* preset =
            CMediaAssetProcessSettingsPreset::getPresetAtIndex(i);
        // The cast compares the settings part alone, without what the preset adds to it, such as
        // its name. The first equal preset wins.
        if ((preset != nullptr) && (static_cast<const CMediaAssetProcessSettings&>(*preset) == settings))
            return preset->getName();
    }
    return CString("untitled");
}

CString Droplet::getBundleName(const CString& chosenName)
{
    // A name that already ends in ".app" comes back unchanged, so applying this twice does no
    // harm: "Mix" and "Mix.app" both give "Mix.app".
    return chosenName.hasSuffix(kBundleSuffix) ? chosenName : chosenName + kBundleSuffix;
}

QString Droplet::getLauncherText(const QString& bundlePath, const QString& displayName)
{
    // A control character can't be written in a command line of a desktop entry.
    for (QChar c : bundlePath)
        if (c.category() == QChar::Other_Control)
            return QString();
    // The program path is escaped twice below, first as a quoted argument and then as an entry
    // value. A "$" in it thus becomes "\$" and then "\\$"; a reader undoes the two layers in the
    // opposite order. Both texts go into one arg() call, which fills the places in a single pass,
    // so a "%2" inside the display name stays as it is. "%F" is no place marker for arg() and
    // remains as the field code for the dropped files.
    QString program = bundlePath + "/Contents/MacOS/Droplet";
    return QString("[Desktop Entry]\n"
                   "Type=Application\n"
                   "Name=%1\n"
                   "Exec=%2 %F\n"
                   "Terminal=false\n"
                   "NoDisplay=true\n")
        .arg(sEscapedValue(displayName), sEscapedValue(sQuotedArgument(program)));
}

ResultCode Droplet::writeBundle(const CFolderX& folder, const CString& bundleName,
                                const CMediaAssetProcessSettings& settings)
{
    ResultCode result = kNoError;
    const char* activity = "";
    // Each step names its activity and runs quietly; the first failure ends the build.
    auto step = [&](const char* what, const std::function<ResultCode()>& operation) {
        // Returning before the activity is set keeps the name of the step that failed for the log.
        // Code between the steps still runs after a failure, so it must not rely on their success.
        if (result != kNoError)
            return;
        activity = what;
        result = sQuietly(operation);
    };

    CString buildPath = sPath(folder, CString(".") + bundleName);
    CFolderX build(CURLX(buildPath, true, CURLX::kPathStylePOSIX));
    // Tested before creating, because a build that failed earlier leaves its hidden folder behind
    // under this same name.
    if (sAnythingAt(buildPath))
        step("removing existing bundle folder", [&] { return sRemoveBuildFolder(buildPath); });
    step("creating bundle folder", [&] { return build.create(); });
    CFolderX contents(build, CString("Contents"));
    step("creating contents folder", [&] { return contents.create(); });

    CFileX infoPlist(contents, CString("Info.plist"));
    CFileX infoTemplate = sResource("DropletInfo.plist");
    CData templateData;
    // A failed step skips the closes inside later steps, so each file opened here also has a close
    // outside the steps that runs in any case.
    step("opening dest Info.plist file for writing", [&] { return infoPlist.open(CFileX::kOpenModeWrite); });
    step("opening source Info.plist file for reading",
         [&] { return infoTemplate.open(CFileX::kOpenModeRead); });
    step("reading data from source Info.plist", [&] {
        // The read reports its code through this variable and returns the data; the code is then
        // passed on as the step's result.
        UInt64 readResult = kNoError;
        templateData = infoTemplate.readData(infoTemplate.getSize(), readResult);
        return ResultCode(readResult);
    });
    (void)infoTemplate.close();
    step("writing data to dest Info.plist", [&] {
        CDictionaryX info(templateData);
        // The bundle's name is the one entry changed here, and it is stored with its ".app"
        // suffix. The other entries come from the template.
        info.setString(CString("CFBundleName"), bundleName);
        CData data = info.getPropertyListData(0);
        ResultCode written = infoPlist.write(data.getBytePtr(), data.getLength());
        // The file is closed even if the write failed, and the write's code takes precedence over
        // the close's.
        ResultCode closed = infoPlist.close();
        return (written != kNoError) ? written : closed;
    });
    (void)infoPlist.close();

    CFolderX macOS(contents, CString("MacOS"));
    step("creating MacOS folder", [&] { return macOS.create(); });
    step("copying Droplet", [&] { return CFileX(macOS, CString("Droplet")).copyFrom(sResource("Droplet")); });

    CFileX pkgInfo(contents, CString("PkgInfo"));
    step("opening PkgInfo file for writing", [&] { return pkgInfo.open(CFileX::kOpenModeWrite); });
    // The array holds four characters and no terminating zero, so its size is exactly the number
    // of bytes to write. With the creator code, PkgInfo comes to eight bytes.
    step("writing PkgInfo app signature", [&] { return pkgInfo.write(kPackageType, sizeof(kPackageType)); });
    step("writing PkgInfo Droplet creator code", [&] {
        const UInt8 creator[4] = {UInt8(kDropletCreatorCode >> 24), UInt8(kDropletCreatorCode >> 16),
                                  UInt8(kDropletCreatorCode >> 8), UInt8(kDropletCreatorCode)};
        ResultCode written = pkgInfo.write(creator, sizeof(creator));
        ResultCode closed = pkgInfo.close();
        return (written != kNoError) ? written : closed;
    });
    (void)pkgInfo.close();

    CFolderX resources(contents, CString("Resources"));
    step("creating Resources folder", [&] { return resources.create(); });
    auto copyResource = [&](const char* what, const char* name) {
        step(what, [&] { return CFileX(resources, CString(name)).copyFrom(sResource(name)); });
    };
    copyResource("copying Droplet.icns", "Droplet.icns");

    CFileX dataPlist(resources, CString("data.plist"));
    step("opening data.plist file for writing", [&] { return dataPlist.open(CFileX::kOpenModeWrite); });
    step("writing data.plist file", [&] {
        // The storage is released through dispose(), hence the custom deleter. Declared before the
        // dictionary, it outlives it, which matters because the settings are written with its
        // help.
        std::unique_ptr<SDictionaryStorage, void (*)(SDictionaryStorage*)> storage(
            SDictionaryStorage::create(), [](SDictionaryStorage* s) { s->dispose(); });
        CDictionaryX dictionary;
        dictionary.setString(CString("mainApplicationBundleIdentifier"),
                             CMacOSApplication::getBundleIdentifier());
        dictionary.setString(CString("preferencesFilename"), CString("com.halcyra.brindlewood"));
        dictionary.setDictionary(CString("settings"), settings.writeToDictionary(*storage));
        CData data = dictionary.getPropertyListData(0);
        ResultCode written = dataPlist.write(data.getBytePtr(), data.getLength());
        ResultCode closed = dataPlist.close();
        return (written != kNoError) ? written : closed;
    });
    (void)dataPlist.close();

    copyResource("copying Droplet Nib 1", "DropletAboutWindow.nib");
    copyResource("copying Droplet Nib 2", "DropletMainMenu.nib");
    copyResource("copying Droplet Strings 1", "DropletAppDelegate.strings");
    copyResource("copying Droplet Strings 2", "DropletAboutWindow.strings");

    // Only now, with the new bundle complete, does the one being replaced go: to the Trash, from where the
    // user can take it back.
    CString bundlePath = sPath(folder, bundleName);
    // Without the check of the result, a failed build would still look at the target path, though
    // the step itself would do nothing.
    if ((result == kNoError) && sAnythingAt(bundlePath))
        step("moving existing droplet to the Trash", [&] {
            CFileX existing = sFileAt(bundlePath);
            TPtrArray<CFileX*> items{&existing};
            return CFileX::moveFilesToTrash(items, nullptr);
        });
    // If this or the Trash step fails, the finished bundle stays under its hidden name, and the
    // next build of the same name clears it away.
    step("renaming droplet to provided name", [&] { return build.rename(bundleName); });
    // A failure here is returned and logged like the others, but the renamed bundle stays in
    // place.
    step("writing droplet launcher", [&] { return sWriteLauncher(folder, bundleName); });

    if (result != kNoError)
        LogErrorCode(result, CString(activity));
    return result;
}

void Droplet::makeDropletWithSettings(const CMediaAssetProcessSettings* settings, QWidget* parentWindow)
{
    if (settings == nullptr)
        return;
    DropletSavePanel panel(parentWindow, toQString(getDefaultName(*settings)));
    if (CPresenter::runModal(&panel) != QDialog::Accepted || panel.getBundlePath().isEmpty())
        return;
    // The chosen path is split into folder and name: "/home/a/Mix.app" gives "/home/a" and
    // "Mix.app".
    QFileInfo bundle(panel.getBundlePath());
    CFolderX folder(CURLX(toCString(bundle.absolutePath()), true, CURLX::kPathStylePOSIX));
    (void)writeBundle(folder, toCString(bundle.fileName()), *settings);
}

DropletSavePanel::DropletSavePanel(QWidget* parent, const QString& defaultName)
    : QFileDialog(parent, CStringsTable::getString(kTable, "savePanelTitle"))
{
    setObjectName("dropletSavePanel");
    // accept() looks for the name field among the dialog's child widgets, and those exist only in
    // Qt's own dialog, not in a native one.
    setOption(QFileDialog::DontUseNativeDialog, true);
    // The overwrite question is asked here, about the bundle itself.
    setOption(QFileDialog::DontConfirmOverwrite, true);
    setFileMode(QFileDialog::AnyFile);
    setAcceptMode(QFileDialog::AcceptSave);
    selectFile(defaultName);
}

void DropletSavePanel::accept()
{
    auto* nameField = findChild<QLineEdit*>("fileNameEdit");
    QString typed = (nameField != nullptr) ? nameField->text() : selectedFiles().value(0);
    // Returning without calling the base class leaves the dialog open, here and at the other early
    // returns.
    if (typed.isEmpty())
        return;
    // A relative name counts from the folder shown, while a typed absolute path is taken as it is.
    QFileInfo chosen(QDir::isAbsolutePath(typed) ? typed : directory().absoluteFilePath(typed));
    QString name = chosen.fileName();
    // A path ending in a slash has no file name, and "." and ".." name folders and not a new
    // bundle. The folder that is to hold the bundle must exist already.
    if (name.isEmpty() || name == "." || name == ".." || !QFileInfo(chosen.absolutePath()).isDir())
        return;
    QString bundlePath =
        QDir(chosen.absolutePath()).absoluteFilePath(toQString(Droplet::getBundleName(toCString(name))));
    QFileInfo bundle(bundlePath);
    // exists() follows links, so a link with a missing target needs the second test.
    if (bundle.exists() || bundle.isSymLink()) {
        UInt32 answer = HYAlert::showAppModal(HYAlert::kStyleWarning, SAlertKeys::fromStem(kTable, "replace"),
                                              {{"<FILENAME>", bundle.fileName()}});
        if (answer != 0)
            return;
    }
    // Set only on the way to acceptance; until then the path stays empty, which
    // makeDropletWithSettings() also checks for.
    mBundlePath = bundlePath;
    // Goes straight to QDialog, past QFileDialog::accept(), which would open a typed name that is
    // an existing folder.
    QDialog::accept();
}
