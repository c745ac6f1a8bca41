/*
 * Keeps a group of format pop-ups and one CFileMediaInfo with its single audio track in step, in
 * both directions. Setup goes from file type to codec and then to depth, rate and channels, since
 * each stage picks the registry entry the next one reads; a value that is not on offer is replaced
 * in the info as well as on screen. A user's choice arrives in one of the slots, which writes it
 * to the info, refreshes what depends on it and tells the listener. Menu items carry their values
 * as tags, with 0 for unchanged and small negative codes for adjusting the source's rate. The
 * settings of each file type are remembered, so that going back to a type restores them.
 */
#include "panels/MediaFileFormatUIHelper.h"

#include "library/CAudioTrackMediaInfo.h"
#include "library/CFileMediaInfo.h"
#include "media/files/CMediaFileRegistry.h"
#include "panels/PanelTexts.h"
#include "toolbox/Assertion.h"
#include "views/CStringsTable.h"
#include "views/MenuAdditions.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

namespace {

const QString kTable = QStringLiteral("MediaFileFormatUIHelper");

// The keys of the settings kept for the types not chosen.
const CString kFileTypeSettingsKey("fileTypeSettings");
const CString kFileSettingsKey("fileSettings");
const CString kCodecTypeIDKey("codecTypeID");
const CString kCodecSettingsKey("codecSettings");

QString sText(const char* key)
{
    return CStringsTable::getString(kTable, QString::fromLatin1(key));
}

// The rates a pull-up or pull-down item gives for 44.1 and 48 kHz (the standard menu) and also for the
// double and quadruple rates (the extended menu); the sample-rate field shows them as they are.
struct SPullRates
{
    const char* mTitleKey;
    // In the order of kPullBaseRateTitles. The first two are the standard menu, all six the
    // extended one.
    SInt32 mRates[6];
};
// The 4% rows multiply or divide by 0.96 and the 0.1% rows by 1.001, rounded to whole hertz: 44100
// × 0.96 = 42336, 44100 / 1.001 ≈ 44056, 44100 / 0.96 = 45937.5, kept as 45938. The higher rates
// are two and four times the rounded figure, so 45938 gives 91876 and 183752. Whole numbers are
// needed because they double as menu tags.
constexpr SPullRates kPullRates[] = {
    {"pullDown4PercentTitle", {42336, 46080, 84672, 92160, 169344, 184320}},
    {"pullDown01PercentTitle", {44056, 47952, 88112, 95904, 176224, 191808}},
    {"pullUp4PercentTitle", {45938, 50000, 91876, 100000, 183752, 200000}},
    {"pullUp01PercentTitle", {44144, 48048, 88288, 96096, 176576, 192192}},
};
constexpr const char* kPullBaseRateTitles[6] = {"44.1 kHz", "48 kHz",    "88.2 kHz",
                                                "96 kHz",   "176.4 kHz", "192 kHz"};

// Looks through all six rates whichever menu was offered; updateSampleRateTextField uses it to
// decide whether a rate deserves a note.
bool sIsPullRate(SInt32 rate)
{
    for (const SPullRates& pull : kPullRates)
        if (std::find(std::begin(pull.mRates), std::end(pull.mRates), rate) != std::end(pull.mRates))
            return true;
    return false;
}

// Items that only hold a submenu carry a tag no value uses, so that looking for "unchanged" (0) never
// finds them.
constexpr qint64 kHolderTag = -1000;

// The tag is the value itself, which is how a stored value later finds its item and a chosen item
// gives its value.
QAction* sItem(QMenu* menu, const QString& title, qint64 tag)
{
    QAction* item = menu->addAction(title);
    MenuAdditions::setTag(item, tag);
    return item;
}

// Builds one submenu for each pull. An item reads, for example, "44.1 kHz → 42336 Hz" and is
// tagged 42336. The menu has no parent, so the caller must delete it; the submenus go with it as
// its children.
QMenu* sPullMenu(bool extended)
{
    QMenu* menu = new QMenu();
    for (const SPullRates& pull : kPullRates) {
        QMenu* submenu = new QMenu(menu);
        for (int i = 0; i < (extended ? 6 : 2); ++i)
            sItem(submenu,
                  QString::fromLatin1(kPullBaseRateTitles[i]) + QStringLiteral(" → ") +
                      QString::number(pull.mRates[i]) + QStringLiteral(" Hz"),
                  pull.mRates[i]);
        MenuAdditions::setTag(MenuAdditions::addSubmenu(menu, submenu, sText(pull.mTitleKey)), kHolderTag);
    }
    return menu;
}

// Sample rates are tagged with the rate truncated to whole hertz; the special codes are whole already.
qint64 sRateTag(Float32 rate)
{
    // Truncation goes towards zero, so 47952.05 becomes 47952 and the code -1 stays -1. A Float32
    // holds whole numbers of this size exactly, so a tag turns back into the same rate.
    return qint64(std::trunc(rate));
}

// The highest source rate the codec writes as it is, found by making a very high rate legal; 0 when the
// codec keeps that too.
Float32 sHighestKeptRate(const CAudioCodecEncodingSettings& codec, const CAudioTrackMediaInfo& track)
{
    constexpr Float32 kVeryHighRate = 768000;
    // The trial runs on a copy, so makeLegal sees the track's other settings but the real track
    // keeps its rate.
    CAudioTrackMediaInfo probe(nullptr);
    probe = track;
    probe.setSampleRate(kVeryHighRate);
    codec.makeLegal(probe);
    const Float32 kept = probe.getSampleRate();
    // A codec that brings 768000 down to 48000 gives 48000; one that leaves it at 768000 gives 0,
    // which the caller takes as no limit to mention.
    return (kept > 0 && kept < kVeryHighRate) ? kept : 0;
}

} // namespace

MediaFileFormatUIHelper::MediaFileFormatUIHelper(QObject* parent) : QObject(parent) {}

// The six menus are created without a parent, so they are deleted here. If they were never loaded
// the pointers are null, which delete accepts.
MediaFileFormatUIHelper::~MediaFileFormatUIHelper()
{
    for (QMenu* menu : {mBitsUnchangedMenu, mSampleRateUnchangedMenu, mSampleRatePullUpDownStandardMenu,
                        mSampleRatePullUpDownExtendedMenu, mSampleRateOtherMenu, mChannelsUnchangedMenu})
        delete menu;
}

// Keeps the pointer, not a copy, so later edits land in the caller's object. The flags are stored
// before the pop-ups are filled because the filling reads them. Each is half of a condition: an
// item is offered when both the owner's flag and the codec's allow it. A null info leaves the
// earlier state alone.
void MediaFileFormatUIHelper::setupWithFileMediaInfo(CFileMediaInfo* fileMediaInfo, bool allowUnchangedBits,
                                                     bool allowUnchangedSampleRate,
                                                     bool allowPullUpPullDownSampleRates,
                                                     bool allowUnchangedChannels)
{
    if (AssertFailIfNil(fileMediaInfo))
        return;
    mAllowUnchangedBits = allowUnchangedBits;
    mAllowUnchangedSampleRate = allowUnchangedSampleRate;
    mAllowPullUpPullDownSampleRates = allowPullUpPullDownSampleRates;
    mAllowUnchangedChannels = allowUnchangedChannels;
    mFileMediaInfo = fileMediaInfo;
    informFileMediaInfoChanged();
}

// Works on exactly one audio track. With any other number the assertion fires and the track
// pointer stays as it was.
void MediaFileFormatUIHelper::takeAudioTrack()
{
    if (AssertFailIf(mFileMediaInfo == nullptr || mFileMediaInfo->getNumAudioTrackMediaInfos() != 1))
        return;
    mAudioTrackMediaInfo = mFileMediaInfo->getAudioTrackMediaInfoAtIndex(0);
}

// Refills everything from the info, as after a new binding. The order is fixed: the codec list
// needs the current file type, and depth, rate and channels need the current codec. Values may be
// corrected on the way, but the listener is not told, since just the user's changes go through
// tellListener.
void MediaFileFormatUIHelper::informFileMediaInfoChanged()
{
    takeAudioTrack();
    connectPopUps();
    setupFileTypePopUpButton();
    setupAudioCodecPopUpButton();
    setupAudioBitsPopUpButton();
    setupAudioSampleRatePopUpButton();
    setupAudioChannelsPopUpButton();
}

// Runs on every refill, so the flag keeps a button from being connected twice and opening its
// settings twice for one click. A button assigned after the first setup stays unconnected. The
// pop-ups need nothing here, as their items get a target when the menus are filled.
void MediaFileFormatUIHelper::connectPopUps()
{
    if (mConnected)
        return;
    mConnected = true;
    if (mFileTypeSettingsButton != nullptr)
        connect(mFileTypeSettingsButton, &QPushButton::clicked, this, [this] { fileTypeSettings(nullptr); });
    if (mCodecSettingsButton != nullptr)
        connect(mCodecSettingsButton, &QPushButton::clicked, this, [this] { codecSettings(nullptr); });
}

// The change paths call this after the info has its new values, so the listener can read the
// result from it.
void MediaFileFormatUIHelper::tellListener()
{
    // What the owner now holds is the type's latest; should a preset replace it, the type still has it.
    rememberCurrentFileType();
    if (mListener != nullptr)
        mListener->mediaFileFormatUIHelperFileMediaInfoChanged(this);
}

// Finds the registry entry for the info's file type and, if there is a pop-up, fills it. Without a
// pop-up the entry is just looked up, and a type that is not registered leaves it null and the
// info untouched.
void MediaFileFormatUIHelper::setupFileTypePopUpButton()
{
    const UInt32 count = CMediaFileRegistry::getWriteFileInfoCount();
    const UInt32 fileType = mFileMediaInfo->getFileTypeID();
    // Null also means "not found yet" in both loops, so it has to be reset before them.
    mCurrentFileInfo = nullptr;
    if (mFileTypePopUpButton == nullptr) {
        for (UInt32 i = 0; i < count && mCurrentFileInfo == nullptr; ++i) {
            CMediaFileWriteInfo* info = CMediaFileRegistry::getWriteFileInfoAtIndex(i);
            if (info->mFileType == fileType)
                mCurrentFileInfo = info;
        }
        return;
    }
    mFileTypePopUpButton->popUpMenu()->clear();
    mFileTypePopUpButton->selectItem(nullptr);
    for (UInt32 i = 0; i < count; ++i) {
        CMediaFileWriteInfo* info = CMediaFileRegistry::getWriteFileInfoAtIndex(i);
        QAction* item = mFileTypePopUpButton->popUpMenu()->addAction(toQString(info->mName));
        MenuAdditions::setTarget(item, this, "fileTypeChanged");
        // A type without codecs is disabled but still added. fileTypeChanged uses the item's index
        // as the registry index, so leaving one out would shift all the types after it.
        const bool hasCodecs = info->getAudioCodecEncodingSettingsCount() > 0;
        item->setEnabled(hasCodecs);
        // A disabled type is not accepted even if the info names it; it then takes the fallback
        // below.
        if (hasCodecs && mCurrentFileInfo == nullptr && info->mFileType == fileType) {
            mCurrentFileInfo = info;
            mFileTypePopUpButton->selectItem(item);
        }
    }
    if (mCurrentFileInfo == nullptr && count > 0) {
        // A type nothing writes shows the first type; the info takes it too, so that what is shown is what
        // gets written.
        mCurrentFileInfo = CMediaFileRegistry::getWriteFileInfoAtIndex(0);
        mFileTypePopUpButton->selectItemAtIndex(0);
        mFileMediaInfo->setFileTypeID(mCurrentFileInfo->mFileType);
        // The file settings belonged to the type just replaced, so they are dropped and the new
        // type's settings proc runs without its window.
        getFileSettings(false, false);
    }
    if (mFileTypeSettingsButton != nullptr)
        mFileTypeSettingsButton->setEnabled(mCurrentFileInfo != nullptr &&
                                            mCurrentFileInfo->mShowSettingsProc != nullptr);
}

// Picks the track's codec if the current file type offers it, otherwise the type's default, which
// is then written into the track. Needs setupFileTypePopUpButton to have run.
void MediaFileFormatUIHelper::setupAudioCodecPopUpButton()
{
    if (AssertFailIfNil(mCurrentFileInfo))
        return;
    const UInt32 count = mCurrentFileInfo->getAudioCodecEncodingSettingsCount();
    const UInt32 codec = mAudioTrackMediaInfo->getCodecTypeID();
    mCurrentAudioCodecEncodingSettings = nullptr;
    // Without a pop-up this is a lookup alone: a codec the type does not offer leaves the current
    // settings null and the track as it was.
    if (mCodecPopUpButton == nullptr) {
        for (UInt32 i = 0; i < count && mCurrentAudioCodecEncodingSettings == nullptr; ++i) {
            CAudioCodecEncodingSettings* settings = mCurrentFileInfo->getAudioCodecEncodingSettingsAtIndex(i);
            if (settings->mCodecID == codec)
                mCurrentAudioCodecEncodingSettings = settings;
        }
        return;
    }
    mCodecPopUpButton->popUpMenu()->clear();
    mCodecPopUpButton->selectItem(nullptr);
    QAction* defaultItem = nullptr;
    // Compared by address in the loop, to find the menu item that belongs to the default.
    CAudioCodecEncodingSettings* defaultSettings = mCurrentFileInfo->getDefaultAudioCodecEncodingSettings();
    for (UInt32 i = 0; i < count; ++i) {
        CAudioCodecEncodingSettings* settings = mCurrentFileInfo->getAudioCodecEncodingSettingsAtIndex(i);
        QAction* item = mCodecPopUpButton->popUpMenu()->addAction(toQString(settings->mName));
        MenuAdditions::setTarget(item, this, "codecChanged");
        if (settings == defaultSettings && defaultItem == nullptr)
            defaultItem = item;
        if (mCurrentAudioCodecEncodingSettings == nullptr && settings->mCodecID == codec) {
            mCurrentAudioCodecEncodingSettings = settings;
            mCodecPopUpButton->selectItem(item);
        }
    }
    // A codec that stays keeps its settings. One that is replaced has them cleared, because they
    // were written for another codec.
    if (mCurrentAudioCodecEncodingSettings != nullptr) {
        getAudioCodecSettings(true, false);
    } else {
        mCurrentAudioCodecEncodingSettings = defaultSettings;
        if (AssertFailIfNil(mCurrentAudioCodecEncodingSettings))
            return;
        mAudioTrackMediaInfo->setCodecTypeID(mCurrentAudioCodecEncodingSettings->mCodecID);
        getAudioCodecSettings(false, false);
        mCodecPopUpButton->selectItem(defaultItem);
    }
    if (mCodecSettingsButton != nullptr)
        mCodecSettingsButton->setEnabled(mCurrentAudioCodecEncodingSettings->mShowSettingsProc != nullptr);
}

// Shows the track's depth, or writes the replacement back into the track when the codec does not
// offer it.
void MediaFileFormatUIHelper::setupAudioBitsPopUpButton()
{
    if (mBitDepthPopUpButton == nullptr || AssertFailIfNil(mCurrentAudioCodecEncodingSettings))
        return;
    const CAudioCodecEncodingSettings& codec = *mCurrentAudioCodecEncodingSettings;
    // The menu member is passed by address because it may still be null here: setupValuePopUp
    // loads the menus first and then reads it.
    const qint64 chosen = setupValuePopUp(
        mBitDepthPopUpButton, mAllowUnchangedBits && codec.mAllowUnchangedBits, &mBitsUnchangedMenu,
        "bitDepthChanged", codec.getBitsCount(),
        [&](UInt32 index, CString* name) { return qint64(codec.getBitsAtIndex(index, name)); },
        mAudioTrackMediaInfo->getBits());
    // 0 is a real answer, meaning unchanged; just -1 leaves the track's depth alone.
    if (chosen >= 0)
        mAudioTrackMediaInfo->setBits(UInt8(chosen));
}

// Fills a pop-up for depth or channels and selects the current value. Returns -1 if that value was
// found, or if there is nothing to select; otherwise it returns the first item's tag, which the
// caller must store so that the info matches the display. With a current depth of 24 and a codec
// offering 16 alone, it selects 16 and returns 16. If the unchanged item is offered it comes
// first, so the same case returns 0. Values must not be negative, or they could be taken for the
// -1.
qint64 MediaFileFormatUIHelper::setupValuePopUp(HYPopUpButton* popUp, bool offerUnchanged,
                                                QMenu* const* unchangedMenu, const QByteArray& action,
                                                UInt32 count,
                                                const std::function<qint64(UInt32, CString*)>& valueAtIndex,
                                                qint64 current)
{
    popUp->popUpMenu()->clear();
    popUp->selectItem(nullptr);
    if (offerUnchanged) {
        loadResourcesIfNotLoaded();
        popUp->addItemsFromMenu(*unchangedMenu, this, action);
    }
    for (UInt32 i = 0; i < count; ++i) {
        CString name;
        const qint64 value = valueAtIndex(i, &name);
        popUp->addEnabledItemWithTitle(toQString(name), this, action, QString());
        MenuAdditions::setTag(MenuAdditions::lastItem(popUp->popUpMenu()), value);
    }
    if (popUp->selectItemDeepWithTag(current))
        return -1;
    // A value the codec does not offer becomes the first item's.
    popUp->selectItemAtIndex(0);
    QAction* item = popUp->selectedItem();
    return item != nullptr ? MenuAdditions::tag(item) : -1;
}

// The counterpart of setupValuePopUp for rates, which also have submenus, negative codes and
// freely typed values. The items go in as unchanged and adjusted source, the codec's own rates,
// pulled rates, then the other-rate item.
void MediaFileFormatUIHelper::setupAudioSampleRatePopUpButton()
{
    if (mSampleRatePopUpButton == nullptr || AssertFailIfNil(mCurrentAudioCodecEncodingSettings))
        return;
    const CAudioCodecEncodingSettings& codec = *mCurrentAudioCodecEncodingSettings;
    mSampleRatePopUpButton->popUpMenu()->clear();
    mSampleRatePopUpButton->selectItem(nullptr);
    if (mAllowUnchangedSampleRate && codec.mAllowUnchangedSampleRate) {
        loadResourcesIfNotLoaded();
        // The retitling that follows passes over separators and items that hold a submenu, so just
        // the plain item tagged 0 gets the limit in its title.
        mSampleRatePopUpButton->addItemsFromMenu(mSampleRateUnchangedMenu, this, "sampleRateChanged");
        // A codec that lowers the rates it can't carry says how far on the item that keeps the source's
        // rate, so that a 96 kHz source going out at 48 kHz is no surprise.
        if (const Float32 highest = sHighestKeptRate(codec, *mAudioTrackMediaInfo); highest > 0)
            for (QAction* item : mSampleRatePopUpButton->itemArray())
                if (item->menu() == nullptr && !item->isSeparator() && MenuAdditions::tag(item) == 0)
                    item->setText(
                        sText("unchangedAtMostItemTitle")
                            .arg(toQString(CAudioTrackMediaInfo::sSampleRateToString(true, highest))));
    }
    for (UInt32 i = 0; i < codec.getSampleRateCount(); ++i) {
        CString name;
        Float32 rate = codec.getSampleRateAtIndex(i, &name);
        mSampleRatePopUpButton->addEnabledItemWithTitle(toQString(name), this, "sampleRateChanged",
                                                        QString());
        // Tagged with the truncated rate, the same form the lookup below searches for.
        MenuAdditions::setTag(MenuAdditions::lastItem(mSampleRatePopUpButton->popUpMenu()), sRateTag(rate));
    }
    if (mAllowPullUpPullDownSampleRates && codec.mAllowPullUpPullDownSampleRates) {
        loadResourcesIfNotLoaded();
        // High-rate codecs get the pulls of all six base rates, the others those of 44.1 and 48
        // kHz.
        mSampleRatePopUpButton->addItemsFromMenu(codec.mAllowHighSampleRates
                                                     ? mSampleRatePullUpDownExtendedMenu
                                                     : mSampleRatePullUpDownStandardMenu,
                                                 this, "sampleRateChanged");
    } else if (mSampleRateTextField != nullptr) {
        mSampleRateTextField->clear();
    }
    if (codec.mAllowOtherSampleRate) {
        loadResourcesIfNotLoaded();
        mSampleRatePopUpButton->addItemsFromMenu(mSampleRateOtherMenu, this, "sampleRateChanged");
    }
    // Three outcomes. A rate with an item of its own is selected, even inside a submenu. An
    // unlisted one, say 37800, selects the other-rate item and stays 37800 if the codec takes any
    // rate. Failing that, the first item is selected and its tag replaces the track's rate, which
    // is 0 if the unchanged item leads the menu.
    if (!mSampleRatePopUpButton->selectItemDeepWithTag(sRateTag(mAudioTrackMediaInfo->getSampleRate()))) {
        if (codec.mAllowOtherSampleRate) {
            mSampleRatePopUpButton->selectItemDeepWithTag(kOtherSampleRateTag);
        } else {
            mSampleRatePopUpButton->selectItemAtIndex(0);
            if (QAction* item = mSampleRatePopUpButton->selectedItem())
                mAudioTrackMediaInfo->setSampleRate(Float32(MenuAdditions::tag(item)));
        }
    }
    // Must follow the selection, because the note depends on which item is selected.
    updateSampleRateTextField();
}

// Works as the depth pop-up does, with the channel map as the value and 0 for unchanged.
void MediaFileFormatUIHelper::setupAudioChannelsPopUpButton()
{
    if (mChannelsPopUpButton == nullptr || AssertFailIfNil(mCurrentAudioCodecEncodingSettings))
        return;
    const CAudioCodecEncodingSettings& codec = *mCurrentAudioCodecEncodingSettings;
    const qint64 chosen = setupValuePopUp(
        mChannelsPopUpButton, mAllowUnchangedChannels && codec.mAllowUnchangedChannels,
        &mChannelsUnchangedMenu, "channelsChanged", codec.getChannelMapCount(),
        [&](UInt32 index, CString* name) { return qint64(codec.getChannelMapAtIndex(index, name)); },
        mAudioTrackMediaInfo->getChannelMap());
    if (chosen >= 0)
        mAudioTrackMediaInfo->setChannelMap(UInt16(chosen));
}

// Takes the codec that was current before the switch, so callers save it before choosing the new
// one. Call it before the depth pop-up is refilled: the 0 set here then selects the unchanged
// item, or gives way to the first depth if the new codec has no such item. A depth chosen under a
// codec that allowed unchanged is kept.
void MediaFileFormatUIHelper::releaseImposedBits(const CAudioCodecEncodingSettings* previous)
{
    // Otherwise a 24-bit source going to FLAC after a look at AAC would be written with AAC's 16 bits.
    if (previous != nullptr && !previous->mAllowUnchangedBits && mAllowUnchangedBits)
        mAudioTrackMediaInfo->setBits(0);
}

// Writes the note beside the rate pop-up where the selected title does not tell the exact rate: a
// typed rate, a pulled one such as 44056, or an adjustment of the source. For unchanged, and for
// an ordinary listed rate such as 44100, the note is blank.
void MediaFileFormatUIHelper::updateSampleRateTextField()
{
    if (mSampleRateTextField == nullptr)
        return;
    const Float32 rate = mAudioTrackMediaInfo->getSampleRate();
    const SInt32 r = SInt32(sRateTag(rate));
    QAction* selected = mSampleRatePopUpButton != nullptr ? mSampleRatePopUpButton->selectedItem() : nullptr;
    QString text;
    // Tested first, so that a typed rate is shown whatever its value.
    if (selected != nullptr && MenuAdditions::tag(selected) == kOtherSampleRateTag) {
        text = toQString(mAudioTrackMediaInfo->getSampleRateAsString(true));
    } else if (r == 0) {
    } else if (r >= -4 && r <= -1) {
        // The codes -4 to -1 are not rates, so a fixed text is shown in place of a number. The
        // text is loaded on demand.
        loadResourcesIfNotLoaded();
        text = mAdjustSourceString;
    } else if (sIsPullRate(r)) {
        text = toQString(mAudioTrackMediaInfo->getSampleRateAsString(true));
    }
    mSampleRateTextField->setText(text);
}

// Builds the shared menus and the other-rate sheet on first need; later calls do nothing. Callers
// that use any of them must call this first.
void MediaFileFormatUIHelper::loadResourcesIfNotLoaded()
{
    // One pointer stands for the whole group, so whatever is created in this block must stay
    // together with it.
    if (mBitsUnchangedMenu == nullptr) {
        mBitsUnchangedMenu = new QMenu();
        sItem(mBitsUnchangedMenu, sText("unchangedItemTitle"), 0);
        // The trailing separator sets the unchanged item off from the codec's own values, which
        // are added after it. The other-rate menu has its separator in front because it comes
        // last.
        mBitsUnchangedMenu->addSeparator();

        mSampleRateUnchangedMenu = new QMenu();
        sItem(mSampleRateUnchangedMenu, sText("unchangedItemTitle"), 0);
        QMenu* adjust = new QMenu(mSampleRateUnchangedMenu);
        // The codes are stored in the track as its sample rate, and being negative they can't
        // clash with a real one. updateSampleRateTextField tests for -4 to -1, so a new code needs
        // that range widened.
        sItem(adjust, sText("adjustSource4PercentDownTitle"), -1);
        sItem(adjust, sText("adjustSource01PercentDownTitle"), -2);
        sItem(adjust, sText("adjustSource4PercentUpTitle"), -3);
        sItem(adjust, sText("adjustSource01PercentUpTitle"), -4);
        MenuAdditions::setTag(
            MenuAdditions::addSubmenu(mSampleRateUnchangedMenu, adjust, sText("adjustSourceItemTitle")),
            kHolderTag);
        mSampleRateUnchangedMenu->addSeparator();

        mSampleRatePullUpDownStandardMenu = sPullMenu(false);
        mSampleRatePullUpDownExtendedMenu = sPullMenu(true);

        mSampleRateOtherMenu = new QMenu();
        mSampleRateOtherMenu->addSeparator();
        sItem(mSampleRateOtherMenu, sText("otherSampleRateItemTitle"), kOtherSampleRateTag);

        mChannelsUnchangedMenu = new QMenu();
        sItem(mChannelsUnchangedMenu, sText("unchangedItemTitle"), 0);
        mChannelsUnchangedMenu->addSeparator();

        // Created without a parent, as the owner's window may not be known yet; sampleRateChanged
        // attaches it before it opens.
        mSampleRateOtherSheet = std::make_unique<QDialog>();
        mSampleRateOtherSheet->setObjectName("mSampleRateOtherSheet");
        mSampleRateOtherSheet->setWindowTitle(sText("otherSampleRateSheetTitle"));
        auto* layout = new QVBoxLayout(mSampleRateOtherSheet.get());
        auto* prompt = new QLabel(sText("otherSampleRatePrompt"), mSampleRateOtherSheet.get());
        mSampleRateOtherSampleRateTextField = new QLineEdit(mSampleRateOtherSheet.get());
        mSampleRateOtherSampleRateTextField->setObjectName("mSampleRateOtherSampleRateTextField");
        prompt->setBuddy(mSampleRateOtherSampleRateTextField);
        mSampleRateOtherMessageTextField =
            new QLabel(sText("otherSampleRateInvalidMessage"), mSampleRateOtherSheet.get());
        mSampleRateOtherMessageTextField->setObjectName("mSampleRateOtherMessageTextField");
        auto* buttons = new QDialogButtonBox(mSampleRateOtherSheet.get());
        // The role just places the button: the box's accepted signal is not connected, so a click
        // closes the sheet through sampleRateOtherSheetOK alone.
        mSampleRateOtherOKButton = buttons->addButton(sText("okButtonTitle"), QDialogButtonBox::AcceptRole);
        mSampleRateOtherOKButton->setObjectName("mSampleRateOtherOKButton");
        mSampleRateOtherOKButton->setDefault(true);
        QPushButton* cancel = buttons->addButton(sText("cancelButtonTitle"), QDialogButtonBox::RejectRole);
        cancel->setObjectName("mSampleRateOtherCancelButton");
        layout->addWidget(prompt);
        layout->addWidget(mSampleRateOtherSampleRateTextField);
        layout->addWidget(mSampleRateOtherMessageTextField);
        layout->addWidget(buttons);
        connect(mSampleRateOtherOKButton, &QPushButton::clicked, this,
                [this] { sampleRateOtherSheetOK(nullptr); });
        connect(cancel, &QPushButton::clicked, this, [this] { sampleRateOtherSheetCancel(nullptr); });
        // Escape and closing the sheet are Cancel.
        connect(mSampleRateOtherSheet.get(), &QDialog::rejected, this, [this] {
            if (mSampleRateOtherSheet->result() != 1)
                sampleRateOtherSheetCancel(nullptr);
        });
        connect(mSampleRateOtherSampleRateTextField, &QLineEdit::textChanged, this,
                [this] { controlTextDidChange(); });
    }
    // Has a flag of its own, since the string can't show by its content whether it was loaded.
    if (!mAdjustSourceStringLoaded) {
        mAdjustSourceString = sText("adjustSourceText");
        mAdjustSourceStringLoaded = true;
    }
}

// Like the three accessors after it, this loads the sheet first, so it can be called before the
// user has ever opened it. The helper keeps ownership.
QDialog* MediaFileFormatUIHelper::sampleRateOtherSheet()
{
    loadResourcesIfNotLoaded();
    return mSampleRateOtherSheet.get();
}

QLineEdit* MediaFileFormatUIHelper::sampleRateOtherSampleRateTextField()
{
    loadResourcesIfNotLoaded();
    return mSampleRateOtherSampleRateTextField;
}

QLabel* MediaFileFormatUIHelper::sampleRateOtherMessageTextField()
{
    loadResourcesIfNotLoaded();
    return mSampleRateOtherMessageTextField;
}

QPushButton* MediaFileFormatUIHelper::sampleRateOtherOKButton()
{
    loadResourcesIfNotLoaded();
    return mSampleRateOtherOKButton;
}

// Runs the file type's settings proc on the info. With useCurrent false the stored settings are
// emptied first, so the proc starts from none. A type without a proc is left with the kept or
// emptied settings.
void MediaFileFormatUIHelper::getFileSettings(bool useCurrent, bool displayUI)
{
    if (!useCurrent)
        mFileMediaInfo->setFileSettings(CData());
    if (mCurrentFileInfo != nullptr && mCurrentFileInfo->mShowSettingsProc != nullptr)
        mCurrentFileInfo->mShowSettingsProc(SFileSettingsWindowContext{mFileMediaInfo},
                                            displayUI ? kShowSettingsWindowModal
                                                      : kShowSettingsWindowDefaults);
}

// The same for the codec, whose proc is given the track along with the file info.
void MediaFileFormatUIHelper::getAudioCodecSettings(bool useCurrent, bool displayUI)
{
    if (!useCurrent)
        mAudioTrackMediaInfo->setCodecSettings(CData());
    if (mCurrentAudioCodecEncodingSettings != nullptr &&
        mCurrentAudioCodecEncodingSettings->mShowSettingsProc != nullptr)
        mCurrentAudioCodecEncodingSettings->mShowSettingsProc(
            SCodecSettingsWindowContext{mFileMediaInfo, mAudioTrackMediaInfo},
            displayUI ? kShowSettingsWindowModal : kShowSettingsWindowDefaults);
}

// Switches the file type: saves the old type's settings, loads the new one's, then refills the
// pop-ups below it. Choosing the type already current does nothing.
void MediaFileFormatUIHelper::fileTypeChanged(QObject*)
{
    // Menu index and registry index agree because setupFileTypePopUpButton adds one item for each
    // registered type, in order.
    const int index = mFileTypePopUpButton->indexOfSelectedItem();
    CMediaFileWriteInfo* info = index >= 0 && UInt32(index) < CMediaFileRegistry::getWriteFileInfoCount()
                                    ? CMediaFileRegistry::getWriteFileInfoAtIndex(UInt32(index))
                                    : nullptr;
    if (AssertFailIfNil(info) || info == mCurrentFileInfo)
        return;
    // Saved now because setupAudioCodecPopUpButton replaces it, and releaseImposedBits needs the
    // old one.
    const CAudioCodecEncodingSettings* previous = mCurrentAudioCodecEncodingSettings;
    // Must come before the info's type is changed: it reads the old type's settings out of the
    // info and stores nothing if the types differ.
    rememberCurrentFileType();
    mCurrentFileInfo = info;
    mFileMediaInfo->setFileTypeID(info->mFileType);
    // Comes before the codec pop-up is filled, as that reads the codec from the track.
    restoreRememberedSettings(*info);
    if (mFileTypeSettingsButton != nullptr)
        mFileTypeSettingsButton->setEnabled(info->mShowSettingsProc != nullptr);
    setupAudioCodecPopUpButton();
    releaseImposedBits(previous);
    setupAudioBitsPopUpButton();
    setupAudioSampleRatePopUpButton();
    setupAudioChannelsPopUpButton();
    tellListener();
}

// Records file settings, codec and codec settings under the current type, replacing an older
// record. If the info has meanwhile been given another type, its settings don't belong to
// mCurrentFileInfo and nothing is stored.
void MediaFileFormatUIHelper::rememberCurrentFileType()
{
    if (mFileMediaInfo == nullptr || mAudioTrackMediaInfo == nullptr || mCurrentFileInfo == nullptr ||
        mCurrentFileInfo->mFileType != mFileMediaInfo->getFileTypeID())
        return;
    mFileTypeSettings[mCurrentFileInfo->mFileType] = {mFileMediaInfo->getFileSettings(),
                                                      mAudioTrackMediaInfo->getCodecTypeID(),
                                                      mAudioTrackMediaInfo->getCodecSettings()};
}

// Expects the info to have the new type already.
void MediaFileFormatUIHelper::restoreRememberedSettings(const CMediaFileWriteInfo& info)
{
    const auto kept = mFileTypeSettings.find(info.mFileType);
    if (kept == mFileTypeSettings.end()) {
        // A type not chosen before starts from its defaults.
        getFileSettings(false, false);
        // The codec ID is left as it is, so the codec pop-up can stay on the same codec if the new
        // type offers it too.
        mAudioTrackMediaInfo->setCodecSettings(CData());
        return;
    }
    mFileMediaInfo->setFileSettings(kept->second.mFileSettings);
    // Runs the proc on the restored settings rather than on empty ones.
    getFileSettings(true, false);
    // The codec pop-up chooses the codec the type had, with its settings, where the type still offers it.
    if (info.getAudioCodecEncodingSettingsForID(kept->second.mCodecTypeID) != nullptr) {
        mAudioTrackMediaInfo->setCodecTypeID(kept->second.mCodecTypeID);
        mAudioTrackMediaInfo->setCodecSettings(kept->second.mCodecSettings);
    } else {
        // Settings of a codec that is no longer offered must not reach another codec.
        mAudioTrackMediaInfo->setCodecSettings(CData());
    }
}

// Returns a dictionary that holds, for each type by its decimal code, the file settings, the codec
// ID and the codec settings. Being const, it adds the current type's live state to a copy of the
// records, under the same condition as rememberCurrentFileType. With no records the result is an
// empty dictionary.
CDictionaryX MediaFileFormatUIHelper::UISettings() const
{
    std::map<UInt32, SFileTypeSettings> records = mFileTypeSettings;
    if (mFileMediaInfo != nullptr && mAudioTrackMediaInfo != nullptr && mCurrentFileInfo != nullptr &&
        mCurrentFileInfo->mFileType == mFileMediaInfo->getFileTypeID())
        records[mCurrentFileInfo->mFileType] = {mFileMediaInfo->getFileSettings(),
                                                mAudioTrackMediaInfo->getCodecTypeID(),
                                                mAudioTrackMediaInfo->getCodecSettings()};
    CDictionaryX types;
    for (const auto& [fileType, record] : records) {
        CDictionaryX entry;
        entry.setData(kFileSettingsKey, record.mFileSettings);
        entry.setUInt32(kCodecTypeIDKey, record.mCodecTypeID);
        entry.setData(kCodecSettingsKey, record.mCodecSettings);
        types.setDictionary(CString(fileType), entry);
    }
    CDictionaryX settings;
    if (types.getCount() > 0)
        settings.setDictionary(kFileTypeSettingsKey, types);
    return settings;
}

// Reads what UISettings wrote. It merges: a type missing from the dictionary keeps its present
// record, and an entry for an unregistered type is ignored. Neither the info nor the pop-ups
// change here; a record takes effect when the user next switches to its type. The current type's
// record is overwritten at the next change.
void MediaFileFormatUIHelper::setUISettings(const CDictionaryX& settings)
{
    const CDictionaryX types = settings.getDictionary(kFileTypeSettingsKey);
    // Only the registry's writable types are looked up: the keys are their codes in decimal.
    for (UInt32 i = 0; i < CMediaFileRegistry::getWriteFileInfoCount(); ++i) {
        const UInt32 fileType = CMediaFileRegistry::getWriteFileInfoAtIndex(i)->mFileType;
        const CString key(fileType);
        if (!types.containsKey(key))
            continue;
        const CDictionaryX entry = types.getDictionary(key);
        mFileTypeSettings[fileType] = {entry.getData(kFileSettingsKey), entry.getUInt32(kCodecTypeIDKey),
                                       entry.getData(kCodecSettingsKey)};
    }
}

// The proc edits the info in place. The listener is told in any case, as no result comes back to
// show whether something changed.
void MediaFileFormatUIHelper::fileTypeSettings(QObject*)
{
    getFileSettings(true, true);
    tellListener();
}

// Switches the codec within the current file type. The item's index is the index in the type's
// codec list, since setupAudioCodecPopUpButton adds one item for each codec.
void MediaFileFormatUIHelper::codecChanged(QObject*)
{
    const int index = mCodecPopUpButton->indexOfSelectedItem();
    CAudioCodecEncodingSettings* settings =
        index >= 0 && UInt32(index) < mCurrentFileInfo->getAudioCodecEncodingSettingsCount()
            ? mCurrentFileInfo->getAudioCodecEncodingSettingsAtIndex(UInt32(index))
            : nullptr;
    // Choosing the same codec again stops here; going on would clear its settings.
    if (AssertFailIfNil(settings) || settings == mCurrentAudioCodecEncodingSettings)
        return;
    const CAudioCodecEncodingSettings* previous = mCurrentAudioCodecEncodingSettings;
    mCurrentAudioCodecEncodingSettings = settings;
    mAudioTrackMediaInfo->setCodecTypeID(settings->mCodecID);
    getAudioCodecSettings(false, false);
    if (mCodecSettingsButton != nullptr)
        mCodecSettingsButton->setEnabled(settings->mShowSettingsProc != nullptr);
    // The old codec's depth has to be released before the depth pop-up reads the track.
    releaseImposedBits(previous);
    setupAudioBitsPopUpButton();
    setupAudioSampleRatePopUpButton();
    setupAudioChannelsPopUpButton();
    tellListener();
}

void MediaFileFormatUIHelper::codecSettings(QObject*)
{
    getAudioCodecSettings(true, true);
    tellListener();
}

void MediaFileFormatUIHelper::bitDepthChanged(QObject*)
{
    QAction* item = mBitDepthPopUpButton->selectedItem();
    if (AssertFailIfNil(item))
        return;
    // The mask keeps the tag within the UInt8 that holds a depth; 0 stores unchanged.
    mAudioTrackMediaInfo->setBits(UInt8(MenuAdditions::tag(item) & 0xFF));
    // The codec adjusts the track to the new depth before the listener sees it.
    mCurrentAudioCodecEncodingSettings->makeLegal(*mAudioTrackMediaInfo);
    tellListener();
}

void MediaFileFormatUIHelper::channelsChanged(QObject*)
{
    QAction* item = mChannelsPopUpButton->selectedItem();
    if (AssertFailIfNil(item))
        return;
    // A channel map is 16 bits wide, hence the wider mask than for the depth.
    mAudioTrackMediaInfo->setChannelMap(UInt16(MenuAdditions::tag(item) & 0xFFFF));
    mCurrentAudioCodecEncodingSettings->makeLegal(*mAudioTrackMediaInfo);
    tellListener();
}

// Takes the item from the sender, because a pulled or adjusted rate sits in a submenu and is not
// one of the pop-up's top-level items.
void MediaFileFormatUIHelper::sampleRateChanged(QObject* sender)
{
    auto* item = qobject_cast<QAction*>(sender);
    if (AssertFailIfNil(item))
        return;
    const qint64 tag = MenuAdditions::tag(item);
    // Stores nothing yet: the sheet opens without blocking, and sampleRateOtherSheetOK sets the
    // rate later.
    if (tag == kOtherSampleRateTag) {
        loadResourcesIfNotLoaded();
        mSampleRateOtherSampleRateTextField->setText(
            QString::number(qint64(mAudioTrackMediaInfo->getSampleRate())));
        // setText sends textChanged just when the text differs, so the check is run by hand for a
        // sheet reopened with the same rate.
        controlTextDidChange();
        QWidget* owner = mFileTypePopUpButton != nullptr     ? mFileTypePopUpButton->window()
                         : mSampleRatePopUpButton != nullptr ? mSampleRatePopUpButton->window()
                                                             : nullptr;
        // The flags are given again because setParent without them would turn the sheet into a
        // plain child widget.
        if (owner != nullptr && mSampleRateOtherSheet->parentWidget() != owner)
            mSampleRateOtherSheet->setParent(owner, Qt::Sheet | Qt::Dialog);
        mSampleRateOtherSheet->setWindowModality(Qt::WindowModal);
        // Clears the 1 left by an earlier OK, which the handler of rejected tests for.
        mSampleRateOtherSheet->setResult(0);
        mSampleRateOtherSheet->open();
        mSampleRateOtherSampleRateTextField->selectAll();
        mSampleRateOtherSampleRateTextField->setFocus();
        return;
    }
    // The tag may also be 0 or a code from -4 to -1, which is stored in place of a rate.
    mAudioTrackMediaInfo->setSampleRate(Float32(tag));
    mCurrentAudioCodecEncodingSettings->makeLegal(*mAudioTrackMediaInfo);
    // Climbs to the top-level item that holds the submenu and selects that. After choosing 42336,
    // for example, the pop-up stands on its pull-down title, and the note supplies the exact rate.
    if (QAction* parentItem = MenuAdditions::additionsParentItem(item)) {
        while (QAction* above = MenuAdditions::additionsParentItem(parentItem))
            parentItem = above;
        mSampleRatePopUpButton->selectItem(parentItem);
    } else {
        mSampleRatePopUpButton->selectItem(item);
    }
    updateSampleRateTextField();
    tellListener();
}

// Accepts whole numbers from 1 to 65535, and larger ones if the codec allows high rates: 44100
// passes, 96000 needs such a codec, and 0, 44100.5 or letters fail. Decides both whether the
// message shows and whether OK is enabled.
void MediaFileFormatUIHelper::controlTextDidChange()
{
    bool isNumber = false;
    const qint64 value = mSampleRateOtherSampleRateTextField->text().trimmed().toLongLong(&isNumber);
    const bool extended = mCurrentAudioCodecEncodingSettings != nullptr &&
                          mCurrentAudioCodecEncodingSettings->mAllowHighSampleRates;
    const bool valid = isNumber && value >= 1 && (value < 65536 || extended);
    mSampleRateOtherMessageTextField->setVisible(!valid);
    mSampleRateOtherOKButton->setEnabled(valid);
}

// Does not check the number again, as the OK button is enabled for valid input alone.
void MediaFileFormatUIHelper::sampleRateOtherSheetOK(QObject*)
{
    const qint64 value = mSampleRateOtherSampleRateTextField->text().trimmed().toLongLong();
    mAudioTrackMediaInfo->setSampleRate(Float32(value));
    mCurrentAudioCodecEncodingSettings->makeLegal(*mAudioTrackMediaInfo);
    // Looks up the rate as makeLegal left it, so a typed 48000 moves the selection to the codec's
    // own 48000 item if there is one.
    mSampleRatePopUpButton->selectItemDeepWithTag(sRateTag(mAudioTrackMediaInfo->getSampleRate()));
    updateSampleRateTextField();
    tellListener();
    mSampleRateOtherSheet->done(1);
}

// The track was not touched while the sheet was open, so its rate tells which item to go back to
// from the other-rate item.
void MediaFileFormatUIHelper::sampleRateOtherSheetCancel(QObject*)
{
    mSampleRatePopUpButton->selectItemDeepWithTag(sRateTag(mAudioTrackMediaInfo->getSampleRate()));
    updateSampleRateTextField();
    // done(0) hides the sheet and then emits rejected, which calls this method again; on that
    // second pass the sheet is no longer visible, and the calls end.
    if (mSampleRateOtherSheet->isVisible())
        mSampleRateOtherSheet->done(0);
}
