// The program-wide catalogue of media file formats. A format registers in two steps: the media layer's
// start-up list registers its file type with a start-up procedure (registerFileType), and that procedure,
// run by the registry's startup, registers the format's identifier (registerIDMediaFile), its file
// extensions (addIDExtension), its reader (registerReadMediaFile) and its writer (registerWriteMediaFile)
// with the codecs the writer offers (CMediaFileWriteInfo::addAudioCodec). The rest of the program asks it
// to identify a file, to create the reader or writer for a file media info, for the writable formats and
// their codecs, for the display names of file types, and to split a file name into base name, extension and
// split-channel suffix. It knows no format itself: it holds plain records with procedure pointers.
//
// Registration happens on the main thread before any other thread starts, and the start-up sorts the lists;
// afterwards they don't change, so that threads look them up at once (a record registered after the
// start-up, by a test, is sorted in by the next lookup). The records handed out stay valid until the process
// ends.
//
// Sorting is stable: identifiers and by-extension records of equal priority are tried in registration
// order, write infos of equal names and codec settings of equal names keep registration order.
#pragma once

#include "media/codecs/CAudioCodecEncodingSettings.h"
#include "media/files/CMediaFile.h"
#include "media/settings/SettingsWindowHooks.h"

#include <memory>
#include <vector>

class CMediaFileMetadata;

// A file type's start-up (registers the rest of the format) and shut-down (at process exit; may be none).
using MediaFileTypeStartupProc = void (*)();
using MediaFileTypeShutdownProc = void (*)();
// Reads the file; when it recognises it, fills the info (file type ID, tracks, settings, tag values) and the
// metadata (regions, markers, loops) and answers true.
using MediaFileIDProc = bool (*)(CFileX* file, CFileMediaInfo* info, CMediaFileMetadata* metadata);
using MediaURLIDProc = bool (*)(const CURLX& url, CFileMediaInfo* info);
// A new media file owned by the caller, or none (a track codec the format cannot read or write). A writer
// may set the track's data flags (byte order, offset binary) the format needs.
using MediaFileCreateReaderProc = CMediaFile* (*)(CFileX* file, CFileMediaInfo* info);
using MediaFileCreateWriterProc = CMediaFile* (*)(CFileX* destination, CFileMediaInfo* info);
// Appends the extension or extensions (without the dot) that the info's file settings select. A custom
// extension from the settings goes through CMediaFileRegistry::checkCustomFileExtension first.
using MediaFileExtensionsProc = void (*)(CFileMediaInfo* info, TArray<CString>* extensions);
// Chooses a record by its name.
using MediaFileNamePredicate = bool (*)(const CString& name, void* userData);

struct CMFRFileTypeInfo
{
    MediaFileTypeStartupProc mStartupProc;
    MediaFileTypeShutdownProc mShutdownProc;
    UInt32 mFileType;
};

struct CMediaFileIDInfo
{
    // Lower values are tried first.
    SInt32 mPriority;
    MediaFileIDProc mIDProc;
    // Shown in the start-up log.
    CString mName;
};

struct CMediaURLIDInfo
{
    SInt32 mPriority;
    MediaURLIDProc mIDProc;
    CString mName;
};

// An extension that offers the file to one identifier before the others.
struct CMFRIDByExtensionInfo
{
    MediaFileIDProc mIDProc;
    SInt32 mPriority;
    // Without the dot, upper-cased.
    CString mExtension;
};

struct CMFRIDNameInfo
{
    UInt32 mID;
    CString mName;
};

class CMediaFileReadInfo
{
public:
    UInt32 mFileType = 0;
    MediaFileCreateReaderProc mCreateReaderProc = nullptr;
    // The file type's display name.
    CString mName;
    // Video codec ID to display name; empty unless a format adds names.
    std::vector<CMFRIDNameInfo> mVideoCodecNames;

    void addVideoCodecName(UInt32 codecID, const CString& name);
};

using MediaFileVideoIsLegalProc = bool (*)(const CVideoTrackMediaInfo& format);
using MediaFileVideoMakeLegalProc = void (*)(CVideoTrackMediaInfo& format);

// No format of this program adds one; the record exists for the output-format pop-ups' video side.
class CMediaFileWriteVideoCodecInfo
{
public:
    UInt32 mCodecID = 0;
    CString mName;
    ShowFileSettingsWindowProc mShowSettingsProc = nullptr;
    // Default: every format is legal.
    MediaFileVideoIsLegalProc mIsLegalProc;
    // Default: changes nothing.
    MediaFileVideoMakeLegalProc mMakeLegalProc;

    CMediaFileWriteVideoCodecInfo();

    // Through the procedures; a missing one is a fatal precondition (fall-back: false, no change).
    bool isLegalFormat(const CVideoTrackMediaInfo& format) const;
    void makeLegalFormat(CVideoTrackMediaInfo& format) const;
};

class CMediaFileWriteInfo
{
public:
    UInt32 mFileType = 0;
    // Shown in the output-format pop-up.
    CString mName;
    MediaFileExtensionsProc mExtensionsProc = nullptr;
    MediaFileCreateWriterProc mCreateWriterProc = nullptr;
    // The settings window (a CSettingsWindowHooks forwarder), or none.
    ShowFileSettingsWindowProc mShowSettingsProc = nullptr;
    // The process settings offer forcing the sample rate only for such formats; a format sets it after
    // registering.
    bool mSupportsForcedSampleRate = false;

    CMediaFileWriteInfo();
    CMediaFileWriteInfo(const CMediaFileWriteInfo& other) = delete;
    CMediaFileWriteInfo& operator=(const CMediaFileWriteInfo& other) = delete;
    ~CMediaFileWriteInfo();

    // Appends the codec registry's encoding settings of the codec, the default when asked, and answers
    // them for the format to adjust. None, and no change, when the registry makes no settings for the ID.
    CAudioCodecEncodingSettings* addAudioCodec(UInt32 codecID, bool isDefault);
    // Appends a new video codec record, the default when asked.
    CMediaFileWriteVideoCodecInfo* addVideoCodec(bool isDefault);

    UInt32 getAudioCodecEncodingSettingsCount() const;
    // In name order (compared with CString flags 12; equal names keep their order). An index out of range
    // is a fatal precondition (fall-back: none).
    CAudioCodecEncodingSettings* getAudioCodecEncodingSettingsAtIndex(UInt32 index);
    // The first of the ID in current list order, or none.
    CAudioCodecEncodingSettings* getAudioCodecEncodingSettingsForID(UInt32 codecID) const;
    // The first in current list order whose name the predicate accepts, or none.
    CAudioCodecEncodingSettings* findAudioCodecEncodingSettings(MediaFileNamePredicate predicate,
                                                                void* userData) const;
    CAudioCodecEncodingSettings* getDefaultAudioCodecEncodingSettings() const;

    UInt32 getVideoCodecInfoCount() const;
    CMediaFileWriteVideoCodecInfo* getVideoCodecInfoAtIndex(UInt32 index);
    CMediaFileWriteVideoCodecInfo* getVideoCodecInfoForID(UInt32 codecID) const;
    CMediaFileWriteVideoCodecInfo* findVideoCodecInfo(MediaFileNamePredicate predicate, void* userData) const;
    CMediaFileWriteVideoCodecInfo* getDefaultVideoCodecInfo() const;

private:
    struct SInternals;
    std::unique_ptr<SInternals> mInternals;
};

class CMediaFileRegistry
{
public:
    // Registration (the formats).
    static void registerFileType(UInt32 fileType, MediaFileTypeStartupProc startupProc,
                                 MediaFileTypeShutdownProc shutdownProc);
    static CMediaFileIDInfo* registerIDMediaFile(const CString& name, SInt32 priority,
                                                 MediaFileIDProc idProc);
    // Offers files with the extension (any case, without the dot) to the identifier first.
    static void addIDExtension(const CMediaFileIDInfo* idInfo, const CString& extension);
    static CMediaURLIDInfo* registerIDMediaURL(const CString& name, SInt32 priority, MediaURLIDProc idProc);
    static CMediaFileReadInfo* registerReadMediaFile(UInt32 fileType, const CString& name,
                                                     MediaFileCreateReaderProc createReaderProc);
    // No forced sample rate, no codecs.
    static CMediaFileWriteInfo* registerWriteMediaFile(UInt32 fileType, const CString& name,
                                                       MediaFileExtensionsProc extensionsProc,
                                                       MediaFileCreateWriterProc createWriterProc,
                                                       ShowFileSettingsWindowProc showSettingsProc);

    // Once, at launch (the media layer's start-up list): registers the 'MFil' texts, logs
    // "Media File Registry - Starting up...", runs the file types' start-up procedures in registration
    // order, logs the catalogue, and installs the library's media format services (codec, file type and
    // video codec names, picture conversion). A second call does nothing. At process exit the file types'
    // shut-down procedures run in registration order.
    static void startup();

    // Identification. The extension pass offers the file to the identifier of the first by-extension
    // record (in priority order) that the file name ends with; the priority pass then offers it to every
    // identifier in priority order except the one already tried. The first that answers true wins: its
    // info is copied into the caller's, which no failed attempt changes (the metadata may have received
    // items from identifiers that failed). False when none recognises the file.
    static bool canIDFile(CFileX* file, CFileMediaInfo* info, CMediaFileMetadata* metadata);
    // The priority pass over the URL identifiers.
    static bool canIDURL(const CURLX& url, CFileMediaInfo* info);
    // Whether the file's name ends with "." and a registered extension, in any case.
    static bool hasIDExtension(const CFileX* file);

    // A new reader from the first read info of the info's file type; none without one.
    static std::unique_ptr<CMediaFile> createReadMediaFile(CFileX* file, CFileMediaInfo* info);
    // A new writer from the write info; none when the format cannot write the info's codecs (the file
    // writer reports 'MFil' 2).
    static std::unique_ptr<CMediaFile> createWriteMediaFile(CMediaFileWriteInfo* writeInfo,
                                                            CFileX* destination, CFileMediaInfo* info);
    // The extensions the info's file settings select for the write info's format.
    static TArray<CString> getWriteExtensions(const CMediaFileWriteInfo* writeInfo, CFileMediaInfo* info);

    // Write infos. By index in name order (equal names keep registration order); an index out of range is
    // a fatal precondition (fall-back: none).
    static UInt32 getWriteFileInfoCount();
    static CMediaFileWriteInfo* getWriteFileInfoAtIndex(UInt32 index);
    // The first of the type (or whose name the predicate accepts) in current list order, or none.
    static CMediaFileWriteInfo* getWriteFileInfoForType(UInt32 fileType);
    static CMediaFileWriteInfo* findWriteFileInfo(MediaFileNamePredicate predicate, void* userData);

    static CMediaFileReadInfo* getReadInfoForType(UInt32 fileType);
    // The read info's name; "Unknown" for a type without a read info.
    static CString getFileTypeNameForID(UInt32 fileType);
    // With kMediaFileAnyReadInfoSelector ('FAny') the first name of the codec among every read info's
    // names, in registration order; otherwise among the names of the file type's read info (a type without
    // a read info is a fatal precondition). "Unknown" when no name is found.
    static CString getVideoCodecNameForID(UInt32 fileType, UInt32 codecID);

    // Splits a file name. Any output may be none, but not all three (fatal precondition). base starts as
    // the name, extension and suffix empty.
    //   1. A registered extension the name ends with ("." + extension, in any case) is cut off; extension
    //      is the record's (upper case: AIF for Pad.aif).
    //   2. When a suffix is asked for: the first channel suffix of the split-file extension sets (in
    //      registry order; only sets of channelMapFilter unless it is 0xFFFF) that the rest ends with
    //      after "." or "_", in any case, is cut off; suffix is the set's (Ls for Pad_ls.wav). With the
    //      filter 0xFFFF or a map that names no speakers, the program's names of speakers a split gives
    //      the speakers the sets lack count too (splitsuffixes::getProgramSuffixes).
    //   3. When no registered extension matched and no suffix was found: the text after the last "." is
    //      the extension as spelled, and step 2 runs once more on the rest.
    // Drums_L.wav gives Drums, WAV, L; Kick.R.xyz gives Kick, xyz, R.
    static void separateFilename(const CString& name, CString* base, CString* extension, CString* suffix,
                                 UInt16 channelMapFilter = 0xFFFF);

    // The check every format's extensions procedure passes a user's custom extension through before it
    // goes into output file names: an extension holding "/" or a NUL character, or starting with ".", is
    // refused with a warning in the log, and the format's default extension is answered instead. Any other
    // extension, the empty one included, is answered as it is.
    static CString checkCustomFileExtension(const CString& customExtension, const CString& defaultExtension);

    // Runs the shut-down procedures and empties every list, as at process exit; the next startup runs
    // again (tests only).
    static void resetForTesting();
};
