#include "platform/FileSnapshot.h"

#include "platform/MirroredMemory.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A lease's life: a free slot is claimed while the lease is taken and the file mapped; the signal handler
// turns a leased slot into a copied one (its bytes now our own, the lease given up); closing waits for a
// copy under way and frees the slot.
enum ESlotState : int {
    kSlotFree,
    kSlotOpening,
    kSlotLeased,
    kSlotCopying,
    kSlotCopied,
    kSlotClosing,
};

struct SLeaseSlot
{
    std::atomic<int> mState{kSlotFree};
    int mDescriptor = -1;
    unsigned char* mAddress = nullptr;
    std::size_t mMappedLength = 0;
};

// The signal handler can take no lock and allocate nothing: it walks a fixed table. More snapshots at once
// than this are read into memory instead.
constexpr int kSlotCount = 64;
SLeaseSlot sSlots[kSlotCount];
struct sigaction sPreviousAction;

std::size_t sRoundUpToPages(std::size_t length)
{
    std::size_t page = getPageSize();
    return (length + page - 1) / page * page;
}

// The slot's mapped bytes become a copy in anonymous memory at the same addresses (one mremap replaces
// the file's pages whole, so a reader on another thread sees either, with the same bytes), then the lease
// goes and the waiting writer goes on. Were there no memory for the copy, the lease is given up all the
// same: held, it would only make the writer wait for the system to break it.
void sCopyAndRelease(SLeaseSlot& slot)
{
    void* copy =
        ::mmap(nullptr, slot.mMappedLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (copy != MAP_FAILED) {
        std::memcpy(copy, slot.mAddress, slot.mMappedLength);
        (void)::mprotect(copy, slot.mMappedLength, PROT_READ);
        if (::mremap(copy, slot.mMappedLength, slot.mMappedLength, MREMAP_MAYMOVE | MREMAP_FIXED,
                     slot.mAddress) == MAP_FAILED)
            ::munmap(copy, slot.mMappedLength);
    }
    (void)::fcntl(slot.mDescriptor, F_SETLEASE, F_UNLCK);
}

// Copies the slot's bytes when its lease is being broken; answers whether it did.
bool sServiceSlot(SLeaseSlot& slot)
{
    int expected = kSlotLeased;
    if (!slot.mState.compare_exchange_strong(expected, kSlotCopying, std::memory_order_acquire))
        return false;
    // A lease being broken reads as the kind it is going down to; one the system already took away reads
    // as none. Either way the file may change from now on.
    if (::fcntl(slot.mDescriptor, F_GETLEASE) == F_RDLCK) {
        slot.mState.store(kSlotLeased, std::memory_order_release);
        return false;
    }
    sCopyAndRelease(slot);
    slot.mState.store(kSlotCopied, std::memory_order_release);
    return true;
}

// SIGIO tells of a lease being broken but, not being queued, may stand for several: every leased slot is
// looked at. A SIGIO that was none of ours goes to the handler there was before.
void sOnLeaseBreak(int signal, siginfo_t* info, void* context)
{
    int savedErrno = errno;
    bool ours = false;
    for (SLeaseSlot& slot : sSlots)
        ours = sServiceSlot(slot) || ours;
    errno = savedErrno;
    if (ours)
        return;
    if ((sPreviousAction.sa_flags & SA_SIGINFO) != 0) {
        if (sPreviousAction.sa_sigaction != nullptr)
            sPreviousAction.sa_sigaction(signal, info, context);
    } else if ((sPreviousAction.sa_handler != SIG_DFL) && (sPreviousAction.sa_handler != SIG_IGN))
        sPreviousAction.sa_handler(signal);
}

bool sInstallHandler()
{
    static bool sInstalled = [] {
        struct sigaction action = {};
        action.sa_sigaction = sOnLeaseBreak;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGIO, &action, &sPreviousAction) == 0;
    }();
    return sInstalled;
}

int sClaimSlot()
{
    for (int i = 0; i < kSlotCount; i++) {
        int expected = kSlotFree;
        if (sSlots[i].mState.compare_exchange_strong(expected, kSlotOpening, std::memory_order_acquire))
            return i;
    }
    return -1;
}

// The whole file read into anonymous memory of the rounded length.
bool sReadWhole(int descriptor, std::size_t length, std::size_t mappedLength, unsigned char*& bytes,
                int& error)
{
    void* memory = ::mmap(nullptr, mappedLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        error = errno;
        return false;
    }
    auto* target = static_cast<unsigned char*>(memory);
    std::size_t done = 0;
    while (done < length) {
        ssize_t count = ::pread(descriptor, target + done, length - done, off_t(done));
        if ((count < 0) && (errno == EINTR))
            continue;
        if (count <= 0) {
            // A file shortened while it was read is as unreadable as one that fails.
            error = (count < 0) ? errno : EIO;
            ::munmap(memory, mappedLength);
            return false;
        }
        done += std::size_t(count);
    }
    (void)::mprotect(memory, mappedLength, PROT_READ);
    bytes = target;
    return true;
}

} // namespace

CFileSnapshot::~CFileSnapshot()
{
    close();
}

bool CFileSnapshot::open(const std::string& path, int& error)
{
    close();
    error = 0;
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        error = errno;
        return false;
    }

    // The lease first: the size read after it holds for as long as the lease does.
    int slot = sInstallHandler() ? sClaimSlot() : -1;
    // The break is told to the process, any of its threads: taking the lease names the thread that took
    // it, and a break after that thread ended (a reading thread ends long before the file is written)
    // would be told to no one.
    struct f_owner_ex owner = {F_OWNER_PID, ::getpid()};
    if ((slot >= 0) && (::fcntl(descriptor, F_SETLEASE, F_RDLCK) != 0)) {
        sSlots[slot].mState.store(kSlotFree, std::memory_order_release);
        slot = -1;
    } else if ((slot >= 0) && (::fcntl(descriptor, F_SETOWN_EX, &owner) != 0)) {
        (void)::fcntl(descriptor, F_SETLEASE, F_UNLCK);
        sSlots[slot].mState.store(kSlotFree, std::memory_order_release);
        slot = -1;
    }
    struct stat status;
    if (::fstat(descriptor, &status) != 0) {
        error = errno;
    } else {
        mLength = std::size_t(status.st_size);
        mMappedLength = sRoundUpToPages(mLength);
        if (mLength == 0) {
        } else if (slot >= 0) {
            // The load reads every page: they are all mapped at once rather than one fault at a time.
            void* bytes =
                ::mmap(nullptr, mMappedLength, PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor, 0);
            if (bytes == MAP_FAILED)
                error = errno;
            else
                mBytes = static_cast<unsigned char*>(bytes);
        } else
            (void)sReadWhole(descriptor, mLength, mMappedLength, mBytes, error);
    }

    if ((error != 0) || (slot < 0) || (mBytes == nullptr)) {
        // Closing the descriptor gives up a lease taken.
        if (slot >= 0)
            sSlots[slot].mState.store(kSlotFree, std::memory_order_release);
        ::close(descriptor);
        if (error != 0) {
            mLength = 0;
            mMappedLength = 0;
        }
        return error == 0;
    }

    SLeaseSlot& leased = sSlots[slot];
    leased.mDescriptor = descriptor;
    leased.mAddress = mBytes;
    leased.mMappedLength = mMappedLength;
    leased.mState.store(kSlotLeased, std::memory_order_release);
    mSlot = slot;
    // A break that came before the slot was leased found nothing to copy: it is served here.
    (void)sServiceSlot(leased);
    return true;
}

bool CFileSnapshot::isMapped() const
{
    return (mSlot >= 0) && (sSlots[mSlot].mState.load(std::memory_order_acquire) == kSlotLeased);
}

void CFileSnapshot::close()
{
    if (mSlot >= 0) {
        SLeaseSlot& slot = sSlots[mSlot];
        // A copy under way on another thread ends first; the handler leaves a closing slot alone.
        for (;;) {
            int state = slot.mState.load(std::memory_order_acquire);
            if (state == kSlotCopying) {
                ::sched_yield();
                continue;
            }
            if (slot.mState.compare_exchange_weak(state, kSlotClosing, std::memory_order_acquire))
                break;
        }
        ::close(slot.mDescriptor);
        slot.mDescriptor = -1;
        slot.mAddress = nullptr;
        slot.mMappedLength = 0;
        slot.mState.store(kSlotFree, std::memory_order_release);
        mSlot = -1;
    }
    if (mBytes != nullptr)
        ::munmap(mBytes, mMappedLength);
    mBytes = nullptr;
    mLength = 0;
    mMappedLength = 0;
}

} // namespace platform
