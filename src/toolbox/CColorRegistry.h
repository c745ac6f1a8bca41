// The colours of the user interface, by role. A role is a colour ID inside a colour group (both
// four-character codes); the code that owns the colours registers its groups at launch. A colour set maps
// (group, colour ID) to a colour. The registry keeps built-in factory sets (made at every launch, never
// saved), the user's presets and the current set whose colours the interface shows. Presets and the
// current set are saved in one preference dictionary after every change, and every change of a current
// colour is announced through the standard notification centre:
//     name "colorRegistryColorChangedNotification", sender the registry, info a CDictionary* holding
//     "groupID" (UInt32), "colorID" (UInt32) and "color" (an item reference to a const CColor that is
//     valid only while the notification is delivered: copy it to keep it).
//
// Groups, sets and the registry are used on the main thread only.
#pragma once

#include "toolbox/CArray.h"
#include "toolbox/CColor.h"
#include "toolbox/CDictionary.h"
#include "toolbox/CString.h"
#include "toolbox/Optional.h"

class CColorGroupInternals;
class CColorSetInternals;
class CColorRegistryInternals;

// A group of colour IDs with its sort value. Copies share one group: colour IDs added through any copy
// are seen by all.
class CColorGroup
{
public:
    CColorGroup(UInt32 groupID, UInt32 sortValue);
    CColorGroup(const CColorGroup& other);
    CColorGroup& operator=(const CColorGroup& other);
    ~CColorGroup();

    // Appends the ID; an ID added twice is held twice.
    void addColorID(UInt32 colorID);

    UInt32 getGroupID() const;
    UInt32 getSortValue() const;
    // In the order added.
    const TNumericArray<UInt32>& getColorIDs() const;

private:
    CColorGroupInternals* mInternals;
};

// A named set of colours keyed by (group, colour ID). A factory set has a factory ID, a user set has none.
// Copies share one set: a change through any copy is seen by all.
class CColorSet
{
public:
    // An empty user set with an empty name.
    CColorSet();
    // An empty user set.
    explicit CColorSet(const CString& name);
    // An empty factory set with an empty name.
    explicit CColorSet(UInt32 factoryID);
    // A user set read from its dictionary form (see getDictionary); the colours are taken as stored,
    // nothing is recomputed. Entries of the wrong kind are left out.
    explicit CColorSet(const CDictionary& dictionary);
    CColorSet(const CColorSet& other);
    CColorSet& operator=(const CColorSet& other);
    ~CColorSet();

    // Equal names (canonically equivalent, localised comparison), the same factory ID or none in both,
    // and the same colours.
    bool operator==(const CColorSet& other) const;
    bool operator!=(const CColorSet& other) const { return !(*this == other); }

    const CString& getName() const;
    const TOptional<UInt32>& getFactoryID() const;

    // The stored colour, or the fallback; the reference is valid until the set's colours change.
    const CColor& getColor(UInt32 groupID, UInt32 colorID, const CColor& fallback) const;
    // Stores a copy, replacing any colour of the same key.
    void setColor(UInt32 groupID, UInt32 colorID, const CColor& color);
    // Makes this set's colours those of the other (its name and factory ID stay).
    void setColorsFrom(const CColorSet& other);
    // The same keys with equal colours (every component, both models, compared exactly).
    bool hasSameColors(const CColorSet& other) const;

    // {"name": text, "colors": [{"groupID": UInt32, "colorID": UInt32, "color": colour dictionary}]}, the
    // colours in the set's iteration order. The factory ID is not written.
    CDictionary getDictionary() const;

    // Whether both handles share one set.
    bool isSameSetAs(const CColorSet& other) const { return mInternals == other.mInternals; }

private:
    CColorSetInternals* mInternals;
};

class CColorRegistry
{
public:
    // With a preference key, the presets and the current set are read from that preference (none when it
    // is absent) and saved there after every change; without one (null) the registry starts empty and is
    // never saved.
    explicit CColorRegistry(const char* preferenceKey = nullptr);
    CColorRegistry(const CColorRegistry&) = delete;
    CColorRegistry& operator=(const CColorRegistry&) = delete;
    ~CColorRegistry();

    // Stores a new group under its ID, replacing an earlier group with that ID, and returns it for adding
    // colour IDs.
    CColorGroup addColorGroup(UInt32 groupID, UInt32 sortValue);
    // By ascending sort value; groups of equal value in no defined order.
    TNArray<CColorGroup> getColorGroups() const;

    // Appends a new empty factory set and returns it for filling.
    CColorSet addFactoryColorSet(UInt32 factoryID);
    // The factory sets (when asked for) in the order added, then the presets in their order.
    TNArray<CColorSet> getColorSets(bool includeFactoryColorSets) const;

    // The current set. The first call without one makes an empty unnamed user set with the colours of the
    // first factory set, else of the first preset (without saving).
    CColorSet getCurrentColorSet();
    // Stores the colour in the current set, saves, and announces that colour.
    void setColor(UInt32 groupID, UInt32 colorID, const CColor& color);
    // Gives the current set the colours of the set (its own name stays), saves, and announces every
    // colour ID of every group, groups by ascending sort value, with the named colour "clear" for one the
    // set lacks.
    void setCurrentColorSet(const CColorSet& colorSet);

    // A new preset with the name and the current set's colours, appended and saved.
    CColorSet addColorSet(const CString& name);
    // Gives the preset the current set's colours and saves.
    void updateColorSet(const CColorSet& preset);
    // Removes the first preset equal to the set, if any, and saves.
    void removeColorSet(const CColorSet& colorSet);
    // The first factory set, else the first preset, whose colours are those of the current set.
    TOptional<CColorSet> findColorSetMatchingCurrent();

    // The colours every window and panel draws with: the factory set 'Pres' and the group 'WIND' holding
    // the window background colour 'BGCo'. The application adds them once at launch.
    void addApplicationColors();

    static constexpr UInt32 kApplicationFactoryColorSetID = 'Pres';
    static constexpr UInt32 kWindowColorGroupID = 'WIND';
    static constexpr UInt32 kWindowBackgroundColorID = 'BGCo';

    // The preference of the application's registry.
    static const char* const kApplicationPreferenceKey;

    // The change notification and the keys of its information.
    static const CString mColorChangedNotificationName;
    static const CString mGroupIDKey;
    static const CString mColorIDKey;
    static const CString mColorKey;

private:
    void saveToPreferences() const;
    void postColorChanged(CDictionary& info, UInt32 groupID, UInt32 colorID, const CColor& color) const;

    CColorRegistryInternals* mInternals;
};
