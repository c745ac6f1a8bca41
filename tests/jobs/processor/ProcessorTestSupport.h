// What the processor tests share: a folder with a library of assets whose files exist (their audio is never
// read before the chains are built, so any bytes will do; building them fails), settings that write WAVE into
// a folder of the test, a listener that records the job's events, and a scripted interface that records every
// hook call and answers later, from the run loop, through the continue function the script names.
#pragma once

#include "../JobTestSupport.h"

#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/processor/CMediaAssetProcessorInternals.h"
#include "jobs/processor/CMediaAssetProcessorUI.h"
#include "jobs/processor/ProcessorPreferences.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "media/MediaStartup.h"
#include "media/split/CSplitAudioFileRegistry.h"
#include "toolbox/CPreferences.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace processortest {

using jobtest::SHookCall;
using jobtest::sRun;
using jobtest::sUTF8;

// How often the part stands in the text (a log, say).
inline size_t sCount(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // The search resumes one character after each hit, not after its end, so overlapping hits
    // count too: "aa" stands twice in "aaa". An empty part is found at every position and at the
    // end, which makes 4 for "abc".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

// The interface double: every hook of the table is recorded under its name.
class CScriptedProcessorUI : public jobtest::TScriptedJobUI<CMediaAssetProcessor>
{
public:
    CScriptedProcessorUI()
    {
        // The table is filled locally and handed over whole at the end of the constructor. Its
        // lambdas capture nothing, so they reach the recorder only through the static sRecord, and
        // which processor asked is known from the pointer passed to it.
        SMediaAssetProcessorUIHooks hooks;
        hooks.mAssetIsProtected = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p, const CString& t) {
            sRecord("assetIsProtected", p, t);
        };
        hooks.mCantDeleteFile = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p, const CString& name,
                                   const CString& reason) {
            // Hooks with several texts join them into the one text a call record holds, so a test
            // compares a single string, such as "a.wav | reason".
            sRecord("cantDeleteFile", p, name + CString(" | ") + reason);
        };
        hooks.mCantFindFile = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p, const CString& t) {
            sRecord("cantFindFile", p, t);
        };
        hooks.mChooseFolder = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p) {
            // This hook carries no text, so the call is recorded with an empty one and a test can
            // look only for its name.
            sRecord("chooseFolder", p, CString());
        };
        hooks.mConversionFailed = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p,
                                     const CString& what, const CString& reason) {
            sRecord("conversionFailed", p, what + CString(" | ") + reason);
        };
        hooks.mSourceEndedShort = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p,
                                     const CString& what, const CString& read, const CString& stated,
                                     const CString& kept) {
            // The four texts keep the order of the hook's parameters: what, read, stated, kept.
            sRecord("sourceEndedShort", p,
                    what + CString(" | ") + read + CString(" | ") + stated + CString(" | ") + kept);
        };
        hooks.mFileAlreadyExists = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p,
                                      const CString& t) { sRecord("fileAlreadyExists", p, t); };
        hooks.mFileIsLocked = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p, const CString& t) {
            sRecord("fileIsLocked", p, t);
        };
        hooks.mFilesAlreadyExist = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p,
                                      const CString& t) { sRecord("filesAlreadyExist", p, t); };
        hooks.mFilesAreLocked = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p, const CString& t) {
            sRecord("filesAreLocked", p, t);
        };
        hooks.mFileHasNoAudio = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p, const CString& t) {
            sRecord("fileHasNoAudio", p, t);
        };
        hooks.mFilesAreIdentical = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p,
                                      const CString& t) { sRecord("filesAreIdentical", p, t); };
        hooks.mFormatNotSupported = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p,
                                       CMediaAsset* asset, CFileMediaInfo*) {
            // The asset is recorded by its file names; the media info that comes with it is left
            // out of the record.
            sRecord("formatNotSupported", p, asset->getFilenamesString());
        };
        hooks.mNoExtensionSetDefined = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p,
                                          const CString& channels, const CString& names) {
            sRecord("noExtensionSetDefined", p, channels + CString(" | ") + names);
        };
        hooks.mNormalizeWillClip = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p, const CString& a,
                                      const CString& b) {
            // The two values are parted by a single space here, not by the bar the other hooks
            // use, and expected texts must match that.
            sRecord("normalizeWillClip", p, a + CString(" ") + b);
        };
        hooks.mOverwritingSourceFile = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p,
                                          const CString& t) { sRecord("overwritingSourceFile", p, t); };
        hooks.mOverwritingSourceFiles = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p,
                                           const CString& t) { sRecord("overwritingSourceFiles", p, t); };
        hooks.mShowSheet = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p) {
            sRecord("showSheet", p, CString());
        };
        CMediaAssetProcessorUI::setHooks(hooks);
    }
    // The hooks are set through a static call and outlive this object unless replaced, so an empty
    // table is put back for whatever runs next. Two doubles alive at once would share that one
    // table.
    ~CScriptedProcessorUI() { CMediaAssetProcessorUI::setHooks(SMediaAssetProcessorUIHooks()); }
};

// What is kept of an event once it has been delivered: its kind and a text of its own, with no
// reference back to the event.
struct SEventRecord
{
    OSType mKind;
    std::string mText;
    Float32 mTotal = 0;
};

class CProcessorRecordingListener : public jobtest::TEventRecorder<SEventRecord>
{
protected:
    SEventRecord recordOf(const CEvent& event) const override
    {
        SEventRecord record{event.getKind(), std::string()};
        // Not every kind of event has to carry the start text, so its presence is checked first
        // and the text stays empty otherwise. The cast relies on the parameter being a CString
        // whenever it is there.
        if (event.hasParameter(kProcessorStartTextParameter))
            record.mText =
                sUTF8(*static_cast<const CString*>(event.getObjectParameter(kProcessorStartTextParameter)));
        return record;
    }
};

class ProcessorFixture : public jobtest::TJobRunFixture<CMediaAssetProcessor, CScriptedProcessorUI>
{
protected:
    void SetUp() override
    {
        TJobRunFixture::SetUp();
        startupMediaLayer();
        CSplitAudioFileRegistry::loadExtensionSets(CArrayX());

        // SetUp may run more than once on the same fixture object, when a test calls TearDown and
        // SetUp between rounds, so the members are replaced here and don't rely on their initial
        // values.
        mAssets = CMediaAssetArray();
        mSettings = CMediaAssetProcessSettings();
        mUI.mCalls.clear();
        mUI.mAnswers.clear();
        // The assets' files are no audio: a run that gets as far as converting them is told each failure,
        // and goes on as after Continue.
        mUI.answer("conversionFailed", [](CMediaAssetProcessor* p) { p->continueAfterConversionFailed(0); });
        mListener.mEvents.clear();
        makeFolder("lib");
        makeFolder("out");
        mLibrary = std::make_unique<CMediaAssetLibrary>(nullptr, CDictionaryX(), 0);
        mLibrary->setName(CString("Lib"));
        mLibrary->setLocation(folderAt("lib"));

        mSettings.mFileMediaInfo.setFileTypeID('WAVE');
        // This adds a track and doesn't look for an existing one, so it has to follow the
        // replacing of mSettings above; otherwise a second SetUp would add a further track.
        CAudioTrackMediaInfo* track = mSettings.mFileMediaInfo.addAudioTrackMediaInfo();
        track->setCodecTypeID('NONE');
        track->setBits(16);
        track->setSampleRate(0);
        track->setChannelMap(0);
        mSettings.mDestFolderOption = CMediaAssetProcessSettings::kDestinationFolder;
        mSettings.mDestFolder = folderAt("out");
    }
    void TearDown() override
    {
        // The processor goes first, since it was set up with pointers to other members and with
        // assets built on the library. The library follows, and the base's own clean-up comes
        // last.
        mProcessor.reset();
        mLibrary.reset();
        TJobRunFixture::TearDown();
    }

    // An asset of the library, its files made in the library's folder unless told otherwise.
    CMediaAsset* addAsset(const std::vector<std::string>& names, UInt16 channelMap = 2,
                          Float32 seconds = 10.0f, UInt32 codec = 'NONE', bool withAudio = true,
                          bool makeFiles = true)
    {
        CMediaAsset* asset = new CMediaAsset(*mLibrary);
        for (const std::string& name : names) {
            if (makeFiles)
                makeFile("lib/" + name, "not audio");
            // The facts of the file are stated by hand, because the bytes on the disk hold none.
            // The type is WAVE whatever the name's extension says, and with makeFiles false the
            // description stands for a file this call doesn't create.
            CFileMediaInfo* file = new CFileMediaInfo(nullptr);
            file->setFilename(CString(name));
            file->setFileTypeID('WAVE');
            if (withAudio) {
                CAudioTrackMediaInfo* track = file->addAudioTrackMediaInfo();
                track->setCodecTypeID(codec);
                track->setBits(16);
                track->setSampleRate(44100);
                // With several names each file is one mono part and the channel map belongs to the
                // asset as a whole: two names and a map of 2 give each file's track 1 and the
                // asset 2. A single name puts the 2 on the file's own track.
                track->setChannelMap(names.size() > 1 ? 1 : channelMap);
                track->getDuration() = CTimeInfo(seconds);
            }
            asset->addFileMediaInfo(file);
        }
        if (names.size() > 1)
            asset->setAudioChannelMap(0, channelMap);
        mAssets.add(asset);
        return asset;
    }

    void setPreference(const SUInt32Pref& pref, SInt32 value) { CPreferences::set(pref, value); }

    CMediaAssetProcessor& processor()
    {
        // Setup happens once, on the first call, so assets and settings should be ready before it.
        // A test that has filled mProcessor itself gets that one back untouched, which allows a
        // setup with a metadata registry where this one passes null.
        if (!mProcessor) {
            mProcessor = std::make_unique<CMediaAssetProcessor>();
            mProcessor->setup(&mUIInfo, &mListener, &mSettings, mAssets, nullptr);
        }
        return *mProcessor;
    }

    CMediaAssetProcessor& job() override { return processor(); }

    // The names of every file of every committed item, "|" between items' sets and "," between a set's
    // files.
    std::string itemNames() const
    {
        // The processor must exist already, as a const method can't make it on demand. One item
        // with the sets a.wav and b.L.wav plus b.R.wav gives "a.wav|b.L.wav,b.R.wav".
        std::string names;
        for (const auto& item : mProcessor->getInternals().mItems)
            for (UInt32 s = 0; s < item->mFileSets.getCount(); s++) {
                CFileWriterFileInfo* set = item->mFileSets.getFileWriterFileInfoAtIndex(s);
                // The bar depends on the whole text so far, not on the set's index, so it also
                // parts the last set of one item from the first set of the next, and none leads
                // the text.
                if (!names.empty())
                    names += "|";
                for (UInt32 f = 0; f < set->getFileCount(); f++)
                    names += (f > 0 ? "," : "") + sUTF8(set->getFileAtIndex(f).getName());
            }
        return names;
    }

    CProcessorRecordingListener mListener;
    SMediaAssetProcessorUIInfo mUIInfo;
    CMediaAssetProcessSettings mSettings;
    std::unique_ptr<CMediaAssetLibrary> mLibrary;
    CMediaAssetArray mAssets;
    // Declared after the members whose addresses it is given, so it is also destroyed before them.
    std::unique_ptr<CMediaAssetProcessor> mProcessor;
};

} // namespace processortest
