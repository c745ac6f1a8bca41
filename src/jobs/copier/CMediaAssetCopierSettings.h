// Where and how the copier copies the files of assets: the destination folder, whether the library
// structure is rebuilt below it, whether built names are kept short, which naming option renames the
// copies, and which application opens them afterwards. A search session keeps one in its file and the
// copier settings view edits it.
//
// The record reads back from its dictionary with a default for every absent key. A stored destination
// that can no longer be found leaves the copies in the default destination (the desktop folder when there is
// one), never somewhere the user did not choose.
#pragma once

#include "framework/CDictionaryX.h"
#include "framework/CFolderX.h"

struct SDictionaryStorage;

class CMediaAssetCopierSettings
{
public:
    // mNamingOption: 1 keeps each source file's name; n >= 2 is the naming option at index n - 2 of the
    // naming options registry. 0 (and any option the registry does not have) is invalid: it is read and
    // kept as stored, and the copier reports it when it names files.
    enum : UInt16 {
        kNamingSourceName = 1,
        kNamingFirstRegistryOption = 2,
    };

    // Every field at its default: the default destination, no structure, no limit, source names, no open-with
    // and the first application of the open-with list (none when the list is empty).
    CMediaAssetCopierSettings();
    // Starts from the defaults and reads every key it finds.
    explicit CMediaAssetCopierSettings(const CDictionaryX& dictionary);
    CMediaAssetCopierSettings(const CMediaAssetCopierSettings& other) = default;
    // Every field; the application pointer is shared.
    CMediaAssetCopierSettings& operator=(const CMediaAssetCopierSettings& other) = default;
    ~CMediaAssetCopierSettings() = default;

    // A new dictionary from the storage (bound to the archive being written when there is one):
    // "destinationBookmarkData" when the destination exists, the three flags, "namingOption",
    // "openWithEnabled", and "openWithApplication" when an application is set. The older "destination"
    // key is only ever read.
    CDictionaryX writeToDictionary(const SDictionaryStorage& storage) const;

    CFolderX mDestination;
    bool mRetainStructureEnabled = false;
    // Names built by a naming option are limited to 31 UTF-16 units instead of 255.
    bool mLimitFilenameLengthEnabled = false;
    UInt16 mNamingOption = kNamingSourceName;
    bool mOpenWithEnabled = false;
    // An entry of the open-with applications registry, which keeps it: never freed here.
    CFolderX* mOpenWithApplication = nullptr;

private:
    void readDestination(const CDictionaryX& dictionary);
};
