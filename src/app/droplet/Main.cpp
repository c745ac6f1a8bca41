// The droplet's program: it is copied into every droplet bundle as Contents/MacOS/Droplet and started,
// by the launcher beside the bundle, with the files and folders dropped on it. It hands them to the
// application, together with the process settings the droplet carries (Contents/Resources/data.plist),
// as a rapid convert with given settings, starting the application when none runs. It has no window of
// its own: what goes wrong is said on standard error and, where there is a display, in an alert.
#include "framework/CDictionaryX.h"
#include "platform/ApplicationBundle.h"
#include "platform/RunningPrograms.h"
#include "platform/SingleInstance.h"
#include "views/CStringsTable.h"

#include <QApplication>
#include <QMessageBox>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The command of a rapid convert with the settings given as parameter data.
const char* const kRapidConvertWithSettingsCommand = "Rapid Convert Use Settings";
const char* const kApplicationProgram = "brindlewood";

QString sText(const char* key)
{
    return CStringsTable::getString("DropletAppDelegate", QString::fromLatin1(key));
}

// Says what went wrong: on standard error always, in an alert when there is a display to show one on.
int sReport(int argc, char** argv, const QString& message, int status)
{
    std::fprintf(stderr, "Droplet: %s\n", message.toLocal8Bit().constData());
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (((x11 != nullptr) && (*x11 != 0)) || ((wayland != nullptr) && (*wayland != 0))) {
        QApplication application(argc, argv);
        QMessageBox::warning(nullptr, QString(), message);
    }
    return status;
}

std::string sWorkingFolder()
{
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

} // namespace

int main(int argc, char** argv)
{
    // The bundle's own resources: its texts and the settings it carries.
    std::string executableFolder = platform::getExecutableFolderPath();
    std::string resources = executableFolder + "/../Resources";
    platform::setResourceFolderPath(resources);

    platform::SInstanceRequest request;
    request.mKind = platform::EInstanceRequestKind::kCommand;
    request.mCommand = kRapidConvertWithSettingsCommand;
    std::string workingFolder = sWorkingFolder();
    for (int i = 1; i < argc; i++)
        request.mURLs.push_back(platform::fileURLTextForArgument(argv[i], workingFolder));
    if (request.mURLs.empty())
        return sReport(argc, argv, sText("noFilesMessage"), 0);

    std::string dataPath = resources + "/data.plist";
    std::ifstream stream(dataPath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    CDictionaryX data(CData(bytes.data(), UInt32(bytes.size())));
    if (data.getValueType(CString("settings")) != kDictionaryValueTypeDictionary)
        return sReport(argc, argv, sText("noSettingsMessage").arg(QString::fromStdString(dataPath)), 1);
    CData settings = data.getDictionary(CString("settings")).getPropertyListData(0);
    request.mParameterData =
        std::string(static_cast<const char*>(settings.getBytePtr()), size_t(settings.getLength()));

    // A running application takes the files as they are; only starting one needs its program.
    std::string application = platform::findProgram(kApplicationProgram);
    std::string error;
    if (application.empty()) {
        platform::EHandOverResult handedOver = platform::handOverToRunningInstance(request, &error);
        if (handedOver == platform::EHandOverResult::kHandedOver)
            return 0;
        QString reason = (handedOver == platform::EHandOverResult::kFailed)
                             ? sText("applicationNotReachedMessage").arg(QString::fromStdString(error))
                             : sText("applicationNotStartedMessage").arg(kApplicationProgram);
        return sReport(argc, argv, reason, 1);
    }
    if (!platform::handOverOrStartInstance(request, application, &error))
        return sReport(argc, argv, sText("applicationNotReachedMessage").arg(QString::fromStdString(error)),
                       1);
    return 0;
}
