// The source list's widget tests share a database and session with something of every kind, a list shown
// in a window over them, and a listener that logs what the list asked of the window.
#pragma once

#include "../WidgetTestSupport.h"
#include "../jobs/sourcelist/SearchMasterListTestSupport.h"

#include "views/HYSearchMasterOutlineView.h"

#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

namespace sourcelisttest {

// What the list asked of its window, one line per call: the operation and the names it was given.
class CListenerLog : public HYSearchMasterOutlineViewListener
{
public:
    void hySearchMasterOutlineViewShowMediaAssets(HYSearchMasterOutlineView*,
                                                  const CMediaAssetArray& assets) override
    {
        // Logs only how many assets there were, so "show 2" says nothing about which.
        mCalls.push_back("show " + std::to_string(assets.getCount()));
    }
    void hySearchMasterOutlineViewUpdateShownMediaAssets(HYSearchMasterOutlineView*) override
    {
        mCalls.push_back("updateShown");
    }
    CMediaAssetArray hySearchMasterOutlineViewGetSelectedMediaAssets(HYSearchMasterOutlineView*) override
    {
        // The list asks for these when it needs the window's selection, so a test fills
        // mSelectedAssets before it validates or performs a command on assets.
        return mSelectedAssets;
    }
    void hySearchMasterOutlineViewUpdateMediaAssetLibraries(
        HYSearchMasterOutlineView*, const TPtrArray<CMediaAssetLibrary*>& libraries) override
    {
        // There is no space after the word because names puts one before each name: Drums and Keys
        // give "update Drums Keys".
        mCalls.push_back("update" + names(libraries));
    }
    void hySearchMasterOutlineViewReconnectMediaAssetLibrary(HYSearchMasterOutlineView*,
                                                             CMediaAssetLibrary* library) override
    {
        mCalls.push_back("reconnect " + sUTF8(library->getName()));
    }
    void hySearchMasterOutlineViewRemoveMediaAssetLibraries(
        HYSearchMasterOutlineView*, const TPtrArray<CMediaAssetLibrary*>& libraries) override
    {
        mCalls.push_back("removeLibraries" + names(libraries));
    }
    void hySearchMasterOutlineViewNewMediaAssetSet(HYSearchMasterOutlineView*) override
    {
        // No set is made here. The tests check that the list passes the request on and leaves the
        // rest to the window.
        mCalls.push_back("newSet");
    }
    void hySearchMasterOutlineViewNewMediaAssetSmartSet(HYSearchMasterOutlineView*) override
    {
        mCalls.push_back("newSmartSet");
    }
    void hySearchMasterOutlineViewEditMediaAssetSmartSet(HYSearchMasterOutlineView*,
                                                         CMediaAssetSet* set) override
    {
        mCalls.push_back("editSmartSet " + sUTF8(set->getName()));
    }
    void hySearchMasterOutlineViewRemoveMediaAssetSets(HYSearchMasterOutlineView*,
                                                       const TPtrArray<CMediaAssetSet*>& sets) override
    {
        // Regular and smart sets both arrive here, so the names alone tell them apart in the log.
        mCalls.push_back("removeSets" + names(sets));
    }
    void hySearchMasterOutlineViewUIChanged(HYSearchMasterOutlineView*) override
    {
        mCalls.push_back("uiChanged");
    }

    // Names follow in the order of the array, each with a space in front, which lets tests check
    // the order too. An empty array gives an empty text.
    template <typename T> static std::string names(const TPtrArray<T*>& objects)
    {
        std::string text;
        for (UInt32 i = 0; i < objects.getCount(); i++)
            text += " " + sUTF8(objects[i]->getName());
        return text;
    }

    // The newest call is last. The log is not emptied during a test, so a test that repeats a
    // command has to count entries and not just look at the last one.
    std::vector<std::string> mCalls;
    CMediaAssetArray mSelectedAssets;
};

// Libraries Drums (with the child Kicks) and Keys, sets Loops (with the child Fills) and Beats, smart sets
// Long and Short, three bins (the first current, holding Drums' assets) and two recent searches.
class SearchMasterOutlineViewTest : public SearchMasterListTest
{
protected:
    void SetUp() override
    {
        SearchMasterListTest::SetUp();
        // Throws away the keys recorded as missing before this test, so that TearDown reports only
        // its own.
        CStringsTable::takeMissingKeys();
        // Also fills mDrumsAssets, which the sets, the bin and the recent search below are made
        // from, so the libraries have to come first.
        mDrums = addLibrary("Drums", 2, &mDrumsAssets);
        mKicks = addChildLibrary(mDrums, "Kicks", 1);
        mKeys = addLibrary("Keys", 1, &mKeysAssets);
        mLoops = CDatabase::newMediaAssetSet(CString("Loops"), nullptr, mDrumsAssets);
        // Loops has to exist before Fills, which takes it as its parent.
        mFills = CDatabase::newMediaAssetSet(CString("Fills"), mLoops, CMediaAssetArray());
        mBeats = CDatabase::newMediaAssetSet(CString("Beats"), nullptr, CMediaAssetArray());
        mLong = addSmartSet("Long", mDrumsAssets);
        mShort = addSmartSet("Short", CMediaAssetArray());
        // Goes to the session's first bin, which is current now and is still the current one after
        // the two bins below are made.
        mSession->addMediaAssetsToCurrentBin(mDrumsAssets);
        mSession->newMediaAssetBin(CString("Second"));
        mSession->newMediaAssetBin(CString("Third"));
        // The order matters to the tests: "kick" is at place 0 and "snare" at place 1.
        mSession->addRecentSearch(CString("kick"), mDrumsAssets);
        mSession->addRecentSearch(CString("snare"), CMediaAssetArray());
    }
    void TearDown() override
    {
        // The list goes with its window, before the base class takes down what the list was set up
        // with. In a test that never made a list the pointer is null and this does nothing.
        delete mWindow;
        for (const CStringsTable::SMissingKey& missing : CStringsTable::takeMissingKeys())
            ADD_FAILURE() << "the key \"" << missing.mKey.toStdString()
                          << "\" is missing from the strings table \"" << missing.mTable.toStdString()
                          << "\"";
        // Lets events still waiting after the window's deletion run before the base class tears
        // down the rest.
        QApplication::processEvents();
        SearchMasterListTest::TearDown();
    }

    // The list in a shown window, set up with the settings.
    HYSearchMasterOutlineView& makeList(const CDictionaryX& settings = CDictionaryX())
    {
        // To be called once per test: TearDown deletes only the window held here. The window owns
        // the layout and the list.
        mWindow = new QWidget;
        auto* layout = new QVBoxLayout(mWindow);
        mList = new HYSearchMasterOutlineView(mWindow);
        mList->setObjectName("searchMasterOutlineView");
        layout->addWidget(mList);
        // Set before the setup, so that requests the list makes while it is being set up are
        // logged too.
        mList->setListener(&mListener);
        mList->installStandardContextualMenus(mWindow);
        mList->setupWithSearchSession(mSession.get(), settings);
        // Tests that use the mouse or drop below the rows depend on this size, and on the window
        // being shown so that the rows have a place on screen.
        mWindow->resize(520, 420);
        mWindow->show();
        return *mList;
    }

    // Usable only after makeList, as mList is null until then. The same goes for the helpers below
    // that use it.
    CSearchMasterListCore& model() { return *mList->searchMasterListCore(); }
    CSMLItem* listHeading(UInt32 type) { return model().getHeadingItem(type); }
    CSMLItem* listChild(CSMLItem* parent, UInt32 index) { return parent->getChildren()[index]; }
    // The item of a kind by its place under its heading.
    CSMLItem* itemOf(UInt32 headingType, UInt32 index) { return listChild(listHeading(headingType), index); }
    // From the model's item to the view's row. The result can be invalid, so callers that depend
    // on it check it.
    QModelIndex rowOf(CSMLItem* item) { return mList->indexForItem(item); }

    // Exactly these items selected, as a person would select them.
    void selectItems(std::initializer_list<CSMLItem*> items)
    {
        mList->clearSelection();
        for (CSMLItem* item : items) {
            QModelIndex row = rowOf(item);
            // Leaves only this helper and not the test, which goes on with whatever was selected
            // up to then.
            ASSERT_TRUE(row.isValid());
            mList->selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // Ends an open edit without storing it.
    void cancelEdit()
    {
        // The name editor is a line edit inside the viewport, and Escape makes it close without
        // saving. When none is visible this does nothing, so it can be called whether or not an
        // edit is open.
        for (QWidget* editor : mList->viewport()->findChildren<QWidget*>())
            if (editor->isVisible() && editor->inherits("QLineEdit"))
                QTest::keyClick(editor, Qt::Key_Escape);
    }
    std::vector<CSMLItem*> selectedModelItems()
    {
        // Read from the model and not from the view's selection, so a comparison also shows that
        // the view passed its selection on. The items come in the model's order.
        std::vector<CSMLItem*> items;
        const CSMLItemList& selected = model().getSelectedItems();
        for (UInt32 i = 0; i < selected.getCount(); i++)
            items.push_back(selected[i]);
        return items;
    }

    CMediaAssetLibrary* mDrums = nullptr;
    CMediaAssetLibrary* mKicks = nullptr;
    CMediaAssetLibrary* mKeys = nullptr;
    // Two assets, which is the most a test can take from here by index.
    CMediaAssetArray mDrumsAssets;
    CMediaAssetArray mKeysAssets;
    CMediaAssetSet* mLoops = nullptr;
    CMediaAssetSet* mFills = nullptr;
    CMediaAssetSet* mBeats = nullptr;
    CMediaAssetSet* mLong = nullptr;
    CMediaAssetSet* mShort = nullptr;
    QWidget* mWindow = nullptr;
    HYSearchMasterOutlineView* mList = nullptr;
    CListenerLog mListener;
};

} // namespace sourcelisttest
