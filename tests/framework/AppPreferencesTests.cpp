/*
 * Checks that arrays and dictionaries kept as preferences survive the trip to the preferences file
 * and back. A test sets a value under one of two shared keys, then usually calls
 * platform::discardPreferencesDomains() so that the next read has to come from the file and not
 * from memory. The batch test watches the file's identity to tell when a write happens. The last
 * part stores values that were read from an in-memory archive, whose containers have another back
 * end than the platform's own.
 */
#include "../PreferencesTestSupport.h"

#include "framework/AppPreferences.h"
#include "framework/CArchive.h"
#include "framework/CDictionaryCFImplementation.h"
#include "toolbox/CPreferences.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The tests keep arrays under this key and dictionaries under the next one, except where a
// dictionary is put here on purpose to read it back as the wrong kind.
constexpr SPref kPresetsPref = {"DBMediaObjectConvertSettingsPresets"};
constexpr SPref kSettingsPref = {"convertLastProcessSettings"};

// Builds a preset with a string, an integer, a float and a boolean, so one round trip covers four
// kinds of value. The gain of 0.5 is exact in binary, so rounding cannot upset a later comparison.
CDictionaryX sPreset(const char* name, SInt32 rate)
{
    CDictionaryX preset;
    preset.setString("name", name);
    preset.setSInt32("sampleRate", rate);
    preset.setFloat32("gain", 0.5f);
    preset.setBool("dither", true);
    return preset;
}

using AppPreferences = CPreferencesTest;

// Answers the file's inode number, or 0 if there is no file. This detects a write only because
// saving puts a new file in place of the old one; a file rewritten in place would keep its inode.
ino_t sFileIdentity()
{
    struct stat status;
    return (::stat(platform::getPreferencesFilePath("").c_str(), &status) == 0) ? status.st_ino : 0;
}

// Arrays and dictionaries join an open batch of CPreferences: the file is written once, at its end.
TEST_F(AppPreferences, WritesInsideABatchWaitForItsEnd)
{
    setAppDictionaryValue(kSettingsPref, sPreset("first", 1));
    ino_t before = sFileIdentity();
    // Without a file both identities would be 0, and the comparison inside the batch would pass
    // without proving anything.
    ASSERT_NE(before, 0u);

    CPreferences::beginChanges();
    CArrayX presets;
    presets += sPreset("a", 44100);
    setAppArrayValue(kPresetsPref, presets);
    setAppDictionaryValue(kSettingsPref, sPreset("second", 2));
    EXPECT_EQ(sFileIdentity(), before);
    // A read inside the batch already sees the new array, although the file is still the old one.
    EXPECT_EQ(getAppArrayValue(kPresetsPref).getCount(), 1u);
    CPreferences::endChanges();

    EXPECT_NE(sFileIdentity(), before);
    // Drops what is held in memory, so the two reads below show what endChanges() put into the
    // file.
    platform::discardPreferencesDomains();
    EXPECT_EQ(getAppArrayValue(kPresetsPref).getCount(), 1u);
    EXPECT_EQ(getAppDictionaryValue(kSettingsPref).getString("name"), CString("second"));

    // Outside a batch a write is durable at once.
    setAppDictionaryValue(kSettingsPref, sPreset("third", 3));
    platform::discardPreferencesDomains();
    EXPECT_EQ(getAppDictionaryValue(kSettingsPref).getString("name"), CString("third"));
}

TEST_F(AppPreferences, KeysNeverWrittenReadAsEmptyValues)
{
    CArrayX array = getAppArrayValue(kPresetsPref);
    EXPECT_EQ(array.getCount(), 0u);
    EXPECT_EQ(getAppDictionaryValue(kSettingsPref).getCount(), 0u);
    // A value of the other kind reads as absent.
    setAppDictionaryValue(kPresetsPref, sPreset("x", 1));
    EXPECT_EQ(getAppArrayValue(kPresetsPref).getCount(), 0u);
    // A null key name is accepted for reading and gives an empty dictionary.
    EXPECT_EQ(getAppDictionaryValue(SPref{nullptr}).getCount(), 0u);
}

TEST_F(AppPreferences, AnEmptyArrayIsStored)
{
    setAppArrayValue(kPresetsPref, CArrayX());
    // The count is 0 for a missing key as well, so hasValue() is what tells a stored empty array
    // from no value.
    EXPECT_TRUE(CPreferences::hasValue(kPresetsPref));
    platform::discardPreferencesDomains();
    EXPECT_TRUE(CPreferences::hasValue(kPresetsPref));
    EXPECT_EQ(getAppArrayValue(kPresetsPref).getCount(), 0u);
}

TEST_F(AppPreferences, ArraysOfDictionariesReadBackFromTheFile)
{
    CArrayX presets;
    presets += sPreset("CD", 44100);
    presets += sPreset("Video", 48000);
    CDictionaryX tagged = sPreset("Tagged", 96000);
    CArrayX tags;
    tags += CString("a");
    tags += CString("b");
    // Gives the third preset a nested array of strings, so the file holds an array within a
    // dictionary within an array.
    tagged.setArray("tags", tags);
    presets += tagged;
    setAppArrayValue(kPresetsPref, presets);
    // Written at once, and a copy: later changes to the array are not stored.
    presets += sPreset("late", 1);
    platform::discardPreferencesDomains();

    CArrayX read = getAppArrayValue(kPresetsPref);
    // Three and not four: "late" was added after the array had been stored.
    ASSERT_EQ(read.getCount(), 3u);
    EXPECT_EQ(read.getItemType(), CArrayX::kItemTypeDictionary);
    // The late preset went to the end, so indexes 0 and 1 of the local array still match the
    // stored ones.
    EXPECT_TRUE(read.getDictionaryAtIndex(0) == presets.getDictionaryAtIndex(0));
    EXPECT_TRUE(read.getDictionaryAtIndex(1) == presets.getDictionaryAtIndex(1));
    // Nested arrays compare by their stored items, so they are checked item by item.
    CArrayX readTags = read.getDictionaryAtIndex(2).getArray("tags");
    EXPECT_EQ(readTags.getItemType(), CArrayX::kItemTypeString);
    ASSERT_EQ(readTags.getCount(), 2u);
    EXPECT_EQ(readTags.getStringAtIndex(1), CString("b"));
}

TEST_F(AppPreferences, DictionariesReadBackAndReplaceEachOther)
{
    setAppDictionaryValue(kSettingsPref, sPreset("first", 1));
    setAppDictionaryValue(kSettingsPref, sPreset("second", 2));
    platform::discardPreferencesDomains();
    CDictionaryX read = getAppDictionaryValue(kSettingsPref);
    EXPECT_EQ(read.getString("name"), CString("second"));
    EXPECT_EQ(read.getSInt32("sampleRate"), 2);
    // The copy read is the caller's to change.
    read.setString("name", "changed");
    EXPECT_EQ(getAppDictionaryValue(kSettingsPref).getString("name"), CString("second"));
}

TEST_F(AppPreferences, ThePreferencesFileIsTheCurrentDomainsFile)
{
    // No folder yet: the placeholder, which never exists.
    EXPECT_EQ(getPreferencesFile(), CFileX::getPlaceholderFile());
    // Storing even an empty array creates the file, and from then on getPreferencesFile() answers
    // its real path instead of the placeholder.
    setAppArrayValue(kPresetsPref, CArrayX());
    CFileX file = getPreferencesFile();
    EXPECT_EQ(file.getURL().getFilesystemPath(), CString(domainPath()));
    EXPECT_TRUE(file.exists());
}

TEST_F(AppPreferences, AnotherApplicationIsReadAfterSynchronising)
{
    writeDomainFile("org.example.Other", "<key>convertLastProcessSettings</key><dict><key>name</key>"
                                         "<string>theirs</string></dict>");
    EXPECT_EQ(getAppDictionaryValue(kSettingsPref, "org.example.Other").getString("name"), CString("theirs"));
    // The same key in the program's own domain stays empty: the other application's value is not
    // mixed in.
    EXPECT_EQ(getAppDictionaryValue(kSettingsPref).getCount(), 0u);
}

} // namespace

namespace {

// An archive written with a dictionary and an array of presets, then opened for reading.
struct SReadArchive
{
    // The writer fills mData when it is closed, and its scope ends before the reader opens the
    // same bytes. The checks are EXPECT and not ASSERT because a constructor cannot use the fatal
    // kind, which returns from the function.
    SReadArchive()
    {
        CArchive writer(&mData, 0, 0);
        EXPECT_EQ(writer.openWriteArchive(), kNoError);
        CDictionaryX settings = writer.newDictionary();
        settings.setString("name", "from the archive");
        settings.setSInt32("sampleRate", 96000);
        CArrayX tags = writer.newArray();
        tags += CString("x");
        settings.setArray("tags", tags);
        CArrayX presets = writer.newArray();
        presets += settings;
        writer.getRootDictionary().setDictionary("settings", settings);
        writer.getRootDictionary().setArray("presets", presets);
        EXPECT_EQ(writer.closeWriteArchive(), kNoError);
        mArchive = std::make_unique<CArchive>(&mData);
        EXPECT_EQ(mArchive->openReadArchive(), kNoError);
    }

    // The archive is given this member's address, so the data must outlive it. Members are
    // destroyed in reverse order, which is why mData is declared first.
    CData mData;
    std::unique_ptr<CArchive> mArchive;
};

TEST_F(AppPreferences, ValuesReadFromAnArchiveAreStoredByTheirKinds)
{
    SReadArchive archive;
    CDictionaryX& root = archive.mArchive->getRootDictionary();
    CDictionaryX settings = root.getDictionary("settings");
    CArrayX presets = root.getArray("presets");
    // Makes sure that both values still have a back end other than the platform's; otherwise the
    // test would only repeat the ordinary case.
    ASSERT_NE(settings.getImplementation()->getTypeTag(), kDictionaryCFImplementationTag);
    ASSERT_NE(presets.getImplementation()->getTypeTag(), kArrayCFImplementationTag);

    // Such values have no platform container of their own; they must not remove the key.
    setAppDictionaryValue(kSettingsPref, settings);
    setAppArrayValue(kPresetsPref, presets);
    platform::discardPreferencesDomains();

    CDictionaryX readSettings = getAppDictionaryValue(kSettingsPref);
    EXPECT_EQ(readSettings.getString("name"), CString("from the archive"));
    EXPECT_EQ(readSettings.getSInt32("sampleRate"), 96000);
    // The array nested in the archive's dictionary has to be converted too, not just the outer
    // container.
    EXPECT_EQ(readSettings.getArray("tags").getStringAtIndex(0), CString("x"));
    CArrayX readPresets = getAppArrayValue(kPresetsPref);
    ASSERT_EQ(readPresets.getCount(), 1u);
    EXPECT_EQ(readPresets.getItemType(), CArrayX::kItemTypeDictionary);
    EXPECT_EQ(readPresets.getDictionaryAtIndex(0).getSInt32("sampleRate"), 96000);
}

} // namespace
