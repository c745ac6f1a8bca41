// What the tests of the process-settings panel share: settings and program-wide lists of the test's own
// (a fresh preferences folder, the open-with, naming and preset lists forgotten), the media layer with the
// panels' settings windows, a writable type of the test's own that can carry video, and a host window that
// records every change code together with the settings as they were when the code arrived.
#pragma once

#include "../../jobs/settings/ProcessSettingsTestSupport.h"
#include "../PanelsTestSupport.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "media/files/CMediaFileRegistry.h"
#include "panels/MediaAssetProcessSettingsViewController.h"

#include <QVBoxLayout>

namespace processsettingstest {

constexpr UInt32 kPCM = 'NONE';
// Written with a codec and a video codec; no forced sample rate.
constexpr UInt32 kVideoType = 'ZVID';
// Written, but with no codec: presets of this type are not offered.
constexpr UInt32 kNoCodecType = 'ZNOC';

inline void registerTestTypes()
{
    static bool sRegistered = [] {
        CMediaFileWriteInfo* video = CMediaFileRegistry::registerWriteMediaFile(
            kVideoType, CString("ZZ Video"), nullptr, nullptr, nullptr);
        CAudioCodecEncodingSettings* codec = video->addAudioCodec(kPCM, true);
        codec->addStandardBits();
        codec->addMonoStereoChannelMaps();
        codec->addSampleRate(44100.0f);
        video->addVideoCodec(true);
        CMediaFileRegistry::registerWriteMediaFile(kNoCodecType, CString("ZZ No Codec"), nullptr, nullptr,
                                                   nullptr);
        return true;
    }();
    (void)sRegistered;
}

// The output format of the type with its default codec, 16 bits, 44.1 kHz, stereo.
inline void setOutputType(CMediaAssetProcessSettings& settings, UInt32 fileType)
{
    CMediaFileWriteInfo* info = CMediaFileRegistry::getWriteFileInfoForType(fileType);
    ASSERT_NE(info, nullptr) << fileType;
    settings.mFileMediaInfo.setFileTypeID(fileType);
    if (settings.mFileMediaInfo.getNumAudioTrackMediaInfos() == 0)
        settings.mFileMediaInfo.addAudioTrackMediaInfo();
    CAudioTrackMediaInfo* track = settings.mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
    CAudioCodecEncodingSettings* codec = info->getDefaultAudioCodecEncodingSettings();
    track->setCodecTypeID(codec != nullptr ? codec->mCodecID : kPCM);
    track->setBits(16);
    track->setSampleRate(44100);
    track->setChannelMap(2);
}

// The widgets Tab reaches from the widget on, in order, as many as asked for: the window's focus chain,
// skipping what takes no focus by Tab or is hidden or disabled.
inline QList<QWidget*> tabChain(QWidget* start, int count)
{
    QList<QWidget*> chain{start};
    for (QWidget* next = start->nextInFocusChain(); next != start && chain.size() < count;
         next = next->nextInFocusChain())
        if ((next->focusPolicy() & Qt::TabFocus) != 0 && next->isVisible() && next->isEnabled())
            chain << next;
    return chain;
}

// The widget tests' checks (every text in its table, windows closed, scripted answers dropped), used by a
// fixture that derives from the preferences fixture.
struct SWidgetTestChecks : uitest::WidgetTest
{
    void TestBody() override {}
    using uitest::WidgetTest::SetUp;
    using uitest::WidgetTest::TearDown;
};

class ProcessSettingsPanelTest : public CProcessSettingsTest
{
protected:
    void SetUp() override
    {
        CProcessSettingsTest::SetUp();
        mWidgetChecks.SetUp();
        panelstest::startMediaWithPanels();
        registerTestTypes();
    }
    void TearDown() override
    {
        mWidgetChecks.TearDown();
        CProcessSettingsTest::TearDown();
    }

private:
    SWidgetTestChecks mWidgetChecks;
};

// A host window with its own settings (AIFF by default) and the panel in it, listening.
struct SHost : MediaAssetProcessSettingsViewControllerListener
{
    struct SNotice
    {
        UInt32 mCode;
        CMediaAssetProcessSettings mSettings;
    };

    QWidget mWindow;
    CMediaAssetProcessSettings mSettings;
    std::unique_ptr<MediaAssetProcessSettingsViewController> mPanel;
    std::vector<SNotice> mNotices;

    explicit SHost(UInt32 options = 1, UInt32 fileType = 'AIFF', CHYMetadataRegistry* registry = nullptr)
    {
        setOutputType(mSettings, fileType);
        mPanel = std::make_unique<MediaAssetProcessSettingsViewController>();
        auto* layout = new QVBoxLayout(&mWindow);
        layout->addWidget(mPanel->view());
        mPanel->setListener(this);
        mPanel->setup(&mSettings, registry, options);
        mWindow.resize(560, 520);
        mWindow.show();
    }
    ~SHost() override { mPanel.reset(); }

    void mediaAssetProcessSettingsViewControllerItemChanged(MediaAssetProcessSettingsViewController* panel,
                                                            UInt32 code) override
    {
        EXPECT_EQ(panel, mPanel.get());
        mNotices.push_back({code, mSettings});
    }

    std::vector<UInt32> takeCodes()
    {
        std::vector<UInt32> codes;
        for (const SNotice& notice : mNotices)
            codes.push_back(notice.mCode);
        mNotices.clear();
        return codes;
    }

    MediaAssetProcessSettingsViewController& panel() { return *mPanel; }
};

} // namespace processsettingstest
