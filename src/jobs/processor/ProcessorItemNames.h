// The plain rules by which the processor turns one asset into output items: where a specified portion
// lies, which suffixes an output file gets, and how its name is built and cut to the length limit. They
// take plain values so that the naming can be checked without files; the item creation applies them to
// the asset and the settings.
#pragma once

#include "framework/CTimeInfo.h"
#include "toolbox/CArray.h"
#include "toolbox/CString.h"

// The naming options built in (others are 4 + the index of an option of the naming options registry).
enum EProcessorNamingOption : SInt32 {
    kProcessorNamingChangeExtension = 1,
    kProcessorNamingAddExtension = 2,
    kProcessorNamingNoChange = 3,
    kProcessorNamingFirstRegistryOption = 4,
};

// The split naming schemes (the preference "converterMakeFIlenamesConformToProtools"). Every scheme keeps
// the output's extension behind the channel suffix: a file without it is not known for what it is. The
// preferences offer the first two, both as "Name.L.wav"; a stored number naming no scheme reads as the first.
enum EProcessorSplitNamingScheme : UInt32 {
    kProcessorSplitNamingDot = 0,              // Rain.L.wav
    kProcessorSplitNamingDotForEditors = 1,    // Rain.L.wav
    kProcessorSplitNamingUnderscoreSuffix = 2, // Rain_L.wav
};

// The name length limits: with the limit on, and the longest a file system name may be.
constexpr UInt32 kProcessorShortNameLimit = 31;
constexpr UInt32 kProcessorLongNameLimit = 255;

struct SProcessorItemRange
{
    CTimeInfo mStart;
    CTimeInfo mDuration;
};

// Where a specified portion of duration D from start S lies on an asset of duration A, by bits 0–3 of the
// options: 1 from the beginning, 2 from S (moved back so that it ends with the asset), 3 at the end. A
// portion longer than the asset is the whole asset. Other placements give an empty range at 0.
SProcessorItemRange getSpecifiedPortionRange(UInt32 options, const CTimeInfo& start,
                                             const CTimeInfo& duration, const CTimeInfo& assetDuration);

// The suffixes of one output file, each with its leading "." or "_": for an interleaved output "." + e
// for every write extension e; for a split output with channel suffix X, ".X.e" for every e, or "_X.e"
// by the underscore scheme. An empty e adds nothing, not even its dot.
TArray<CString> getOutputSuffixes(bool split, UInt32 splitNamingScheme, const CString& channelSuffix,
                                  const TArray<CString>& extensions);

// The text cut to at most length UTF-16 units, never between the two halves of a surrogate pair.
CString cutToLength(const CString& text, UInt32 length);

// The stem cut so that stem + suffix fits the limit: to L − 6 units (room for the usual extension), and
// to less when the suffix is longer than 6 (".Left.aiff", "_L.flac"), so the suffix always survives; then
// shortened further until the whole name is at most 255 bytes of UTF-8, the most a Linux file system
// takes. Not yet made legal.
CString fitStemToSuffix(const CString& stem, const CString& suffix, UInt32 limit);

// What names one output file by a built-in option.
struct SProcessorNameInputs
{
    SInt32 mNamingOption = kProcessorNamingChangeExtension;
    // The first source file's name without extension and channel suffix (or the region or loop name).
    CString mBaseName;
    // The name of the source file of this output's channel, with its extension; empty for regions and
    // loops.
    CString mSourceName;
    CString mSuffix;
    UInt32 mLimit = kProcessorLongNameLimit;
    UInt32 mAssetFileCount = 1;
    // How many output files the item has (the channel count of a split output, else 1).
    UInt32 mOutputFileCount = 1;
    bool mReplaceSpaces = false;
};

// The legal name by option 1 (base + suffix), 2 (the source name + suffix when the asset has one file,
// else as 1) or 3 (the source name unchanged when every source file has its own output, else as 1).
// Options outside 1–3 are named as option 1; the caller decides whether that was an error.
CString buildBuiltInOutputName(const SProcessorNameInputs& inputs);
