#include "ThreadUse.h"

#include "ScratchHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<int> sNextCreationError{0};
std::atomic<unsigned long> sCreated{0};

// In a death-test child: the file whose presence tells the parent that the child started a thread. Set
// before the child's tests run, when the process has no thread of its own yet.
std::string sParentMark;
std::atomic<bool> sMarksParent{false};

std::string sMarkOf(pid_t process)
{
    return testenvironment::CScratchHome::path() + "/thread-use-" + std::to_string(process);
}

void sMarkParent()
{
    static std::atomic<bool> marked{false};
    if (marked.exchange(true))
        return;
    const int descriptor = ::open(sParentMark.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor >= 0)
        ::close(descriptor);
}

} // namespace

// The sanitizer's own pthread_create, which makes its record of each new thread. clang links the sanitizer
// runtimes into the executable, where the definition below takes the place of theirs: theirs is called by
// this name. With shared runtimes (GCC's), the definition after ours is theirs.
extern "C" int __interceptor_pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                                            void* (*body)(void*), void* argument) __attribute__((weak));

// Every thread the process starts (ours, the standard library's, Qt's, the codecs') comes through here: the
// executables are linked with -rdynamic, so this definition comes before the C library's and the
// sanitizers'.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*),
                              void* argument) noexcept
{
    if (int error = sNextCreationError.exchange(0))
        return error;
    sCreated++;
    if (sMarksParent.load())
        sMarkParent();
    if (__interceptor_pthread_create != nullptr)
        return __interceptor_pthread_create(thread, attributes, body, argument);
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static Create sCreate = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    return sCreate(thread, attributes, body, argument);
}

namespace {

// How often each thread of the process but the calling one has been switched in, by its ID. A thread that
// waits and is never woken keeps its count.
std::map<long, unsigned long> sOtherThreadsSwitches()
{
    std::map<long, unsigned long> switches;
    const long self = long(::syscall(SYS_gettid));
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr)
        return switches;
    while (const dirent* entry = ::readdir(tasks)) {
        const long id = std::atol(entry->d_name);
        if ((id <= 0) || (id == self))
            continue;
        std::ifstream status("/proc/self/task/" + std::string(entry->d_name) + "/status");
        std::string line;
        unsigned long count = 0;
        bool read = false;
        while (std::getline(status, line))
            if ((line.rfind("voluntary_ctxt_switches:", 0) == 0) ||
                (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)) {
                count += std::strtoul(line.c_str() + line.find(':') + 1, nullptr, 10);
                read = true;
            }
        // A thread that ended since the folder was listed is left out, as if listed after.
        if (read)
            switches[id] = count;
    }
    ::closedir(tasks);
    return switches;
}

// The test files of the list, relative to tests/ (BRINDLEWOOD_THREAD_FREE_TESTS names it).
std::set<std::string> sThreadFreeFiles()
{
    std::set<std::string> files;
#ifdef BRINDLEWOOD_THREAD_FREE_TESTS
    std::ifstream list(BRINDLEWOOD_THREAD_FREE_TESTS);
    std::string line;
    while (std::getline(list, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string file;
        if (words >> file)
            files.insert(file);
    }
#endif
    return files;
}

// A test file's path relative to tests/, as the list names it: __FILE__ is absolute in every build.
std::string sRelative(const char* file)
{
    const std::string path = (file != nullptr) ? file : "";
    const std::string marker = "/tests/";
    const size_t at = path.rfind(marker);
    return (at == std::string::npos) ? path : path.substr(at + marker.size());
}

class CThreadUseListener : public testing::EmptyTestEventListener
{
public:
    CThreadUseListener() : mThreadFree(sThreadFreeFiles())
    {
        if (const char* folder = std::getenv("BRINDLEWOOD_THREAD_USE_REPORT"); (folder != nullptr) && *folder)
            mReport = std::string(folder) + "/" + std::to_string(::getpid());
    }

    void OnTestStart(const testing::TestInfo&) override
    {
        ::unlink(sMarkOf(::getpid()).c_str());
        mCreated = sCreated.load();
        mSwitches = sOtherThreadsSwitches();
    }

    void OnTestEnd(const testing::TestInfo& info) override
    {
        const std::string use = useOfThreads();
        const std::string file = sRelative(info.file());
        if (!mReport.empty()) {
            std::ofstream report(mReport, std::ios::app);
            report << program_invocation_short_name << '\t' << file << '\t' << info.test_suite_name() << '.'
                   << info.name() << '\t' << (use.empty() ? "none" : use) << '\n';
        }
        if (!use.empty() && (mThreadFree.count(file) != 0))
            ADD_FAILURE() << "This test " << use << ", but tests/thread-free-tests.txt lists " << file
                          << " as a file whose tests run no thread: take it off the list, so that the "
                             "ThreadSanitizer pass (make test-threads) builds and runs it.";
    }

private:
    // How the test used a thread, or empty when it didn't.
    std::string useOfThreads()
    {
        const std::string mark = sMarkOf(::getpid());
        if (::access(mark.c_str(), F_OK) == 0) {
            ::unlink(mark.c_str());
            return "started a thread in its death-test child";
        }
        if (sCreated.load() != mCreated)
            return "started a thread";
        const std::map<long, unsigned long> now = sOtherThreadsSwitches();
        for (const auto& [thread, switches] : mSwitches) {
            const auto found = now.find(thread);
            if (found == now.end())
                return "ran while a thread of an earlier test ended";
            if (found->second != switches)
                return "ran while a thread of an earlier test woke";
        }
        for (const auto& entry : now)
            if (mSwitches.count(entry.first) == 0)
                return "started a thread";
        return std::string();
    }

    const std::set<std::string> mThreadFree;
    std::string mReport;
    unsigned long mCreated = 0;
    std::map<long, unsigned long> mSwitches;
};

} // namespace

namespace threaduse {

void failNextThreadCreation(int error)
{
    sNextCreationError = error;
}

void installListener(bool deathTestChild)
{
    if (deathTestChild) {
        sParentMark = sMarkOf(::getppid());
        sMarksParent = true;
        return;
    }
    testing::UnitTest::GetInstance()->listeners().Append(new CThreadUseListener);
}

} // namespace threaduse
