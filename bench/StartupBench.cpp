// Launching the built application as a person does, on a virtual X server of the benchmark's own (Xvfb),
// each launch with fresh settings, data, state and cache folders (the licence taken as accepted), and timing
// it from the launch to the first window mapped (the splash) and to the search window shown, with a
// database of one empty library (/0: nothing to load, so the splash's minimum time decides) and with the
// database of 100,000 assets that database_bench loads (/1). The peer, launched between each two of ours
// on the same display with the same fresh folders, is a minimal Qt Widgets program of ours
// (startup/MinimalWindow.cpp) that shows one window; with 100,000 assets the headless load of the same
// file (the database's read and nothing else, in this process) is timed between the launches too. Each
// side is reported by its best run:
//   first/minimal   the first window against the minimal program's window, at most 2;
//   search_ms       the search window; empty, at most the splash's 3 s minimum and half a second;
//   search/target   with 100,000 assets, the search window over the minimal program's time and 1.25 times
//                   the headless load, at most 1;
//   rss_MB          the resident memory of the running application once it has settled after the search
//                   window is shown.
// The windows are told apart by what the program says of them to the X server: its process ID
// (_NET_WM_PID) and the window type (_NET_WM_WINDOW_TYPE: the splash, then a normal window).
#include "framework/CFileX.h"
#include "framework/CURLX.h"
#include "library/CDatabase.h"
#include "library/CMediaAssetLibrary.h"
#include "toolbox/CFile.h"
#include "toolbox/CFilesystemPath.h"
#include "toolbox/CLogFile.h"

#include "BenchDatabase.h"
#include "BenchSandbox.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// How long a launch may take before the run is given up.
constexpr auto kLaunchLimit = std::chrono::seconds(120);
// The empty database's search window: the splash's minimum time and half a second.
constexpr double kEmptySearchWindowTargetSeconds = 3.0 + 0.5;

std::string& sFolder()
{
    static std::string sPath;
    return sPath;
}

double sSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void sKeepBest(double& best, double seconds)
{
    if ((best == 0) || (seconds < best))
        best = seconds;
}

// A child process of ours, killed and reaped when it goes.
class CChild
{
public:
    CChild() = default;
    CChild(const CChild&) = delete;
    CChild& operator=(const CChild&) = delete;
    ~CChild() { end(); }

    // Starts the program with the arguments and the environment; false when it could not be started.
    bool start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
               int keepDescriptor = -1)
    {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& variable : environment)
            envp.push_back(const_cast<char*>(variable.c_str()));
        envp.push_back(nullptr);
        mPID = ::fork();
        if (mPID == 0) {
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            for (int descriptor = 3; descriptor < 1024; descriptor++)
                if (descriptor != keepDescriptor)
                    ::close(descriptor);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        return mPID > 0;
    }
    pid_t pid() const { return mPID; }
    bool isRunning() const { return (mPID > 0) && (::waitpid(mPID, nullptr, WNOHANG) == 0); }
    void end()
    {
        if (mPID <= 0)
            return;
        ::kill(mPID, SIGKILL);
        ::waitpid(mPID, nullptr, 0);
        mPID = -1;
    }

private:
    pid_t mPID = -1;
};

std::string sFindProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::string();
}

// An X server of this run alone, on the first free display, ended with the run.
class CVirtualDisplay
{
public:
    bool start()
    {
        std::string program = sFindProgram("Xvfb");
        int displayPipe[2];
        if (program.empty() || (::pipe(displayPipe) != 0))
            return false;
        // Without -noreset the server starts over whenever its last client goes (between two launches),
        // and a connection made meanwhile is refused.
        bool started = mServer.start({program, "-displayfd", std::to_string(displayPipe[1]), "-nolisten",
                                      "tcp", "-noreset", "-screen", "0", "1280x1024x24"},
                                     {"PATH=/usr/bin:/bin"}, displayPipe[1]);
        ::close(displayPipe[1]);
        std::string number;
        char character = 0;
        // The server writes its display's number once it takes connections.
        while (started && (::read(displayPipe[0], &character, 1) == 1) && (character != '\n'))
            number += character;
        ::close(displayPipe[0]);
        if (number.empty())
            return false;
        mName = ":" + number;
        return true;
    }
    const std::string& name() const { return mName; }

private:
    CChild mServer;
    std::string mName;
};

// The top-level windows mapped on the display, as the X server reports them.
class CMapWatcher
{
public:
    enum class EType { kAny, kSplash, kNormal };

    bool connect(const std::string& display)
    {
        mConnection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(mConnection) != 0)
            return false;
        mRoot = xcb_setup_roots_iterator(xcb_get_setup(mConnection)).data->root;
        uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(mConnection, mRoot, XCB_CW_EVENT_MASK, &mask);
        mPIDAtom = atom("_NET_WM_PID");
        mTypeAtom = atom("_NET_WM_WINDOW_TYPE");
        mSplashAtom = atom("_NET_WM_WINDOW_TYPE_SPLASH");
        mNormalAtom = atom("_NET_WM_WINDOW_TYPE_NORMAL");
        xcb_flush(mConnection);
        return true;
    }
    ~CMapWatcher()
    {
        if (mConnection != nullptr)
            xcb_disconnect(mConnection);
    }

    // Waits until a window of the process is mapped (of the type, unless any will do), and answers when
    // that was seen; nothing when the process ended or the limit passed first. The type of the window seen
    // first by the process is kept.
    std::optional<Clock::time_point> waitForMap(const CChild& process, EType type)
    {
        Clock::time_point limit = Clock::now() + kLaunchLimit;
        while (Clock::now() < limit) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(mConnection)) {
                Clock::time_point seen = Clock::now();
                bool wanted = false;
                if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                    auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                    if (!map->override_redirect || (type == EType::kAny))
                        wanted = isWanted(map->window, process.pid(), type);
                }
                std::free(event);
                if (wanted)
                    return seen;
            }
            if (!process.isRunning() || (xcb_connection_has_error(mConnection) != 0))
                return std::nullopt;
            pollfd descriptor{xcb_get_file_descriptor(mConnection), POLLIN, 0};
            ::poll(&descriptor, 1, 100);
        }
        return std::nullopt;
    }
    EType firstType() const { return mFirstType; }
    void forgetFirst() { mFirstSeen = false; }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            mConnection, xcb_intern_atom(mConnection, 0, UInt16(std::strlen(name)), name), nullptr);
        xcb_atom_t value = (reply != nullptr) ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    // The first item of a 32-bit property of the window, or 0.
    uint32_t property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            mConnection, xcb_get_property(mConnection, 0, window, name, type, 0, 1), nullptr);
        uint32_t value = 0;
        if ((reply != nullptr) && (reply->format == 32) && (xcb_get_property_value_length(reply) >= 4))
            std::memcpy(&value, xcb_get_property_value(reply), 4);
        std::free(reply);
        return value;
    }

    bool isWanted(xcb_window_t window, pid_t pid, EType type)
    {
        if (property(window, mPIDAtom, XCB_ATOM_CARDINAL) != uint32_t(pid))
            return false;
        uint32_t windowType = property(window, mTypeAtom, XCB_ATOM_ATOM);
        EType seen = (windowType == mSplashAtom)   ? EType::kSplash
                     : (windowType == mNormalAtom) ? EType::kNormal
                                                   : EType::kAny;
        if (!mFirstSeen) {
            mFirstSeen = true;
            mFirstType = seen;
        }
        return (type == EType::kAny) || (seen == type);
    }

    xcb_connection_t* mConnection = nullptr;
    xcb_window_t mRoot = 0;
    xcb_atom_t mPIDAtom = XCB_ATOM_NONE;
    xcb_atom_t mTypeAtom = XCB_ATOM_NONE;
    xcb_atom_t mSplashAtom = XCB_ATOM_NONE;
    xcb_atom_t mNormalAtom = XCB_ATOM_NONE;
    bool mFirstSeen = false;
    EType mFirstType = EType::kAny;
};

CVirtualDisplay& sDisplay()
{
    static CVirtualDisplay sServer;
    return sServer;
}

// The database files the launches start from: one empty library, and the 100,000 assets.
std::string sDatabasePath(int kind)
{
    return sFolder() + (kind == 0 ? "/empty.hydb" : "/assets.hydb");
}

CFileX sFileX(const std::string& path)
{
    return CFileX(CURLX(CString(path), false, CURLX::kPathStylePOSIX));
}

bool sSaveDatabases()
{
    CDatabase::resetForTesting();
    CDictionaryX dictionary;
    dictionary.setString(CString("name"), CString("Sounds"));
    dictionary.setString(CString("locationPath"), CString(sFolder() + "/Sounds"));
    CDatabase::newMediaAssetLibrary(dictionary, 0);
    CDatabase::exportDatabaseToFile(sFileX(sDatabasePath(0)));
    CDatabase::waitUntilIdle();
    benchdatabase::sBuildDatabase(sFolder());
    CDatabase::exportDatabaseToFile(sFileX(sDatabasePath(1)));
    CDatabase::waitUntilIdle();
    CDatabase::resetForTesting();
    return std::filesystem::exists(sDatabasePath(0)) && std::filesystem::exists(sDatabasePath(1));
}

// Fresh folders for one launch, with the licence accepted and, when given, the database; answers the
// environment the program runs in.
std::vector<std::string> sFreshEnvironment(const std::string& databasePath)
{
    static int sLaunch = 0;
    std::string home = sFolder() + "/launch-" + std::to_string(++sLaunch);
    std::filesystem::remove_all(home);
    for (const char* folder : {"config/Halcyra", "data/Halcyra", "state", "cache", "runtime"})
        std::filesystem::create_directories(home + "/" + folder);
    std::filesystem::permissions(home + "/runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    std::ofstream(home + "/config/Halcyra/" BRINDLEWOOD_APPLICATION_ID ".plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict><key>licenseAgreementVersion5.6.1Viewed</key>"
           "<integer>1</integer></dict></plist>\n";
    if (!databasePath.empty())
        std::filesystem::copy_file(databasePath, home + "/data/Halcyra/Asset Database.hydb");

    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; variable++) {
        std::string text(*variable);
        std::string name = text.substr(0, text.find('='));
        if ((name.rfind("XDG_", 0) != 0) && (name.rfind("QT_", 0) != 0) && (name != "HOME") &&
            (name != "DISPLAY") && (name != "WAYLAND_DISPLAY"))
            environment.push_back(text);
    }
    environment.push_back("HOME=" + home);
    environment.push_back("XDG_CONFIG_HOME=" + home + "/config");
    environment.push_back("XDG_DATA_HOME=" + home + "/data");
    environment.push_back("XDG_STATE_HOME=" + home + "/state");
    environment.push_back("XDG_CACHE_HOME=" + home + "/cache");
    environment.push_back("XDG_RUNTIME_DIR=" + home + "/runtime");
    environment.push_back("DISPLAY=" + sDisplay().name());
    environment.push_back("QT_QPA_PLATFORM=xcb");
    return environment;
}

// The process's processor time so far in clock ticks, or -1 once it is gone.
long sProcessorTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return -1;
    // The fields after the command (which may hold blanks) from the third on; user and system time are
    // the 14th and 15th.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int number = 3; (number <= 15) && (fields >> field); number++)
        if (number >= 14)
            ticks += std::atol(field.c_str());
    return ticks;
}

// The resident memory in megabytes once the process has settled (no processor time for a while, at most
// ten seconds after the call), 0 when it ended.
double sSettledResidentMegabytes(pid_t pid)
{
    long last = sProcessorTicks(pid);
    int quiet = 0;
    for (int round = 0; (round < 100) && (quiet < 3) && (last >= 0); round++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        long now = sProcessorTicks(pid);
        quiet = (now == last) ? quiet + 1 : 0;
        last = now;
    }
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return double(std::atol(line.c_str() + 6)) / 1024;
    return 0;
}

// One launch of the minimal program: the seconds to its window, 0 when it did not show one.
double sLaunchMinimal(CMapWatcher& watcher)
{
    std::vector<std::string> environment = sFreshEnvironment(std::string());
    CChild program;
    watcher.forgetFirst();
    Clock::time_point start = Clock::now();
    if (!program.start({MINIMAL_WINDOW_EXECUTABLE}, environment))
        return 0;
    std::optional<Clock::time_point> shown = watcher.waitForMap(program, CMapWatcher::EType::kAny);
    return shown ? std::chrono::duration<double>(*shown - start).count() : 0;
}

struct SLaunch
{
    double mFirstWindow = 0;
    double mSearchWindow = 0;
    double mResidentMegabytes = 0;
    const char* mError = nullptr;
};

SLaunch sLaunchApplication(CMapWatcher& watcher, int kind)
{
    std::vector<std::string> environment = sFreshEnvironment(sDatabasePath(kind));
    SLaunch launch;
    CChild program;
    watcher.forgetFirst();
    Clock::time_point start = Clock::now();
    if (!program.start({BRINDLEWOOD_EXECUTABLE}, environment)) {
        launch.mError = "the application could not be started";
        return launch;
    }
    std::optional<Clock::time_point> first = watcher.waitForMap(program, CMapWatcher::EType::kAny);
    if (!first || (watcher.firstType() != CMapWatcher::EType::kSplash)) {
        launch.mError = first ? "the first window was not the splash" : "the application showed no window";
        return launch;
    }
    std::optional<Clock::time_point> search = watcher.waitForMap(program, CMapWatcher::EType::kNormal);
    if (!search) {
        launch.mError = "the application showed no search window";
        return launch;
    }
    launch.mFirstWindow = std::chrono::duration<double>(*first - start).count();
    launch.mSearchWindow = std::chrono::duration<double>(*search - start).count();
    launch.mResidentMegabytes = sSettledResidentMegabytes(program.pid());
    return launch;
}

// The database's read of the file in this process, nothing shown.
double sHeadlessLoad(int kind)
{
    CDatabase::resetForTesting();
    Clock::time_point start = Clock::now();
    CDatabase::startRead(sFileX(sDatabasePath(kind)), false);
    CDatabase::waitUntilIdle();
    double seconds = sSince(start);
    CDatabase::resetForTesting();
    return seconds;
}

void BM_Startup(benchmark::State& state)
{
    int kind = int(state.range(0));
    CMapWatcher watcher;
    if (!watcher.connect(sDisplay().name())) {
        state.SkipWithError("no connection to the virtual display");
        return;
    }
    double minimal = 0, first = 0, search = 0, headless = 0, resident = 0;
    for (auto _ : state) {
        double peer = sLaunchMinimal(watcher);
        if (peer == 0) {
            state.SkipWithError("the minimal program showed no window");
            return;
        }
        sKeepBest(minimal, peer);
        SLaunch launch = sLaunchApplication(watcher, kind);
        if (launch.mError != nullptr) {
            state.SkipWithError(launch.mError);
            return;
        }
        sKeepBest(first, launch.mFirstWindow);
        sKeepBest(search, launch.mSearchWindow);
        resident = launch.mResidentMegabytes;
        if (kind == 1)
            sKeepBest(headless, sHeadlessLoad(kind));
    }
    state.counters["minimal_ms"] = minimal * 1000;
    state.counters["first_ms"] = first * 1000;
    state.counters["first/minimal"] = first / minimal;
    state.counters["search_ms"] = search * 1000;
    state.counters["rss_MB"] = resident;
    double target = kEmptySearchWindowTargetSeconds;
    if (kind == 1) {
        state.counters["headless_ms"] = headless * 1000;
        target = minimal + 1.25 * headless;
    }
    state.counters["target_ms"] = target * 1000;
    state.counters["search/target"] = search / target;
    state.SetLabel(kind == 0 ? "an empty library" : std::to_string(benchdatabase::sAssetCount()) + " assets");
}
BENCHMARK(BM_Startup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // The launches' folders, the databases and this process's own settings go to a folder of this run.
    std::string folder = benchsandbox::makeSandbox("startup-bench");
    if (folder.empty())
        return 1;
    sFolder() = folder;
    setLogFile(CLogFile(CFile(CFilesystemPath(CString(folder + "/bench.log")))));
    // The database's threads hand their work to the main thread.
    QCoreApplication application(argc, argv);
    int result = 0;
    if (!sDisplay().start()) {
        std::fprintf(stderr, "startup_bench: Xvfb could not be started\n");
        result = 1;
    } else if (!sSaveDatabases()) {
        std::fprintf(stderr, "startup_bench: the databases could not be saved\n");
        result = 1;
    } else {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    CDatabase::resetForTesting();
    std::filesystem::remove_all(folder);
    return result;
}
