// Making readers and writers and connecting units.
#include "processing/chain/CProcessingServices.h"

#include "framework/CFileX.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "media/files/CMediaFile.h"
#include "processing/converter/CConverterAudioMPU.h"
#include "processing/units/CFileReaderInputUnit.h"
#include "processing/units/CFileWriterFileInfo.h"
#include "processing/units/CFileWriterOutputUnit.h"
#include "processing/units/CSplitFileReaderInputUnit.h"
#include "processing/units/RecordedSources.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"

#include <memory>
#include <vector>

namespace {

// Audio is pulled together from its end: each connection stores the source in the destination, so
// the destination is the side that leads back to everything in front of it. A reader is built only
// after its files have been checked against the asset's record, and then goes through the same
// negotiation as every other pair of units. That negotiation first looks for one format both sides
// can run at and falls back on a converter between them. Writers are made separately and returned
// unconnected. Units under construction belong to the code here until a link or a return value
// hands them over.
constexpr UInt8 kBitsAny = CAudioTrackMediaInfo::kBitsAny;
constexpr UInt16 kChannelMapAny = CAudioTrackMediaInfo::kChannelMapAny;

// The rate one side of a connection works at: the side's rate argument when it fixes one, else the
// default rate for a format that takes any rate, else the unit's preferred rate (held to the default)
// for a format that asks the unit, else the format's own.
Float32 sResolveRate(Float32 rateArgument, Float32 formatRate, CMPU& unit, UInt32 track, Float32 defaultRate)
{
    // A rate argument wins even over a format with a fixed rate: argument 96000 with a format of
    // 44100 gives 96000.
    if (rateArgument != 0)
        return rateArgument;
    // The two special rates are markers, not rates, so both must be replaced before the format's
    // own rate is returned.
    if (formatRate == CAudioTrackMediaInfo::kSampleRateAny)
        return defaultRate;
    if (formatRate == CAudioTrackMediaInfo::kSampleRateAnyOther) {
        Float32 preferred = unit.getPreferredSampleRate(track);
        // With a default of 48000, a preferred 96000 becomes 48000, while a preferred 44100 stays
        // as it is.
        return (preferred > defaultRate) ? defaultRate : preferred;
    }
    return formatRate;
}

CString sDescription(const CAudioTrackMediaInfo& format)
{
    return format.getFormatDescription(true, true, true, true, true, false);
}

} // namespace

// Works in two passes: a search for a pair that needs no conversion, then a converter between the
// first formats. The units are linked only as the last step of either pass, so after an error the
// destination does not refer to the source and the caller can still delete it.
ResultCode CProcessingServices::connectAudioMPUs(CMPU* source, UInt32 sourceTrack, CMPU* destination,
                                                 UInt32 destinationTrack, UInt8 bits, UInt16 channelMap,
                                                 Float32 defaultRate, Float32 sourceRate,
                                                 Float32 destinationRate)
{
    if (AssertFailIfNil(source) || AssertFailIfNil(destination))
        return kNilValueError;
    TPtrArray<CAudioTrackMediaInfo*> offered = source->getAudioTrackOutFormats(sourceTrack);
    TPtrArray<CAudioTrackMediaInfo*> accepted = destination->getAudioTrackInFormats(destinationTrack);
    // A side with nothing to offer is not a fault of the program: a writer's encoder offers nothing for
    // a track it can't code (a channel count, say). The connection fails as one no converter can make.
    if ((offered.getCount() == 0) || (accepted.getCount() == 0)) {
        LogErrorCode(kParamError, CString("connecting Audio MPUs"));
        logMessage(CString("\tDon't know how to connect: "));
        // Either list may be the empty one here, so each first entry is read only after its own
        // count is tested.
        logMessage(CString("\t") +
                   ((offered.getCount() > 0) ? sDescription(*offered[0]) : CString("no format offered")));
        logMessage(CString("\t") +
                   ((accepted.getCount() > 0) ? sDescription(*accepted[0]) : CString("no format accepted")));
        return kParamError;
    }

    // The source's order counts before the destination's: with A, B offered and B, A accepted, A
    // is chosen, though the destination lists B first.
    for (UInt32 o = 0; o < offered.getCount(); o++) {
        const CAudioTrackMediaInfo& out = *offered[o];
        for (UInt32 n = 0; n < accepted.getCount(); n++) {
            const CAudioTrackMediaInfo& in = *accepted[n];
            if (!out.isSameDataFormat(in))
                continue;

            // The destination's bits hold unless they are open: 255 offered against 24 accepted
            // gives 24, 16 against 255 gives 16, and 255 on both sides gives the bits argument.
            // The offset-binary flag comes from the same side as the bits, and is false when the
            // argument decides.
            UInt8 connectedBits = in.getBits();
            bool offsetBinary = in.isDataOffsetBinary();
            if ((out.getBits() == kBitsAny) && (in.getBits() == kBitsAny)) {
                connectedBits = bits;
                offsetBinary = false;
            } else if (in.getBits() == kBitsAny) {
                connectedBits = out.getBits();
                offsetBinary = out.isDataOffsetBinary();
            }

            // An open rate means the default rate, not whatever the other side has. With no rate
            // arguments and a default of 48000, a source fixed at 44100 does not match a
            // destination that takes any rate, because that one resolves to 48000; the pair is
            // passed over and a converter may be needed.
            Float32 rate = sResolveRate(sourceRate, out.getSampleRate(), *source, sourceTrack, defaultRate);
            if (rate != sResolveRate(destinationRate, in.getSampleRate(), *destination, destinationTrack,
                                     defaultRate))
                continue;

            UInt16 channels = (out.getChannelMap() == kChannelMapAny) ? channelMap : out.getChannels();
            UInt16 channelCount = CAudioTrackMediaInfo::sGetChannelsFromChannelMap(channels);
            if ((in.getChannelMap() != kChannelMapAny) && (in.getChannels() != channelCount))
                continue;
            UInt16 inChannelCount = (in.getChannelMap() == kChannelMapAny) ? channelCount : in.getChannels();
            // Interleaving matters only from two channels up: the samples of a single channel lie
            // in the same order either way, so mono pairs are not turned down for it.
            if ((channelCount >= 2) && (inChannelCount >= 2) &&
                (out.isDataInterleaved() != in.isDataInterleaved()))
                continue;

            // A copy of the offered format, so that what is not overwritten below comes from the
            // source and the source's own list entry stays unchanged. Both sides are then given
            // this one format, with the open values settled.
            CAudioTrackMediaInfo connected(nullptr);
            connected = out;
            connected.setBits(connectedBits);
            connected.setDataIsOffsetBinary(offsetBinary);
            connected.setSampleRate(rate);
            connected.setChannelMap(channels);
            source->setAudioTrackOutFormat(sourceTrack, connected);
            destination->setAudioTrackInFormat(destinationTrack, connected);
            destination->setAudioTrackInSource(destinationTrack, source, sourceTrack);
            return kNoError;
        }
    }

    // No pair fits: a converter between the first format of each side.
    CAudioTrackMediaInfo from(nullptr);
    // Only the first format of each side is tried with a converter; later ones are not considered,
    // even if setup fails. Copies are taken because the open values are filled in below.
    from = *offered[0];
    CAudioTrackMediaInfo to(nullptr);
    to = *accepted[0];
    // An open side takes the other's bits, so the converter has no change of bit depth to make on
    // its account: 255 to 16 becomes 16 to 16. The argument is used only when both are open.
    if ((from.getBits() == kBitsAny) && (to.getBits() == kBitsAny)) {
        from.setBits(bits);
        to.setBits(bits);
    } else if (from.getBits() == kBitsAny) {
        from.setBits(to.getBits());
    } else if (to.getBits() == kBitsAny) {
        to.setBits(from.getBits());
    }
    // Here the two rates may differ, since bridging them is the converter's work: 44100 against an
    // any-rate destination with a default of 48000 gives a conversion from 44100 to 48000.
    from.setSampleRate(sResolveRate(sourceRate, from.getSampleRate(), *source, sourceTrack, defaultRate));
    to.setSampleRate(
        sResolveRate(destinationRate, to.getSampleRate(), *destination, destinationTrack, defaultRate));
    // Unlike the bits, an open channel map takes the argument and not the other side's map, so the
    // two sides can end up with different channels.
    if (from.getChannelMap() == kChannelMapAny)
        from.setChannelMap(channelMap);
    if (to.getChannelMap() == kChannelMapAny)
        to.setChannelMap(channelMap);
    source->setAudioTrackOutFormat(sourceTrack, from);
    destination->setAudioTrackInFormat(destinationTrack, to);

    auto converter = std::make_unique<CConverterAudioMPU>();
    // Setup decides whether the conversion is possible. Both units have already been given their
    // formats by now, and keep them when it fails.
    ResultCode result = converter->setup(from, to);
    if (result != kNoError) {
        converter.reset();
        LogErrorCode(result, CString("connecting Audio MPUs"));
        logMessage(CString("\tDon't know how to connect: "));
        logMessage(CString("\t") + sDescription(from));
        logMessage(CString("\t") + sDescription(to));
        return result;
    }
    // The converter is put between the two on its track 0, and only once its setup has succeeded,
    // so no unit is left pointing at one that is destroyed on failure. The release hands it over
    // to the destination.
    converter->setAudioTrackInSource(0, source, sourceTrack);
    destination->setAudioTrackInSource(destinationTrack, converter.release(), 0);
    return kNoError;
}

ResultCode CProcessingServices::createInputUnit(CMediaAsset& asset, UInt32 audioTrack, CMPU* destination,
                                                UInt32 destinationTrack, UInt8 bits, UInt16 channelMap,
                                                Float32 defaultRate, Float32 sourceRate,
                                                Float32 destinationRate, UInt32 videoTrack,
                                                CMPU* videoDestination, UInt32 videoDestinationTrack,
                                                const TPtrArray<CFileX*>* files, CString* refusal,
                                                CIdentifiedSources* identified)
{
    // The asset's files in its library's folder, when the caller names none.
    std::vector<std::unique_ptr<CFileX>> madeFiles;
    // Holds plain pointers to the files that madeFiles owns. Both are declared outside the block
    // below because files may point at this list until the function returns.
    TPtrArray<CFileX*> madeList;
    if (files == nullptr) {
        CMediaAssetLibrary* library = asset.getMediaAssetLibrary();
        if (AssertFailIfNil(library))
            return kNilValueError;
        for (UInt32 i = 0; i < asset.getNumFileMediaInfos(); i++) {
            madeFiles.push_back(std::make_unique<CFileX>(library->getLocation(),
                                                         asset.getFileMediaInfoAtIndex(i)->getFilename()));
            madeList.add(madeFiles.back().get());
        }
        files = &madeList;
    }
    // Later code takes the first file and the asset's first media info without testing for them,
    // so either list being empty has to end here.
    if ((files->getCount() == 0) || (asset.getNumFileMediaInfos() == 0))
        return kParamError;

    // Each file is read as its header says it is now, and only where that is the audio its library
    // recorded: whatever the reader feeds was set up by the record. A file replaced by a longer or shorter
    // one of the same audio is read to its own end.
    std::vector<std::unique_ptr<CFileMediaInfo>> current;
    // Nothing has been built yet, so a refusal can return without any cleaning up.
    if (ResultCode confirmed = readRecordedSources(asset, *files, &current, refusal, identified);
        confirmed != kNoError)
        return confirmed;

    CMPU* reader = nullptr;
    CFileReaderInputUnit* fileReader = nullptr;
    ResultCode result = kNoError;
    // The number of files given decides the kind of reader, not the number the asset records.
    // fileReader stays null for a split set, which is what keeps the video step below to single
    // files.
    if (files->getCount() == 1) {
        fileReader = new CFileReaderInputUnit(std::move(current.front()));
        reader = fileReader;
        result = fileReader->setup(*(*files)[0]);
    } else {
        auto set = std::make_unique<CMultiFileMediaInfo>();
        // Each release moves one file's info from current into the set, which then goes to the
        // split reader.
        for (std::unique_ptr<CFileMediaInfo>& file : current)
            set->addFileMediaInfo(file.release());
        auto* splitReader = new CSplitFileReaderInputUnit(std::move(set));
        reader = splitReader;
        result = splitReader->setup(*files);
    }
    // A file that ends before its audio was found is one that can't be read, not one that has ended.
    if (result == kEndOfDataError)
        result = kMediaFileCouldNotReadAudioTrackError;
    if (result == kNoError)
        result = connectAudioMPUs(reader, audioTrack, destination, destinationTrack, bits, channelMap,
                                  defaultRate, sourceRate, destinationRate);
    // Reached by a failed setup and a failed connection alike. In both cases no link to the reader
    // was made, so it is still owned here and must be deleted.
    if (result != kNoError) {
        delete reader;
        return result;
    }

    // Video is optional and never fails the call: without a video format, or with a track number
    // beyond the recorded tracks, the audio connection stands alone and the result is still
    // kNoError.
    if ((videoDestination != nullptr) && (fileReader != nullptr)) {
        TPtrArray<CVideoTrackMediaInfo*> formats = fileReader->getVideoTrackOutFormats(videoTrack);
        CFileMediaInfo* fileMediaInfo = asset.getFileMediaInfoAtIndex(0);
        if ((formats.getCount() > 0) && (videoTrack < fileMediaInfo->getNumVideoTrackMediaInfos())) {
            CVideoTrackMediaInfo format(nullptr);
            format = *formats[0];
            // The frame rate comes from the asset's record and replaces the one in the reader's
            // format, before both sides are given that format.
            format.setFramerate(fileMediaInfo->getVideoTrackMediaInfoAtIndex(videoTrack)->getFramerate());
            fileReader->setVideoTrackOutFormat(videoTrack, format);
            videoDestination->setVideoTrackInFormat(videoDestinationTrack, format);
            videoDestination->setVideoTrackInSource(videoDestinationTrack, fileReader, videoTrack);
        }
    }
    return kNoError;
}

COutputUnitMPU*
CProcessingServices::createOutputUnit(CFileMediaInfo* outputFileMediaInfo, CFileWriterFileInfos* fileSets,
                                      const CString& finderComment, CMultiFileMediaInfo* source,
                                      const CMetadataValueProvider* metadata, UInt32 flags, ResultCode* error)
{
    // Lets the lines below write the error without a test. A caller that passes no error pointer
    // learns of a failure only from the null result.
    ResultCode ignored = kNoError;
    if (error == nullptr)
        error = &ignored;
    *error = kNoError;
    if ((fileSets == nullptr) || (fileSets->getCount() == 0)) {
        *error = kParamError;
        return nullptr;
    }
    if (fileSets->getCount() == 1) {
        // The writer is held here until its setup succeeds, so a failing one is destroyed on
        // return; a successful one passes to the caller, who then has to own it.
        auto writer = std::make_unique<CFileWriterOutputUnit>(outputFileMediaInfo,
                                                              fileSets->getFileWriterFileInfoAtIndex(0));
        *error = writer->setup(finderComment, source, metadata, flags);
        return (*error == kNoError) ? writer.release() : nullptr;
    }
    // The split writer gets the whole collection of sets, where the single writer gets just its
    // first entry.
    auto writer = std::make_unique<CSplitFileWriterOutputUnit>(outputFileMediaInfo, fileSets);
    *error = writer->setup(finderComment, source, metadata, flags);
    return (*error == kNoError) ? writer.release() : nullptr;
}
