/*
 * Checks the preferences store: values held in memory for each application identifier and a
 * property list file for each on disk. Setting and copying work on memory, and synchronising
 * merges this process's changes with the file and writes the result. Discarding the domains drops
 * the memory, so that the next read comes from the file as it would in a new process. The tests
 * use that step to tell what was stored from what was merely remembered.
 */
#include "../PreferencesTestSupport.h"

#include "platform/PreferencesDomain.h"
#include "platform/PropertyList.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <vector>

using namespace platform;

namespace {

// Takes over the reference that a create or copy function returns, so that it is released with the
// wrapper.
template <typename T> TPLRef<T> sAdopt(T* value)
{
    return TPLRef<T>::adopt(value);
}

// An empty identifier stands for the current application's own domain. The result is null if the
// key has no value.
TPLRef<CPLValue> sCopy(std::u16string_view key, const std::string& applicationID = std::string())
{
    return sAdopt(copyPreferencesValue(key, applicationID));
}

// Gives -999 for a missing value or one of another type, so that a comparison fails instead of the
// test crashing. No test may store that number.
SInt64 sIntegerOf(const TPLRef<CPLValue>& value)
{
    if (!value || (value->getType() != EPLType::kNumber))
        return -999;
    return static_cast<const CPLNumber*>(value.get())->getSInt64();
}

// A failed assertion here leaves this helper but not the test that called it, which goes on with
// the value unset.
void sSetInteger(std::u16string_view key, SInt64 integer, const std::string& applicationID = std::string())
{
    TPLRef<CPLNumber> number = sAdopt(CPLNumber::create(integer));
    ASSERT_TRUE(setPreferencesValue(key, number.get(), applicationID));
}

// The order of the names is not specified, so callers compare a single name or just the count.
std::vector<std::string> sNamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

using PreferencesDomain = CPreferencesTest;

TEST(PreferencesDomainLocation, FollowsTheConfigurationHome)
{
    struct SCase
    {
        const char* mConfigHome; // null: unset
        const char* mExpected;
    };
    // Trailing slashes are dropped. A configuration home that is unset, empty or relative is
    // ignored in favour of .config in the home folder.
    const SCase cases[] = {
        {"/x/config", "/x/config/Halcyra"},
        {"/x/config//", "/x/config/Halcyra"},
        {nullptr, "/home/someone/.config/Halcyra"},
        {"", "/home/someone/.config/Halcyra"},
        {"relative/config", "/home/someone/.config/Halcyra"},
    };
    // The texts are copied because setenv may invalidate what getenv returned. The pointer
    // savedConfig is later tested for null and no longer read through.
    std::string savedHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    std::string savedConfigText = (savedConfig != nullptr) ? savedConfig : "";
    ::setenv("HOME", "/home/someone", 1);
    for (const SCase& item : cases) {
        if (item.mConfigHome != nullptr)
            ::setenv("XDG_CONFIG_HOME", item.mConfigHome, 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(getPreferencesFolderPath(), item.mExpected)
            << (item.mConfigHome ? item.mConfigHome : "unset");
    }
    ::setenv("XDG_CONFIG_HOME", "/x", 1);
    EXPECT_EQ(getPreferencesFilePath(""), "/x/Halcyra/" + getCurrentApplicationID() + ".plist");
    EXPECT_EQ(getPreferencesFilePath("org.example.Other"), "/x/Halcyra/org.example.Other.plist");
    // The identifier becomes a file name, so one with a slash, or one that names a folder itself,
    // gets an empty path instead of a place outside the preferences folder.
    for (const char* name : {"../escape", "a/b", ".", ".."})
        EXPECT_EQ(getPreferencesFilePath(name), "") << name;

    ::setenv("HOME", savedHome.c_str(), 1);
    // A variable that was unset is unset again rather than left empty, so that later tests find
    // the environment as it was.
    if (savedConfig != nullptr)
        ::setenv("XDG_CONFIG_HOME", savedConfigText.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(PreferencesDomain, IdentifiersThatAreNoFileNamesHaveNoDomain)
{
    TPLRef<CPLNumber> number = sAdopt(CPLNumber::create(SInt64(1)));
    for (const char* name : {"../escape", "a/b", ".."}) {
        EXPECT_FALSE(setPreferencesValue(u"key", number.get(), name)) << name;
        EXPECT_EQ(synchronizePreferences(name), kParamError) << name;
        EXPECT_FALSE(sCopy(u"key", name)) << name;
    }
    // Refusing has to come before any work on the disk: not even the configuration folder may have
    // been made.
    EXPECT_FALSE(exists(mFolder + "/config"));
    EXPECT_FALSE(exists(mFolder + "/escape.plist"));
}

TEST_F(PreferencesDomain, SynchronisingWritesOneXMLPropertyListThatPythonReads)
{
    // Above 2147483647, the largest signed 32-bit integer, so the value has to stay 64 bits wide
    // through the store and the file.
    sSetInteger(u"big", SInt64(4000000000));
    // Widened to a double, this is about 0.10000000149, which Python would not find equal to 0.1.
    TPLRef<CPLNumber> single = sAdopt(CPLNumber::create(Float32(0.1f)));
    TPLRef<CPLNumber> full = sAdopt(CPLNumber::create(Float64(0.1)));
    // Holds letters outside ASCII and a character that takes two UTF-16 units, which have to be
    // joined into one when the file is encoded.
    TPLRef<CPLString> text = sAdopt(CPLString::create(u"Gr\u00FC\u00DFe \U0001F3B5"));
    ASSERT_TRUE(setPreferencesValue(u"single", single.get(), ""));
    ASSERT_TRUE(setPreferencesValue(u"full", full.get(), ""));
    ASSERT_TRUE(setPreferencesValue(u"text", text.get(), ""));
    // Values are visible at once but reach the file only when synchronised.
    EXPECT_EQ(sIntegerOf(sCopy(u"big")), 4000000000);
    EXPECT_FALSE(exists(domainPath()));

    ASSERT_EQ(synchronizePreferences(""), kNoError);
    std::string xml = contentsOf(domainPath());
    EXPECT_NE(xml.find("<integer>4000000000</integer>"), std::string::npos) << xml;
    // A Float32 is written with the digits of its own precision, not those of its widened value.
    EXPECT_NE(xml.find("<real>0.1</real>"), std::string::npos) << xml;

    // A private file, and nothing left beside it.
    struct stat status;
    ASSERT_EQ(::stat(domainPath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(sNamesIn(getPreferencesFolderPath()),
              std::vector<std::string>{getCurrentApplicationID() + ".plist"});

    // The raw string leaves the backslash escapes as they are, so that Python decodes them.
    // Comparing the whole dictionary also catches extra keys and wrong types such as a number
    // stored as text.
    std::string output = runPython(R"(
import plistlib, sys
with open(sys.argv[1], 'rb') as f:
    d = plistlib.load(f)
ok = d == {'big': 4000000000, 'single': 0.1, 'full': 0.1, 'text': 'Gr\u00fc\u00dfe \U0001F3B5'}
print('ok' if ok else repr(d))
)",
                                   domainPath());
    // Skipping comes last, so the checks of the file itself have run even without Python.
    if (output == "skipped")
        GTEST_SKIP() << "python3 is not available";
    EXPECT_EQ(output, "ok\n");
}

TEST_F(PreferencesDomain, ANewProcessReadsWhatWasSynchronised)
{
    sSetInteger(u"kept", 1);
    ASSERT_EQ(synchronizePreferences(""), kNoError);
    sSetInteger(u"lost", 2); // never synchronised
    // Stands for the end of the process: "kept" is in the file, while "lost" was just in memory
    // and goes with it.
    discardPreferencesDomains();

    EXPECT_EQ(sIntegerOf(sCopy(u"kept")), 1);
    EXPECT_FALSE(sCopy(u"lost"));
}

TEST_F(PreferencesDomain, SynchronisingMergesWhatOtherProcessesStored)
{
    sSetInteger(u"mine", 1);
    sSetInteger(u"gone", 1);
    ASSERT_EQ(synchronizePreferences(""), kNoError);

    // Another process rewrites the file; this one changes its own keys meanwhile.
    writeDomainFile("", "<key>mine</key><integer>1</integer><key>gone</key><integer>1</integer>"
                        "<key>theirs</key><integer>7</integer>");
    sSetInteger(u"mine", 2);
    // A null value removes the key. The removal has to be remembered as a change, or the merge
    // would bring "gone" back from the file, where it still stands.
    ASSERT_TRUE(setPreferencesValue(u"gone", nullptr, ""));
    EXPECT_FALSE(sCopy(u"theirs")); // not seen before synchronising

    // The file supplies the keys this process did not touch, and its own changes win over the
    // file: "theirs" becomes 7, "mine" stays 2 and "gone" stays away.
    ASSERT_EQ(synchronizePreferences(""), kNoError);
    EXPECT_EQ(sIntegerOf(sCopy(u"theirs")), 7);
    EXPECT_EQ(sIntegerOf(sCopy(u"mine")), 2);
    EXPECT_FALSE(sCopy(u"gone"));

    // The same three results once more, this time from the file, to show that the merge was
    // written and not just kept in memory.
    discardPreferencesDomains();
    EXPECT_EQ(sIntegerOf(sCopy(u"theirs")), 7);
    EXPECT_EQ(sIntegerOf(sCopy(u"mine")), 2);
    EXPECT_FALSE(sCopy(u"gone"));
}

TEST_F(PreferencesDomain, SynchronisingWithoutChangesLeavesTheFileAlone)
{
    sSetInteger(u"key", 1);
    ASSERT_EQ(synchronizePreferences(""), kNoError);
    struct stat before, after;
    ASSERT_EQ(::stat(domainPath().c_str(), &before), 0);

    for (int i = 0; i < 3; i++)
        ASSERT_EQ(synchronizePreferences(""), kNoError);
    EXPECT_EQ(sIntegerOf(sCopy(u"key")), 1);
    ASSERT_EQ(::stat(domainPath().c_str(), &after), 0);
    // Replacing the file by renaming a temporary one over it would give it another inode, so an
    // equal number shows that it was not replaced.
    EXPECT_EQ(before.st_ino, after.st_ino);

    // A changed file is still read again.
    writeDomainFile("", "<key>key</key><integer>5</integer>");
    ASSERT_EQ(synchronizePreferences(""), kNoError);
    EXPECT_EQ(sIntegerOf(sCopy(u"key")), 5);
}

TEST_F(PreferencesDomain, AFailedWriteKeepsTheOldFileAndTheChanges)
{
    sSetInteger(u"key", 1);
    ASSERT_EQ(synchronizePreferences(""), kNoError);

    // A folder where the file should be: the rename over it fails after the temporary file was written.
    std::string path = domainPath();
    // The good file is moved aside rather than deleted, so that it can be put back for the second
    // half of the test.
    std::filesystem::rename(path, path + ".saved");
    std::filesystem::create_directory(path);
    std::filesystem::create_directory(path + "/inside");
    sSetInteger(u"key", 2);
    ResultCode result = synchronizePreferences("");
    EXPECT_EQ(getResultCodeDomain(result), kPOSIXErrorDomain);
    // The failed write must not drop the change: the new value is still visible and still waiting
    // to be written.
    EXPECT_EQ(sIntegerOf(sCopy(u"key")), 2);
    std::vector<std::string> names = sNamesIn(getPreferencesFolderPath());
    // The two names are the folder put in the way and the saved file; a third would be the
    // temporary one.
    EXPECT_EQ(names.size(), 2u) << "a temporary file was left behind";

    // The change is written by the next synchronisation that can.
    std::filesystem::remove_all(path);
    std::filesystem::rename(path + ".saved", path);
    ASSERT_EQ(synchronizePreferences(""), kNoError);
    discardPreferencesDomains();
    EXPECT_EQ(sIntegerOf(sCopy(u"key")), 2);
}

TEST_F(PreferencesDomain, AnUnreadableFileGivesAnEmptyDomainThatAWriteReplaces)
{
    // The first text cannot be parsed. The second is a sound property list, but its root is an
    // array where a domain needs a dictionary.
    for (const char* contents : {"not a property list", "<plist version=\"1.0\"><array/></plist>"}) {
        std::filesystem::create_directories(getPreferencesFolderPath());
        {
            std::ofstream stream(domainPath(), std::ios::trunc);
            stream << contents;
        }
        // Makes the next access read the file just written, and not what the previous round left
        // in memory.
        discardPreferencesDomains();
        EXPECT_FALSE(sCopy(u"key"));
        EXPECT_EQ(getResultCodeDomain(synchronizePreferences("")), OSType('CoFo')) << contents;

        sSetInteger(u"key", 3);
        // The error of reading is reported even though the write goes through: the value 3 is
        // found in the file afterwards.
        EXPECT_EQ(getResultCodeDomain(synchronizePreferences("")), OSType('CoFo'));
        discardPreferencesDomains();
        EXPECT_EQ(sIntegerOf(sCopy(u"key")), 3) << contents;
    }
}

TEST_F(PreferencesDomain, StoredValuesAreCopies)
{
    TPLRef<CPLDictionary> dictionary = sAdopt(CPLDictionary::create(true));
    TPLRef<CPLArray> inner = sAdopt(CPLArray::create(true));
    dictionary->setValue(u"inner", inner.get());
    // The copy has to go all the way down: "inner" is still empty here and has to stay so in the
    // store when the caller appends to its own array.
    ASSERT_TRUE(setPreferencesValue(u"dictionary", dictionary.get(), ""));

    // Neither the caller's value nor a copy handed out reaches into the store.
    TPLRef<CPLString> text = sAdopt(CPLString::create(u"x"));
    inner->append(text.get());
    TPLRef<CPLValue> copy = sCopy(u"dictionary");
    ASSERT_TRUE(copy && (copy->getType() == EPLType::kDictionary));
    CPLDictionary* copied = static_cast<CPLDictionary*>(copy.get());
    const CPLArray* copiedInner = static_cast<const CPLArray*>(copied->getValue(u"inner"));
    EXPECT_EQ(copiedInner->getCount(), 0u);
    // Empties the copy that was handed out; the one entry in the store has to remain.
    copied->removeAll();
    EXPECT_EQ(static_cast<const CPLDictionary*>(sCopy(u"dictionary").get())->getCount(), 1u);
}

TEST_F(PreferencesDomain, ContainersOfRawPointersAreRefused)
{
    int item = 0;
    TPLRef<CPLArray> raw = sAdopt(CPLArray::create(false));
    // An empty one is just an empty array.
    EXPECT_TRUE(setPreferencesValue(u"key", raw.get(), ""));
    // The array now holds the plain address of an integer, which the store could neither copy nor
    // write as a property list.
    raw->append(&item);
    TPLRef<CPLDictionary> holder = sAdopt(CPLDictionary::create(true));
    holder->setValue(u"raw", raw.get());
    EXPECT_FALSE(setPreferencesValue(u"key", raw.get(), ""));
    // The holder itself is an ordinary dictionary, so the check has to look into nested containers
    // too.
    EXPECT_FALSE(setPreferencesValue(u"key", holder.get(), ""));

    // A refused value leaves the earlier one in place: the empty array stored first is still
    // there.
    TPLRef<CPLValue> stored = sCopy(u"key");
    ASSERT_TRUE(stored && (stored->getType() == EPLType::kArray));
    EXPECT_EQ(static_cast<const CPLArray*>(stored.get())->getCount(), 0u);
}

TEST_F(PreferencesDomain, DomainsAreSeparate)
{
    sSetInteger(u"key", 1);
    sSetInteger(u"key", 2, "org.example.Other");
    // Synchronising covers one domain at a time, so both have to be written before the memory is
    // dropped.
    ASSERT_EQ(synchronizePreferences(""), kNoError);
    ASSERT_EQ(synchronizePreferences("org.example.Other"), kNoError);
    discardPreferencesDomains();
    EXPECT_EQ(sIntegerOf(sCopy(u"key")), 1);
    EXPECT_EQ(sIntegerOf(sCopy(u"key", "org.example.Other")), 2);
    // Naming the current application explicitly reaches the same domain as the empty identifier.
    EXPECT_EQ(sIntegerOf(sCopy(u"key", getCurrentApplicationID())), 1);
    EXPECT_TRUE(exists(domainPath("org.example.Other")));
}

} // namespace
