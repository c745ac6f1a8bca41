#include "platform/Workspace.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include <cerrno>
#include <csignal>
#include <set>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// How long the file manager may take to answer before its folders are opened instead.
constexpr int kFileManagerTimeout = 3000;

QString sQPath(const char* path)
{
    return QFile::decodeName(QByteArray(path));
}

std::string sFileURL(const std::string& path)
{
    return QUrl::fromLocalFile(sQPath(path.c_str())).toEncoded().toStdString();
}

std::string sFolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return (slash == 0) ? std::string("/") : path.substr(0, slash);
}

// Whether the path lies in the "files" folder of a trash: the home trash, or a trash at the top of a
// file system (".Trash/<uid>" or ".Trash-<uid>").
bool sIsInATrash(const QString& pathInTrash)
{
    QFileInfo info(pathInTrash);
    if (!info.isAbsolute())
        return false;
    QDir filesFolder = info.absoluteDir();
    if (filesFolder.dirName() != QStringLiteral("files"))
        return false;
    QString trash = QDir::cleanPath(filesFolder.absolutePath() + QStringLiteral("/.."));
    QString homeTrash =
        QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash");
    if (trash == homeTrash)
        return true;
    QString uid = QString::number(::getuid());
    QString name = QFileInfo(trash).fileName();
    if (name == QStringLiteral(".Trash-") + uid)
        return true;
    return (name == uid) &&
           (QFileInfo(QFileInfo(trash).absolutePath()).fileName() == QStringLiteral(".Trash"));
}

// Moves a file that was "trashed" into some other folder back to where it was, with the record and the
// folders made for it.
void sUndoMisplacedTrashing(const QString& pathInTrash, const QString& originalPath)
{
    QFileInfo info(pathInTrash);
    QDir filesFolder = info.absoluteDir();
    QString base = QDir::cleanPath(filesFolder.absolutePath() + QStringLiteral("/.."));
    if (::rename(QFile::encodeName(pathInTrash).constData(), QFile::encodeName(originalPath).constData()) !=
        0)
        return;
    QFile::remove(base + QStringLiteral("/info/") + info.fileName() + QStringLiteral(".trashinfo"));
    QDir(base).rmdir(QStringLiteral("info"));
    QDir(base).rmdir(QStringLiteral("files"));
}

bool sShowItemsInFileManager(const std::vector<std::string>& paths)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;

    QStringList urls;
    for (const std::string& path : paths)
        urls.append(QString::fromStdString(sFileURL(path)));
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                       "org.freedesktop.FileManager1", "ShowItems");
    call << urls << QString();
    QDBusMessage reply = bus.call(call, QDBus::Block, kFileManagerTimeout);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

bool moveToTrash(const char* path, int& error)
{
    // The trash answers only whether it worked: ask the file system first, so that a missing or
    // unreachable file gives its own error number.
    struct stat status;
    if (::lstat(path, &status) != 0) {
        error = errno;
        return false;
    }
    errno = 0;
    QString pathInTrash;
    if (!QFile::moveToTrash(sQPath(path), &pathInTrash)) {
        error = (errno != 0) ? errno : EIO;
        return false;
    }
    // When the trash folder can't be made, the trash has been seen to move the file into "files" of the
    // current folder and report success. Anything that didn't land in a trash goes back where it was.
    if (!sIsInATrash(pathInTrash)) {
        sUndoMisplacedTrashing(pathInTrash, sQPath(path));
        error = EIO;
        return false;
    }
    error = 0;
    return true;
}

bool startProgram(const std::vector<std::string>& arguments, int& error, int* processIdentifier)
{
    if (arguments.empty()) {
        error = EINVAL;
        return false;
    }
    std::vector<char*> argumentVector;
    for (const std::string& argument : arguments)
        argumentVector.push_back(const_cast<char*>(argument.c_str()));
    argumentVector.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signalSet;
    sigemptyset(&signalSet);
    posix_spawnattr_setsigmask(&attributes, &signalSet);
    sigfillset(&signalSet);
    posix_spawnattr_setsigdefault(&attributes, &signalSet);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);

    pid_t child;
    int result =
        ::posix_spawnp(&child, argumentVector[0], &actions, &attributes, argumentVector.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        error = result;
        return false;
    }

    // Collects the program's exit status whenever it ends, so that it leaves no zombie behind.
    std::thread([child]() {
        int status;
        while ((::waitpid(child, &status, 0) < 0) && (errno == EINTR)) {
        }
    }).detach();
    if (processIdentifier != nullptr)
        *processIdentifier = child;
    error = 0;
    return true;
}

bool openLocation(const char* path, int& error)
{
    return startProgram({"xdg-open", sFileURL(path)}, error);
}

void revealItems(const std::vector<std::string>& paths)
{
    if (paths.empty() || sShowItemsInFileManager(paths))
        return;

    std::set<std::string> folders;
    for (const std::string& path : paths) {
        std::string folder = sFolderOf(path);
        if (folders.insert(folder).second) {
            int error;
            openLocation(folder.c_str(), error);
        }
    }
}

} // namespace platform
