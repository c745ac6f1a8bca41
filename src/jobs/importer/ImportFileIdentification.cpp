/*
 * Decides whether a file is media and gathers what the importer stores about it. The cheap test of
 * the name comes first, then the registry examines the file, and only an identified file gets its
 * name, disc items, dates and sizes. The items are added after the registry has filled the media
 * info, and a missing comment or resource fork leaves its item out without making the
 * identification fail.
 */
#include "jobs/importer/ImportFileIdentification.h"

#include "jobs/importer/ImportRecords.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CVideoTrackMediaInfo.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/files/CMediaFileRegistry.h"
#include "platform/ResourceForkSidecar.h"
#include "toolbox/CLogFile.h"

#include <array>
#include <string_view>
#include <vector>

namespace {

// Files of these kinds hold no media; asking the registry about them would only cost time and fill the
// log. Tested on the lower-case name, in this order.
constexpr std::array<std::string_view, 124> kSkippedSuffixes = {
    ".a",        ".acd",    ".acd-bak", ".alias",   ".applescript", ".awk",          ".bin",   ".bmp",
    ".bootinfo", ".bundle", ".cache",   ".cfg",     ".cgi",         ".class",        ".codes", ".conf",
    ".config",   ".cp",     ".cpp",     ".css",     ".cwproj",      ".dat",          ".de",    ".def",
    ".dfont",    ".dict",   ".dmg",     ".doc",     ".docx",        ".dpimagecache", ".dsf",   ".dylib",
    ".en",       ".es",     ".euc",     ".fr",      ".gdb",         ".gif",          ".gr",    ".gz",
    ".gzip",     ".h",      ".hdr",     ".help",    ".htm",         ".html",         ".id",    ".icns",
    ".ico",      ".icon",   ".info",    ".it",      ".ithmb",       ".ipa",          ".itc",   ".jar",
    ".java",     ".jis",    ".jnilib",  ".jpg",     ".lib",         ".log",          ".make",  ".map",
    ".mk",       ".mm",     ".nib",     ".no",      ".o",           ".obj",          ".p",     ".pch",
    ".pch++",    ".pct",    ".pdf",     ".perl",    ".php",         ".pict",         ".pl",    ".plist",
    ".plst",     ".png",    ".ppd",     ".ppt",     ".pptx",        ".prefs",        ".ps",    ".ptf",
    ".py",       ".pyc",    ".pyo",     ".rgb",     ".readme",      ".rmap",         ".rsrc",  ".rtf",
    ".ru",       ".scpt",   ".sea",     ".sed",     ".sh",          ".sit",          ".sitx",  ".sjis",
    ".sk",       ".so",     ".string",  ".strings", ".sys",         ".sysk",         ".xcoff", ".xrni",
    ".tcc",      ".tga",    ".tif",     ".tiff",    ".ttf",         ".txt",          ".vim",   ".xls",
    ".xml",      ".xsl",    ".xslx",    ".zip",
};

// Compares bytes exactly, so the caller must pass lower-case text. The length is tested first
// because substr throws when its start lies beyond the end, which the unsigned subtraction would
// give for a short name.
bool sEndsWith(const std::string& text, std::string_view suffix)
{
    return (text.size() >= suffix.size()) &&
           (std::string_view(text).substr(text.size() - suffix.size()) == suffix);
}

// A file with one audio track and no video takes one line, type and codec joined by "/". Any other
// file gets its type on one line and then an indented line per track, numbered from 1.
void sLogIdentification(const CFileMediaInfo& fileMediaInfo)
{
    UInt32 fileType = fileMediaInfo.getFileTypeID();
    CString typeName = CMediaFileRegistry::getFileTypeNameForID(fileType);
    UInt32 audioTrackCount = fileMediaInfo.getNumAudioTrackMediaInfos();
    UInt32 videoTrackCount = fileMediaInfo.getNumVideoTrackMediaInfos();
    if ((audioTrackCount == 1) && (videoTrackCount == 0)) {
        UInt32 codec = fileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID();
        logMessage(CString::mSpaceX4 + typeName + CString("/") +
                   CAudioCodecRegistry::getDecoderNameForID(codec));
        return;
    }

    logMessage(CString::mSpaceX4 + typeName);
    const CString indent = CString::mSpaceX4 + CString::mSpaceX4;
    for (UInt32 i = 0; i < audioTrackCount; i++) {
        UInt32 codec = fileMediaInfo.getAudioTrackMediaInfoAtIndex(i)->getCodecTypeID();
        logMessage(indent + CString("Audio Track ") + CString(i + 1) + CString(": ") +
                   CAudioCodecRegistry::getDecoderNameForID(codec));
    }
    for (UInt32 i = 0; i < videoTrackCount; i++) {
        // The codec's name is looked up together with the file type, unlike an audio codec's.
        UInt32 codec = fileMediaInfo.getVideoTrackMediaInfoAtIndex(i)->getCodecTypeID();
        logMessage(indent + CString("Video Track ") + CString(i + 1) + CString(": ") +
                   CMediaFileRegistry::getVideoCodecNameForID(fileType, codec));
    }
}

} // namespace

bool isFilenameSkippedForImport(const CString& name)
{
    std::string lowercase = name.lowercased().getUTF8String();
    // The emptiness test guards the access to the first character; an empty name is not skipped.
    if (!lowercase.empty() && (lowercase[0] == '.'))
        return true;
    // The dot is part of each suffix: "take.dat" is skipped, while "takedat" goes on to the
    // registry. Only the end counts, so "song.wav.zip" is skipped and "song.zip.wav" is not.
    for (std::string_view suffix : kSkippedSuffixes) {
        if (sEndsWith(lowercase, suffix))
            return true;
    }
    return false;
}

// "CD01_5_2.wav" splits into "CD01", "5" and "2.wav"; the digits give track 5 and index 2, and the
// joined form is "CD01_05_02". The extension needs no removal, since reading stops at the dot. The
// result is written only once every test has passed, so a failure leaves it as it was.
bool decodeDiscTrackIndexFromFilename(const CString& name, SImportDiscTrackIndex& decoded)
{
    TArray<CString> parts = name.components(CString("_"), true);
    // A further "_" in the disc's name makes four parts, and the name is then not decoded.
    if (parts.getCount() != 3)
        return false;
    UInt16 track = parts[1].getUInt16(10);
    UInt16 index = parts[2].getUInt16(10);
    // The upper limit keeps both numbers within the two digits of the joined form; 0 and 100 are
    // refused.
    if ((track < 1) || (track > 99) || (index < 1) || (index > 99))
        return false;
    decoded.mDisc = parts[0];
    decoded.mTrack = track;
    decoded.mIndex = index;
    // Padding makes the text sort in playing order: "CD01_05_02" comes before "CD01_10_01".
    decoded.mDiscTrackIndex =
        parts[0] + CString("_") + CString(track, 2, true) + CString("_") + CString(index, 2, true);
    return true;
}

bool identifyFileForImport(UInt8 options, CFileX& file, CFileMediaInfo& fileMediaInfo,
                           CMediaFileMetadata& metadata)
{
    CString name = file.getName();
    if (isFilenameSkippedForImport(name))
        return false;

    std::string path = file.getURL().getFilesystemPath().getUTF8String();
    // Read once, for the log line and for the size item stored further down.
    UInt64 size = file.getSize();
    // Logged before the registry is asked, so the log also names the files it doesn't recognise.
    logMessage(CString("Trying to ID file: ") + CString(path) + CString(", size: ") +
               CString::forByteCount(size, CString::kByteCount1024Units | CString::kByteCount1024ShortForm));

    if (!CMediaFileRegistry::canIDFile(&file, &fileMediaInfo, &metadata))
        return false;
    sLogIdentification(fileMediaInfo);

    // The importer depends on this name later: the grouping takes the base name and channel suffix
    // from it, and a refresh finds the existing file by it.
    fileMediaInfo.setFilename(name);

    // A name of another form simply gets no disc items; the file stays identified.
    if ((options & kImporterOptionDecodeFilenames) != 0) {
        SImportDiscTrackIndex decoded;
        if (decodeDiscTrackIndexFromFilename(name, decoded)) {
            fileMediaInfo.setString('DBdi', decoded.mDisc);
            fileMediaInfo.setUInt16('DBtr', decoded.mTrack);
            fileMediaInfo.setUInt16('DBin', decoded.mIndex);
            fileMediaInfo.setString('DBdt', decoded.mDiscTrackIndex);
        }
    }

    fileMediaInfo.setUInt64(kImportDataForkSizeItemID, size);
    fileMediaInfo.setFloat64(kImportCreationDateItemID, file.getCreationDate());
    fileMediaInfo.setFloat64(kImportModificationDateItemID, file.getModificationDate());

    if ((options & kImporterOptionImportFinderComments) != 0) {
        CString comment = file.getFinderComment();
        if (!comment.isEmpty())
            fileMediaInfo.setString(kImportFinderCommentItemID, comment);
    }

    // One stat for the common case of no sidecar; the fork is read only when there is one.
    if (platform::hasResourceForkSidecar(path)) {
        // The whole fork is read just to learn its length. If it is empty or can't be read, the
        // item stays absent and the file still counts as identified.
        std::vector<std::uint8_t> fork;
        if (platform::readResourceFork(path, fork) && !fork.empty())
            fileMediaInfo.setUInt64(kImportResourceForkSizeItemID, UInt64(fork.size()));
    }
    return true;
}
