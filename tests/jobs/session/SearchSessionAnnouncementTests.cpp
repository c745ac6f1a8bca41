// What the search session announces to the windows through the event registry, operation by operation:
// the kind, the one parameter that carries the bin or the recent search (a window reads the object under
// that key alone), the session as sender, and the modified flag every change sets. Operations that
// announce nothing are in the same table, so that a stray announcement shows as well.
#include "SessionTestSupport.h"

#include "framework/CEventRegistry.h"
#include "framework/CFolderX.h"
#include "framework/CURLX.h"
#include "jobs/session/CSearchSession.h"
#include "library/CDatabase.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaAssetSet.h"
#include "media/MediaStartup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// One announcement as a receiver sees it.
struct SAnnouncement
{
    OSType mKind;
    OSType mParameter; // the object parameter present, 0 when none or both
    // The address alone counts here: it is compared and printed but not followed, so an entry
    // stays usable even after its bin or search has been deleted.
    const void* mObject;
    const void* mSender;

    // EXPECT_EQ compares two vectors of these, so a missing, extra or reordered announcement fails
    // a case just as a wrong field does.
    bool operator==(const SAnnouncement& other) const
    {
        return (mKind == other.mKind) && (mParameter == other.mParameter) && (mObject == other.mObject) &&
               (mSender == other.mSender);
    }
};

// GoogleTest finds this operator when a comparison fails and prints readable entries instead of
// raw bytes. It has to stay in the same namespace as the struct for that lookup to work.
std::ostream& operator<<(std::ostream& stream, const SAnnouncement& announcement)
{
    // Takes the code apart from the highest byte down, so 'WAVE' (0x57415645) comes out as W, A,
    // V, E. An mParameter of 0 gives four NUL characters, not an empty text.
    auto text = [](OSType code) {
        std::string chars;
        for (int shift = 24; shift >= 0; shift -= 8)
            chars += char((code >> shift) & 0xFF);
        return chars;
    };
    return stream << "{" << text(announcement.mKind) << " " << text(announcement.mParameter) << " "
                  << announcement.mObject << " from " << announcement.mSender << "}";
}

// Collects the four bin and recent search announcements for as long as it lives. Its lifetime
// decides what is recorded, so a test creates it after its own preparations.
class CAnnouncementLog : public CEventHandler
{
public:
    CAnnouncementLog()
    {
        for (OSType kind :
             {kSearchSessionBinAddedEventKind, kSearchSessionBinChangedEventKind,
              kSearchSessionRecentSearchAddedEventKind, kSearchSessionRecentSearchChangedEventKind})
            CEventRegistry::addHandler(makeEventClassAndKind(kEventClassCustom, kind), this);
    }
    // The registry was given this object's address in the constructor. Without the removal here,
    // an announcement in a later case would reach a log that no longer exists.
    ~CAnnouncementLog() override { CEventRegistry::removeHandlerFromAll(this); }

    UInt64 handleEvent(const CEvent& event) override
    {
        bool hasBin = event.hasParameter(kSearchSessionBinParameter);
        bool hasSearch = event.hasParameter(kSearchSessionRecentSearchParameter);
        // Equal flags mean that neither or both parameters are there. Both count as 0, so an
        // announcement carrying a bin and a search at once cannot match any expected entry, which
        // names exactly one key.
        OSType parameter = (hasBin == hasSearch) ? 0
                           : hasBin              ? kSearchSessionBinParameter
                                                 : kSearchSessionRecentSearchParameter;
        const void* object = (parameter != 0) ? event.getObjectParameter(parameter) : nullptr;
        // The sender is asked for only when present, so an announcement sent without one is
        // recorded with null and then fails the comparison with the session's address.
        const void* sender = event.hasParameter(kEventRegistrySenderParameter)
                                 ? event.getObjectParameter(kEventRegistrySenderParameter)
                                 : nullptr;
        mSeen.push_back({event.getKind(), parameter, object, sender});
        return 0;
    }

    std::vector<SAnnouncement> mSeen;
};

// Gives each test a library with two assets in mAssets, whose files really exist in the library's
// folder. The database is reset before and after, so one test's library does not reach the next.
class SearchSessionAnnouncement : public sessiontest::CSessionTest
{
protected:
    void SetUp() override
    {
        sessiontest::CSessionTest::SetUp();
        startupMediaLayer();
        CDatabase::resetForTesting();
        std::filesystem::create_directories(mFolder + "/lib");
        mLibrary = CDatabase::newMediaAssetLibrary(CDictionaryX(), 2);
        mLibrary->setLocation(CFolderX(CURLX(CString(mFolder + "/lib"), true, 0)));
        for (const char* name : {"kick.wav", "snare.wav"}) {
            // The stream is a temporary that closes at the end of this statement, so the file is
            // complete on disk before the asset naming it is made.
            std::ofstream(mFolder + "/lib/" + name) << "not audio";
            // The fixture keeps plain pointers in mAssets and deletes none of these objects
            // itself. Teardown leaves them to the database reset.
            auto* asset = new CMediaAsset(*mLibrary);
            auto* file = new CFileMediaInfo(nullptr);
            file->setFilename(CString(name));
            asset->addFileMediaInfo(file);
            mAssets.add(asset);
        }
    }
    void TearDown() override
    {
        CDatabase::resetForTesting();
        sessiontest::CSessionTest::TearDown();
    }

    CMediaAssetLibrary* mLibrary = nullptr;
    CMediaAssetArray mAssets;
};

TEST_F(SearchSessionAnnouncement, EachChangeIsAnnouncedWithItsOwnParameterByTheSession)
{
    // The session before each case: "Default Bin" (current) and "Second", both holding the assets, and
    // two recent searches holding them.
    struct SSession
    {
        // A reference, so an SSession must not outlive the session it was made from. Both are
        // locals of the same loop pass below.
        CSearchSession& mSession;
        CMediaAssetBin* mFirst;
        CMediaAssetBin* mSecond;
        CMediaAssetRecentSearch* mSearch1;
        CMediaAssetRecentSearch* mSearch2;
    };
    using Action = std::function<std::vector<SAnnouncement>(SSession&, const CMediaAssetArray&)>;
    const OSType binKey = kSearchSessionBinParameter;
    const OSType searchKey = kSearchSessionRecentSearchParameter;
    struct
    {
        const char* mName;
        // Performs the operation and returns what should have been announced. The expected list
        // comes out of the action because a new bin's or search's address is not known before the
        // call.
        Action mAction;
    } const cases[] = {
        {"a new bin",
         [&](SSession& s, const CMediaAssetArray&) {
             CMediaAssetBin* bin = s.mSession.newMediaAssetBin(CString("New"));
             return std::vector<SAnnouncement>{{kSearchSessionBinAddedEventKind, binKey, bin, &s.mSession}};
         }},
        {"assets added to the current bin",
         [&](SSession& s, const CMediaAssetArray& assets) {
             // The preparation below makes mFirst current again as its last switch, so the change
             // has to be announced for mFirst.
             s.mSession.addMediaAssetsToCurrentBin(assets);
             return std::vector<SAnnouncement>{
                 {kSearchSessionBinChangedEventKind, binKey, s.mFirst, &s.mSession}};
         }},
        {"assets taken from the current bin",
         [&](SSession& s, const CMediaAssetArray& assets) {
             s.mSession.removeMediaAssetsFromCurrentBin(assets);
             return std::vector<SAnnouncement>{
                 {kSearchSessionBinChangedEventKind, binKey, s.mFirst, &s.mSession}};
         }},
        {"assets taken from listed bins, in the list's order",
         [&](SSession& s, const CMediaAssetArray& assets) {
             // The list is the reverse of the session's own order, so an implementation that
             // walked its bins instead of the list would announce mFirst first and fail.
             s.mSession.removeMediaAssetsFromBins(assets, {s.mSecond, s.mFirst});
             return std::vector<SAnnouncement>{
                 {kSearchSessionBinChangedEventKind, binKey, s.mSecond, &s.mSession},
                 {kSearchSessionBinChangedEventKind, binKey, s.mFirst, &s.mSession}};
         }},
        {"a new recent search",
         [&](SSession& s, const CMediaAssetArray& assets) {
             CMediaAssetRecentSearch* search = s.mSession.addRecentSearch(CString("kick"), assets);
             return std::vector<SAnnouncement>{
                 {kSearchSessionRecentSearchAddedEventKind, searchKey, search, &s.mSession}};
         }},
        {"assets taken from listed recent searches, in the list's order",
         [&](SSession& s, const CMediaAssetArray& assets) {
             s.mSession.removeMediaAssetsFromRecentSearches(assets, {s.mSearch2, s.mSearch1});
             return std::vector<SAnnouncement>{
                 {kSearchSessionRecentSearchChangedEventKind, searchKey, s.mSearch2, &s.mSession},
                 {kSearchSessionRecentSearchChangedEventKind, searchKey, s.mSearch1, &s.mSession}};
         }},
        {"a bin made current",
         [&](SSession& s, const CMediaAssetArray&) {
             // The empty list demands silence in the registry, yet the loop below still requires
             // the modified flag.
             EXPECT_TRUE(s.mSession.setCurrentMediaAssetBin(s.mSecond));
             return std::vector<SAnnouncement>{};
         }},
        {"a bin removed",
         [&](SSession& s, const CMediaAssetArray&) {
             // Removal is allowed here because mFirst remains; a session refuses to give up its
             // last bin.
             EXPECT_TRUE(s.mSession.removeMediaAssetBin(s.mSecond));
             return std::vector<SAnnouncement>{};
         }},
        {"a recent search removed",
         [&](SSession& s, const CMediaAssetArray&) {
             EXPECT_TRUE(s.mSession.removeRecentSearch(s.mSearch1));
             return std::vector<SAnnouncement>{};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        CSearchSession session;
        // Braced initializers are evaluated from left to right, so the current bin is taken and
        // "Second" created before the two searches are added.
        SSession s{session, session.getCurrentMediaAssetBin(), session.newMediaAssetBin(CString("Second")),
                   session.addRecentSearch(CString("one"), mAssets),
                   session.addRecentSearch(CString("two"), mAssets)};
        // Assets can be added to the current bin only, so filling "Second" takes a switch to it
        // and back. Afterwards both bins hold both assets.
        session.addMediaAssetsToCurrentBin(mAssets);
        ASSERT_TRUE(session.setCurrentMediaAssetBin(s.mSecond));
        session.addMediaAssetsToCurrentBin(mAssets);
        ASSERT_TRUE(session.setCurrentMediaAssetBin(s.mFirst));
        // Everything above has modified the session. Clearing the flag here makes the check at the
        // end speak for the action alone.
        session.setModified(false);

        // Created after the preparations so that their announcements stay out of the log. It is
        // also destroyed before the session, being declared later.
        CAnnouncementLog log;
        std::vector<SAnnouncement> expected = c.mAction(s, mAssets);
        // Nothing waits or runs an event loop in between, so the announcements have to be
        // delivered while the operation is still running.
        EXPECT_EQ(log.mSeen, expected);
        EXPECT_TRUE(session.isModified());
    }
}

// The current bin goes on to the first bin that remains, whichever bin was removed.
TEST_F(SearchSessionAnnouncement, RemovingTheCurrentBinMakesTheFirstRemainingOneCurrent)
{
    struct
    {
        const char* mName;
        // Like mRemoved, an index into the three bins in the order they were added: 0 the default
        // bin, 1 "B", 2 "C".
        int mCurrent;
        int mRemoved;
        int mNewCurrent; // index into the bins before the removal
    } const cases[] = {
        {"the current bin is the first", 0, 0, 1},
        {"the current bin is the last", 2, 2, 0},
        {"the current bin is in the middle", 1, 1, 0},
        {"another bin is removed", 2, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        CSearchSession session;
        std::vector<CMediaAssetBin*> bins{session.getCurrentMediaAssetBin(),
                                          session.newMediaAssetBin(CString("B")),
                                          session.newMediaAssetBin(CString("C"))};
        ASSERT_TRUE(session.setCurrentMediaAssetBin(bins[size_t(c.mCurrent)]));
        // The removed bin's pointer stays in the vector but must not be used from here on. No case
        // names the same index for mRemoved and mNewCurrent.
        ASSERT_TRUE(session.removeMediaAssetBin(bins[size_t(c.mRemoved)]));
        ASSERT_EQ(session.getMediaAssetBinCount(), 2u);
        // With current 1 and removed 1, the default bin at 0 takes over and not the neighbour "C"
        // at 2. With current 2 and removed 0, "C" stays current although its position has moved.
        EXPECT_EQ(session.getCurrentMediaAssetBin(), bins[size_t(c.mNewCurrent)]);
        // What adds to the session reaches that bin.
        session.addMediaAssetsToCurrentBin(mAssets);
        EXPECT_EQ(bins[size_t(c.mNewCurrent)]->getNumMediaAssets(), 2u);
    }
}

} // namespace
