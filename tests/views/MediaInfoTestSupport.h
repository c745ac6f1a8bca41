// What the inspector's tests share: libraries over folders of the test, assets identified from audio
// files that sox, flac and lame make at test time (or built by hand with any number of tracks), the
// multiple-values text the program sets at launch, and a window that refreshes the inspector on every
// assets-updated event as the search and convert windows do.
#pragma once

#include "../CommandOutput.h"
#include "../TemporaryFolder.h"
#include "../WidgetTestSupport.h"
#include "../jobs/JobTestSupport.h"

#include "framework/CEvent.h"
#include "framework/CEventRegistry.h"
#include "framework/CFolderX.h"
#include "framework/SDictionaryStorage.h"
#include "jobs/importer/ImportFileIdentification.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMetadataRegistry.h"
#include "media/MediaStartup.h"
#include "views/HYTableView.h"
#include "views/ListCells.h"
#include "views/MediaInfosViewController.h"
#include "views/MenuAdditions.h"

#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mediainfotest {

// The jobs' own: the files that use both see one function.
using jobtest::sUTF8;

// Counts the assets-updated events and runs a procedure for each, as the window's refresh would.
class CAssetsUpdatedListener : public CEventHandler
{
public:
    CAssetsUpdatedListener()
    {
        CEventRegistry::addHandler(makeEventClassAndKind(kEventClassCustom, kMediaAssetsUpdatedEventKind),
                                   this);
    }
    ~CAssetsUpdatedListener() override { CEventRegistry::removeHandlerFromAll(this); }

    UInt64 handleEvent(const CEvent& event) override
    {
        mCount++;
        if (const auto* assets = static_cast<const CMediaAssetArray*>(event.getObjectParameter('MeAA')))
            mLastAssetCount = assets->getCount();
        if (mOnEvent)
            mOnEvent();
        return 0;
    }

    int mCount = 0;
    UInt32 mLastAssetCount = 0;
    std::function<void()> mOnEvent;
};

// Chooses the pop-up's item as a person would.
inline void choosePane(MediaInfoMediaAssetsView* view, const std::string& title)
{
    for (QAction* item : view->popUpButton()->itemArray())
        if (item->text().toStdString() == title) {
            item->trigger();
            return;
        }
    ADD_FAILURE() << "no pane " << title;
}

// The name of the metadata family, as the pop-up titles its pane.
inline std::string familyName(UInt32 familyID)
{
    TPtrArray<const SMetadataFamily*> all =
        CHYMetadataRegistry::getSharedRegistry().getFamilies(0xFFFFFFFF, 0);
    for (UInt32 i = 0; i < all.getCount(); i++)
        if (all[i]->mFamilyID == familyID)
            return sUTF8(all[i]->mName);
    return {};
}

// The row of the item in the metadata pane; -1 (a failure) when the pane has none.
inline int rowOf(MediaInfoMediaAssetsMetadataPaneView* pane, UInt32 itemID)
{
    const TPtrArray<const CMetadataItem*>& items = pane->metadataItems();
    for (UInt32 i = 0; i < items.getCount(); i++)
        if (items[i]->getItemID() == itemID)
            return int(i);
    ADD_FAILURE() << "no row for " << sUTF8(CString::forOSType(itemID));
    return -1;
}

// Where the edit button of the row's value is, in the table's viewport; nowhere (a failure) for a value
// without one.
inline QPoint editButtonOfRow(MediaInfoMediaAssetsMetadataPaneView* pane, int row)
{
    HYTableView* table = pane->tableView();
    // The columns settle once the scroll bar has taken its room.
    QCoreApplication::sendPostedEvents();
    table->scrollTo(table->model()->index(row, 1));
    auto* cell = dynamic_cast<TextAndButtonCell*>(
        pane->metadataUIHelper()->dataCellForMetadataItem(pane->metadataItems()[UInt32(row)]));
    EXPECT_NE(cell, nullptr);
    if (cell == nullptr)
        return {};
    return cell->imageRectForBounds(QRectF(table->visualRect(table->model()->index(row, 1))))
        .center()
        .toPoint();
}

class InspectorTest : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        startupMediaLayer();
        mPlaceholder = CMetadataRegistry::getMultipleValuesPlaceholder();
        CMetadataRegistry::setMultipleValuesPlaceholder(CString("<multiple values>"));
        mFolder = makeTemporaryFolder();
        ASSERT_FALSE(mFolder.empty());
    }
    void TearDown() override
    {
        mController.reset();
        mLibraries.clear();
        CMetadataRegistry::setMultipleValuesPlaceholder(mPlaceholder);
        removeTemporaryFolder(mFolder);
        WidgetTest::TearDown();
    }

    std::string pathOf(const std::string& name) const { return mFolder + "/" + name; }

    CMediaAssetLibrary* makeLibrary(const char* name)
    {
        std::filesystem::create_directories(pathOf(name));
        auto* library = new CMediaAssetLibrary(nullptr, CDictionaryX(), 0);
        library->setName(CString(name));
        library->setLocation(CFolderX(CURLX(CString(pathOf(name)), true, 0)));
        mLibraries.emplace_back(library);
        return library;
    }

    // An asset of the library identified from a file the command made in the library's folder ({} in the
    // command stands for the file's path).
    CMediaAsset* identifiedAsset(CMediaAssetLibrary* library, const std::string& name,
                                 const std::string& command)
    {
        std::string path = sUTF8(library->getLocation().getPath()) + "/" + name;
        std::string line = command;
        line.replace(line.find("{}"), 2, "'" + path + "'");
        testcommand::sRun(line);
        CFileX file(library->getLocation(), CString(name));
        auto* fileInfo = new CFileMediaInfo(nullptr);
        CMediaFileMetadata metadata;
        EXPECT_TRUE(identifyFileForImport(0, file, *fileInfo, metadata)) << path;
        auto* asset = new CMediaAsset(*library);
        asset->addFileMediaInfo(fileInfo);
        return asset;
    }

    // An asset of the library with one file of made-up tracks: one per sample rate given.
    CMediaAsset* handMadeAsset(CMediaAssetLibrary* library, const std::string& name,
                               const std::vector<Float32>& sampleRates, UInt32 videoTracks = 0)
    {
        auto* fileInfo = new CFileMediaInfo(nullptr);
        fileInfo->setFilename(CString(name));
        fileInfo->setFileTypeID('WAVE');
        for (Float32 rate : sampleRates) {
            CAudioTrackMediaInfo* track = fileInfo->addAudioTrackMediaInfo();
            track->setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
            track->setBits(16);
            track->setSampleRate(rate);
            track->setChannelMap(1);
        }
        for (UInt32 i = 0; i < videoTracks; i++)
            fileInfo->addVideoTrackMediaInfo();
        auto* asset = new CMediaAsset(*library);
        asset->addFileMediaInfo(fileInfo);
        return asset;
    }

    // A controller set up as the search window sets it up (library mode), with the families given.
    MediaInfosViewController& controller(const std::vector<UInt32>& familyIDs = {}, UInt32 displayOptions = 0)
    {
        if (!mController) {
            mController = std::make_unique<MediaInfosViewController>();
            TPtrArray<const SMetadataFamily*> families;
            CHYMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();
            for (UInt32 familyID : familyIDs) {
                TPtrArray<const SMetadataFamily*> all = registry.getFamilies(0xFFFFFFFF, 0);
                for (UInt32 i = 0; i < all.getCount(); i++)
                    if (all[i]->mFamilyID == familyID)
                        families.add(all[i]);
            }
            EXPECT_EQ(families.getCount(), familyIDs.size());
            mController->setupWithHYMetadataRegistry(&registry, families, displayOptions);
            mController->view()->resize(420, 460);
        }
        return *mController;
    }

    MediaInfoMediaAssetsView* assetsView() { return controller().mediaInfoMediaAssetsView(); }

    static TPtrArray<CMediaInfo*> infos(std::initializer_list<CMediaInfo*> items)
    {
        TPtrArray<CMediaInfo*> array;
        for (CMediaInfo* item : items)
            array.add(item);
        return array;
    }

    // The pop-up's item titles in order.
    static std::vector<std::string> popUpTitles(MediaInfoMediaAssetsView* view)
    {
        std::vector<std::string> titles;
        for (QAction* item : view->popUpButton()->itemArray())
            titles.push_back(item->text().toStdString());
        return titles;
    }

    std::string mFolder;
    CString mPlaceholder;
    std::vector<std::unique_ptr<CMediaAssetLibrary>> mLibraries;
    std::unique_ptr<MediaInfosViewController> mController;
};

} // namespace mediainfotest
