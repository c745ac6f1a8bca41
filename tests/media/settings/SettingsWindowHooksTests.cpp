/*
 * Checks that a settings-window forwarder passes its call to whatever window the installed hooks
 * table holds at that moment, and does nothing when the table has none. Two arrays pair each table
 * entry with its forwarder and with a recorder to install in place of a real window. The recorders
 * append to one shared list, which the tests compare as a whole. That list and the hooks table
 * outlive a single test, so the fixture resets both before each one.
 */
#include "library/CAudioTrackMediaInfo.h"
#include "library/CFileMediaInfo.h"
#include "media/settings/SettingsWindowHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the recording windows were called with: the window's name, the context's infos and the mode.
struct SCall
{
    std::string mWindow;
    // Bare addresses, so the comparison asks whether the very same object arrived, not an equal
    // one.
    const void* mFileMediaInfo;
    const void* mAudioTrackMediaInfo;
    UInt32 mMode;

    // Lets a test compare whole lists of calls, which also catches a missing, extra or misplaced
    // one.
    bool operator==(const SCall& other) const = default;
};
// Shared by all tests, because the recorders are free functions with no test object to write to.
std::vector<SCall> sCalls;

// The name is a template argument, so every name gives a function of its own that knows which
// window it stands for. A file context has no track, hence the null.
template <const char* Window> void sRecordFileWindow(const SFileSettingsWindowContext& context, UInt32 mode)
{
    sCalls.push_back({Window, context.mFileMediaInfo, nullptr, mode});
}
template <const char* Window> void sRecordCodecWindow(const SCodecSettingsWindowContext& context, UInt32 mode)
{
    sCalls.push_back({Window, context.mFileMediaInfo, context.mAudioTrackMediaInfo, mode});
}

// Named arrays, because a string literal can't be used as a template argument.
constexpr char kWAVE[] = "WAVE";
constexpr char kBroadcastWAVE[] = "Broadcast WAVE";
constexpr char kAIFF[] = "AIFF";
constexpr char kMPEG4[] = "MPEG-4";
constexpr char kMP3[] = "MP3";
constexpr char kFLACFile[] = "FLAC file";
constexpr char kOgg[] = "Ogg";
constexpr char kSD2[] = "SD2";
constexpr char kAU[] = "AU";
constexpr char kAMRNB[] = "AMR-NB";
constexpr char kMovie[] = "movie";
constexpr char kAAC[] = "AAC";
constexpr char kLAME[] = "LAME";
constexpr char kFLACEncoder[] = "FLAC encoder";
constexpr char kVorbis[] = "Vorbis";

// Each window's entry, the forwarder a registration stores for it, and the recorder a test installs.
struct SFileWindow
{
    const char* mName;
    // A pointer to the member, so that a loop can fill one entry of an otherwise empty table with
    // hooks.*mEntry.
    ShowFileSettingsWindowProc SSettingsWindowHooks::*mEntry;
    ShowFileSettingsWindowProc mForwarder;
    ShowFileSettingsWindowProc mRecorder;
};
// The tests loop over this array, so a forwarder left out of it is not called by
// callEveryForwarder.
const SFileWindow kFileWindows[] = {
    {kWAVE, &SSettingsWindowHooks::mShowWAVESettings, CSettingsWindowHooks::showWAVESettings,
     sRecordFileWindow<kWAVE>},
    {kBroadcastWAVE, &SSettingsWindowHooks::mShowBroadcastWAVESettings,
     CSettingsWindowHooks::showBroadcastWAVESettings, sRecordFileWindow<kBroadcastWAVE>},
    {kAIFF, &SSettingsWindowHooks::mShowAIFFSettings, CSettingsWindowHooks::showAIFFSettings,
     sRecordFileWindow<kAIFF>},
    {kMPEG4, &SSettingsWindowHooks::mShowMPEG4Settings, CSettingsWindowHooks::showMPEG4Settings,
     sRecordFileWindow<kMPEG4>},
    {kMP3, &SSettingsWindowHooks::mShowMP3Settings, CSettingsWindowHooks::showMP3Settings,
     sRecordFileWindow<kMP3>},
    {kFLACFile, &SSettingsWindowHooks::mShowFLACFileSettings, CSettingsWindowHooks::showFLACFileSettings,
     sRecordFileWindow<kFLACFile>},
    {kOgg, &SSettingsWindowHooks::mShowOggSettings, CSettingsWindowHooks::showOggSettings,
     sRecordFileWindow<kOgg>},
    {kSD2, &SSettingsWindowHooks::mShowSD2Settings, CSettingsWindowHooks::showSD2Settings,
     sRecordFileWindow<kSD2>},
    {kAU, &SSettingsWindowHooks::mShowAUSettings, CSettingsWindowHooks::showAUSettings,
     sRecordFileWindow<kAU>},
    {kAMRNB, &SSettingsWindowHooks::mShowAMRNBSettings, CSettingsWindowHooks::showAMRNBSettings,
     sRecordFileWindow<kAMRNB>},
    {kMovie, &SSettingsWindowHooks::mShowMovieSettings, CSettingsWindowHooks::showMovieSettings,
     sRecordFileWindow<kMovie>},
};

// Kept apart from the file windows because these functions take a codec context, which also
// carries the track.
struct SCodecWindow
{
    const char* mName;
    ShowCodecSettingsWindowProc SSettingsWindowHooks::*mEntry;
    ShowCodecSettingsWindowProc mForwarder;
    ShowCodecSettingsWindowProc mRecorder;
};
const SCodecWindow kCodecWindows[] = {
    {kAAC, &SSettingsWindowHooks::mShowAACSettings, CSettingsWindowHooks::showAACSettings,
     sRecordCodecWindow<kAAC>},
    {kLAME, &SSettingsWindowHooks::mShowLAMESettings, CSettingsWindowHooks::showLAMESettings,
     sRecordCodecWindow<kLAME>},
    {kFLACEncoder, &SSettingsWindowHooks::mShowFLACEncoderSettings,
     CSettingsWindowHooks::showFLACEncoderSettings, sRecordCodecWindow<kFLACEncoder>},
    {kVorbis, &SSettingsWindowHooks::mShowVorbisSettings, CSettingsWindowHooks::showVorbisSettings,
     sRecordCodecWindow<kVorbis>},
};

class SettingsWindowHooks : public testing::Test
{
protected:
    void SetUp() override
    {
        // An empty table means no windows. The calls are cleared as well, since they may be left
        // from the test before.
        CSettingsWindowHooks::setHooks({});
        sCalls.clear();
        mFileContext.mFileMediaInfo = &mFileMediaInfo;
        mCodecContext.mFileMediaInfo = &mFileMediaInfo;
        mCodecContext.mAudioTrackMediaInfo = &mTrack;
    }
    // Takes the recorders out again, so that they don't stay installed for whatever runs next in
    // the same program.
    void TearDown() override { CSettingsWindowHooks::setHooks({}); }

    // Calls every forwarder once, as the output-format pop-ups would.
    void callEveryForwarder(UInt32 mode)
    {
        for (const SFileWindow& window : kFileWindows)
            window.mForwarder(mFileContext, mode);
        for (const SCodecWindow& window : kCodecWindows)
            window.mForwarder(mCodecContext, mode);
    }

    // The track is built with a pointer to the file info, so it has to be declared after it.
    CFileMediaInfo mFileMediaInfo{nullptr};
    CAudioTrackMediaInfo mTrack{&mFileMediaInfo};
    SFileSettingsWindowContext mFileContext;
    SCodecSettingsWindowContext mCodecContext;
};

TEST_F(SettingsWindowHooks, WithoutWindowsTheForwardersDoNothing)
{
    // With every entry empty, a forwarder has to notice that there is nothing to call, in either
    // mode.
    callEveryForwarder(kShowSettingsWindowModal);
    callEveryForwarder(kShowSettingsWindowDefaults);
    EXPECT_TRUE(sCalls.empty());
}

// Installs one recorder at a time and then calls all the forwarders. If the AIFF forwarder used
// the WAVE entry by mistake, the WAVE round would record two calls and the AIFF round none.
TEST_F(SettingsWindowHooks, EachForwarderReachesItsOwnWindowOnly)
{
    for (const SFileWindow& window : kFileWindows) {
        SCOPED_TRACE(window.mName);
        SSettingsWindowHooks hooks;
        hooks.*window.mEntry = window.mRecorder;
        CSettingsWindowHooks::setHooks(hooks);
        // Each round is compared with exactly one call, so those of the round before have to go.
        sCalls.clear();
        callEveryForwarder(kShowSettingsWindowModal);
        EXPECT_EQ(sCalls,
                  (std::vector<SCall>{{window.mName, &mFileMediaInfo, nullptr, kShowSettingsWindowModal}}));
    }
    for (const SCodecWindow& window : kCodecWindows) {
        SCOPED_TRACE(window.mName);
        SSettingsWindowHooks hooks;
        hooks.*window.mEntry = window.mRecorder;
        CSettingsWindowHooks::setHooks(hooks);
        sCalls.clear();
        // The codec round uses the other mode, so both values are seen to arrive unchanged.
        callEveryForwarder(kShowSettingsWindowDefaults);
        EXPECT_EQ(sCalls, (std::vector<SCall>{
                              {window.mName, &mFileMediaInfo, &mTrack, kShowSettingsWindowDefaults}}));
    }
}

TEST_F(SettingsWindowHooks, StoredForwardersFollowTheTableInstalledAtTheCall)
{
    // Registered at start-up, before the panels exist.
    ShowFileSettingsWindowProc storedWAVE = CSettingsWindowHooks::showWAVESettings;
    ShowCodecSettingsWindowProc storedLAME = CSettingsWindowHooks::showLAMESettings;
    // No table is installed yet, so this call must leave no trace, and it must not stop the stored
    // pointer from working later.
    storedWAVE(mFileContext, kShowSettingsWindowModal);
    EXPECT_TRUE(sCalls.empty());

    SSettingsWindowHooks hooks;
    hooks.mShowWAVESettings = sRecordFileWindow<kWAVE>;
    hooks.mShowLAMESettings = sRecordCodecWindow<kLAME>;
    CSettingsWindowHooks::setHooks(hooks);
    storedWAVE(mFileContext, 1);
    storedLAME(mCodecContext, kShowSettingsWindowModal);

    // Another table replaces the whole first one.
    SSettingsWindowHooks other;
    // The WAVE entry deliberately gets the recorder with another name: the name recorded then
    // tells which table was in use.
    other.mShowWAVESettings = sRecordFileWindow<kBroadcastWAVE>;
    CSettingsWindowHooks::setHooks(other);
    storedWAVE(mFileContext, kShowSettingsWindowDefaults);
    // The second table has no LAME entry. If tables were merged, the first one's recorder would
    // still answer and add a fourth call.
    storedLAME(mCodecContext, kShowSettingsWindowModal);

    EXPECT_EQ(sCalls,
              (std::vector<SCall>{{kWAVE, &mFileMediaInfo, nullptr, 1},
                                  {kLAME, &mFileMediaInfo, &mTrack, kShowSettingsWindowModal},
                                  {kBroadcastWAVE, &mFileMediaInfo, nullptr, kShowSettingsWindowDefaults}}));
}

} // namespace
