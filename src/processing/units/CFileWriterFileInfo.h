// The files one output item will produce, decided before any writer exists: one set per written file
// (one set for a plain output, one per channel for a split multichannel output). A set's first file is
// the one that is written; further files are alternative names a format may ask the finished file to
// take. The processor checks the sets for existing, locked and same-as-source files and whether those to
// be replaced can be; the writers create and write their media files through them.
//
// A writer never writes under the output's own name: it writes a hidden partial file beside it
// (".<name>.partial-<random>", locked for as long as it is written), which takes the output's name only
// once it is complete and closed. An existing file of that name stays as it was until then, whatever stops
// the run, and a partial file that is not put in place goes with the set.
#pragma once

#include "framework/CFileX.h"
#include "framework/CFolderX.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CVideoTrackMediaInfo.h"
#include "toolbox/CArray.h"

#include <memory>
#include <vector>

class CAudioData;
class CAudioDataArray;
class CFileMediaInfo;
class CMediaFile;
class CMediaFileWriteInfo;
class CMetadataValueProvider;
class CMultiFileMediaInfo;
class CSplitAudioFileExtensionSet;
class CSourceFileIdentities;

// The file name of a set without files.
extern const char* const kFileWriterNoFileName;

class CFileWriterFileInfo
{
public:
    explicit CFileWriterFileInfo(const CFolderX& folder);
    CFileWriterFileInfo(const CFileWriterFileInfo&) = delete;
    CFileWriterFileInfo& operator=(const CFileWriterFileInfo&) = delete;
    ~CFileWriterFileInfo();

    const CFolderX& getFolder() const;
    // Appends a file of the name in the set's folder.
    void addFile(const CString& name);
    UInt32 getFileCount() const;
    const CFileX& getFileAtIndex(UInt32 index) const;
    // Replaces all files by base + suffix, one per suffix.
    void replaceFiles(const CString& base, const TArray<CString>& suffixes);

    // The first file's name, or "could not create file" without files.
    CString getFileName() const;
    // The first file's POSIX path, or empty.
    CString getFilePath() const;

    bool anyFileExists() const;
    // A file exists and is locked (its owner may not write it).
    bool anyFileLocked() const;
    // Whether every existing file of the set could be replaced by a new one: none is a folder, and their
    // folder lets files be made and renamed in it. Nothing is changed; the first refusal is logged and
    // answered.
    [[nodiscard]] ResultCode checkExistingFilesReplaceable() const;
    // Whether a file of the set is the given file: both exist and are one file on disk (same device and
    // inode, whatever path, link or spelling leads to them; where that cannot be read, equal canonical
    // paths).
    bool containsFile(const CFileX& file) const;
    // The sources (their indexes in sources) a file of the set is, each once, into found.
    void findAmongSources(const CSourceFileIdentities& sources, std::vector<size_t>& found) const;

    // Creates the writer and prepares it, on a new partial file beside the first file (partial files of
    // that name that no live writer holds go first): 'MFil' 2 without files or when the registry makes no
    // writer, the system's error when the partial file can't be made; else the preparation's result. The
    // source, metadata and options reach the writer's setWriteInfo.
    [[nodiscard]] ResultCode createMediaFile(CMediaFileWriteInfo* writeInfo,
                                             CFileMediaInfo* outputFileMediaInfo, CMultiFileMediaInfo* source,
                                             const CMetadataValueProvider* metadata, UInt32 options);
    // The writer; none until created.
    CMediaFile* getMediaFile() const;
    // Lets go of the writer at once, and of what it wrote unless that was put in place: the existing file
    // of the output's name stays as it was. failure: the error the writing failed with, if it did; a file
    // that ran out of space gives it back once its close aside is done (see
    // platform::closeRemovedFileAfterFailure).
    void deleteMediaFile(ResultCode failure = kNoError);
    // Whether the written file was put in place.
    bool isWrittenFileInPlace() const;
    // The partial file the writer writes, from its creation until it is put in place or removed; empty
    // otherwise.
    CString getPartialFilePath() const;

    // What the writer's encoder accepts (empty without a writer), and the choice.
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 track) const;
    TPtrArray<CVideoTrackMediaInfo*> getVideoTrackInFormats(UInt32 track) const;
    void setAudioTrackInFormat(UInt32 track, const CAudioTrackMediaInfo& format);
    void setVideoTrackInFormat(UInt32 track, const CVideoTrackMediaInfo& format);

    // 'MFil' 2 without a writer. The file is kept to the disk's pace between two slices of the writing
    // (CFileWriterFileInfos::paceWrittenFilesSlice).
    [[nodiscard]] ResultCode writeAudioData(UInt32 track, CAudioData* buffer);
    [[nodiscard]] ResultCode writeVideoData(UInt32 track, void* data);
    // Completes the writer; when it names another file of the set (an index other than 0), that is the
    // name the written file will take. 'MFil' 2 without a writer.
    [[nodiscard]] ResultCode completeWriting();
    // The file the writer writes, for keeping it to the disk's pace: its descriptor and size in bytes, and a
    // number that no other file the set writes (before or after) has. While completed is false, the file
    // being written (before completeWriting); else the completed file not yet put in place. False when
    // there is no such file.
    bool getPacedFile(bool completed, int* descriptor, UInt64* size, UInt64* identity) const;
    // Puts the completed file in place: flushed to the disk, given the mode of the file it replaces (the
    // owner may write it: replacing was agreed to, locked or not) or, when there was none, that of a file
    // the program creates, and renamed over the output's name, its resource fork with it; the media file
    // takes that name. Other existing files of the set's names, which it replaces too, are removed. 'MFil'
    // 2 without a completed writer; a failure leaves the existing file as it was.
    [[nodiscard]] ResultCode putWrittenFileInPlace();
    // The written file's comment; nothing without a writer.
    [[nodiscard]] ResultCode setFinderComment(const CString& comment);

private:
    struct SInternals;
    std::unique_ptr<SInternals> mInternals;
};

class CFileWriterFileInfos
{
public:
    // The system's temporary folder, no sets.
    CFileWriterFileInfos();
    CFileWriterFileInfos(const CFileWriterFileInfos&) = delete;
    CFileWriterFileInfos& operator=(const CFileWriterFileInfos&) = delete;
    ~CFileWriterFileInfos();

    const CFolderX& getFolder() const;
    // The folder of the sets added from now on.
    void setFolder(const CFolderX& folder);
    // A new empty set in the list's folder, owned by the list.
    CFileWriterFileInfo* addFileWriterFileInfo();
    // One set per channel of the extension set, named from the base name by the mode: 0 base.suffix,
    // 1 base.suffix.e and 2 base_suffix.e for every extension e.
    void addFileWriterFileInfosForSplitFiles(const CSplitAudioFileExtensionSet& extensionSet,
                                             const CString& base, UInt32 mode,
                                             const TArray<CString>& extensions);

    UInt32 getCount() const;
    // An index at or past the count is a programming error.
    CFileWriterFileInfo* getFileWriterFileInfoAtIndex(UInt32 index) const;

    // Every set's file name, joined by ", ".
    CString getFileNamesText() const;
    // Every set's file path.
    TArray<CString> getFilePaths() const;
    // The sets' writers (not owned), skipping sets without one.
    TPtrArray<CMediaFile*> getMediaFiles() const;

    // The names of the sets that have an existing file, joined by ", "; locked is set when one of those
    // sets has a locked file (and otherwise false). Answers the number of such sets.
    UInt32 getExistingFilesText(CString* text, bool* locked) const;
    // Every set against every source file: the name of each source a set would overwrite, joined by ", ".
    // Answers the number of matches.
    UInt32 getFilesSameAsSourcesText(const TPtrArray<CFileX*>& sourceFiles, CString* text) const;
    // The same against sources gathered once for a whole run, in time that grows with the sets' files,
    // not with the sources: the names in the order the sources were added.
    UInt32 getFilesSameAsSourcesText(const CSourceFileIdentities& sources, CString* text) const;
    // checkExistingFilesReplaceable set by set; the first refusal is answered with that set's file name in
    // name.
    [[nodiscard]] ResultCode checkExistingFilesReplaceable(CString* name) const;

    // The first set's encoder formats, or none.
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 track) const;
    // To every set.
    void setAudioTrackInFormat(UInt32 track, const CAudioTrackMediaInfo& format);

    // Every set's writer; the first failure is answered.
    [[nodiscard]] ResultCode createMediaFiles(CMediaFileWriteInfo* writeInfo,
                                              CFileMediaInfo* outputFileMediaInfo,
                                              CMultiFileMediaInfo* source,
                                              const CMetadataValueProvider* metadata, UInt32 options);
    // Buffer i of the array to set i; the first failure ends the slice and is answered.
    [[nodiscard]] ResultCode writeAudioData(UInt32 track, CAudioDataArray* buffers);
    // Every set; the first failure is answered.
    [[nodiscard]] ResultCode completeWriting();
    // Between two slices of the writing, the sets' files as one output (an output split into mono files is
    // written to the disk as one), one request of the disk at most: waits for at most byteCount of what
    // lies further back than the pacer's window of a few MiB, the oldest range handed of any of the files,
    // adding it to waited, or else hands the disk byteCount of what was written once there is that much,
    // adding it to handed. On a slow disk either lasts about as long as the disk takes to write byteCount,
    // however many files the output has, which the caller spends between two passes of its main loop; and
    // the flush before the rename finds no more than the window. Answers whether the writers may be given
    // more: within the window, nothing waited for.
    bool paceWrittenFilesSlice(UInt64 byteCount, UInt64* waited, UInt64* handed = nullptr);
    // Hands the disk at most byteCount more bytes of the completed files, adding them to handed, or, all of
    // them handed, waits for at most byteCount more of them to reach the disk, the oldest range handed to
    // it first, adding them to flushed: the last of an output on a slow disk takes seconds, which its
    // caller spends in slices with its window answering. Answers whether all of them are there, nothing
    // handed or waited for (at once when there is no completed file still to put in place). Failures to
    // write show when the files are put in place.
    bool flushWrittenFilesSlice(UInt64 byteCount, UInt64* flushed, UInt64* handed = nullptr);
    // Puts the written file of every set that has a writer in place, set by set (see
    // putWrittenFileInPlace): a whole output of several files once all of them are complete. The first
    // failure is answered with that set's file name in name; no later set is touched.
    [[nodiscard]] ResultCode putWrittenFilesInPlace(CString* name);

private:
    struct SInternals;
    std::unique_ptr<SInternals> mInternals;
};
