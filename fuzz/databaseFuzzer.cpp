// A database file as the database's read thread takes it in: the whole input is the archive, whose
// "objectLibraries" become libraries (a later one at the same location merges into the first) and whose
// "objectSets" become sets whose asset references resolve against those libraries. Everything read is then
// written back as the save would write it, and looked at as the interface would.
#include "FuzzSupport.h"

#include "framework/CArchive.h"
#include "framework/SDictionaryStorage.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaAssetSet.h"

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

// The read thread's flags for a file of another machine: stored bookmarks are not resolved.
constexpr UInt32 kLoadFlags = CMediaAssetLibrary::kLoadFlagIgnoreLegacyCodecSettings;

CArrayX sDictionariesOf(const CDictionaryX& root, const CString& key)
{
    CArrayX array = root.getArray(key);
    return (array.getItemType() == CArrayX::kItemTypeDictionary) ? array : CArrayX();
}

void sLookAt(CMediaAssetLibrary& library, const SDictionaryStorage& storage)
{
    fuzz::sUse(library.getDisplayName(true, true).getLength());
    fuzz::sUse(library.getAllMediaAssets().getCount());
    fuzz::sUse(library.getPathString(nullptr, true, CString()).getLength());
    fuzz::sWalk(library.writeToDictionary(storage), 3);
}

void sLookAt(CMediaAssetSet& set, const SDictionaryStorage& storage)
{
    fuzz::sUse(set.getName().getLength() + set.getNumChildren());
    fuzz::sWalk(set.writeToDictionary(storage), 3);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Libraries look at the folders they name, and nothing here may reach the user's own data or settings.
    static std::string scratch =
        (std::filesystem::temp_directory_path() / "brindlewood-fuzz-XXXXXX").string();
    if (::mkdtemp(scratch.data()) == nullptr)
        std::abort();
    // Nothing is written there; the folder goes when the run ends.
    std::atexit([] {
        std::error_code error;
        std::filesystem::remove_all(scratch, error);
    });
    ::setenv("XDG_DATA_HOME", (scratch + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (scratch + "/config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (scratch + "/state").c_str(), 1);
    // Assets announce their availability through the main run loop; the application lives as long as the
    // process.
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CData bytes = fuzz::sDataOf(data, size);
    CArchive archive(&bytes);
    if (archive.openReadArchive() != kNoError)
        return 0;
    CDictionaryX& root = archive.getRootDictionary();

    std::vector<std::unique_ptr<CMediaAssetLibrary>> owned;
    TPtrArray<CMediaAssetLibrary*> libraries;
    // The read thread's own loops take the items of these arrays as dictionaries whatever they are (a
    // broken precondition of CArrayX that a mend of the read thread deals with); here only arrays of
    // dictionaries go on, so that the fuzzer gets past them into the libraries and sets.
    CArrayX libraryDictionaries = sDictionariesOf(root, CString("objectLibraries"));
    for (UInt32 i = 0; i < libraryDictionaries.getCount(); i++) {
        CDictionaryX dictionary = libraryDictionaries.getDictionaryAtIndex(i);
        CFolderX location = CMediaAssetLibrary::readLocationFromDictionary(dictionary, false);
        CMediaAssetLibrary* match = nullptr;
        for (UInt32 j = 0; (j < libraries.getCount()) && (match == nullptr); j++)
            if (libraries[j]->getLocation() == location)
                match = libraries[j];
        if (match != nullptr) {
            match->mergeMediaAssetsFromDictionary(dictionary, kLoadFlags);
            continue;
        }
        owned.push_back(std::make_unique<CMediaAssetLibrary>(nullptr, dictionary, kLoadFlags));
        libraries.add(owned.back().get());
    }

    MediaAssetReader reader = [&libraries](const CDictionaryX& reference) {
        return CMediaAssetLibrary::findMediaAssetByReference(reference, libraries);
    };
    std::vector<std::unique_ptr<CMediaAssetSet>> sets;
    CArrayX setDictionaries = sDictionariesOf(root, CString("objectSets"));
    for (UInt32 i = 0; i < setDictionaries.getCount(); i++)
        sets.push_back(
            std::make_unique<CMediaAssetSet>(nullptr, 0, setDictionaries.getDictionaryAtIndex(i), reader));

    SDictionaryStorage* storage = SDictionaryStorage::create();
    for (auto& library : owned)
        sLookAt(*library, *storage);
    for (auto& set : sets)
        sLookAt(*set, *storage);
    storage->dispose();
    // Sets go first: they refer to the libraries' assets.
    sets.clear();
    owned.clear();
    return 0;
}
