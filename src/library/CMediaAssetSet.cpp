/*
 * Implements three kinds of asset collection that are stored as dictionaries: sets, which form a
 * tree, and the flat bins and recent searches. Each keeps its own fields in a private record,
 * while the base class holds the assets and the modified flag. A set is built recursively from its
 * dictionary: it joins its parent, reads its child sets, then its smart rules, with one
 * CStoredTreeRead passed down to count sets, limit depth and skip repeats. Parent pointers and
 * child lists mirror each other, and setParent keeps them in step. Setters and changes to the tree
 * mark the collection modified.
 */
#include "library/CMediaAssetSet.h"

#include "framework/SDictionaryStorage.h"
#include "library/CDatabaseWriteSlices.h"
#include "library/MediaAssetTree.h"
#include "library/StoredDictionaries.h"
#include "toolbox/Assertion.h"
#include "toolbox/CUUID.h"
#include "toolbox/LiveObjects.h"

#include <memory>
#include <unordered_set>

// Bins and recent searches store their IDs under mUniqueIDKey as well, and bins their names under
// mNameKey, so changing either string changes the stored form of those collections too.
const CString CMediaAssetSet::mUniqueIDKey("uniqueID");
const CString CMediaAssetSet::mNameKey("name");
const CString CMediaAssetSet::mChildSetsKey("childSets");
const CString CMediaAssetSet::mSmartItemSetKey("smartItemSet");

namespace {

const CString sCommentKey("comment");
const CString sSearchStringKey("searchString");

// Only IDs made here are sure to be lowercase; IDs read from a dictionary are kept as stored.
CString sNewUniqueID()
{
    return CUUID().getString().lowercased();
}

// "Jazz" with 12 gives "Jazz (12)"; a count of 0 is shown as well.
CString sWithCount(const CString& text, UInt32 count)
{
    return text + CString(" (") + CString(count) + CString(")");
}

} // namespace

// CMediaAssetSet

struct CMediaAssetSet::SRecord
{
    // Null for a top-level set. Otherwise this set stands in the parent's mChildren, and both
    // sides must change together.
    CMediaAssetSet* mParent = nullptr;
    // Null for a plain set; its presence alone is what makes a set smart.
    std::unique_ptr<CSmartItemSet> mSmartItemSet;
    CString mUniqueID;
    CString mName;
    // Owned: the children are destroyed along with this set.
    TPtrArray<CMediaAssetSet*> mChildren;
};

CMediaAssetSet::CMediaAssetSet(CMediaAssetSet* parent, UInt32 flags, const CDictionaryX& dictionary,
                               const MediaAssetReader& reader, CStoredTreeRead* read)
    : CMediaAssetCollection(dictionary, false, reader, read), mRecord(new SRecord)
{
    // A constructor that throws never gets its own destructor run, so the record and the links to
    // parent and children must be undone here; the base class part is destroyed by the language.
    try {
        // Done while the set has neither parent nor children, so no other set's flag is touched.
        setModified(false);
        if (parent != nullptr)
            setParent(parent);

        // The test is for the key, so an ID stored as an empty string stays empty. A newly made ID
        // marks the set modified so that it gets saved; otherwise each load would give the set a
        // different one.
        if (dictionary.containsKey(mUniqueIDKey))
            mRecord->mUniqueID = dictionary.getString(mUniqueIDKey);
        else {
            mRecord->mUniqueID = sNewUniqueID();
            setModified(true);
        }
        // Needed before readChildren, whose log lines name this set.
        mRecord->mName = dictionary.getString(mNameKey);

        // Used only when the caller gave no read, which makes this set the top of one. The
        // children get the same object, so its counts and limits span the whole tree.
        CStoredTreeRead ownRead;
        CStoredTreeRead& tree = (read != nullptr) ? *read : ownRead;
        tree.getCounts().mSets++;
        readChildren(dictionary, reader, tree);

        // Stored rules win over the flag: the defaults are used only when the dictionary has no
        // rules or empty ones. Children are read with flags 0, so a child without rules becomes a
        // plain set.
        CDictionaryX rules = dictionary.getDictionary(mSmartItemSetKey);
        if (rules.getCount() > 0)
            mRecord->mSmartItemSet = std::make_unique<CSmartItemSet>(rules);
        else if (flags == kFlagNewSmartSet)
            mRecord->mSmartItemSet = std::make_unique<CSmartItemSet>(CSmartItemSet::getDefault());
        // Comes last, so the catch block has no registration to take back.
        LiveObjects::add(LiveObjects::Kind::kMediaAssetSet, this);
    } catch (...) {
        // Out of memory: the set leaves its parent and takes the children made so far along, as the
        // destructor would.
        MediaAssetTree::destroyNode(this, [](CMediaAssetSet* node) -> SRecord& { return *node->mRecord; });
        // Only after destroyNode, which reaches the parent and the children through this record.
        delete mRecord;
        throw;
    }
}

void CMediaAssetSet::readChildren(const CDictionaryX& dictionary, const MediaAssetReader& reader,
                                  CStoredTreeRead& read)
{
    // The order of the checks matters: a repeated array is skipped before anything in it is read,
    // and an empty one returns before the depth check, so a set without children at the depth
    // limit is not reported as refused.
    CStoredDictionaries children(&read, dictionary, mChildSetsKey);
    if (children.isRepeat()) {
        read.skipRepeats(CStoredTreeRead::kWholeArray, "child sets of set", mRecord->mName);
        return;
    }
    if (children.isEmpty())
        return;
    if (!read.mayDescend()) {
        read.refuse("the child sets of set", mRecord->mName);
        return;
    }
    // Lives until the method returns, and so spans the loop in which the children read their own
    // child sets.
    CStoredTreeRead::CLevel level(read);
    UInt32 repeats = 0;
    // Each child marks this set modified as it joins.
    for (const CDictionaryX& child : children) {
        // The new pointer need not be kept: the child's constructor enters it into mChildren, or
        // on failure takes it out again before rethrowing. Repeats are only counted, to be logged
        // once after the loop.
        if (read.isFirstRead(child))
            new CMediaAssetSet(this, 0, child, reader, &read);
        else
            repeats++;
    }
    if (repeats > 0)
        read.skipRepeats(repeats, "child sets of set", mRecord->mName);
}

// Copies the whole subtree. Every copy gets a new unique ID, so it can exist beside its source;
// only the top one takes the given name, the descendants keep theirs. The copy has no parent until
// the caller gives it one.
CMediaAssetSet::CMediaAssetSet(const CMediaAssetSet& source, const CString& name)
    : CMediaAssetCollection(false), mRecord(new SRecord)
{
    if (source.mRecord->mSmartItemSet)
        mRecord->mSmartItemSet = std::make_unique<CSmartItemSet>(*source.mRecord->mSmartItemSet);
    mRecord->mUniqueID = sNewUniqueID();
    mRecord->mName = name;
    // Each child's copy is complete with its own descendants before it joins this set.
    for (UInt32 i = 0; i < source.mRecord->mChildren.getCount(); i++) {
        const CMediaAssetSet* child = source.mRecord->mChildren[i];
        (new CMediaAssetSet(*child, child->mRecord->mName))->setParent(this);
    }
    assign(source);
    LiveObjects::add(LiveObjects::Kind::kMediaAssetSet, this);
}

CMediaAssetSet::~CMediaAssetSet()
{
    // A save under way may still have this set or its children to write; whoever deletes it, they are
    // written first.
    database::CDatabaseWriteSlices::sBeforeDeleting(this);
    LiveObjects::remove(LiveObjects::Kind::kMediaAssetSet, this);
    MediaAssetTree::destroyNode(this, [](CMediaAssetSet* node) -> SRecord& { return *node->mRecord; });
    // Last, since destroyNode still works through the record.
    delete mRecord;
}

// The base class changes this set's own flag; propagateModified then carries the change to its
// relatives, which it finds through the records. mRecord must therefore exist before the first
// call.
void CMediaAssetSet::setModified(bool modified)
{
    CMediaAssetCollection::setModified(modified);
    MediaAssetTree::propagateModified(this, modified,
                                      [](CMediaAssetSet* node) -> SRecord& { return *node->mRecord; });
}

void CMediaAssetSet::writeEntriesAfterMediaAssets(CDictionaryX& dictionary, const SDictionaryStorage&) const
{
    dictionary.setString(mUniqueIDKey, mRecord->mUniqueID);
    dictionary.setString(mNameKey, mRecord->mName);
}

void CMediaAssetSet::writeEntriesAfterChildren(CDictionaryX& dictionary,
                                               const SDictionaryStorage& storage) const
{
    // A plain set writes no such key, which is how the constructor tells the two kinds apart when
    // reading. Rules written as an empty dictionary would also be read back as a plain set.
    if (mRecord->mSmartItemSet)
        dictionary.setDictionary(mSmartItemSetKey, mRecord->mSmartItemSet->writeToDictionary(storage));
}

const CString& CMediaAssetSet::getUniqueID() const
{
    return mRecord->mUniqueID;
}

const CString& CMediaAssetSet::getName() const
{
    return mRecord->mName;
}

void CMediaAssetSet::setName(const CString& name)
{
    // Names are not checked against the siblings'; among equal names findChildSetByName returns
    // the first.
    mRecord->mName = name;
    setModified(true);
}

CMediaAssetSet* CMediaAssetSet::getParent() const
{
    return mRecord->mParent;
}

// Walks up the parent chain. A set counts as its own descendant here, and null gives false.
bool CMediaAssetSet::isSetOrDescendantOf(const CMediaAssetSet* set) const
{
    for (const CMediaAssetSet* node = this; node != nullptr; node = node->getParent())
        if (node == set)
            return true;
    return false;
}

// Moves the set and marks the old and the new parent modified, but not the set itself. Null makes
// it a top-level set, which no parent will delete any more. Passing the present parent takes the
// set out of the list and adds it again. The new parent must not be this set or one of its
// descendants, which isSetOrDescendantOf can tell beforehand.
void CMediaAssetSet::setParent(CMediaAssetSet* parent)
{
    if (CMediaAssetSet* oldParent = mRecord->mParent) {
        oldParent->mRecord->mChildren.remove(this);
        oldParent->setModified(true);
    }
    mRecord->mParent = parent;
    if (parent != nullptr) {
        parent->mRecord->mChildren.add(this);
        parent->setModified(true);
    }
}

void CMediaAssetSet::addChildSet(CMediaAssetSet* set)
{
    // A set that is already a child keeps its place in the list, yet this set is marked modified
    // all the same.
    if (set->mRecord->mParent != this)
        set->setParent(this);
    setModified(true);
}

// Also deletes the set with its descendants, so the caller's pointer is invalid afterwards. A set
// that is not a direct child is left alone and not deleted.
void CMediaAssetSet::removeChildSet(CMediaAssetSet* set)
{
    if (!mRecord->mChildren.contains(set))
        return;
    // Unlinked on both sides before the delete, so the destructor finds no parent to leave.
    mRecord->mChildren.remove(set);
    set->mRecord->mParent = nullptr;
    delete set;
    setModified(true);
}

UInt32 CMediaAssetSet::getNumChildren() const
{
    return mRecord->mChildren.getCount();
}

CMediaAssetSet* CMediaAssetSet::getChildAtIndex(UInt32 index) const
{
    if (AssertFailIf(index >= mRecord->mChildren.getCount()))
        return nullptr;
    return mRecord->mChildren[index];
}

CMediaAssetSet* CMediaAssetSet::findChildSetByName(const CString& name) const
{
    for (UInt32 i = 0; i < mRecord->mChildren.getCount(); i++)
        if (mRecord->mChildren[i]->mRecord->mName == name)
            return mRecord->mChildren[i];
    return nullptr;
}

bool CMediaAssetSet::isSmartSet() const
{
    return mRecord->mSmartItemSet != nullptr;
}

// A plain set answers with the default rules, so only isSmartSet tells whether the rules are its
// own.
const CSmartItemSet& CMediaAssetSet::getSmartItemSet() const
{
    return mRecord->mSmartItemSet ? *mRecord->mSmartItemSet : CSmartItemSet::getDefault();
}

void CMediaAssetSet::setSmartItemSet(const CSmartItemSet& smartItemSet)
{
    // Does nothing on a plain set: this can't turn it into a smart one. The rules are assigned in
    // place, so references from getSmartItemSet stay valid and show the new rules.
    if (mRecord->mSmartItemSet) {
        mRecord->mSmartItemSet->assign(smartItemSet);
        setModified(true);
    }
}

// The own assets that pass the predicate, then those of the direct children. With own A, B and
// children holding B, C and C, D, skipDuplicates gives A, B, C, D; without it the result is A, B,
// B, C, C, D.
CMediaAssetArray CMediaAssetSet::getAllMediaAssets(bool skipDuplicates, CMediaAssetArray::Predicate predicate,
                                                   void* userData) const
{
    CMediaAssetArray assets(CMediaAssetArray(*this), predicate, userData);
    // Compares assets by pointer. It is filled with the own assets first, so a child's asset is
    // added only when its insert succeeds, that is, on its first appearance.
    std::unordered_set<const CMediaAsset*> present;
    if (skipDuplicates)
        for (UInt32 i = 0; i < assets.getCount(); i++)
            present.insert(assets[i]);
    for (UInt32 c = 0; c < mRecord->mChildren.getCount(); c++) {
        CMediaAssetArray childAssets(CMediaAssetArray(*mRecord->mChildren[c]), predicate, userData);
        for (UInt32 i = 0; i < childAssets.getCount(); i++)
            if (!skipDuplicates || present.insert(childAssets[i]).second)
                assets.add(childAssets[i]);
    }
    return assets;
}

// Sums over the whole subtree and counts an asset once in each set that holds it: 3 own assets and
// two childless children with 2 and 4 give 9, even if some are the same.
UInt32 CMediaAssetSet::getTotalNumMediaAssets() const
{
    UInt32 count = getNumMediaAssets();
    for (UInt32 i = 0; i < mRecord->mChildren.getCount(); i++)
        count += mRecord->mChildren[i]->getTotalNumMediaAssets();
    return count;
}

CString CMediaAssetSet::getDisplayName(bool withCount, bool inTree) const
{
    if (!withCount)
        return mRecord->mName;
    return sWithCount(mRecord->mName, inTree ? getTotalNumMediaAssets() : getNumMediaAssets());
}

void CMediaAssetSet::removeMediaAssetsFromTree(const CMediaAssetArray& assets)
{
    // Goes through every descendant; sets left empty stay in the tree.
    removeMediaAssets(assets);
    for (UInt32 i = 0; i < mRecord->mChildren.getCount(); i++)
        mRecord->mChildren[i]->removeMediaAssetsFromTree(assets);
}

// The first component is looked up among the given sets, each further one among the children of
// the set found before: "Rock\Live" finds the child "Live" of "Rock". Any component without a
// match gives null.
CMediaAssetSet* CMediaAssetSet::findMediaAssetSetByPathKey(const CString& key,
                                                           const TPtrArray<CMediaAssetSet*>& sets)
{
    CString tab("\t");
    // A range of length 0 means no TAB was found. In a key with TABs a backslash is an ordinary
    // character, so names may contain it.
    TArray<CString> components = key.components((key.find(tab).mLength > 0) ? tab : CString("\\"));
    if (components.getCount() == 0)
        return nullptr;
    CMediaAssetSet* set = nullptr;
    // Takes the first set of that name; a later one with the same name is not tried, even if the
    // rest of the path would only match there.
    for (UInt32 i = 0; (set == nullptr) && (i < sets.getCount()); i++)
        if (sets[i]->mRecord->mName == components[0])
            set = sets[i];
    for (UInt32 i = 1; (set != nullptr) && (i < components.getCount()); i++)
        set = set->findChildSetByName(components[i]);
    return set;
}

// CMediaAssetBin

struct CMediaAssetBin::SRecord
{
    // The constructors fill this record by position, and all fields have the same type, so a
    // changed order would still compile but swap the values.
    CString mUniqueID;
    CString mName;
    CString mComment;
};

CMediaAssetBin::CMediaAssetBin(const CString& name)
    : CMediaAssetCollection(false), mRecord(new SRecord{sNewUniqueID(), name, CString()})
{
}

// Unlike a set, a bin gets no new ID when the dictionary has none.
CMediaAssetBin::CMediaAssetBin(const CDictionaryX& dictionary, const MediaAssetReader& reader)
    : CMediaAssetCollection(dictionary, false, reader),
      mRecord(new SRecord{dictionary.getString(CMediaAssetSet::mUniqueIDKey),
                          dictionary.getString(CMediaAssetSet::mNameKey), dictionary.getString(sCommentKey)})
{
}

CMediaAssetBin::~CMediaAssetBin()
{
    delete mRecord;
}

CDictionaryX CMediaAssetBin::writeToDictionary(const SDictionaryStorage& storage) const
{
    // The base class writes the assets first; the bin's own entries are added to the dictionary it
    // returns.
    CDictionaryX dictionary = CMediaAssetCollection::writeToDictionary(storage);
    dictionary.setString(CMediaAssetSet::mUniqueIDKey, mRecord->mUniqueID);
    dictionary.setString(CMediaAssetSet::mNameKey, mRecord->mName);
    dictionary.setString(sCommentKey, mRecord->mComment);
    return dictionary;
}

const CString& CMediaAssetBin::getUniqueID() const
{
    return mRecord->mUniqueID;
}

const CString& CMediaAssetBin::getName() const
{
    return mRecord->mName;
}

void CMediaAssetBin::setName(const CString& name)
{
    mRecord->mName = name;
    setModified(true);
}

const CString& CMediaAssetBin::getComment() const
{
    return mRecord->mComment;
}

void CMediaAssetBin::setComment(const CString& comment)
{
    mRecord->mComment = comment;
    setModified(true);
}

CString CMediaAssetBin::getDisplayName(bool withCount) const
{
    return withCount ? sWithCount(mRecord->mName, getNumMediaAssets()) : mRecord->mName;
}

// CMediaAssetRecentSearch

struct CMediaAssetRecentSearch::SRecord
{
    // Filled by position as well, so the order must match the braces in both constructors.
    CString mUniqueID;
    // Set by the constructors alone; of the fields here only the comment can be changed later.
    CString mSearchString;
    CString mComment;
};

CMediaAssetRecentSearch::CMediaAssetRecentSearch(const CString& searchString)
    : CMediaAssetCollection(false), mRecord(new SRecord{sNewUniqueID(), searchString, CString()})
{
}

CMediaAssetRecentSearch::CMediaAssetRecentSearch(const CDictionaryX& dictionary,
                                                 const MediaAssetReader& reader)
    : CMediaAssetCollection(dictionary, false, reader),
      mRecord(new SRecord{dictionary.getString(CMediaAssetSet::mUniqueIDKey),
                          dictionary.getString(sSearchStringKey), dictionary.getString(sCommentKey)})
{
}

CMediaAssetRecentSearch::~CMediaAssetRecentSearch()
{
    delete mRecord;
}

CDictionaryX CMediaAssetRecentSearch::writeToDictionary(const SDictionaryStorage& storage) const
{
    // The same scheme as in the bin, with the search string stored in place of a name.
    CDictionaryX dictionary = CMediaAssetCollection::writeToDictionary(storage);
    dictionary.setString(CMediaAssetSet::mUniqueIDKey, mRecord->mUniqueID);
    dictionary.setString(sSearchStringKey, mRecord->mSearchString);
    dictionary.setString(sCommentKey, mRecord->mComment);
    return dictionary;
}

const CString& CMediaAssetRecentSearch::getUniqueID() const
{
    return mRecord->mUniqueID;
}

const CString& CMediaAssetRecentSearch::getSearchString() const
{
    return mRecord->mSearchString;
}

const CString& CMediaAssetRecentSearch::getComment() const
{
    return mRecord->mComment;
}

void CMediaAssetRecentSearch::setComment(const CString& comment)
{
    mRecord->mComment = comment;
    setModified(true);
}

// The search string serves as the name: "piano" with 5 assets gives "piano (5)".
CString CMediaAssetRecentSearch::getDisplayName(bool withCount) const
{
    return withCount ? sWithCount(mRecord->mSearchString, getNumMediaAssets()) : mRecord->mSearchString;
}
