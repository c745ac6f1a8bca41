// iTunes files from outside, as the iTunes library importer reads them; the first byte picks the reader.
// Even: an album artwork cache file, walked for its largest image (whose bytes must lie inside the file),
// and the path of a track's artwork built from two IDs taken from the input. Odd: a library file, parsed
// as an XML property list and walked the way the importer walks it: every track's location unescaped and
// split into folder names (none of them empty, "." or ".."), its fields copied onto a value store, and
// every playlist's items read for their track IDs.
#include "FuzzSupport.h"

#include "framework/CXMLNode.h"
#include "jobs/itunes/ITunesArtwork.h"
#include "jobs/itunes/ITunesLocations.h"
#include "jobs/itunes/ITunesTrackFields.h"
#include "library/CMetadataValueStorage.h"

#include <cstring>

namespace {

constexpr const char* kFile = "itunesFuzzer.cpp";

void sArtwork(fuzz::CInput& input)
{
    CString libraryID = fuzz::sTextOf(input.takeData(input.takeByte() % 24));
    CString trackID = fuzz::sTextOf(input.takeData(input.takeByte() % 24));
    TArray<CString> components;
    if (getITunesArtworkPathComponents(libraryID, trackID, components)) {
        fuzz::sCheck(components.getCount() == 5, kFile, "artwork path of another length");
        for (UInt32 i = 0; i < components.getCount(); i++)
            fuzz::sCheck(components[i].find(CString("/")).mLength == 0, kFile, "a separator in a name");
    }

    const uint8_t* bytes = input.getRemainingBytes();
    size_t size = input.getRemainingSize();
    CData contents = fuzz::sDataOf(bytes, size);
    CData image = getITunesArtworkImageData(contents);
    fuzz::sCheck(image.getLength() <= size, kFile, "image larger than the file");
    if (!image.isEmpty()) {
        // The image is a run of the file's own bytes.
        bool found = false;
        const void* imageBytes = image.getBytePtr();
        for (size_t start = 0; !found && (start + image.getLength() <= size); start++)
            found = std::memcmp(bytes + start, imageBytes, image.getLength()) == 0;
        fuzz::sCheck(found, kFile, "image bytes that are not the file's");
    }
}

void sLibrary(fuzz::CInput& input)
{
    CDictionaryX root = CXMLNode::dictionaryFromXMLPropertyList(input.takeRest());
    CString musicFolder = CXMLNode::unescapeURLString(root.getString(CString("Music Folder")));
    CDictionaryX tracks = root.getDictionary(CString("Tracks"));
    TPtrArray<CString*> keys = tracks.getKeys();
    for (UInt32 i = 0; i < keys.getCount(); i++) {
        CDictionaryX track = tracks.getDictionary(*keys[i]);
        CString location = CXMLNode::unescapeURLString(track.getString(CString("Location")));
        CString folderText = getITunesLocationFolderText(location);
        TArray<CString> names = getITunesSubfolderNames(folderText, musicFolder);
        for (UInt32 j = 0; j < names.getCount(); j++) {
            const CString& name = names[j];
            fuzz::sCheck(!name.isEmpty() && (name != CString(".")) && (name != CString("..")) &&
                             (name.find(CString("/")).mLength == 0),
                         kFile, "a folder name that names no folder of its own");
        }
        fuzz::sUse(getITunesLocationURL(folderText, true).getFilesystemPath().getLength());
        CMetadataMap values;
        setITunesTrackFields(track, values);
        fuzz::sUse(values.getCount());
        delete keys[i];
    }
    CArrayX playlists = root.getArray(CString("Playlists"));
    for (UInt32 i = 0; i < playlists.getCount(); i++) {
        CDictionaryX playlist = playlists.getStoredDictionaryAtIndex(i);
        fuzz::sUse(playlist.getBool(CString("Master"), false));
        fuzz::sUse(playlist.getString(CString("Name")).getLength());
        CArrayX items = playlist.getArray(CString("Playlist Items"));
        for (UInt32 j = 0; j < items.getCount(); j++)
            fuzz::sUse(items.getStoredDictionaryAtIndex(j).getUInt32(CString("Track ID")));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CInput input(data, size);
    if ((input.takeByte() & 1) == 0)
        sArtwork(input);
    else
        sLibrary(input);
    return 0;
}
