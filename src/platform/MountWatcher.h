// Watching the mount table: a procedure runs on the main thread whenever a file system was mounted or
// unmounted (a volume plugged in or taken away, a network share connected). The kernel reports a change
// of /proc/self/mountinfo as an exceptional condition on its descriptor, which the main loop watches; no
// polling. It can't tell a mount from an unmount: whoever is told looks at the folders it cares about.
#pragma once

namespace platform {

class CMountWatcherObject;

class CMountWatcher
{
public:
    using Proc = void (*)(void* userData);

    // Created and destroyed on the main thread, with the application in place. Without a readable mount
    // table the watcher stays silent.
    CMountWatcher(Proc proc, void* userData);
    CMountWatcher(const CMountWatcher&) = delete;
    CMountWatcher& operator=(const CMountWatcher&) = delete;
    ~CMountWatcher();

    // Whether the mount table is being watched.
    bool isWatching() const;

    // The path of the watched table; tests point it at a file of their own before making a watcher.
    static void setMountTablePath(const char* path);

private:
    CMountWatcherObject* mObject;
};

} // namespace platform
