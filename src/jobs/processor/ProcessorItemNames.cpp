#include "jobs/processor/ProcessorItemNames.h"

#include "toolbox/CFilesystemPath.h"

#include <algorithm>

namespace {

// Room the usual extension (".aiff", ".wav" and the dot) takes when the name is cut.
constexpr UInt32 kExtensionRoom = 6;

bool sIsHighSurrogate(UInt32 unit)
{
    return (unit >= 0xD800) && (unit <= 0xDBFF);
}

// Characters beyond ASCII take several bytes: a name within the character limit can still be too long for
// the file system, which counts bytes. Shortens the stem until it and the suffix fit.
CString sFitBytes(CString stem, UInt32 suffixBytes)
{
    while (!stem.isEmpty() && ((stem.getByteCount() + suffixBytes) > kProcessorLongNameLimit))
        stem = cutToLength(stem, stem.getLength() - 1);
    return stem;
}

} // namespace

SProcessorItemRange getSpecifiedPortionRange(UInt32 options, const CTimeInfo& start,
                                             const CTimeInfo& duration, const CTimeInfo& assetDuration)
{
    SProcessorItemRange range;
    switch (options & 0x0F) {
    case 1:
        range.mDuration = (duration > assetDuration) ? assetDuration : duration;
        break;
    case 2:
        if (duration > assetDuration) {
            range.mDuration = assetDuration;
        } else {
            range.mDuration = duration;
            range.mStart = start;
            if ((start + duration) > assetDuration)
                range.mStart = assetDuration - duration;
        }
        break;
    case 3:
        if (duration > assetDuration) {
            range.mDuration = assetDuration;
        } else {
            range.mDuration = duration;
            range.mStart = assetDuration - duration;
        }
        break;
    default:
        break;
    }
    return range;
}

TArray<CString> getOutputSuffixes(bool split, UInt32 splitNamingScheme, const CString& channelSuffix,
                                  const TArray<CString>& extensions)
{
    // A custom extension left empty names the file without one, and without a dot that would end its name.
    auto dotted = [](const CString& extension) {
        return extension.isEmpty() ? CString() : CString(".") + extension;
    };
    TNArray<CString> suffixes;
    if (!split) {
        for (UInt32 i = 0; i < extensions.getCount(); i++)
            suffixes.add(dotted(extensions[i]));
    } else {
        CString lead =
            (splitNamingScheme == kProcessorSplitNamingUnderscoreSuffix) ? CString("_") : CString(".");
        for (UInt32 i = 0; i < extensions.getCount(); i++)
            suffixes.add(lead + channelSuffix + dotted(extensions[i]));
    }
    return suffixes;
}

CString cutToLength(const CString& text, UInt32 length)
{
    if (text.getLength() <= length)
        return text;
    // A pair cut in half would leave a lone high surrogate, which no file system name may hold.
    if ((length > 0) && sIsHighSurrogate(text.getCharacterAtIndex(length - 1)))
        length--;
    return text.getSubString(0, length);
}

CString fitStemToSuffix(const CString& stem, const CString& suffix, UInt32 limit)
{
    UInt32 room = (limit > kExtensionRoom) ? (limit - kExtensionRoom) : 0;
    UInt32 roomBesideSuffix = (limit > suffix.getLength()) ? (limit - suffix.getLength()) : 0;
    return sFitBytes(cutToLength(stem, std::min(room, roomBesideSuffix)), suffix.getByteCount());
}

CString buildBuiltInOutputName(const SProcessorNameInputs& inputs)
{
    switch (inputs.mNamingOption) {
    case kProcessorNamingAddExtension:
        if (inputs.mAssetFileCount == 1)
            return CFilesystemPath::makeLegalName(
                fitStemToSuffix(inputs.mSourceName, inputs.mSuffix, inputs.mLimit) + inputs.mSuffix,
                inputs.mReplaceSpaces);
        break;
    case kProcessorNamingNoChange:
        if (inputs.mOutputFileCount == inputs.mAssetFileCount)
            return CFilesystemPath::makeLegalName(
                sFitBytes(cutToLength(inputs.mSourceName, inputs.mLimit), 0), inputs.mReplaceSpaces);
        break;
    default:
        break;
    }
    return CFilesystemPath::makeLegalName(fitStemToSuffix(inputs.mBaseName, inputs.mSuffix, inputs.mLimit) +
                                              inputs.mSuffix,
                                          inputs.mReplaceSpaces);
}
