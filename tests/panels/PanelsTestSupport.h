// What the panels' tests share: the media layer started once with the panels' settings windows installed,
// a file media info with one audio track, and a window holding the five output-format pop-ups.
#pragma once

#include "../WidgetTestSupport.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CFileMediaInfo.h"
#include "media/MediaStartup.h"
#include "panels/FileSettingsWindows.h"
#include "panels/MediaFileFormatUIHelper.h"
#include "views/MenuAdditions.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace panelstest {

inline void startMediaWithPanels()
{
    startupMediaLayer();
    installFileSettingsWindowHooks();
}

// A file media info of the type with one audio track.
inline std::unique_ptr<CFileMediaInfo> makeFileMediaInfo(UInt32 fileType, UInt32 codec, UInt8 bits,
                                                         Float32 rate, UInt16 channelMap)
{
    auto info = std::make_unique<CFileMediaInfo>(nullptr);
    info->setFileTypeID(fileType);
    CAudioTrackMediaInfo* track = info->addAudioTrackMediaInfo();
    track->setCodecTypeID(codec);
    track->setBits(bits);
    track->setSampleRate(rate);
    track->setChannelMap(channelMap);
    return info;
}

// A window with the controls an owner connects, and a listener that counts its calls.
struct SFormatWindow : MediaFileFormatUIHelperListener
{
    QWidget mWindow;
    MediaFileFormatUIHelper mHelper;
    int mChanges = 0;

    SFormatWindow()
    {
        auto* layout = new QVBoxLayout(&mWindow);
        mHelper.mFileTypePopUpButton = new HYPopUpButton(&mWindow);
        mHelper.mFileTypeSettingsButton = new QPushButton(QStringLiteral("Settings…"), &mWindow);
        mHelper.mCodecPopUpButton = new HYPopUpButton(&mWindow);
        mHelper.mCodecSettingsButton = new QPushButton(QStringLiteral("Settings…"), &mWindow);
        mHelper.mBitDepthPopUpButton = new HYPopUpButton(&mWindow);
        mHelper.mSampleRatePopUpButton = new HYPopUpButton(&mWindow);
        mHelper.mSampleRateTextField = new QLineEdit(&mWindow);
        mHelper.mChannelsPopUpButton = new HYPopUpButton(&mWindow);
        mHelper.mFileTypePopUpButton->setObjectName("mFileTypePopUpButton");
        mHelper.mCodecPopUpButton->setObjectName("mCodecPopUpButton");
        mHelper.mBitDepthPopUpButton->setObjectName("mBitDepthPopUpButton");
        mHelper.mSampleRatePopUpButton->setObjectName("mSampleRatePopUpButton");
        mHelper.mSampleRateTextField->setObjectName("mSampleRateTextField");
        mHelper.mChannelsPopUpButton->setObjectName("mChannelsPopUpButton");
        for (QWidget* w : std::initializer_list<QWidget*>{
                 mHelper.mFileTypePopUpButton, mHelper.mFileTypeSettingsButton, mHelper.mCodecPopUpButton,
                 mHelper.mCodecSettingsButton, mHelper.mBitDepthPopUpButton, mHelper.mSampleRatePopUpButton,
                 mHelper.mSampleRateTextField, mHelper.mChannelsPopUpButton})
            layout->addWidget(w);
        mHelper.mListener = this;
        mWindow.resize(320, 300);
    }

    void mediaFileFormatUIHelperFileMediaInfoChanged(MediaFileFormatUIHelper*) override { ++mChanges; }

    // Chooses the top-level entry (counting no separators) as a person would: selected, then its action.
    static void choose(HYPopUpButton* popUp, int index)
    {
        QList<QAction*> items;
        for (QAction* entry : popUp->itemArray())
            if (!entry->isSeparator())
                items << entry;
        QAction* item = items.value(index);
        ASSERT_NE(item, nullptr);
        item->trigger();
    }
};

inline QStringList titles(const HYPopUpButton* popUp)
{
    QStringList result;
    for (QAction* item : popUp->itemArray())
        if (!item->isSeparator())
            result << item->text();
    return result;
}

inline QList<qint64> tags(const HYPopUpButton* popUp)
{
    QList<qint64> result;
    for (QAction* item : popUp->itemArray())
        if (!item->isSeparator())
            result << MenuAdditions::tag(item);
    return result;
}

} // namespace panelstest
