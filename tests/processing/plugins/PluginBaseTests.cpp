// The plug-in base keeps, installs and reads back settings; presets keep their stored form; the
// placeholder of a missing plug-in keeps what was stored and never opens.
#include "processing/plugins/CNotFoundAudioPlugin.h"
#include "processing/plugins/CPlugin.h"
#include "processing/plugins/CPluginPreset.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A plug-in whose live instance is a dictionary, counting what the base asks of it.
class CTestPlugin : public CPlugin
{
public:
    // Only the base gets the settings; mLive starts out empty. A value seen in mLive has therefore
    // come through installSettings or from a test writing it directly.
    explicit CTestPlugin(const CDictionaryX& settings) : CPlugin(settings) {}

    OSType getFamilyType() const override { return 'TeSt'; }
    CString getName() const override { return CString("Test"); }
    const CImageX* getImage() const override { return nullptr; }
    void reset() override {}
    UInt32 getQuery2() const override { return 0; }
    // The new instance has empty settings, so a clone that answers a stored value must have been
    // given it by the base, not here.
    CPlugin* createNewInstance() const override { return new CTestPlugin(CDictionaryX()); }
    ResultCode open(void*) override
    {
        mOpens++;
        return kNoError;
    }
    // Hands out mLive as it is and counts nothing, so the counters speak of opening and installing
    // alone.
    CDictionaryX retrieveSettings() override { return CDictionaryX(mLive); }
    ResultCode installSettings(const CDictionaryX& settings) override
    {
        mInstalls++;
        mLive = CDictionaryX(settings);
        return kNoError;
    }
    ResultCode openEditor(void*) override { return kNoError; }
    void closeEditor(void*) override {}

    CDictionaryX mLive;
    int mOpens = 0;
    int mInstalls = 0;
};

CDictionaryX sSettings(SInt32 value)
{
    CDictionaryX settings;
    settings.setSInt32(CString("value"), value);
    return settings;
}

} // namespace

TEST(Plugin, ClosedPluginAnswersItsStoredSettingsWithoutTouchingTheInstance)
{
    CTestPlugin plugin(sSettings(1));
    EXPECT_EQ(plugin.getSettings().getSInt32(CString("value")), 1);
    // The plug-in was not opened, so the new value stays with the base: the next read gives 2
    // while both counters are still 0.
    EXPECT_EQ(plugin.setSettings(sSettings(2)), kNoError);
    EXPECT_EQ(plugin.getSettings().getSInt32(CString("value")), 2);
    EXPECT_EQ(plugin.mInstalls, 0);
    EXPECT_EQ(plugin.mOpens, 0);
}

TEST(Plugin, OpenPluginInstallsOnceAndReadsBackFromTheInstance)
{
    CTestPlugin plugin(sSettings(1));
    ASSERT_EQ(plugin.openIfNeeded(nullptr), kNoError);
    // The second call must succeed without reaching open(), which would bring mOpens to 2.
    ASSERT_EQ(plugin.openIfNeeded(nullptr), kNoError);
    EXPECT_EQ(plugin.mOpens, 1);
    ASSERT_EQ(plugin.installSettingsIfNeeded(), kNoError);
    ASSERT_EQ(plugin.installSettingsIfNeeded(), kNoError);
    EXPECT_EQ(plugin.mInstalls, 1);
    EXPECT_TRUE(plugin.areSettingsInstalled());

    // Writes past the base, which was last given 1. Reading 7 next shows that an open plug-in is
    // asked through retrieveSettings.
    plugin.mLive = sSettings(7);
    EXPECT_EQ(plugin.getSettings().getSInt32(CString("value")), 7);
    // While open, new settings reach the instance at once.
    EXPECT_EQ(plugin.setSettings(sSettings(9)), kNoError);
    EXPECT_EQ(plugin.mLive.getSInt32(CString("value")), 9);
}

TEST(Plugin, EmptyStoredSettingsAreNeverInstalled)
{
    // The braces matter: with round ones, C++ would read this line as the declaration of a
    // function named plugin.
    CTestPlugin plugin{CDictionaryX()};
    ASSERT_EQ(plugin.openIfNeeded(nullptr), kNoError);
    // Having nothing to install is a success, yet the settings don't count as installed
    // afterwards.
    ASSERT_EQ(plugin.installSettingsIfNeeded(), kNoError);
    EXPECT_EQ(plugin.mInstalls, 0);
    EXPECT_FALSE(plugin.areSettingsInstalled());
}

TEST(Plugin, EndingAnEditKeepsOrRestores)
{
    struct SCase {
        // Passed to endEdit: true keeps what the edit left in the instance, false puts back what
        // was there before it.
        bool mKeep;
        SInt32 mLiveAfter;
        SInt32 mStoredAfter;
    };
    for (SCase c : {SCase{false, 1, 1}, SCase{true, 5, 5}}) {
        SCOPED_TRACE(c.mKeep);
        CTestPlugin plugin(sSettings(1));
        // beginEdit has to install the stored settings itself: mLive is empty until then and holds
        // 1 right after.
        ASSERT_EQ(plugin.beginEdit(nullptr), kNoError);
        EXPECT_EQ(plugin.mLive.getSInt32(CString("value")), 1);
        plugin.mLive = sSettings(5); // the user turns a knob
        ASSERT_EQ(plugin.endEdit(nullptr, c.mKeep), kNoError);
        EXPECT_EQ(plugin.mLive.getSInt32(CString("value")), c.mLiveAfter);
        // With false the 5 is gone from both sides and 1 is back; with true both sides answer 5.
        EXPECT_EQ(plugin.getSettings().getSInt32(CString("value")), c.mStoredAfter);
    }
}

TEST(Plugin, CloneCopiesTheStoredSettings)
{
    CTestPlugin plugin(sSettings(3));
    // clone hands over a bare pointer that the caller must delete, hence the unique_ptr.
    std::unique_ptr<CPlugin> copy(plugin.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getSettings().getSInt32(CString("value")), 3);
    // A copy, not a shared dictionary.
    EXPECT_EQ(plugin.setSettings(sSettings(4)), kNoError);
    EXPECT_EQ(copy->getSettings().getSInt32(CString("value")), 3);
}

TEST(PluginPreset, ReadsAndWritesItsStoredForm)
{
    CDictionaryX stored;
    // The values sit one level down, under "settings", beside the name. The preset's own getSInt32
    // looks there directly, so 8 is found without naming that level.
    stored.setDictionary(CString("settings"), sSettings(8));
    stored.setString(CString("name"), CString("Loud"));
    CPluginPreset preset(CPluginPreset::kKindRegistry, stored);
    EXPECT_EQ(preset.getName(), CString("Loud"));
    EXPECT_EQ(preset.getSInt32(CString("value")), 8);
    EXPECT_FALSE(preset.hasFile());

    CDictionaryX written = preset.toDictionary();
    // The two entries are the name and the settings. The kind is not written, so whoever reads the
    // form back has to pass it to the constructor.
    EXPECT_EQ(written.getCount(), 2u);
    EXPECT_EQ(written.getString(CString("name")), CString("Loud"));
    EXPECT_EQ(written.getDictionary(CString("settings")).getSInt32(CString("value")), 8);

    // With neither entry stored, the name is empty and there are no values, but the kind is still
    // the one passed in.
    CPluginPreset empty(2, CDictionaryX());
    EXPECT_TRUE(empty.getName().isEmpty());
    EXPECT_EQ(empty.getCount(), 0u);
    EXPECT_EQ(empty.getKind(), 2u);
}

TEST(PluginPresetDeathTest, AFilePresetOperationWithoutAFileIsAProgrammingError)
{
    CPluginPreset preset(CPluginPreset::kKindRegistry, CDictionaryX());
    // EXPECT_DEATH runs its statement in a child process, so the same preset serves all three
    // checks. The second argument is a pattern looked for in the child's error output.
    EXPECT_DEATH((void)preset.getFile(), "getFile");
    EXPECT_DEATH((void)preset.getTopFolder(), "getTopFolder");
    EXPECT_DEATH(preset.writeToFile(), "writeToFile");
}

TEST(NotFoundAudioPlugin, KeepsTheStoredSettingsThroughEveryPath)
{
    CNotFoundAudioPlugin plugin('AuFX', CString("Reverb"), sSettings(42));
    EXPECT_EQ(plugin.getFamilyType(), OSType('AuFX'));
    EXPECT_EQ(plugin.getName(), CString("Reverb"));
    EXPECT_FALSE(plugin.isUsable());
    EXPECT_EQ(plugin.getSettings().getSInt32(CString("value")), 42);

    // Editing a plug-in that isn't there opens nothing and changes nothing.
    EXPECT_EQ(plugin.beginEdit(nullptr), kUnimplementedError);
    EXPECT_FALSE(plugin.isOpen());
    EXPECT_EQ(plugin.getSettings().getSInt32(CString("value")), 42);

    // Unlike CTestPlugin's, this new instance already carries the name and the settings, so no
    // later step can lose them.
    std::unique_ptr<CPlugin> copy(plugin.createNewInstance());
    EXPECT_EQ(copy->getName(), CString("Reverb"));
    EXPECT_EQ(copy->getSettings().getSInt32(CString("value")), 42);
    std::unique_ptr<CPlugin> clone(plugin.clone());
    EXPECT_EQ(clone->getSettings().getSInt32(CString("value")), 42);

    // Without resources there is no picture, and no crash.
    EXPECT_EQ(plugin.getImage(), nullptr);
    EXPECT_EQ(plugin.getMaximumSampleRate(), 0.0f);
    // Null pointers are enough here, as the call has to answer with its error rather than process
    // audio.
    EXPECT_EQ(plugin.readAndProcessAudioData(CAudioTrackMediaInfo(nullptr), CAudioTrackMediaInfo(nullptr), nullptr,
                                             SAudioReadPosition(), nullptr, nullptr, nullptr),
              kUnimplementedError);
}
