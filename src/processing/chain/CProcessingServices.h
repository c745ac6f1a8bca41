// Builds graphs of processing units. Jobs build a chain from its sink backwards: they make the sink, then
// each unit in front of it, connecting the new unit (as source) to the current head (as destination), and
// finally the reader. Two units are connected by negotiating a common track format, or by putting a
// format converter between them when they have none.
//
// Rate arguments: 0 leaves the rate open, so the default rate is taken where a format accepts any rate
// (-10) and a unit's preferred rate (-11) is held to the default rate. Bits 255 and channel map 0xFFFF in
// a format take the bits and channel-map arguments.
#pragma once

#include "toolbox/CArray.h"
#include "toolbox/Types.h"

class CAudioPlugin;
class CFileMediaInfo;
class CFileWriterFileInfos;
class CFileX;
class CMediaAsset;
class CMetadataValueProvider;
class CIdentifiedSources;
class CMPU;
class CMultiFileMediaInfo;
class COutputUnitMPU;
class CString;

class CProcessingServices
{
public:
    // Makes the reader of the asset (one file: a file reader; more: a split-file reader), sets it up and
    // connects its audio output for the track to the destination. Without a file list, the asset's files
    // in its library's folder. Each file is identified again and read as it is now, and only when it holds
    // the audio the asset records (kSourceNotAsRecordedError otherwise; a file no reader identifies gives
    // the error of opening it, or kMediaFileCouldNotReadAudioTrackError), each refusal logged and its reason
    // in refusal when given (readRecordedSources; a record read better now is brought up to date). With a
    // video destination (single-file reader only), the reader's first video format for the video track at the
    // file's frame rate is connected too. The destination owns the reader through release; a failing setup or
    // connection deletes the reader and returns the error (a setup that met the end of the file gives
    // kMediaFileCouldNotReadAudioTrackError). With identified, what the run's earlier check of the files
    // found is taken for each file that is the same file still (readRecordedSources).
    [[nodiscard]] static ResultCode
    createInputUnit(CMediaAsset& asset, UInt32 audioTrack, CMPU* destination, UInt32 destinationTrack,
                    UInt8 bits, UInt16 channelMap, Float32 defaultRate, Float32 sourceRate,
                    Float32 destinationRate, UInt32 videoTrack, CMPU* videoDestination,
                    UInt32 videoDestinationTrack, const TPtrArray<CFileX*>* files, CString* refusal = nullptr,
                    CIdentifiedSources* identified = nullptr);

    // Connects the source's output track to the destination's input track. Every offered output format is
    // tried against every accepted input format, in order; the first pair with the same sample layout and
    // the same resolved rate and channel count is set on both sides. Without such a pair a
    // CConverterAudioMPU goes between the first formats of each side; when none can be made for them the
    // failure is logged with both formats and returned, and the caller deletes the unit it was connecting.
    // A side that offers no format at all fails the same way ('Core' 'Parm').
    [[nodiscard]] static ResultCode connectAudioMPUs(CMPU* source, UInt32 sourceTrack, CMPU* destination,
                                                     UInt32 destinationTrack, UInt8 bits, UInt16 channelMap,
                                                     Float32 defaultRate, Float32 sourceRate,
                                                     Float32 destinationRate);

    // The writer of an output: a file writer for one set, a split-file writer for more, set up with the
    // comment, source, metadata and flags. No sets: 'Core' 'Parm' and none; a failing setup deletes the
    // writer and gives its error and none.
    static COutputUnitMPU* createOutputUnit(CFileMediaInfo* outputFileMediaInfo,
                                            CFileWriterFileInfos* fileSets, const CString& finderComment,
                                            CMultiFileMediaInfo* source,
                                            const CMetadataValueProvider* metadata, UInt32 flags,
                                            ResultCode* error);

    // Wraps each usable plug-in of the list in a CPluginAudioMPU in front of the destination, the last one
    // first, so that audio passes them in the list's order; unusable ones (placeholders) are skipped. After
    // the first unit the destination rate is the default rate. The head (and its input track) is the last
    // unit put in, or the destination itself when no plug-in was usable; the caller connects the next unit
    // upstream to it. A connection that fails deletes its unit and returns the error.
    [[nodiscard]] static ResultCode insertAudioPluginMPUs(const TPtrArray<CAudioPlugin*>& plugins,
                                                          CMPU* destination, UInt32 destinationTrack,
                                                          UInt8 bits, Float32 defaultRate, Float32 sourceRate,
                                                          Float32 destinationRate, UInt16 channelMap,
                                                          CMPU** head, UInt32* headTrack = nullptr);

    // The higher of the asset's bits and the output track's; the output's when the asset's are unknown.
    static UInt8 calculateProcessingBits(const CMultiFileMediaInfo& asset, SInt32 assetTrack,
                                         const CFileMediaInfo& output, UInt32 outputTrack);
    // The preference "converterInternalProcessingSampleRate" when set to a rate a chain can run at (another
    // stored number reads as -20.0, unset); else with a forced rate other than 0 the higher
    // of it and the asset's rate; else the higher of the asset's and the output track's rate.
    static Float32 calculateProcessingSampleRate(const CMultiFileMediaInfo& asset, SInt32 assetTrack,
                                                 const CFileMediaInfo& output, UInt32 outputTrack,
                                                 Float32 forcedRate);
    // The asset's channel count (a split-file set's number of files), unless it is unknown (0xFFFD) or the
    // output track names a different count (not 0): then the output track's.
    static UInt16 calculateProcessingChannels(const CMultiFileMediaInfo& asset, SInt32 assetTrack,
                                              const CFileMediaInfo& output, UInt32 outputTrack);
    // A missing output track is a programming error ('Core' 'nil!' naming the operation).
};
