// What the importer tests share: audio files made by sox, and a listener that keeps every event the
// importer sends, with the parameters read at delivery (the objects they point to may be gone later).
#pragma once

#include "../../CommandOutput.h"
#include "../../TemporaryFolder.h"
#include "../JobTestSupport.h"

#include "framework/CEvent.h"
#include "jobs/importer/ImportRecords.h"
#include "library/CMediaAssetLibrary.h"
#include "toolbox/CString.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace importertest {

using jobtest::quoted;
using testcommand::sRun;

// A short 16-bit 8 kHz sine file of that many channels; the type follows the extension.
inline void makeAudioFile(const std::string& path, int channels, double seconds = 0.01)
{
    // The default of 0.01 seconds gives 80 frames, enough for a valid file. The path is quoted
    // because the command is a single string. A file already at the path is replaced, which the
    // test of known files relies on.
    sRun("sox -n -r 8000 -b 16 -c " + std::to_string(channels) + " " + quoted(path) + " synth " +
         std::to_string(seconds) + " sine 440");
}

// What one event carried. Fields keep their defaults when the event lacks the parameter or its
// kind does not use them. The library and asset pointers are for comparison, since the objects may
// be gone by the time a test looks; the names are copies.
struct SRecordedEvent
{
    OSType mKind = 0;
    CMediaAssetLibrary* mLibrary = nullptr;
    std::string mLibraryName;
    std::string mText;
    CMediaAsset* mAsset = nullptr;
    std::vector<std::string> mAssetFiles;
    // Filled for the finished and updated events of a library; 0 for every other kind, the removed
    // event included.
    UInt32 mCount = 0;
    UInt32 mFilesProcessed = 0;
    std::vector<CMediaAsset*> mImportedAssets;
};

class CImporterRecordingListener : public CEventHandler
{
public:
    UInt64 handleEvent(const CEvent& event) override
    {
        SRecordedEvent recorded;
        recorded.mKind = event.getKind();
        // Looking up a parameter an event lacks is reported as an error: each is asked for only when there.
        if (event.hasParameter(kImporterLibraryParameter))
            recorded.mLibrary =
                static_cast<CMediaAssetLibrary*>(event.getObjectParameter(kImporterLibraryParameter));
        // The name is read now because a library reported as removed may no longer exist when the
        // test checks it.
        if (recorded.mLibrary != nullptr)
            recorded.mLibraryName = recorded.mLibrary->getName().getUTF8String();
        if (event.hasParameter(kImporterTextParameter))
            recorded.mText = static_cast<const CString*>(event.getObjectParameter(kImporterTextParameter))
                                 ->getUTF8String();
        if (recorded.mKind == kImporterProgressEventKind) {
            if (event.hasParameter(kImporterAssetParameter))
                recorded.mAsset =
                    static_cast<CMediaAsset*>(event.getObjectParameter(kImporterAssetParameter));
            if (recorded.mAsset != nullptr) {
                // The names are kept in the asset's own file order, which for a split set is the
                // channel order.
                for (UInt32 i = 0; i < recorded.mAsset->getNumFileMediaInfos(); i++)
                    recorded.mAssetFiles.push_back(
                        recorded.mAsset->getFileMediaInfoAtIndex(i)->getFilename().getUTF8String());
            }
            if (event.hasParameter(kImporterFilesProcessedParameter))
                recorded.mFilesProcessed = UInt32(
                    event.getParameter(kImporterFilesProcessedParameter, kEventParameterTypeUInt32, 4));
        }
        // Both kinds are expected to carry the count, so it is read without asking whether it is
        // there.
        if ((recorded.mKind == kImporterLibraryFinishedEventKind) ||
            (recorded.mKind == kImporterLibraryUpdatedEventKind))
            recorded.mCount =
                UInt32(event.getParameter(kImporterAssetCountParameter, kEventParameterTypeUInt32, 4));
        if (recorded.mKind == kImporterFinishedEventKind) {
            auto* assets = static_cast<CMediaAssetArray*>(event.getObjectParameter(kImporterAssetsParameter));
            for (UInt32 i = 0; (assets != nullptr) && (i < assets->getCount()); i++)
                recorded.mImportedAssets.push_back((*assets)[i]);
        }
        // The event is stored before the callback runs, so a callback that looks at the list finds
        // it there. The reference it gets points into mEvents and is good only until another event
        // is added: a callback that makes the importer send more must not use its argument
        // afterwards.
        mEvents.push_back(recorded);
        if (mOnEvent)
            mOnEvent(mEvents.back());
        return 0;
    }

    // Returns copies in the order of arrival, so the result stays usable when mEvents grows or is
    // cleared.
    std::vector<SRecordedEvent> ofKind(OSType kind) const
    {
        std::vector<SRecordedEvent> events;
        for (const SRecordedEvent& event : mEvents) {
            if (event.mKind == kind)
                events.push_back(event);
        }
        return events;
    }
    bool has(OSType kind) const { return !ofKind(kind).empty(); }

    std::vector<SRecordedEvent> mEvents;
    // Runs inside the importer's own call, which lets a test stop or pause the job in the middle
    // of a step. Empty unless a test sets it.
    std::function<void(const SRecordedEvent&)> mOnEvent;
};

} // namespace importertest
