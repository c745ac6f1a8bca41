/*
 * Keeps one dictionary of settings per application identifier in memory and exchanges it with a
 * property-list file on request. Reads, changes and synchronisation take one mutex, find or make
 * the domain record and load its file on first use; the helpers beneath them rely on that lock. A
 * change goes both into the live dictionary, where reads see it, and into a list of pending
 * changes, which is replayed over the file's newer contents at synchronisation. A stamp of the
 * file's identity, size and modification time decides whether it has to be read again.
 */
#include "platform/PreferencesDomain.h"

#include "platform/FileReplacement.h"
#include "platform/PropertyListData.h"
#include "platform/StandardFolders.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

#ifndef BRINDLEWOOD_APPLICATION_ID
#define BRINDLEWOOD_APPLICATION_ID "com.halcyra.Brindlewood"
#endif

namespace platform {

namespace {

// Must differ from the POSIX domain: synchronizePreferences gives up on a POSIX failure but
// carries on after a parse failure.
constexpr OSType kPropertyListErrorDomain = 'CoFo';

// What identifies one version of a file: a rewrite by rename gives a new inode, an edit in place a new
// modification time or size.
struct SFileStamp
{
    dev_t mDevice = 0;
    ino_t mInode = 0;
    off_t mSize = 0;
    struct timespec mModified = {};

    // Exact comparison down to the nanosecond; the time is compared by field because timespec has
    // no equality operator.
    bool operator==(const SFileStamp& other) const
    {
        return (mDevice == other.mDevice) && (mInode == other.mInode) && (mSize == other.mSize) &&
               (mModified.tv_sec == other.mModified.tv_sec) && (mModified.tv_nsec == other.mModified.tv_nsec);
    }

    static SFileStamp of(const struct stat& status)
    {
        SFileStamp stamp;
        stamp.mDevice = status.st_dev;
        stamp.mInode = status.st_ino;
        stamp.mSize = status.st_size;
        stamp.mModified = status.st_mtim;
        return stamp;
    }
};

// The state of one identifier. It is filled in by sLoad, and from then on mValues is never null
// and already contains what mPending lists.
struct SDomain
{
    std::string mFilePath;
    // Set at the first attempt to read, even a failed one, so a bad file is not parsed again on
    // every read.
    bool mLoaded = false;
    TPLRef<CPLDictionary> mValues;
    // The file as it was last read or written; none when it was missing or unreadable.
    bool mHasStamp = false;
    // Meaningful only while mHasStamp is true.
    SFileStamp mStamp;
    // Keys changed since the last synchronisation, in order, with their new values (null: removed).
    std::vector<std::pair<std::u16string, TPLRef<CPLValue>>> mPending;
};

// Guards the map and everything inside the domains it owns.
std::mutex sMutex;
// Held by pointer, so a domain stays at its address when the map grows.
std::unordered_map<std::string, std::unique_ptr<SDomain>> sDomains;

} // namespace

// A copy the store can keep or hand out: immutable values are shared, containers are copied all the way
// down. Null when the value has no property-list form.
static CPLValue* sCopyValue(const CPLValue* value)
{
    if (value == nullptr)
        return nullptr;
    switch (value->getType()) {
    case EPLType::kArray: {
        const CPLArray* array = static_cast<const CPLArray*>(value);
        // Items of a non-retaining container are raw pointers that cannot be treated as values; an
        // empty one has none, so it still copies, into a retaining array.
        if (!array->isRetaining() && (array->getCount() > 0))
            return nullptr;
        TPLRef<CPLArray> copy = TPLRef<CPLArray>::adopt(CPLArray::create(true, array->getCount()));
        for (UInt32 i = 0; i < array->getCount(); i++) {
            TPLRef<CPLValue> item =
                TPLRef<CPLValue>::adopt(sCopyValue(static_cast<const CPLValue*>(array->getValueAtIndex(i))));
            // One item without a copy fails the whole container, a null item included; the partial
            // copy goes with its reference.
            if (!item)
                return nullptr;
            copy->append(item.get());
        }
        return copy.detach();
    }
    case EPLType::kDictionary: {
        const CPLDictionary* dictionary = static_cast<const CPLDictionary*>(value);
        if (!dictionary->isRetaining() && (dictionary->getCount() > 0))
            return nullptr;
        TPLRef<CPLDictionary> copy =
            TPLRef<CPLDictionary>::adopt(CPLDictionary::create(true, dictionary->getCount()));
        for (const CPLDictionary::SEntry& entry : dictionary->getEntries()) {
            TPLRef<CPLValue> item =
                TPLRef<CPLValue>::adopt(sCopyValue(static_cast<const CPLValue*>(entry.mValue)));
            if (!item)
                return nullptr;
            copy->setValue(entry.mKey, item.get());
        }
        return copy.detach();
    }
    default:
        // Sharing is enough for scalar values. The cast is needed because retain changes the
        // reference count.
        return const_cast<CPLValue*>(value)->retain();
    }
}

static bool sIsFileName(std::string_view name)
{
    // The name becomes one path component, so a slash would lead to another folder, and a zero
    // byte would cut the path short in the C calls.
    return !name.empty() && (name != ".") && (name != "..") && (name.find('/') == std::string_view::npos) &&
           (name.find('\0') == std::string_view::npos);
}

const std::string& getCurrentApplicationID()
{
    static const std::string sApplicationID(BRINDLEWOOD_APPLICATION_ID);
    return sApplicationID;
}

std::string getPreferencesFolderPath()
{
    return getStandardFolderPath(EStandardFolder::kUserPreferences);
}

std::string getPreferencesFilePath(std::string_view applicationID)
{
    std::string_view name =
        applicationID.empty() ? std::string_view(getCurrentApplicationID()) : applicationID;
    if (!sIsFileName(name))
        return std::string();
    return getPreferencesFolderPath() + "/" + std::string(name) + ".plist";
}

// Reading and writing files

// Reads the whole file. ENOENT is reported as such; the stamp describes what was read.
static int sReadFile(const std::string& path, std::string& bytes, SFileStamp& stamp)
{
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    struct stat status;
    if (::fstat(descriptor, &status) != 0) {
        // Saved first, because close may overwrite errno.
        int error = errno;
        ::close(descriptor);
        return error;
    }
    // Taken before the first read: if the file is edited while it is being read, the stamp is the
    // older one, and the next comparison sees a difference and reads again.
    stamp = SFileStamp::of(status);
    bytes.clear();
    char buffer[65536];
    for (;;) {
        ssize_t count = ::read(descriptor, buffer, sizeof(buffer));
        if (count > 0)
            bytes.append(buffer, size_t(count));
        else if (count == 0)
            break;
        else if (errno != EINTR) {
            int error = errno;
            ::close(descriptor);
            return error;
        }
    }
    ::close(descriptor);
    return 0;
}

static int sWriteAll(int descriptor, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the data. If 6 of 10 bytes go out, the next turn starts at
        // offset 6 with 4 left; an interrupted call is simply repeated.
        ssize_t count = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (count > 0)
            done += size_t(count);
        else if ((count < 0) && (errno != EINTR))
            return errno;
    }
    return 0;
}

// Replaces the file with the bytes, all or nothing: a reader sees the old file or the new one whole.
static int sWriteFileAtomically(const std::string& path, const std::string& bytes, SFileStamp& stamp)
{
    // The path always has a slash, because getPreferencesFilePath puts one before the name.
    int error = makeFolderWithParents(path.substr(0, path.rfind('/')));
    if (error != 0)
        return error;

    std::string temporaryPath;
    if (!makeTemporaryFileBeside(path, temporaryPath, error))
        return error;
    int descriptor = ::open(temporaryPath.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        error = errno;
        removeTemporaryFile(temporaryPath);
        return error;
    }
    error = sWriteAll(descriptor, bytes);
    // The stamp of the new version: the rename keeps its inode, size and modification time.
    struct stat status;
    // Asked after the last write, when size and modification time are final, and before the close,
    // while the descriptor still names this file.
    if ((error == 0) && (::fstat(descriptor, &status) != 0))
        error = errno;
    // A failing close can be the first report of a lost write, so it counts as an error, but it
    // does not hide an earlier one.
    if ((::close(descriptor) != 0) && (error == 0))
        error = errno;
    if (error != 0) {
        removeTemporaryFile(temporaryPath);
        return error;
    }
    if (!replaceFileWithTemporaryFile(temporaryPath, path, error))
        return error;
    // The caller's stamp is set only once the new file is in place; on failure it keeps its old
    // contents.
    stamp = SFileStamp::of(status);
    return 0;
}

// Domains

// Reads the domain's file: 0 with the dictionary (null for a missing file), or the failure.
static ResultCode sReadDomainFile(const SDomain& domain, TPLRef<CPLDictionary>& values, SFileStamp& stamp,
                                  bool& exists)
{
    std::string bytes;
    exists = false;
    int error = sReadFile(domain.mFilePath, bytes, stamp);
    if (error == ENOENT)
        return kNoError;
    if (error != 0)
        return makePOSIXResultCode(error);
    exists = true;
    SInt64 parseError = 0;
    TPLRef<CPLValue> value =
        TPLRef<CPLValue>::adopt(createPropertyListFromData(bytes.data(), bytes.size(), parseError));
    // Two failures meet here: no value at all reports the parser's own error, while a valid list
    // with something other than a dictionary at the top reports corruption.
    if (!value || (value->getType() != EPLType::kDictionary))
        return makeResultCode(kPropertyListErrorDomain,
                              UInt32(value ? kPropertyListReadCorruptError : parseError));
    values = TPLRef<CPLDictionary>(static_cast<CPLDictionary*>(value.get()));
    return kNoError;
}

static void sLoad(SDomain& domain)
{
    if (domain.mLoaded)
        return;
    domain.mLoaded = true;
    domain.mValues = TPLRef<CPLDictionary>::adopt(CPLDictionary::create(true));
    TPLRef<CPLDictionary> values;
    SFileStamp stamp;
    bool exists = false;
    // On failure the domain stays empty and without a stamp, which makes the next synchronisation
    // read the file again.
    if (sReadDomainFile(domain, values, stamp, exists) != kNoError)
        return;
    if (values)
        domain.mValues = values;
    domain.mHasStamp = exists;
    domain.mStamp = stamp;
}

// The domain of the identifier, made on first use; null for an identifier without a file.
static SDomain* sGetDomain(std::string_view applicationID)
{
    // The empty identifier is resolved before the lookup, so it and the application's own
    // identifier share one domain. The caller must hold sMutex, and may use the result only while
    // holding it.
    std::string name(applicationID.empty() ? std::string_view(getCurrentApplicationID()) : applicationID);
    auto found = sDomains.find(name);
    if (found != sDomains.end())
        return found->second.get();
    std::string path = getPreferencesFilePath(name);
    if (path.empty())
        return nullptr;
    std::unique_ptr<SDomain> domain = std::make_unique<SDomain>();
    domain->mFilePath = path;
    SDomain* result = domain.get();
    sDomains.emplace(name, std::move(domain));
    return result;
}

CPLValue* copyPreferencesValue(std::u16string_view key, std::string_view applicationID)
{
    std::lock_guard<std::mutex> lock(sMutex);
    SDomain* domain = sGetDomain(applicationID);
    if (domain == nullptr)
        return nullptr;
    sLoad(*domain);
    // Copied while the lock is held, so the caller never shares a container with the store.
    return sCopyValue(static_cast<const CPLValue*>(domain->mValues->getValue(key)));
}

bool setPreferencesValue(std::u16string_view key, const CPLValue* value, std::string_view applicationID)
{
    TPLRef<CPLValue> copy;
    if (value != nullptr) {
        // Copied before the lock is taken and before any domain is touched, so a value that cannot
        // be stored changes nothing.
        copy = TPLRef<CPLValue>::adopt(sCopyValue(value));
        if (!copy)
            return false;
    }

    std::lock_guard<std::mutex> lock(sMutex);
    SDomain* domain = sGetDomain(applicationID);
    if (domain == nullptr)
        return false;
    sLoad(*domain);
    if (copy)
        domain->mValues->setValue(key, copy.get());
    else
        domain->mValues->removeValue(key);

    // Each key has at most one pending entry, holding its latest state: setting a key to 1, then
    // 2, then removing it leaves a single entry with null.
    for (auto& change : domain->mPending) {
        if (change.first == key) {
            change.second = copy;
            return true;
        }
    }
    domain->mPending.emplace_back(std::u16string(key), copy);
    return true;
}

ResultCode synchronizePreferences(std::string_view applicationID)
{
    std::lock_guard<std::mutex> lock(sMutex);
    SDomain* domain = sGetDomain(applicationID);
    if (domain == nullptr)
        return kParamError;
    sLoad(*domain);

    // What the file holds now, with this process's changes laid over it.
    ResultCode result = kNoError;
    struct stat status;
    // Without a stamp, as for a file that was missing, the file is always read again.
    bool unchanged = domain->mHasStamp && (::stat(domain->mFilePath.c_str(), &status) == 0) &&
                     (SFileStamp::of(status) == domain->mStamp);
    // For an unchanged file the dictionary in memory is already the merged result, since each
    // change was applied to it when it was made.
    TPLRef<CPLDictionary> merged = domain->mValues;
    if (!unchanged) {
        TPLRef<CPLDictionary> values;
        SFileStamp stamp;
        bool exists = false;
        result = sReadDomainFile(*domain, values, stamp, exists);
        if (getResultCodeDomain(result) == kPOSIXErrorDomain)
            return result;
        if (result == kNoError) {
            // With a=1 and b=2 in the file, and a=5 and a removal of b pending, the result is a=5
            // alone. Keys that other processes added or deleted come through as the file has them.
            merged = values ? values : TPLRef<CPLDictionary>::adopt(CPLDictionary::create(true));
            for (const auto& change : domain->mPending) {
                if (change.second)
                    merged->setValue(change.first, change.second.get());
                else
                    merged->removeValue(change.first);
            }
            domain->mHasStamp = exists;
            domain->mStamp = stamp;
        }
    }
    // Stored before the write is tried: if that fails, memory has the merged values and mPending
    // still has the changes for the next attempt.
    domain->mValues = merged;

    if (!domain->mPending.empty()) {
        std::string xml;
        if (!writeXMLPropertyList(*merged, xml))
            return kParamError;
        SFileStamp stamp;
        int error = sWriteFileAtomically(domain->mFilePath, xml, stamp);
        if (error != 0)
            return makePOSIXResultCode(error);
        // Recording our own write keeps the next synchronisation from taking it for another
        // process's change.
        domain->mHasStamp = true;
        domain->mStamp = stamp;
        domain->mPending.clear();
    }
    // May still be the parse error from reading, even when the write that replaced the bad file
    // succeeded.
    return result;
}

void discardPreferencesDomains()
{
    std::lock_guard<std::mutex> lock(sMutex);
    // Destroys the domains, which no other call can be using, since their pointers are used only
    // under the lock.
    sDomains.clear();
}

} // namespace platform
