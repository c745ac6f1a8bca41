#include "platform/MountWatcher.h"

#include <QObject>
#include <QSocketNotifier>

#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

std::string& sMountTablePath()
{
    static std::string sPath = "/proc/self/mountinfo";
    return sPath;
}

} // namespace

class CMountWatcherObject : public QObject
{
public:
    CMountWatcherObject(CMountWatcher::Proc proc, void* userData) : mProc(proc), mUserData(userData)
    {
        mDescriptor = ::open(sMountTablePath().c_str(), O_RDONLY | O_CLOEXEC);
        if (mDescriptor < 0)
            return;
        // The kernel marks the table's descriptor with POLLPRI | POLLERR after each change, once per
        // change: the poll itself takes the mark away, so nothing needs to be read.
        mNotifier = new QSocketNotifier(mDescriptor, QSocketNotifier::Exception, this);
        QObject::connect(mNotifier, &QSocketNotifier::activated, this, [this] { mProc(mUserData); });
    }
    ~CMountWatcherObject() override
    {
        delete mNotifier;
        if (mDescriptor >= 0)
            ::close(mDescriptor);
    }

    bool isWatching() const { return mNotifier != nullptr; }

private:
    CMountWatcher::Proc mProc;
    void* mUserData;
    int mDescriptor = -1;
    QSocketNotifier* mNotifier = nullptr;
};

CMountWatcher::CMountWatcher(Proc proc, void* userData) : mObject(new CMountWatcherObject(proc, userData)) {}

CMountWatcher::~CMountWatcher()
{
    delete mObject;
}

bool CMountWatcher::isWatching() const
{
    return mObject->isWatching();
}

void CMountWatcher::setMountTablePath(const char* path)
{
    sMountTablePath() = path;
}

} // namespace platform
