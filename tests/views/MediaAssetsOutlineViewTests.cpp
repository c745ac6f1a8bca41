/*
 * Drives the media assets list in a shown window: track rows, row looks, in-place and sheet edits,
 * sorting, columns, drags, saved state, CSV export and keys. The fixture keeps a library over a
 * temporary folder and a set of column descriptions; asset() fills the library and makeList()
 * builds a new window and list on top. A recording listener and an event handler catch what the
 * list reports. Dialogs are answered by a scripted callback that must be installed before the edit
 * that raises them. Preferences outlive a list, so a second makeList() in one test sees what the
 * first stored.
 */
#include "../WidgetTestSupport.h"
#include "HeaderDrag.h"

#include "framework/CArrayX.h"
#include "framework/CEvent.h"
#include "framework/CEventRegistry.h"
#include "framework/CFileX.h"
#include "framework/CURLX.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMetadataItemViewInfos.h"
#include "library/CVideoTrackMediaInfo.h"
#include "platform/PreferencesDomain.h"
#include "tags/id3/CID3TagMetadataItems.h"
#include "tags/id3/ID3TagFrameRecords.h"
#include "views/CommaSeparatedText.h"
#include "views/HYAlert.h"
#include "views/HYMediaAssetsOutlineView.h"
#include "views/InProcessDragData.h"
#include "views/ListCells.h"
#include "views/MetadataEditSheets.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

// Turns the text into a std::string, which the test macros can compare by value and print on
// failure.
std::string sAssetsUTF8(const CString& text)
{
    return text.getUTF8String();
}

// Records what the list tells its window; the bin is a set the test fills.
class RecordingListener : public HYMediaAssetsOutlineViewListener
{
public:
    void hyMediaAssetsOutlineViewSelectionChanged(HYMediaAssetsOutlineView*) override { mSelectionChanges++; }
    void hyMediaAssetsOutlineViewMetadataUpdated(HYMediaAssetsOutlineView*) override { mMetadataUpdates++; }
    void hyMediaAssetsOutlineViewSortingChanged(HYMediaAssetsOutlineView*) override { mSortingChanges++; }
    void hyMediaAssetsOutlineViewPlaySelectedMediaAssets(HYMediaAssetsOutlineView*) override { mPlays++; }
    void hyMediaAssetsOutlineViewWillBeginEditing(HYMediaAssetsOutlineView*) override { mEditingBegun++; }
    bool hyMediaAssetsOutlineViewIsMediaAssetInBin(HYMediaAssetsOutlineView*, CMediaAsset* asset) override
    {
        // The bin column gets its state from here. The pointer is only looked up, never followed,
        // so the answer changes as soon as one of the two notices below has changed the set.
        return mBin.count(asset) != 0;
    }
    void hyMediaAssetsOutlineViewMediaAssetsAddedToCurrentBin(HYMediaAssetsOutlineView*,
                                                              const CMediaAssetArray& assets) override
    {
        for (UInt32 i = 0; i < assets.getCount(); i++)
            mBin.insert(assets[i]);
    }
    void hyMediaAssetsOutlineViewMediaAssetsRemovedFromCurrentBin(HYMediaAssetsOutlineView*,
                                                                  const CMediaAssetArray& assets) override
    {
        for (UInt32 i = 0; i < assets.getCount(); i++)
            mBin.erase(assets[i]);
    }

    std::set<CMediaAsset*> mBin;
    // The counters only grow. A loop that waits for a notice has to set its counter back to 0
    // first, or the wait ends at once on the count of the round before.
    int mSelectionChanges = 0;
    int mMetadataUpdates = 0;
    int mSortingChanges = 0;
    int mPlays = 0;
    int mEditingBegun = 0;
};

// The assets named by every 'AsUp' event.
class UpdatesRecorder : public CEventHandler
{
public:
    // The handler is added here and removed in the destructor, so an instance records just the
    // updates of its own scope. Tests place it after their set-up and inside the loop body where
    // each case needs its own list.
    UpdatesRecorder()
    {
        CEventRegistry::addHandler(makeEventClassAndKind(kEventClassCustom, kMediaAssetsUpdatedEventKind),
                                   this);
    }
    ~UpdatesRecorder() override { CEventRegistry::removeHandlerFromAll(this); }
    UInt64 handleEvent(const CEvent& event) override
    {
        // The event carries the array as an untyped pointer, and without one nothing is recorded.
        // Assets are appended as they come, so one announced twice appears twice and a size check
        // notices it.
        const auto* assets =
            static_cast<const CMediaAssetArray*>(event.getObjectParameter(kMediaAssetArrayEventParameter));
        for (UInt32 i = 0; assets != nullptr && i < assets->getCount(); i++)
            mAssets.push_back((*assets)[i]);
        return 0;
    }
    std::vector<CMediaAsset*> mAssets;
};

class MediaAssetsOutlineViewTests : public uitest::WidgetTest
{
protected:
    static constexpr UInt32 kTitle = 'TIT2';
    static constexpr UInt32 kArtist = 'TPE1';
    static constexpr UInt32 kFilename = 'FlNm';
    // A code apart from 'COMM', which the comment tests add as a further column of their own.
    static constexpr UInt32 kComment = 'COMX';

    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        mFolder = makeTemporaryFolder();
        ::setenv("XDG_CONFIG_HOME", (mFolder + "/config").c_str(), 1);
        // Comes after XDG_CONFIG_HOME points into the new folder. TearDown does the same once more
        // before that folder is removed.
        platform::discardPreferencesDomains();
        std::filesystem::create_directories(mFolder + "/Sounds");
        CDictionaryX dictionary;
        dictionary.setString(CString("name"), CString("Sounds"));
        dictionary.setString(CString("locationPath"), CString(mFolder + "/Sounds"));
        mLibrary = std::make_unique<CMediaAssetLibrary>(nullptr, dictionary, 0);
        mViewInfos = std::make_unique<CMetadataItemViewInfos>(CString("testColumnSettings"));
        // The second flag says whether an item is displayed to begin with: the comment item alone
        // has it off, so a list without stored columns shows three. The last number is the
        // starting width, 140 for the title.
        mViewInfos->addMetadataItem(&mTitleItem, true, true, false, 140);
        mViewInfos->addMetadataItem(&mArtistItem, true, true, false, 120);
        mViewInfos->addMetadataItem(&mFilenameItem, true, true, false, 160);
        mViewInfos->addMetadataItem(&mCommentItem, true, false, false, 100);
        // The lists of most tests have been used before: the bin column leads.
        CPreferences::setUInt32Array(SPref{"testDisplayedColumns"},
                                     TNumericArray<UInt32>{'Bin ', kTitle, kArtist, kFilename});
    }
    void TearDown() override
    {
        // The list goes before its parent window, which would otherwise delete it as a child, and
        // before the library whose assets its rows point to.
        mList.reset();
        mWindow.reset();
        mLibrary.reset();
        uitest::WidgetTest::TearDown();
        platform::discardPreferencesDomains();
        removeTemporaryFolder(mFolder);
    }

    // An asset of the library with a title and artist; each file name becomes a file info with the tracks
    // given, and a file on disk unless the asset shall be missing.
    CMediaAsset* asset(const char* title, const char* artist, std::vector<const char*> filenames = {},
                       UInt32 audioTracks = 1, UInt32 videoTracks = 0, bool onDisk = true)
    {
        // Nothing here deletes the asset. A test that wants it gone takes it out of the list and
        // then calls mLibrary->removeMediaAsset().
        auto* asset = new CMediaAsset(*mLibrary);
        asset->setString(kTitle, CString(title));
        asset->setString(kArtist, CString(artist));
        for (const char* name : filenames) {
            if (onDisk)
                std::ofstream(mFolder + "/Sounds/" + name) << "x";
            auto* file = new CFileMediaInfo(asset);
            file->setFilename(CString(name));
            // Audio titles are numbered from 0 and the video title has no number: "Clip" with two
            // audio tracks and one video track gives "Clip audio 0", "Clip audio 1" and "Clip
            // video".
            for (UInt32 i = 0; i < audioTracks; i++)
                file->addAudioTrackMediaInfo()->setString(
                    kTitle, CString(std::string(title) + " audio " + std::to_string(i)));
            for (UInt32 i = 0; i < videoTracks; i++)
                file->addVideoTrackMediaInfo()->setString(kTitle, CString(std::string(title) + " video"));
            asset->addFileMediaInfo(file);
        }
        // The file name column shows a value of the asset itself, not of its file infos, so the
        // first name is stored a second time here. An asset without files gets no such value.
        if (!filenames.empty())
            asset->setString(kFilename, CString(filenames.front()));
        // Has to come last, since the availability depends on the files attached above and on
        // whether they exist on disk: available, missing or no files.
        asset->updateAvailability();
        return asset;
    }

    // Replaces the window and list of the fixture and returns the new list; a reference from an
    // earlier call is dead afterwards. A sort order of 1 means ascending and 2 descending. A
    // displayedKey that nothing was stored under, such as "freshColumns", makes the list start as
    // if for the first time.
    HYMediaAssetsOutlineView& makeList(UInt64 options, UInt32 sortType = 0, UInt32 sortOrder = 1,
                                       const char* displayedKey = "testDisplayedColumns")
    {
        // The old list is destroyed while its window still exists. Replacing the window first
        // would delete the list as its child, and mList would then delete it a second time.
        mList.reset();
        mWindow = std::make_unique<QWidget>();
        mWindow->resize(640, 320);
        mList = std::make_unique<HYMediaAssetsOutlineView>(mWindow.get());
        mList->setObjectName("mediaAssetsOutlineView");
        mList->resize(640, 320);
        // Options, listener and preference keys are all in place before setup() builds the columns
        // and sorts for the first time.
        mList->setOptions(options);
        mList->setListener(&mListener);
        mList->setSortTypePref(SUInt32Pref{{"testSortType"}, 0});
        mList->setSortOrderPref(SUInt32Pref{{"testSortOrder"}, 1});
        mList->setup(mViewInfos.get(), nullptr, SPref{displayedKey}, sortType, sortOrder);
        mWindow->show();
        return *mList;
    }

    // The texts of a column in displayed row order, children of open rows included.
    std::vector<std::string> columnTexts(UInt32 itemID) const
    {
        std::vector<std::string> texts;
        const int column = mList->tableColumnForMetadataItemID(itemID);
        // indexBelow() goes from one visible row to the next, so the children of a closed row are
        // passed over. The walk stays in column 0, and the sibling supplies the text of the column
        // asked for.
        for (QModelIndex index = mList->model()->index(0, 0); index.isValid();
             index = mList->indexBelow(index))
            texts.push_back(index.siblingAtColumn(column).data().toString().toStdString());
        return texts;
    }
    // Codes run from left to right as displayed. Column 0 belongs to no metadata item and does not
    // appear, so a list with title, artist and file name in columns 1 to 3 gives three codes.
    std::vector<UInt32> displayedCodes() const
    {
        std::vector<UInt32> codes;
        for (const HYMediaAssetsOutlineViewTableColumn& column : mList->displayedTableColumns())
            codes.push_back(column.metadataItemID());
        return codes;
    }
    // Reads the preferences and not the list, so that a test can tell what was saved from what is
    // merely on screen.
    std::vector<UInt32> storedCodes(const char* key = "testDisplayedColumns") const
    {
        TNumericArray<UInt32> stored = CPreferences::getUInt32Array(SPref{key});
        std::vector<UInt32> codes;
        for (UInt32 i = 0; i < stored.getCount(); i++)
            codes.push_back(stored[i]);
        return codes;
    }
    // Replaces the selection with whole rows but leaves the current index where it was. The rows
    // are added one at a time, which allows rows that do not adjoin.
    void select(std::initializer_list<CMediaAsset*> assets)
    {
        mList->selectionModel()->clearSelection();
        for (CMediaAsset* each : assets)
            mList->selectionModel()->select(mList->indexForMediaAsset(each),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    static CMediaAssetArray array(std::initializer_list<CMediaAsset*> assets)
    {
        CMediaAssetArray result;
        for (CMediaAsset* each : assets)
            result.add(each);
        return result;
    }
    // A vector compares element by element and prints in a failure message, so order and
    // duplicates are checked along with membership.
    static std::vector<CMediaAsset*> vectorOf(const CMediaAssetArray& assets)
    {
        std::vector<CMediaAsset*> result;
        for (UInt32 i = 0; i < assets.getCount(); i++)
            result.push_back(assets[i]);
        return result;
    }
    // A child row of an open row; its children load when the view first counts them.
    QModelIndex childRow(const QModelIndex& parent, int row, int column) const
    {
        // Called for its effect alone. Before the children are loaded, index() has no row to
        // return.
        mList->model()->rowCount(parent);
        return mList->model()->index(row, column, parent);
    }
    // The editor shown in the list; a closed one is hidden until it is deleted.
    QLineEdit* openEditor() const
    {
        for (QLineEdit* editor : mList->viewport()->findChildren<QLineEdit*>())
            if (editor->isVisible())
                return editor;
        return nullptr;
    }
    // Types a new text into the cell's editor and commits it.
    void editCell(const QModelIndex& index, const QString& text)
    {
        // NoUpdate makes the cell current without touching the selection. Rows that a test
        // selected beforehand stay selected, and these are the rows an edit may spread to.
        mList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        ASSERT_TRUE(mList->edit(index, QAbstractItemView::AllEditTriggers, nullptr));
        QLineEdit* editor = openEditor();
        // A failed ASSERT leaves only this helper; the calling test carries on after it.
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor hands its text over from the loop.
        ASSERT_TRUE(uitest::pumpUntil([&] { return !mList->isEditing(); }));
    }

    std::string mFolder;
    // Of the two names the second is the one users see: the column header and the CSV export both
    // read "Song Title".
    CStringMetadataItem mTitleItem{kTitle, CString("Title"), CString("Song Title"),
                                   CMetadataItem::kFlagDisplayable | CMetadataItem::kFlagEditable};
    CStringMetadataItem mArtistItem{kArtist, CString("Artist"), CString("Lead Artist"),
                                    CMetadataItem::kFlagDisplayable | CMetadataItem::kFlagEditable};
    // Has no editable flag. Whether a file name can be edited is decided by option 4 of the list.
    CStringMetadataItem mFilenameItem{kFilename, CString("Name"), CString("File Name"),
                                      CMetadataItem::kFlagDisplayable};
    CStringMetadataItem mCommentItem{kComment, CString("Comment"), CString("Comment Text"),
                                     CMetadataItem::kFlagDisplayable | CMetadataItem::kFlagEditable};
    std::unique_ptr<CMediaAssetLibrary> mLibrary;
    std::unique_ptr<CMetadataItemViewInfos> mViewInfos;
    RecordingListener mListener;
    std::unique_ptr<QWidget> mWindow;
    // Declared last and so destroyed first, should TearDown not have emptied it, ahead of the
    // window and of the infos and assets it shows.
    std::unique_ptr<HYMediaAssetsOutlineView> mList;
};

// A row opens onto tracks when option 1 is on, the asset has exactly one file and that file has
// more than one track. Each of the last four cases breaks one of these conditions and expects no
// children.
TEST_F(MediaAssetsOutlineViewTests, ContainersAreOneFileAssetsOfSeveralTracksAudioFirst)
{
    struct SCase
    {
        const char* mName;
        UInt64 mOptions;
        std::vector<const char*> mFiles;
        UInt32 mAudio, mVideo;
        std::vector<std::string> mChildren;
    } cases[] = {
        {"audio and video", 15, {"movie.mov"}, 1, 1, {"Clip audio 0", "Clip video"}},
        {"two audio tracks", 1, {"two.wav"}, 2, 0, {"Clip audio 0", "Clip audio 1"}},
        {"one track", 15, {"one.wav"}, 1, 0, {}},
        {"without option 1", 14, {"movie.mov"}, 1, 1, {}},
        {"two files", 15, {"left.wav", "right.wav"}, 2, 1, {}},
        {"no files", 15, {}, 0, 0, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CMediaAsset* clip = asset("Clip", "A", c.mFiles, c.mAudio, c.mVideo);
        makeList(c.mOptions).setMediaAssets(array({clip}));
        const QModelIndex row = mList->indexForMediaAsset(clip);
        ASSERT_TRUE(row.isValid());
        // Harmless on a row without children, so the same steps serve every case.
        mList->expand(row);
        std::vector<std::string> children;
        const int column = mList->tableColumnForMetadataItemID(kTitle);
        for (int i = 0; i < mList->model()->rowCount(row); i++)
            children.push_back(mList->model()->index(i, column, row).data().toString().toStdString());
        EXPECT_EQ(children, c.mChildren);
        // Column 0 goes with option 1: 15 & 1 is 1 and the column shows, 14 & 1 is 0 and it is
        // hidden.
        EXPECT_EQ(mList->isColumnHidden(0), (c.mOptions & 1) == 0);
        mList.reset();
    }
}

// The list keeps whether a row opens from one layout to the next; a file that gains a track, or the option
// that shows tracks, must still show at the next refill.
TEST_F(MediaAssetsOutlineViewTests, ARowOpensOnceItsFileHasTracksToShowOrTheOptionShowsThem)
{
    CMediaAsset* clip = asset("Clip", "A", {"clip.wav"}, 1, 0);
    CMediaAsset* other = asset("Other", "B", {"other.wav"}, 1, 0);
    HYMediaAssetsOutlineView& list = makeList(15);
    list.setMediaAssets(array({clip, other}));
    // Lays the rows out while the clip still has a single track, so that the list has already
    // settled on a row that cannot open before the second track arrives.
    list.layOutRowsNow();
    EXPECT_FALSE(list.model()->hasChildren(list.indexForMediaAsset(clip)));

    // One track and one more make two, the fewest that turn the row into a container. The list
    // hears nothing of this change until it is refilled.
    clip->getFileMediaInfoAtIndex(0)->addAudioTrackMediaInfo()->setString(kTitle, CString("Clip audio 1"));
    list.setMediaAssets(array({clip, other}));
    list.layOutRowsNow();
    QModelIndex row = list.indexForMediaAsset(clip);
    ASSERT_TRUE(list.model()->hasChildren(row));
    list.expand(row);
    EXPECT_TRUE(list.isExpanded(row));
    EXPECT_EQ(list.model()->rowCount(row), 2);

    // makeList() deletes the first list, so the reference named list must not be used from here
    // on. The clip has kept its two tracks, and only option 1 stands in the way of its opening.
    HYMediaAssetsOutlineView& plain = makeList(14);
    plain.setMediaAssets(array({clip, other}));
    plain.layOutRowsNow();
    EXPECT_FALSE(plain.model()->hasChildren(plain.indexForMediaAsset(clip)));
    // No refill follows: switching the option on has to be enough for the row to open.
    plain.setOptions(15);
    // Looked up anew, since the old index belonged to the model of the deleted list.
    row = plain.indexForMediaAsset(clip);
    EXPECT_TRUE(plain.model()->hasChildren(row));
    plain.expand(row);
    EXPECT_EQ(plain.model()->rowCount(row), 2);
}

TEST_F(MediaAssetsOutlineViewTests, AddingAndRemovingKeepTheGivenOrderAndTheSelection)
{
    CMediaAsset* a = asset("Alpha", "x", {"a.wav"});
    CMediaAsset* b = asset("Bravo", "x", {"b.wav"});
    CMediaAsset* c = asset("Charlie", "x", {"c.wav"});
    HYMediaAssetsOutlineView& list = makeList(15, kTitle, 2);
    // Given as b, a and shown in descending order of title, which keeps the list's own order and
    // the displayed one apart.
    list.setMediaAssets(array({b, a}));
    // Appending checks for no duplicates: an asset given twice has two rows, and both sort.
    list.addMediaAssets(array({c, a}));
    // The list's own order is that of giving, b, a and then c, a, while the rows below show
    // Charlie, Bravo, Alpha, Alpha.
    EXPECT_EQ(vectorOf(list.allMediaAssets()), (std::vector<CMediaAsset*>{b, a, c, a}));
    EXPECT_EQ(columnTexts(kTitle), (std::vector<std::string>{"Charlie", "Bravo", "Alpha", "Alpha"}));
    list.sortByColumn(kTitle, true);
    EXPECT_EQ(columnTexts(kTitle), (std::vector<std::string>{"Alpha", "Alpha", "Bravo", "Charlie"}));

    select({b});
    // Naming a twice takes both of its rows away, leaving b and c out of b, a, c, a.
    list.removeMediaAssets(array({a, a}));
    EXPECT_EQ(vectorOf(list.allMediaAssets()), (std::vector<CMediaAsset*>{b, c}));
    EXPECT_EQ(columnTexts(kTitle), (std::vector<std::string>{"Bravo", "Charlie"}));
    // The selection belongs to the asset and not to the row number, so it must survive the removal
    // of the rows around it.
    EXPECT_EQ(vectorOf(list.selectedMediaAssets()), std::vector<CMediaAsset*>{b});
    EXPECT_FALSE(list.indexForMediaAsset(a).isValid());
}

TEST_F(MediaAssetsOutlineViewTests, RowsShowThePlayingMissingAndFilelessLooks)
{
    CMediaAsset* present = asset("Present", "Ann", {"present.wav"});
    CMediaAsset* playing = asset("Playing", "Bob", {"playing.mov"}, 1, 1);
    CMediaAsset* missing = asset("Missing", "Cid", {"missing.wav"}, 1, 0, false);
    CMediaAsset* fileless = asset("To Rip", "Dee");
    // The looks depend on the availability, so the three states are made sure of first. A wrong
    // one would otherwise show up as a puzzling font or colour.
    ASSERT_EQ(present->getAvailability(), CMediaAsset::kAvailabilityAvailable);
    ASSERT_EQ(missing->getAvailability(), CMediaAsset::kAvailabilityMissing);
    ASSERT_EQ(fileless->getAvailability(), CMediaAsset::kAvailabilityNoFiles);
    HYMediaAssetsOutlineView& list = makeList(15, kTitle, 2);
    list.setMediaAssets(array({present, playing, missing, fileless}));
    list.setCurrentPlaybackMediaAsset(playing);
    // The row must be open before its track is looked up below.
    list.expand(list.indexForMediaAsset(playing));

    const int column = list.tableColumnForMetadataItemID(kArtist);
    // Row 1 under the playing movie is its video track, since the audio track comes first. It
    // checks that tracks take the bold look from their asset.
    const QModelIndex track = childRow(list.indexForMediaAsset(playing), 1, column);
    ASSERT_TRUE(track.isValid());
    struct SCase
    {
        const char* mName;
        QModelIndex mIndex;
        bool mBold, mItalic, mGray;
    } cases[] = {
        {"present", list.indexForMediaAsset(present).siblingAtColumn(column), false, false, false},
        {"playing", list.indexForMediaAsset(playing).siblingAtColumn(column), true, false, false},
        {"playing track", track, true, false, false},
        {"missing", list.indexForMediaAsset(missing).siblingAtColumn(column), false, false, true},
        {"no files", list.indexForMediaAsset(fileless).siblingAtColumn(column), false, true, true},
    };
    const QFont regular = QApplication::font();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        const QFont font = c.mIndex.data(Qt::FontRole).value<QFont>();
        EXPECT_EQ(font.bold(), c.mBold);
        EXPECT_EQ(font.italic(), c.mItalic);
        // All rows use a font smaller than the application's, whatever their style.
        EXPECT_LT(font.pointSizeF(), regular.pointSizeF());
        EXPECT_EQ(c.mIndex.data(Qt::ForegroundRole).value<QColor>(),
                  c.mGray ? QColor(Qt::gray) : QColor(Qt::black));
    }
    uitest::saveGrab(mWindow.get(), "styles-and-open-container");
    list.setCurrentPlaybackMediaAsset(nullptr);
    // The same index is read again without a refill: clearing the playing asset must take the bold
    // away from rows that already exist.
    EXPECT_FALSE(track.data(Qt::FontRole).value<QFont>().bold());
}

TEST_F(MediaAssetsOutlineViewTests, ToolTipsOnlyWithTheHelpPreferenceAtOne)
{
    CMediaAsset* inBin = asset("Kept, Twice", "Ann", {"kept.wav"});
    CMediaAsset* outside = asset("Other", "Bob", {"other.mov"}, 1, 1);
    mListener.mBin.insert(inBin);
    HYMediaAssetsOutlineView& list = makeList(15);
    list.setMediaAssets(array({inBin, outside}));
    list.expand(list.indexForMediaAsset(outside));
    const int bin = list.tableColumnForMetadataItemID('Bin ');
    const int title = list.tableColumnForMetadataItemID(kTitle);
    const QModelIndex trackBin = childRow(list.indexForMediaAsset(outside), 0, bin);
    // Only 1 turns the tool tips on. The value 2 is there to show that it takes more than a number
    // other than 0.
    for (SInt32 help : {1, 0, 2}) {
        SCOPED_TRACE(help);
        CPreferences::set(SUInt32Pref{{HYMediaAssetsOutlineView::kDisplayHelpKey}, 1}, help);
        const QString inBinTip =
            list.indexForMediaAsset(inBin).siblingAtColumn(bin).data(Qt::ToolTipRole).toString();
        const QString outsideTip =
            list.indexForMediaAsset(outside).siblingAtColumn(bin).data(Qt::ToolTipRole).toString();
        const QString valueTip =
            list.indexForMediaAsset(inBin).siblingAtColumn(title).data(Qt::ToolTipRole).toString();
        // A bin cell explains its state with a text from the strings table, and a value cell
        // repeats its own value.
        if (help == 1) {
            EXPECT_EQ(inBinTip,
                      CStringsTable::getString("HYMediaAssetsOutlineView", "mediaAssetIsInTheBinToolTip"));
            EXPECT_EQ(outsideTip,
                      CStringsTable::getString("HYMediaAssetsOutlineView", "mediaAssetIsNotInTheBinToolTip"));
            EXPECT_EQ(valueTip, "Kept, Twice");
        } else {
            EXPECT_TRUE(inBinTip.isEmpty());
            EXPECT_TRUE(outsideTip.isEmpty());
            EXPECT_TRUE(valueTip.isEmpty());
        }
        // A track row has no bin state of its own, so its bin cell stays without a tip even when
        // help is on.
        EXPECT_TRUE(trackBin.data(Qt::ToolTipRole).toString().isEmpty());
        // Column 0 returns no value at all for the tool tip, which is stricter than an empty text.
        EXPECT_FALSE(list.model()->index(0, 0).data(Qt::ToolTipRole).isValid());
    }
}

TEST_F(MediaAssetsOutlineViewTests, TheBinCheckBoxAddsAndRemovesAndSortsOutsideFirst)
{
    CMediaAsset* a = asset("A", "x", {"a.wav"});
    CMediaAsset* b = asset("B", "x", {"b.wav"});
    CMediaAsset* c = asset("C", "x", {"c.wav"});
    HYMediaAssetsOutlineView& list = makeList(15);
    list.setMediaAssets(array({a, b, c}));
    const int bin = list.tableColumnForMetadataItemID('Bin ');
    // The stored columns begin with 'Bin ', and column 0 is taken by the column that opens rows,
    // so the bin stands at 1.
    ASSERT_EQ(bin, 1);
    EXPECT_EQ(list.header()->sectionSize(bin), 40);
    EXPECT_EQ(list.model()->headerData(bin, Qt::Horizontal).toString(), "Bin");

    // A click on the check box goes through the model's set-value path.
    const QModelIndex cellB = list.indexForMediaAsset(b).siblingAtColumn(bin);
    ASSERT_TRUE(list.model()->setData(cellB, Qt::Checked, Qt::CheckStateRole));
    // The model does not keep the state itself. It tells the listener, whose set changes, and the
    // check state read next comes from asking the listener again.
    EXPECT_EQ(mListener.mBin, std::set<CMediaAsset*>{b});
    EXPECT_EQ(cellB.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

    // Outside sorts before inside. With b alone in the bin, ascending order puts it last and
    // descending order first.
    list.sortByColumn('Bin ', true);
    EXPECT_EQ(vectorOf(list.displayedMediaAssets()).back(), b);
    list.sortByColumn('Bin ', false);
    EXPECT_EQ(vectorOf(list.displayedMediaAssets()).front(), b);
    // The cell is looked up again, because the two sorts in between have moved the row.
    ASSERT_TRUE(list.model()->setData(list.indexForMediaAsset(b).siblingAtColumn(bin), Qt::Unchecked,
                                      Qt::CheckStateRole));
    EXPECT_TRUE(mListener.mBin.empty());

    // A click on the box itself.
    QStyleOptionViewItem option;
    // Rebuilds what the style needs to place the box: the widget's state, the cell's rectangle and
    // the flag that there is a check box at all. Asking the style keeps the click on target
    // whatever style the test runs under.
    option.initFrom(list.viewport());
    option.rect = list.visualRect(list.indexForMediaAsset(c).siblingAtColumn(bin));
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &list);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    EXPECT_EQ(mListener.mBin, std::set<CMediaAsset*>{c});
}

// An in-place edit needs an asset's own row and a column that allows it: an editable item, or the
// file name when option 4 is on. The options 11 are 15 without 4.
TEST_F(MediaAssetsOutlineViewTests, EditingRulesByColumnRowAndOption)
{
    CMediaAsset* movie = asset("Movie", "Ann", {"movie.mov"}, 1, 1);
    struct SCase
    {
        const char* mName;
        UInt64 mOptions;
        UInt32 mItemID;
        bool mTrackRow;
        bool mEditable;
    } cases[] = {
        {"editable item", 15, kTitle, false, true},
        {"editable item on a track row", 15, kTitle, true, false},
        {"file name with option 4", 15, kFilename, false, true},
        {"file name without option 4", 11, kFilename, false, false},
        {"file name on a track row", 15, kFilename, true, false},
        {"bin column", 15, 'Bin ', false, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        HYMediaAssetsOutlineView& list = makeList(c.mOptions);
        list.setMediaAssets(array({movie}));
        QModelIndex row = list.indexForMediaAsset(movie);
        list.expand(row);
        // The track is taken in column 0; the sibling calls below move along its row to the column
        // under test.
        if (c.mTrackRow)
            row = childRow(row, 0, 0);
        ASSERT_TRUE(row.isValid());
        const int column = list.tableColumnForMetadataItemID(c.mItemID);
        ASSERT_GE(column, 0);
        EXPECT_EQ(list.shouldEditTableColumn(column, row.siblingAtColumn(column), nullptr), c.mEditable);
        // Qt looks at this flag before it opens an editor, so it has to agree with
        // shouldEditTableColumn(). If the two differed, edits would be refused or offered by the
        // wrong one.
        EXPECT_EQ(bool(list.model()->flags(row.siblingAtColumn(column)) & Qt::ItemIsEditable), c.mEditable);
        // The column that opens rows takes no edit, whichever row and options are used.
        EXPECT_FALSE(list.shouldEditTableColumn(0, row, nullptr));
    }
}

TEST_F(MediaAssetsOutlineViewTests, ABackTabIntoTheListEditsNothing)
{
    CMediaAsset* song = asset("Song", "Ann", {"song.wav"});
    HYMediaAssetsOutlineView& list = makeList(15);
    // A local child of the window. It leaves the window when the test body ends, before TearDown
    // deletes the window.
    QLineEdit before(mWindow.get());
    before.show();
    list.setMediaAssets(array({song}));
    const QModelIndex cell =
        list.indexForMediaAsset(song).siblingAtColumn(list.tableColumnForMetadataItemID(kTitle));
    list.setCurrentIndex(cell);
    // A widget gets the keyboard focus only in an active window, so this has to precede the focus
    // changes and their waits.
    mWindow->activateWindow();
    before.setFocus();
    ASSERT_TRUE(uitest::pumpUntil([&] { return before.hasFocus(); }));
    list.setFocus(Qt::BacktabFocusReason);
    ASSERT_TRUE(uitest::pumpUntil([&] { return list.hasFocus(); }));
    QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    // All edit triggers are allowed here, so only the Backtab press in the event can be the reason
    // for the refusal. The listener must not hear of an edit either.
    EXPECT_FALSE(list.edit(cell, QAbstractItemView::AllEditTriggers, &backtab));
    EXPECT_FALSE(list.isEditing());
    EXPECT_EQ(mListener.mEditingBegun, 0);
    // Any other way in edits as usual.
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    EXPECT_TRUE(list.edit(cell, QAbstractItemView::AllEditTriggers, &f2));
    // The count was still 0 after the refused attempt, so a 1 shows that this edit alone was
    // announced.
    EXPECT_EQ(mListener.mEditingBegun, 1);
}

// Button 0 changes all selected rows, button 1 only the edited one. Ticking the check box stores 0
// with either button, so the last case changes one row and still silences the question for later.
TEST_F(MediaAssetsOutlineViewTests, TheChangeAllQuestionDecidesWhichRowsChange)
{
    struct SCase
    {
        int mButton;
        bool mSuppress;
        bool mAllChange;
        SInt32 mStored;
    } cases[] = {
        {0, false, true, 1},
        {1, false, false, 1},
        {0, true, true, 0},
        {1, true, false, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.mButton) + (c.mSuppress ? " suppressed" : ""));
        // Each case begins without a stored answer, where the setting reads as 1 and the question
        // is asked. Without this, the third case would silence the fourth.
        CPreferences::removeValue(SPref{HYMediaAssetsOutlineView::kDisplayChangeAllSheetKey});
        CMediaAsset* a = asset("A", "old", {"a.wav"});
        CMediaAsset* b = asset("B", "old", {"b.wav"});
        CMediaAsset* c3 = asset("C", "old", {"c.wav"});
        HYMediaAssetsOutlineView& list = makeList(15, kTitle);
        list.setMediaAssets(array({a, b, c3}));
        select({a, b, c3});
        UpdatesRecorder updates;
        bool asked = false;
        // The callback holds references to locals of this round, so it is taken out again at the
        // end of the round before they go.
        CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            asked = true;
            if (c.mSuppress)
                box->checkBox()->setChecked(true);
            uitest::saveGrab(box, "question");
            // The button is found by its title, taken from the same strings table as the dialog's,
            // so the test does not depend on the language or on the order in which the box lays
            // its buttons out.
            QAbstractButton* button = uitest::findButton(
                box, HYAlert::splitButtonTitles(CStringsTable::getString(
                         "HYMediaAssetsOutlineView", "changeAllMediaAssetsButtonTitles"))[c.mButton]);
            ASSERT_NE(button, nullptr);
            button->click();
        });
        const QModelIndex cell =
            list.indexForMediaAsset(b).siblingAtColumn(list.tableColumnForMetadataItemID(kArtist));
        // The edit goes to b, the middle one of three selected rows, so the rows before and after
        // it show whether the change spread.
        ASSERT_TRUE(list.model()->setData(cell, "new", Qt::EditRole));
        // The dialog and the writing run from the event loop, so the listener's notice is awaited
        // before any value is read.
        ASSERT_TRUE(uitest::pumpUntil([&] { return mListener.mMetadataUpdates > 0; }));
        EXPECT_TRUE(asked);
        EXPECT_EQ(sAssetsUTF8(b->getString(kArtist)), "new");
        EXPECT_EQ(sAssetsUTF8(a->getString(kArtist)), c.mAllChange ? "new" : "old");
        EXPECT_EQ(sAssetsUTF8(c3->getString(kArtist)), c.mAllChange ? "new" : "old");
        std::vector<CMediaAsset*> announced = updates.mAssets;
        std::sort(announced.begin(), announced.end());
        std::vector<CMediaAsset*> expected{a, b, c3};
        std::sort(expected.begin(), expected.end());
        // All three selected assets are announced even when only b was changed. Both lists are
        // sorted because the order of announcement is left open.
        EXPECT_EQ(announced, expected);
        EXPECT_EQ(
            CPreferences::getSInt32(SUInt32Pref{{HYMediaAssetsOutlineView::kDisplayChangeAllSheetKey}, 1}),
            c.mStored);
        CPresenter::setScriptedAnswerer(nullptr);
        // Otherwise the wait of the next round would end at once on this round's notice.
        mListener.mMetadataUpdates = 0;
        mList.reset();
    }
}

TEST_F(MediaAssetsOutlineViewTests, WithTheQuestionSuppressedFiveRowsChangeAtOnce)
{
    // A stored 0 means that the question is skipped and an edit goes to all selected rows.
    CPreferences::set(SUInt32Pref{{HYMediaAssetsOutlineView::kDisplayChangeAllSheetKey}, 1}, SInt32(0));
    std::vector<CMediaAsset*> assets;
    CMediaAssetArray all;
    for (int i = 0; i < 6; i++) {
        assets.push_back(asset(("Song " + std::to_string(i)).c_str(), "old", {}));
        all.add(assets.back());
    }
    HYMediaAssetsOutlineView& list = makeList(15, kTitle);
    list.setMediaAssets(all);
    // Five of the six are selected. The sixth stays out to show that the change stops at the
    // selection.
    select({assets[0], assets[1], assets[2], assets[3], assets[4]});
    bool asked = false;
    CPresenter::setScriptedAnswerer([&](QDialog*) { asked = true; });
    UpdatesRecorder updates;
    const QModelIndex cell =
        list.indexForMediaAsset(assets[2]).siblingAtColumn(list.tableColumnForMetadataItemID(kArtist));
    // Goes through a real editor, unlike the tests that call setData(), and with a text that has
    // accents and a comma.
    editCell(cell, "Ünïcode, new");
    EXPECT_FALSE(asked);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(sAssetsUTF8(assets[size_t(i)]->getString(kArtist)), i < 5 ? "Ünïcode, new" : "old") << i;
    EXPECT_EQ(updates.mAssets.size(), 5u);
    // Five assets are named in the update event, but the listener gets one notice for the edit as
    // a whole and not one per row.
    EXPECT_EQ(mListener.mMetadataUpdates, 1);
}

TEST_F(MediaAssetsOutlineViewTests, APressOnAValuesEditButtonOpensItsSheetAndKeepsTheSelection)
{
    // The flag for a custom editor, in place of the editable one, is what gives this column its
    // cells with a button.
    CStringMetadataItem comments('COMM', CString("Comments"), CString("Comments"),
                                 CMetadataItem::kFlagDisplayable | CMetadataItem::kFlagCustomEditor);
    mViewInfos->addMetadataItem(&comments, true, true, false, 160);
    CMediaAsset* a = asset("A", "x", {"a.wav"});
    CMediaAsset* b = asset("B", "x", {"b.wav"});
    // Uses a key with nothing stored, so the new item gets a column. The order stored under the
    // fixture's own key does not list 'COMM' and would leave it out.
    HYMediaAssetsOutlineView& list = makeList(15, kTitle, 1, "freshColumns");
    list.setMediaAssets(array({a, b}));
    select({a});
    int sheets = 0;
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        sheets++;
        // Turning the sheet down ends it without a change; the test is about the press and the
        // selection.
        dialog->reject();
    });
    const QModelIndex cell =
        list.indexForMediaAsset(b).siblingAtColumn(list.tableColumnForMetadataItemID('COMM'));
    // The column's delegate knows where it draws the button, so the click is aimed by its own
    // geometry. The cast also proves that the column has this kind of cell.
    auto* buttonCell = dynamic_cast<TextAndButtonCell*>(list.itemDelegateForColumn(cell.column()));
    ASSERT_NE(buttonCell, nullptr);
    const QRect bounds = list.visualRect(cell);
    const QPoint button = buttonCell->imageRectForBounds(QRectF(bounds)).center().toPoint();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, button);
    ASSERT_TRUE(uitest::pumpUntil([&] { return sheets == 1; }));
    // The button pressed was in b's row, yet a is still selected.
    EXPECT_EQ(vectorOf(list.selectedMediaAssets()), std::vector<CMediaAsset*>{a});
    // The text of the same cell selects as any cell does.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(bounds.left() + 4, bounds.center().y()));
    // Four pixels from the left edge is on the text, clear of the button, so this is an ordinary
    // click and selects b.
    EXPECT_EQ(vectorOf(list.selectedMediaAssets()), std::vector<CMediaAsset*>{b});
}

// The text of the asset's stored comments.
std::string sCommentOf(CMediaAsset* asset)
{
    // The record is allocated for the caller, who must destroy it. The text is copied into a
    // std::string first, because it goes with the record.
    SID3TagComments* stored = CID3TagCommentsMetadataItem::getComments(*asset);
    std::string text = sAssetsUTF8(stored->mText);
    SID3TagComments::destroy(stored);
    return text;
}

// A value's edit button edits its own row: the selected rows when the row is one of them, else that row
// alone, whatever is selected.
TEST_F(MediaAssetsOutlineViewTests, AnEditButtonEditsItsRowOrTheSelectionItBelongsTo)
{
    // With the question off, an edit of a selected row reaches the whole selection at once, so the
    // outcome depends only on which row was clicked.
    CPreferences::set(SUInt32Pref{{HYMediaAssetsOutlineView::kDisplayChangeAllSheetKey}, 1}, SInt32(0));
    CID3TagCommentsMetadataItem comments;
    mViewInfos->addMetadataItem(&comments, true, true, false, 160);
    const struct
    {
        const char* mName;
        // Numbers here and in mClicked index the assets a, b and c. In the third case rows 0 and 1
        // are selected and the button of row 2 is pressed, so only c becomes "typed".
        std::vector<int> mSelected;
        int mClicked;
        std::vector<std::string> mComments;
    } cases[] = {
        {"a row outside the selection", {0}, 1, {"a", "typed", "c"}},
        {"a row of the selection", {0, 1}, 1, {"typed", "typed", "c"}},
        {"a row outside a selection of two", {0, 1}, 2, {"a", "b", "typed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<CMediaAsset*> assets;
        for (const char* name : {"a", "b", "c"}) {
            assets.push_back(asset(name, "x", {(std::string(name) + ".wav").c_str()}));
            // Gives each row a comment equal to its name, so that the sheet shows whose row it was
            // opened for and unchanged rows can be recognised.
            comments.setValueFromString(CString(name), *assets.back());
        }
        HYMediaAssetsOutlineView& list = makeList(15, kTitle, 1, "freshColumns");
        list.setMediaAssets(array({assets[0], assets[1], assets[2]}));
        mList->selectionModel()->clearSelection();
        for (int index : c.mSelected)
            mList->selectionModel()->select(mList->indexForMediaAsset(assets[size_t(index)]),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
            auto* sheet = qobject_cast<ID3CommentsWindow*>(dialog);
            ASSERT_NE(sheet, nullptr);
            // The sheet shows the clicked row's comment.
            EXPECT_EQ(sheet->commentTextField()->text().toStdString(),
                      sCommentOf(assets[size_t(c.mClicked)]));
            sheet->commentTextField()->setText("typed");
            sheet->okButton()->click();
        });
        const QModelIndex cell = list.indexForMediaAsset(assets[size_t(c.mClicked)])
                                     .siblingAtColumn(list.tableColumnForMetadataItemID('COMM'));
        auto* buttonCell = dynamic_cast<TextAndButtonCell*>(list.itemDelegateForColumn(cell.column()));
        ASSERT_NE(buttonCell, nullptr);
        // Set to 0 just before the press, so the wait for exactly 1 counts only the edit of this
        // case.
        mListener.mMetadataUpdates = 0;
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                          buttonCell->imageRectForBounds(QRectF(list.visualRect(cell))).center().toPoint());
        ASSERT_TRUE(uitest::pumpUntil([&] { return mListener.mMetadataUpdates == 1; }));
        EXPECT_EQ(
            (std::vector<std::string>{sCommentOf(assets[0]), sCommentOf(assets[1]), sCommentOf(assets[2])}),
            c.mComments);
        CPresenter::setScriptedAnswerer(nullptr);
        mList.reset();
    }
}

// Assets leave the list and are deleted while a comments sheet or the change-all question after it is up
// (another window removed them, an import or update ended): only the rows that outlived both are written,
// a selected track row of a deleted asset included, and the edit of a row that went reaches nothing.
TEST_F(MediaAssetsOutlineViewTests, ASheetEditWritesOnlyTheRowsThatOutlivedTheSheetAndTheQuestion)
{
    CPreferences::set(SUInt32Pref{{HYMediaAssetsOutlineView::kDisplayChangeAllSheetKey}, 1}, SInt32(1));
    CID3TagCommentsMetadataItem comments;
    mViewInfos->addMetadataItem(&comments, true, true, false, 160);
    // Says which of the two dialogs is up when the assets are deleted. The comments sheet comes
    // first, and the change-all question may follow once it is confirmed.
    enum EWhen { kDuringSheet, kDuringQuestion };
    // In the third case b, the edited row, goes during the question and button 1 limits the edit
    // to that row, so nothing is left to write and a and c keep their texts. In the first case a
    // goes and button 0 writes b and c.
    const struct
    {
        const char* mName;
        // Rows of a, b and c selected (a's first track row instead of a itself when mTrackRow is set).
        bool mTrackRow;
        EWhen mWhen;
        std::vector<int> mDeleted;
        int mButton;
        // The comments of the assets left, "-" for a deleted one.
        std::vector<std::string> mComments;
        bool mAsked;
    } cases[] = {
        {"another row goes, all", false, kDuringQuestion, {0}, 0, {"-", "typed", "typed"}, true},
        {"the edited row goes, all", false, kDuringQuestion, {1}, 0, {"typed", "-", "typed"}, true},
        {"the edited row goes, only it", false, kDuringQuestion, {1}, 1, {"a", "-", "c"}, true},
        {"a track row's asset goes", true, kDuringQuestion, {0}, 0, {"-", "typed", "typed"}, true},
        {"all but the edited row go", false, kDuringQuestion, {0, 2}, 0, {"-", "typed", "-"}, true},
        {"the edited row goes, sheet up", false, kDuringSheet, {1}, 0, {"a", "-", "c"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<CMediaAsset*> assets;
        for (const char* name : {"a", "b", "c"}) {
            // a has two tracks in its file, so that its row opens onto track rows.
            assets.push_back(
                asset(name, "x", {(std::string(name) + ".wav").c_str()}, name[0] == 'a' ? 2 : 1));
            comments.setValueFromString(CString(name), *assets.back());
        }
        HYMediaAssetsOutlineView& list = makeList(15, kTitle, 1, "freshColumns");
        list.setMediaAssets(array({assets[0], assets[1], assets[2]}));
        const QModelIndex aRow = list.indexForMediaAsset(assets[0]);
        list.expand(aRow);
        mList->selectionModel()->clearSelection();
        // With mTrackRow set, a is in the selection only through its track. Deleting a must then
        // drop the track as well, since the track goes with its asset.
        mList->selectionModel()->select(c.mTrackRow ? childRow(aRow, 0, 0) : aRow,
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        for (CMediaAsset* each : {assets[1], assets[2]})
            mList->selectionModel()->select(list.indexForMediaAsset(each),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Remembers which assets are gone, so that the check at the end never reads a deleted one.
        std::vector<bool> deleted(3, false);
        // As the database does: the lists hear of the removal, then the assets are deleted.
        auto deleteAssets = [&] {
            CMediaAssetArray going;
            for (int index : c.mDeleted) {
                going.add(assets[size_t(index)]);
                deleted[size_t(index)] = true;
            }
            // The order matters: the rows have to leave the list while the assets they point to
            // still exist.
            list.removeMediaAssets(going);
            for (int index : c.mDeleted)
                mLibrary->removeMediaAsset(assets[size_t(index)]);
        };
        bool asked = false;
        // Called once for each dialog. The first cast picks out the comments sheet; whatever else
        // appears must be the question.
        CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
            if (auto* sheet = qobject_cast<ID3CommentsWindow*>(dialog)) {
                sheet->commentTextField()->setText("typed");
                // The row b goes while its sheet is open, and the sheet is then confirmed all the
                // same. The edit has lost its row, so no question follows and no comment changes.
                if (c.mWhen == kDuringSheet)
                    deleteAssets();
                sheet->okButton()->click();
                return;
            }
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            asked = true;
            if (c.mWhen == kDuringQuestion)
                deleteAssets();
            QAbstractButton* button = uitest::findButton(
                box, HYAlert::splitButtonTitles(CStringsTable::getString(
                         "HYMediaAssetsOutlineView", "changeAllMediaAssetsButtonTitles"))[c.mButton]);
            ASSERT_NE(button, nullptr);
            button->click();
        });
        const QModelIndex cell =
            list.indexForMediaAsset(assets[1]).siblingAtColumn(list.tableColumnForMetadataItemID('COMM'));
        auto* buttonCell = dynamic_cast<TextAndButtonCell*>(list.itemDelegateForColumn(cell.column()));
        ASSERT_NE(buttonCell, nullptr);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                          buttonCell->imageRectForBounds(QRectF(list.visualRect(cell))).center().toPoint());
        // Waits for the sheets to close and not for a metadata notice, because a case that writes
        // nothing may never send one.
        ASSERT_TRUE(uitest::pumpUntil([&] { return !CPresenter::hasSheet(mWindow.get()); }));
        // Runs the loop a little longer, so that work still queued can do its writing before the
        // texts are checked.
        uitest::pumpFor(0.02);
        EXPECT_EQ(asked, c.mAsked);
        std::vector<std::string> left;
        // A deleted asset is entered as "-" without touching its pointer, and the others are read
        // back from their stored comments.
        for (size_t i = 0; i < 3; i++)
            left.push_back(deleted[i] ? "-" : sCommentOf(assets[i]));
        EXPECT_EQ(left, c.mComments);
        CPresenter::setScriptedAnswerer(nullptr);
        mList.reset();
    }
}

// The same for a value typed into its cell: a selected track row whose asset was deleted while the question
// was up is neither written nor read.
TEST_F(MediaAssetsOutlineViewTests, AnInPlaceEditWritesOnlyTheRowsThatOutlivedTheQuestion)
{
    CPreferences::set(SUInt32Pref{{HYMediaAssetsOutlineView::kDisplayChangeAllSheetKey}, 1}, SInt32(1));
    // Two audio tracks in one file, so that a's row can open and be selected through a track.
    CMediaAsset* a = asset("A", "old", {"a.wav"}, 2);
    CMediaAsset* b = asset("B", "old", {"b.wav"});
    CMediaAsset* c = asset("C", "old", {"c.wav"});
    HYMediaAssetsOutlineView& list = makeList(15, kTitle);
    list.setMediaAssets(array({a, b, c}));
    const QModelIndex aRow = list.indexForMediaAsset(a);
    list.expand(aRow);
    mList->selectionModel()->clearSelection();
    // Selects a's second track and not a itself. The track has no row or asset any more by the
    // time the question is answered.
    for (const QModelIndex& row :
         {childRow(aRow, 1, 0), list.indexForMediaAsset(b), list.indexForMediaAsset(c)})
        mList->selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    UpdatesRecorder updates;
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        // Deletes a while the question is still open, out of the list first and then from the
        // library, and only then chooses to change all.
        list.removeMediaAssets(array({a}));
        mLibrary->removeMediaAsset(a);
        uitest::findButton(box, HYAlert::splitButtonTitles(CStringsTable::getString(
                                    "HYMediaAssetsOutlineView", "changeAllMediaAssetsButtonTitles"))[0])
            ->click();
    });
    const QModelIndex cell =
        list.indexForMediaAsset(c).siblingAtColumn(list.tableColumnForMetadataItemID(kArtist));
    // The edit starts at c, which survives, so it goes ahead for c and for the other surviving row
    // b.
    ASSERT_TRUE(list.model()->setData(cell, "new", Qt::EditRole));
    ASSERT_TRUE(uitest::pumpUntil([&] { return mListener.mMetadataUpdates > 0; }));
    EXPECT_EQ(sAssetsUTF8(b->getString(kArtist)), "new");
    EXPECT_EQ(sAssetsUTF8(c->getString(kArtist)), "new");
    std::vector<CMediaAsset*> announced = updates.mAssets;
    std::sort(announced.begin(), announced.end());
    std::vector<CMediaAsset*> expected{b, c};
    std::sort(expected.begin(), expected.end());
    // The deleted a must not appear in the event either, where its pointer would lead nowhere.
    EXPECT_EQ(announced, expected);
    CPresenter::setScriptedAnswerer(nullptr);
}

// A comment cell's editor starts from the text the cell shows ("Note: hello" for a described comment):
// confirmed unchanged it writes nothing, neither into a described comment nor as an empty comment.
TEST_F(MediaAssetsOutlineViewTests, ACommentsEditorConfirmedUnchangedWritesNothing)
{
    CID3TagCommentsMetadataItem comments;
    mViewInfos->addMetadataItem(&comments, true, true, false, 160);
    CMediaAsset* described = asset("Described", "x", {"d.wav"});
    SID3TagComments* record = nullptr;
    // The record is allocated through the reference and belongs to the test, which destroys it
    // once setComments() has been called. The description "Note" and the text "hello" show in the
    // cell as "Note: hello".
    SID3TagComments::create(record, CString("deu"), CString("Note"), CString("hello"));
    CID3TagCommentsMetadataItem::setComments(*record, TPtrArray<CMetadataValueStorage*>(described, false));
    SID3TagComments::destroy(record);
    // Keeps the stored bytes as they were before the edit. Comparing bytes at the end also catches
    // a comment rewritten with the same visible text.
    const CData body = described->getData('COMM');
    CMediaAsset* bare = asset("Bare", "x", {"b.wav"});
    HYMediaAssetsOutlineView& list = makeList(15, kTitle, 1, "freshColumns");
    list.setMediaAssets(array({described, bare}));
    UpdatesRecorder updates;
    for (CMediaAsset* each : {described, bare}) {
        select({each});
        const QModelIndex cell =
            list.indexForMediaAsset(each).siblingAtColumn(list.tableColumnForMetadataItemID('COMM'));
        // Commits exactly what the cell shows. Written back, "Note: hello" would become the text
        // of a comment already described as "Note", and the bare asset would gain an empty
        // comment.
        editCell(cell, cell.data(Qt::EditRole).toString());
    }
    EXPECT_EQ(list.indexForMediaAsset(described)
                  .siblingAtColumn(list.tableColumnForMetadataItemID('COMM'))
                  .data(Qt::EditRole)
                  .toString()
                  .toStdString(),
              "Note: hello");
    EXPECT_TRUE(described->getData('COMM') == body);
    // Asks whether a value exists at all, since an empty comment would look the same in the cell.
    EXPECT_FALSE(bare->hasValue('COMM'));
    EXPECT_TRUE(updates.mAssets.empty());
    EXPECT_EQ(mListener.mMetadataUpdates, 0);
}

// A double click does what the shared action says; a row with tracks stays open or closed as it was.
TEST_F(MediaAssetsOutlineViewTests, ADoubleClickOnARowWithTracksNeitherOpensNorClosesIt)
{
    CMediaAsset* clip = asset("Clip", "A", {"two.wav"}, 2, 0);
    HYMediaAssetsOutlineView& list = makeList(15, kTitle);
    list.setMediaAssets(array({clip}));
    const QModelIndex row = list.indexForMediaAsset(clip);
    ASSERT_TRUE(list.model()->hasChildren(row));
    // Action 1 plays, action 2 edits and action 3 does neither here. Each is tried on a closed and
    // on an open row.
    for (UInt32 action : {1u, 2u, 3u})
        for (bool open : {false, true}) {
            SCOPED_TRACE(std::to_string(action) + (open ? " open" : " closed"));
            HYMediaAssetsOutlineView::setDoubleClickAction(action);
            list.setExpanded(row, open);
            mListener.mPlays = 0;
            const QPoint point =
                list.visualRect(row.siblingAtColumn(list.tableColumnForMetadataItemID(kArtist))).center();
            // A person's double click: a click, then the second press that the platform reports as one.
            QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, point);
            QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, point);
            // A tree view's usual answer to a double click is to open or close the row, so both
            // starting states have to be checked.
            EXPECT_EQ(list.isExpanded(row), open);
            EXPECT_EQ(mListener.mPlays, action == 1 ? 1 : 0);
            EXPECT_EQ(list.isEditing(), action == 2);
            // Only action 2 leaves an editor open. It is cancelled and waited for, so that the
            // next round starts without one.
            if (QLineEdit* editor = openEditor())
                QTest::keyClick(editor, Qt::Key_Escape);
            ASSERT_TRUE(uitest::pumpUntil([&] { return !list.isEditing(); }));
        }
}

TEST_F(MediaAssetsOutlineViewTests, ARightClickOnAnUnselectedRowSelectsItAlone)
{
    CMediaAsset* a = asset("A", "x", {"a.wav"});
    CMediaAsset* b = asset("B", "x", {"b.wav"});
    CMediaAsset* c = asset("C", "x", {"c.wav"});
    QMenu menu;
    HYMediaAssetsOutlineView& list = makeList(15, kTitle);
    list.setContextualMenu(&menu);
    list.setMediaAssets(array({a, b, c}));
    select({a, b});
    // b is already part of the selection, so the menu applies to a and b and the selection stays.
    EXPECT_EQ(list.menuForTableColumn(2, list.indexForMediaAsset(b)), &menu);
    EXPECT_EQ(vectorOf(list.selectedMediaAssets()), (std::vector<CMediaAsset*>{a, b}));
    // c is outside, so the selection becomes c alone before the menu is handed back. Otherwise the
    // menu would act on rows other than the one clicked.
    EXPECT_EQ(list.menuForTableColumn(2, list.indexForMediaAsset(c)), &menu);
    EXPECT_EQ(vectorOf(list.selectedMediaAssets()), std::vector<CMediaAsset*>{c});
    // Below the rows there is nothing to act on and so no menu.
    EXPECT_EQ(list.menuForTableColumn(2, QModelIndex()), nullptr);

    // A menu over an open editor ends the editing and keeps the value.
    const QModelIndex cell =
        list.indexForMediaAsset(c).siblingAtColumn(list.tableColumnForMetadataItemID(kTitle));
    ASSERT_TRUE(list.edit(cell, QAbstractItemView::AllEditTriggers, nullptr));
    auto* editor = list.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    editor->setText("typed");
    EXPECT_EQ(list.menuForTableColumn(2, cell), &menu);
    EXPECT_FALSE(list.isEditing());
    // Gives a commit that might still be queued the time to arrive, so that finding "C" proves the
    // typed text was dropped and not just late.
    uitest::pumpFor(0.05);
    EXPECT_EQ(sAssetsUTF8(c->getString(kTitle)), "C");
}

TEST_F(MediaAssetsOutlineViewTests, TheDoubleClickPlaysOrEditsByTheSharedAction)
{
    CMediaAsset* song = asset("Song", "Ann", {"song.wav"});
    HYMediaAssetsOutlineView& list = makeList(15, kTitle);
    list.setMediaAssets(array({song}));
    const QModelIndex cell =
        list.indexForMediaAsset(song).siblingAtColumn(list.tableColumnForMetadataItemID(kTitle));
    for (UInt32 action : {1u, 2u, 3u}) {
        SCOPED_TRACE(action);
        HYMediaAssetsOutlineView::setDoubleClickAction(action);
        EXPECT_EQ(HYMediaAssetsOutlineView::doubleClickAction(), action);
        mListener.mPlays = 0;
        // Calls the list's handler directly; the mouse events of a double click are covered by the
        // test with the track rows.
        list.doubleClick(cell);
        EXPECT_EQ(mListener.mPlays, action == 1 ? 1 : 0);
        EXPECT_EQ(list.isEditing(), action == 2);
        if (auto* editor = list.viewport()->findChild<QLineEdit*>())
            QTest::keyClick(editor, Qt::Key_Escape);
        ASSERT_TRUE(uitest::pumpUntil([&] { return !list.isEditing(); }));
    }
}

TEST_F(MediaAssetsOutlineViewTests, SortingByValueWithTracksUnderTheirAssetAndThePreferences)
{
    CMediaAsset* b = asset("Bravo", "x", {"b.mov"}, 1, 1);
    CMediaAsset* a = asset("Alpha", "x", {"a.wav"});
    CMediaAsset* c = asset("Charlie", "x", {"c.wav"});
    HYMediaAssetsOutlineView& list = makeList(15, kTitle, 1);
    list.setMediaAssets(array({b, a, c}));
    list.expand(list.indexForMediaAsset(b));
    // Tracks stay right under their asset, whose title decides where the group goes: Bravo and its
    // two tracks stand between Alpha and Charlie.
    EXPECT_EQ(columnTexts(kTitle),
              (std::vector<std::string>{"Alpha", "Bravo", "Bravo audio 0", "Bravo video", "Charlie"}));
    // The set-up's own sort is no user's: nothing is stored.
    EXPECT_FALSE(CPreferences::hasValue(SPref{"testSortType"}));

    list.sortByColumn(kTitle, false);
    // Descending order turns the tracks round as well, video before audio, but only within their
    // asset.
    EXPECT_EQ(columnTexts(kTitle),
              (std::vector<std::string>{"Charlie", "Bravo", "Bravo video", "Bravo audio 0", "Alpha"}));
    EXPECT_EQ(CPreferences::getSInt32(SUInt32Pref{{"testSortType"}, 0}), SInt32(kTitle));
    // Read with a default of 0, so that a setting never stored could not pass for the expected 2.
    EXPECT_EQ(CPreferences::getSInt32(SUInt32Pref{{"testSortOrder"}, 0}), 2);
    // One notice for the user's sort; the sort done by the set-up was not reported.
    EXPECT_EQ(mListener.mSortingChanges, 1);
    UInt32 type = 0, order = 0;
    list.currentSortType(&type, &order);
    EXPECT_EQ(type, kTitle);
    EXPECT_EQ(order, 2u);
    // The list's own order stays as given.
    EXPECT_EQ(vectorOf(list.allMediaAssets()), (std::vector<CMediaAsset*>{b, a, c}));

    // A section of -1 takes the sorting away. The stored type and order are removed with it, and
    // the list reports type 0 and order 1.
    list.header()->setSortIndicator(-1, Qt::AscendingOrder);
    EXPECT_FALSE(CPreferences::hasValue(SPref{"testSortType"}));
    EXPECT_FALSE(CPreferences::hasValue(SPref{"testSortOrder"}));
    list.currentSortType(&type, &order);
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(order, 1u);
}

// A row whose text was edited in the list, or whose asset was changed elsewhere, takes its new place at
// the next sort or refill: nothing an earlier sort kept holds it at the old one.
TEST_F(MediaAssetsOutlineViewTests, AChangedRowSortsToItsNewPlaceAtTheNextSortOrRefill)
{
    CMediaAsset* a = asset("Alpha", "x", {"a.wav"});
    CMediaAsset* b = asset("Bravo", "x", {"b.wav"});
    CMediaAsset* c = asset("Charlie", "x", {"c.wav"});
    HYMediaAssetsOutlineView& list = makeList(15, kTitle, 1);
    list.setMediaAssets(array({c, a, b}));
    EXPECT_EQ(columnTexts(kTitle), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));

    // With a as the only selected row, the edit concerns no others and raises no question.
    select({a});
    const QModelIndex cell =
        list.indexForMediaAsset(a).siblingAtColumn(list.tableColumnForMetadataItemID(kTitle));
    ASSERT_TRUE(list.model()->setData(cell, "Zulu", Qt::EditRole));
    ASSERT_TRUE(uitest::pumpUntil([&] { return mListener.mMetadataUpdates > 0; }));
    // Refills with the same assets in the same order, so the new place of "Zulu" after Charlie can
    // only come from reading the title again.
    list.setMediaAssets(array({c, a, b}));
    EXPECT_EQ(columnTexts(kTitle), (std::vector<std::string>{"Bravo", "Charlie", "Zulu"}));

    list.sortByColumn(kFilename, true);
    EXPECT_EQ(columnTexts(kFilename), (std::vector<std::string>{"a.wav", "b.wav", "c.wav"}));
    // Changed on the asset itself, past the list, which gets no word of it.
    b->setString(kFilename, CString("0.wav"));
    // Going through descending order makes the next call a real change of sorting and not a repeat
    // of the one in force.
    list.sortByColumn(kFilename, false);
    list.sortByColumn(kFilename, true);
    EXPECT_EQ(columnTexts(kFilename), (std::vector<std::string>{"0.wav", "a.wav", "c.wav"}));
}

TEST_F(MediaAssetsOutlineViewTests, WhatTheUserMeansAndRenaming)
{
    CMediaAsset* movie = asset("Movie", "x", {"movie.mov"}, 1, 1);
    CMediaAsset* song = asset("Song", "x", {"song.wav"});
    CMediaAsset* lost = asset("Lost", "x", {"lost.wav"}, 1, 0, false);
    HYMediaAssetsOutlineView& list = makeList(15, kTitle, 2);
    list.setMediaAssets(array({movie, song, lost}));

    // With nothing selected, an action means every asset, in displayed order: descending titles
    // give Song, Movie, Lost.
    EXPECT_EQ(vectorOf(list.actionMediaAssets()), (std::vector<CMediaAsset*>{song, movie, lost}));
    EXPECT_EQ(list.actionMediaAssetsCount(), 3u);
    EXPECT_FALSE(list.isRenameSelectedMediaAssetAvailable());

    // A track row alone means no asset, yet counts as a row.
    const QModelIndex movieRow = list.indexForMediaAsset(movie);
    list.expand(movieRow);
    list.selectionModel()->select(childRow(movieRow, 0, 0),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_TRUE(list.selectedMediaAssets().isEmpty());
    // A selected track stops the fallback to all assets. The list of assets is empty while the
    // count is 1, so the two calls cannot stand in for each other.
    EXPECT_TRUE(list.actionMediaAssets().isEmpty());
    EXPECT_EQ(list.actionMediaAssetsCount(), 1u);
    EXPECT_EQ(list.selectedMediaInfos().getCount(), 1u);

    // Renaming needs exactly one selected asset whose file is present: the missing one fails on
    // the file, the pair on the number.
    struct SCase
    {
        std::vector<CMediaAsset*> mSelected;
        bool mAvailable;
    } cases[] = {{{song}, true}, {{lost}, false}, {{song, movie}, false}};
    for (const SCase& c : cases) {
        list.selectionModel()->clearSelection();
        for (CMediaAsset* each : c.mSelected)
            list.selectionModel()->select(list.indexForMediaAsset(each),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        EXPECT_EQ(list.isRenameSelectedMediaAssetAvailable(), c.mAvailable) << c.mSelected.size();
    }
    select({song});
    list.renameSelectedMediaAsset();
    EXPECT_TRUE(list.isEditing());
    // The editor opens in the file name column, whichever column was current before.
    EXPECT_EQ(list.currentIndex().column(), list.tableColumnForMetadataItemID(kFilename));
}

TEST_F(MediaAssetsOutlineViewTests, OpenAndSelectedRowsRoundTripAndOlderStringsOpenTheSameAsset)
{
    CMediaAsset* movie = asset("Movie", "x", {"movie.mov"}, 1, 1);
    CMediaAsset* clip = asset("Clip", "x", {"clip.mov"}, 2, 1);
    CMediaAsset* song = asset("Song", "x", {"song.wav"});
    HYMediaAssetsOutlineView& list = makeList(15, kTitle);
    list.setMediaAssets(array({movie, clip, song}));
    list.expand(list.indexForMediaAsset(movie));
    // Row 1 under the movie is its video track. With it and the song selected, the saved state
    // covers a track and a plain asset.
    list.selectionModel()->select(childRow(list.indexForMediaAsset(movie), 1, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list.selectionModel()->select(list.indexForMediaAsset(song),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);

    CArrayX opened;
    list.mediaAssetsOpenedAsContainers(opened);
    CArrayX selected;
    list.selectedMediaInfos(selected);
    ASSERT_EQ(opened.getCount(), 1u);
    // An open row is saved as the asset's reference dictionary and not as a row number, so it can
    // be found again in a list that is sorted differently.
    EXPECT_TRUE(opened.getDictionaryAtIndex(0) == movie->newReferenceDictionary());
    ASSERT_EQ(selected.getCount(), 2u);
    EXPECT_EQ(selected.getDictionaryAtIndex(0).getUInt32(CString("mediaInfoTypeID")), UInt32('CVMI'));
    // A track is saved with an entry saying which track it is. An asset has no such entry, as the
    // check on the song shows.
    EXPECT_TRUE(selected.getDictionaryAtIndex(0).containsKey(CString("mediaInfoTrackInfo")));
    EXPECT_EQ(selected.getDictionaryAtIndex(1).getUInt32(CString("mediaInfoTypeID")), UInt32('MeAs'));
    EXPECT_FALSE(selected.getDictionaryAtIndex(1).containsKey(CString("mediaInfoTrackInfo")));

    // A new list of the same assets opens the same rows and adds the saved rows to its selection.
    mList.reset();
    HYMediaAssetsOutlineView& again = makeList(15, kTitle);
    again.setMediaAssets(array({movie, clip, song}));
    select({clip});
    // The rows are opened first, since the saved selection includes a track that sits under the
    // movie.
    again.setMediaAssetsOpenedAsContainersArray(opened);
    again.setSelectedMediaInfosArray(selected);
    EXPECT_TRUE(again.isExpanded(again.indexForMediaAsset(movie)));
    EXPECT_FALSE(again.isExpanded(again.indexForMediaAsset(clip)));
    CArrayX selectedAgain;
    again.selectedMediaInfos(selectedAgain);
    // The clip selected beforehand and the two saved rows make three; restoring adds and does not
    // replace. Only two of them are assets, because the video track is not one.
    EXPECT_EQ(selectedAgain.getCount(), 3u);
    EXPECT_EQ(vectorOf(again.selectedMediaAssets()), (std::vector<CMediaAsset*>{clip, song}));

    // Older files kept a string per open asset: the library path, a tab and the first file name.
    const std::string path = sAssetsUTF8(mLibrary->getPathString(nullptr, false, CString("\\")));
    // Both forms of the library path are tried, the one asked for with a backslash and the one
    // with a tab. In the second a tab is thus also the sign before the file name.
    for (const std::string& key :
         {path + "\tclip.mov",
          sAssetsUTF8(mLibrary->getPathString(nullptr, false, CString("\t"))) + "\tclip.mov"}) {
        mList.reset();
        HYMediaAssetsOutlineView& older = makeList(15, kTitle);
        older.setMediaAssets(array({movie, clip, song}));
        CArrayX strings;
        strings += CString(key);
        older.setMediaAssetsOpenedAsContainersArray(strings);
        EXPECT_TRUE(older.isExpanded(older.indexForMediaAsset(clip))) << key;
        EXPECT_FALSE(older.isExpanded(older.indexForMediaAsset(movie))) << key;
    }
}

TEST_F(MediaAssetsOutlineViewTests, DragsCarryTheAssetTypeAndThePresentFiles)
{
    CMediaAsset* present = asset("Present", "x", {"present.wav"});
    CMediaAsset* missing = asset("Missing", "x", {"missing.wav"}, 1, 0, false);
    CMediaAsset* movie = asset("Movie", "x", {"movie.mov"}, 1, 1);
    HYMediaAssetsOutlineView& list = makeList(15, kTitle);
    list.setMediaAssets(array({present, missing, movie}));
    list.expand(list.indexForMediaAsset(movie));
    // The model allocates the data for the caller, so it is put under a unique_ptr at once. A null
    // result means that the rows cannot be dragged.
    auto mime = [&](const QModelIndexList& rows) {
        return std::unique_ptr<QMimeData>(list.model()->mimeData(rows));
    };

    std::unique_ptr<QMimeData> both =
        mime({list.indexForMediaAsset(missing), list.indexForMediaAsset(present)});
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->formats().first(), "'MeAs'");
    // The drag data lead back to the very same asset objects, in the order of the rows handed in
    // and with the missing asset included.
    auto assets =
        InProcessDragData::resolve<CMediaAsset>(both->data("'MeAs'"), LiveObjects::Kind::kMediaAsset);
    ASSERT_TRUE(assets.has_value());
    EXPECT_EQ(*assets, (std::vector<CMediaAsset*>{missing, present}));
    // Two assets but one address: only the file that exists on disk is offered to other programs.
    ASSERT_EQ(both->urls().size(), 1);
    EXPECT_EQ(both->urls().first().toLocalFile().toStdString(), mFolder + "/Sounds/present.wav");

    std::unique_ptr<QMimeData> lost = mime({list.indexForMediaAsset(missing)});
    ASSERT_NE(lost, nullptr);
    // With no file to offer, the format for addresses is left out altogether, and the asset type
    // still lets the drag work inside the program.
    EXPECT_EQ(lost->formats(), QStringList{"'MeAs'"});

    // A track by itself cannot be dragged.
    EXPECT_EQ(mime({childRow(list.indexForMediaAsset(movie), 0, 0)}), nullptr);
    // 13 is 15 without option 2, which governs dragging. Both the drag data and the drag flag of
    // the row must go.
    list.setOptions(13);
    EXPECT_EQ(mime({list.indexForMediaAsset(present)}), nullptr);
    EXPECT_FALSE(list.model()->flags(list.indexForMediaAsset(present)) & Qt::ItemIsDragEnabled);
}

TEST_F(MediaAssetsOutlineViewTests, TheDragImageIsThePresentFilesIconElseTheNamesInGray)
{
    CMediaAsset* present = asset("Present", "x", {"present.wav"});
    CMediaAsset* missing = asset("Missing", "x", {"missing.wav"}, 1, 0, false);
    CMediaAsset* fileless = asset("To Rip", "x");
    HYMediaAssetsOutlineView& list = makeList(15, kTitle);
    list.setMediaAssets(array({present, missing, fileless}));

    // One present file is enough for the icon, even with the missing asset first in the list.
    const QPixmap icon = list.dragImageForMediaInfos({missing, present});
    const QPixmap names = list.dragImageForMediaInfos({missing});
    const QPixmap toRip = list.dragImageForMediaInfos({fileless});
    ASSERT_FALSE(icon.isNull());
    ASSERT_FALSE(names.isNull());
    ASSERT_FALSE(toRip.isNull());
    EXPECT_NE(icon.toImage(), names.toImage());
    // The text's own size: the longer text is the wider image.
    EXPECT_GT(toRip.width(), names.width());
    // No rows, no image.
    EXPECT_TRUE(list.dragImageForMediaInfos({}).isNull());
    icon.save(QString::fromStdString(mFolder + "/icon.png"));
    QLabel shown;
    shown.setPixmap(toRip);
    shown.adjustSize();
    uitest::saveGrab(&shown, "to-rip-drag-image");
}

TEST_F(MediaAssetsOutlineViewTests, ColumnsBuildFromTheSetAndThePreference)
{
    // A first start: the shown items in set order, and no bin column even in the search window.
    HYMediaAssetsOutlineView& list = makeList(15, 0, 1, "freshColumns");
    // The title, artist and file name were added as displayed. The comment was not and stays out.
    EXPECT_EQ(displayedCodes(), (std::vector<UInt32>{kTitle, kArtist, kFilename}));
    EXPECT_EQ(storedCodes("freshColumns"), (std::vector<UInt32>{kTitle, kArtist, kFilename}));
    EXPECT_EQ(list.model()->headerData(1, Qt::Horizontal).toString(), "Song Title");
    EXPECT_EQ(list.header()->sectionSize(1), 140);
    UInt32 type = 0;
    list.currentSortType(&type, nullptr);
    // Sort type 0 names no column, so the list settles on the first one displayed.
    EXPECT_EQ(type, kTitle);

    // From then on the bin column leads, and the stored order counts; a code the set lacks is skipped.
    CPreferences::setUInt32Array(SPref{"freshColumns"}, TNumericArray<UInt32>{kFilename, 'Gone', kTitle});
    mList.reset();
    HYMediaAssetsOutlineView& next = makeList(15, kArtist, 2, "freshColumns");
    // 'Gone' is dropped, the file name and title keep their stored order, and 'Bin ' is put in
    // front though the preference does not name it.
    EXPECT_EQ(displayedCodes(), (std::vector<UInt32>{'Bin ', kFilename, kTitle}));
    // The artist is missing from the stored order, so its displayed flag in the shared set is
    // switched off to match.
    EXPECT_FALSE((*mViewInfos->getMetadataItemViewInfo(kArtist))->isDisplayed());
    // The stored sort type is not shown: the first column sorts.
    UInt32 order = 0;
    next.currentSortType(&type, &order);
    EXPECT_EQ(type, UInt32('Bin '));
    // Only the column is replaced. The descending order that was asked for still holds.
    EXPECT_EQ(order, 2u);
}

TEST_F(MediaAssetsOutlineViewTests, MovesToOrFromTheFirstPlaceSnapBackAndResizesStoreTheWidth)
{
    HYMediaAssetsOutlineView& list = makeList(15, 0, 1, "freshColumns");
    QHeaderView* header = list.header();
    const std::vector<UInt32> before = storedCodes("freshColumns");

    // moveSection() takes visual places. Place 0 belongs to the column that opens rows, so a move
    // into it and the move out of it below are both undone, and neither reaches the preferences.
    header->moveSection(2, 0);
    EXPECT_EQ(header->logicalIndex(0), 0);
    EXPECT_EQ(storedCodes("freshColumns"), before);
    header->moveSection(0, 2);
    EXPECT_EQ(header->logicalIndex(0), 0);
    EXPECT_EQ(storedCodes("freshColumns"), before);

    // The file name goes from place 3 to place 1 and pushes the title and artist one to the right.
    // This move is kept and stored.
    header->moveSection(3, 1);
    EXPECT_EQ(displayedCodes(), (std::vector<UInt32>{kFilename, kTitle, kArtist}));
    EXPECT_EQ(storedCodes("freshColumns"), (std::vector<UInt32>{kFilename, kTitle, kArtist}));

    header->resizeSection(list.tableColumnForMetadataItemID(kArtist), 211);
    EXPECT_EQ((*mViewInfos->getMetadataItemViewInfo(kArtist))->getWidth(), 211);
    // A second set under the same key has to find the width in the preferences: the 120 passed in
    // is only a starting width and gives way to the stored 211.
    CMetadataItemViewInfos reread(CString("testColumnSettings"));
    reread.addMetadataItem(&mArtistItem, true, true, false, 120);
    EXPECT_EQ((*reread.getMetadataItemViewInfo(kArtist))->getWidth(), 211);
}

TEST_F(MediaAssetsOutlineViewTests, ADraggedColumnIsStoredOnceTheDragEnds)
{
    HYMediaAssetsOutlineView& list = makeList(15, 0, 1, "freshColumns");
    const int column = list.tableColumnForMetadataItemID(kArtist);
    const int before = list.header()->sectionSize(column);
    // Builds a new set from the preferences on every call, so it reports what has been stored and
    // not the width the shared set holds in memory.
    auto stored = [&] {
        CMetadataItemViewInfos reread(CString("testColumnSettings"));
        reread.addMetadataItem(&mArtistItem, true, true, false, 120);
        return int((*reread.getMetadataItemViewInfo(kArtist))->getWidth());
    };
    const int storedBefore = stored();
    // The edge is dragged in four steps, ending 30 to the right, with the callback run along the
    // way. Only the last offset counts for the final width: before + 30, not the sum of the steps.
    headerdrag::dragColumnEdge(list.header(), column, {6, 12, 18, 30}, [&] {
        // The width follows the mouse; the preferences are not written at every step.
        EXPECT_EQ(stored(), storedBefore);
    });
    EXPECT_EQ(list.header()->sectionSize(column), before + 30);
    EXPECT_EQ((*mViewInfos->getMetadataItemViewInfo(kArtist))->getWidth(), before + 30);
    EXPECT_EQ(stored(), before + 30);
}

TEST_F(MediaAssetsOutlineViewTests, ThePreferencesNotificationRemovesAndAppendsInEveryOpenList)
{
    CMediaAsset* song = asset("Song", "Ann", {"song.wav"});
    CMediaAsset* movie = asset("Movie", "Bob", {"movie.mov"}, 1, 1);
    HYMediaAssetsOutlineView& first = makeList(15, kTitle);
    first.setMediaAssets(array({song, movie}));
    first.expand(first.indexForMediaAsset(movie));
    select({song});
    // Shares the set of items with the first list but stores its columns under another key, so
    // each list keeps an order of its own. As a local it is gone before the window it sits in.
    HYMediaAssetsOutlineView second(mWindow.get());
    second.setOptions(1);
    second.setup(mViewInfos.get(), nullptr, SPref{"otherDisplayedColumns"}, 0, 1);
    // Column 0 opens rows, followed by bin, title, artist and file name. Moving place 4 to 2 gives
    // bin, file name, title, artist, an order the update must not undo.
    first.header()->moveSection(4, 2);

    (*mViewInfos->getMetadataItemViewInfo(kArtist))->setDisplayed(false);
    (*mViewInfos->getMetadataItemViewInfo(kComment))->setDisplayed(true);
    // A static call that reaches both lists. In each, the artist goes, the comment is added at the
    // end and the rest keeps its order.
    HYMediaAssetsOutlineView::preferencesWereUpdated();
    EXPECT_EQ(displayedCodes(), (std::vector<UInt32>{'Bin ', kFilename, kTitle, kComment}));
    std::vector<UInt32> secondCodes;
    for (const HYMediaAssetsOutlineViewTableColumn& column : second.displayedTableColumns())
        secondCodes.push_back(column.metadataItemID());
    // The second list started with nothing stored and so has no bin column: title, artist, file
    // name becomes title, file name, comment.
    EXPECT_EQ(secondCodes, (std::vector<UInt32>{kTitle, kFilename, kComment}));
    EXPECT_EQ(storedCodes("otherDisplayedColumns"), secondCodes);
    // The rows stay as the user left them.
    EXPECT_EQ(columnTexts(kTitle),
              (std::vector<std::string>{"Movie", "Movie audio 0", "Movie video", "Song"}));
    EXPECT_EQ(vectorOf(first.selectedMediaAssets()), std::vector<CMediaAsset*>{song});
}

TEST_F(MediaAssetsOutlineViewTests, ExportWritesTheGivenOrderAndPythonReadsItBack)
{
    CMediaAsset* quoted = asset("Say \"hi\", then go", "Zoë", {"q.wav"});
    CMediaAsset* broken = asset("Line one\nline two", "Ann", {"b.wav"});
    CMediaAsset* plain = asset("Plain text", "Åsa Öberg", {"p.wav"});
    HYMediaAssetsOutlineView& list = makeList(15, kTitle);
    list.setMediaAssets(array({quoted, broken, plain}));
    const std::string path = mFolder + "/export.csv";
    // A longer file stands there already, so an export that did not cut it short would leave its
    // tail behind the last row.
    std::ofstream(path) << "old contents that are longer than the export itself will ever be";
    CFileX file(CURLX(CString(path), false, CURLX::kPathStylePOSIX));
    ASSERT_EQ(list.exportAllMediaAssetsAsCSVToFile(file), 0);

    const std::string script = mFolder + "/read.py";
    // The stream is a temporary that closes at the end of the statement, so the script is complete
    // on disk before Python starts.
    std::ofstream(script) << "import csv, json, sys\n"
                             "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                             "    print(json.dumps(list(csv.reader(f)), ensure_ascii=True))\n";
    // Error output is joined to the normal output, so that a failing script explains itself in the
    // message of the check on its exit status.
    std::FILE* pipe = ::popen(("/usr/bin/python3 '" + script + "' '" + path + "' 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        output += buffer;
    const int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_EQ(output, "[[\"Song Title\", \"Lead Artist\", \"File Name\"], "
                      "[\"Say \\\"hi\\\", then go\", \"Zo\\u00eb\", \"q.wav\"], "
                      "[\"Line one\\nline two\", \"Ann\", \"b.wav\"], "
                      "[\"Plain text\", \"\\u00c5sa \\u00d6berg\", \"p.wav\"]]\n");

    // An empty list writes the header alone.
    list.setMediaAssets(CMediaAssetArray());
    ASSERT_EQ(list.exportAllMediaAssetsAsCSVToFile(file), 0);
    // Read as raw bytes, so that an extra mark at the start or another kind of line end would
    // show.
    std::ifstream written(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()),
              "Song Title,Lead Artist,File Name\n");
}

TEST(CommaSeparatedText, FieldsAreQuotedOnlyForCommasQuotesAndLineBreaks)
{
    // A field with a quote is wrapped in quotes and has each inner quote doubled: say "hi" becomes
    // "say ""hi""". A lone carriage return counts as a line break too, while spaces, accents and
    // an empty text need no quotes.
    struct SCase
    {
        const char* mText;
        const char* mField;
    } cases[] = {
        {"plain words", "plain words"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"carriage\rreturn", "\"carriage\rreturn\""},
        {"Ünïcode ☃", "Ünïcode ☃"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CommaSeparatedText::field(QString::fromUtf8(c.mText)).toStdString(), c.mField) << c.mText;
    // The empty last field still gets its comma, so the line ends in a comma before the line feed
    // and reads back as three fields.
    EXPECT_EQ(CommaSeparatedText::line({"a", "b,c", ""}).toStdString(), "a,\"b,c\",\n");
    // No fields still make a line, consisting of the line feed alone.
    EXPECT_EQ(CommaSeparatedText::line({}).toStdString(), "\n");
}

TEST_F(MediaAssetsOutlineViewTests, KeyboardMovesTypesToSelectAndTabLeaves)
{
    CMediaAsset* alpha = asset("Alpha", "x", {"a.wav"});
    CMediaAsset* bravo = asset("Bravo", "x", {"b.wav"});
    CMediaAsset* charlie = asset("Charlie", "x", {"c.wav"});
    HYMediaAssetsOutlineView& list = makeList(15, kTitle);
    QLineEdit after(mWindow.get());
    after.move(0, 300);
    after.show();
    list.setMediaAssets(array({charlie, alpha, bravo}));
    // Names the next stop for the Tab key, so that the check at the end does not rest on the order
    // in which the widgets were created.
    QWidget::setTabOrder(&list, &after);
    mWindow->activateWindow();
    list.setFocus();
    ASSERT_TRUE(uitest::pumpUntil([&] { return list.hasFocus(); }));
    auto current = [&] { return mList->mediaInfoAtIndex(mList->currentIndex()); };

    // The rows stand in the order Alpha, Bravo, Charlie although Charlie was given first, so End
    // must reach charlie and Home alpha.
    QTest::keyClick(&list, Qt::Key_End);
    EXPECT_EQ(current(), charlie);
    QTest::keyClick(&list, Qt::Key_Home);
    EXPECT_EQ(current(), alpha);
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(current(), bravo);
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(current(), alpha);
    // The two letters count as one search text and lead from Alpha to Charlie, which also becomes
    // the only selected row.
    QTest::keyClicks(&list, "ch");
    EXPECT_EQ(current(), charlie);
    EXPECT_EQ(vectorOf(list.selectedMediaAssets()), std::vector<CMediaAsset*>{charlie});
    QTest::keyClick(&list, Qt::Key_Tab);
    EXPECT_TRUE(after.hasFocus());
    // Tab hands the focus on to the next widget; it neither moves to the next cell nor starts an
    // edit.
    EXPECT_FALSE(list.isEditing());
}

} // namespace
