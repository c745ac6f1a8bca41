#include "toolbox/CColorRegistry.h"

#include "toolbox/CLogFile.h"
#include "toolbox/CNotificationCenter.h"
#include "toolbox/CPreferences.h"
#include "toolbox/Numeric.h"
#include "toolbox/ReferenceCountable.h"

#include <string>

const char* const CColorRegistry::kApplicationPreferenceKey = "colorFactorySettings";

const CString CColorRegistry::mColorChangedNotificationName("colorRegistryColorChangedNotification");
const CString CColorRegistry::mGroupIDKey("groupID");
const CString CColorRegistry::mColorIDKey("colorID");
const CString CColorRegistry::mColorKey("color");

namespace {

const CString sNameKey("name");
const CString sColorsKey("colors");
const CString sPresetsKey("presets");
const CString sCurrentColorSetKey("currentColorSet");

// Colours are keyed by groupID << 32 | colorID.
UInt64 sColorKey(UInt32 groupID, UInt32 colorID)
{
    return (UInt64(groupID) << 32) | colorID;
}

// Reading stored dictionaries: the preference file is outside input, so a value of another kind than the
// one expected is left out (with a warning) instead of failing the getter's kind check.
bool sIsNumber(const SDictionaryValue& value)
{
    return (value.mKind >= SDictionaryValue::kFloat32) && (value.mKind <= SDictionaryValue::kUInt64);
}

void sWarnWrongKind(const CString& key, const char* function, UInt32 line)
{
    logWarning(CString("The value of \"") + key + CString("\" is of the wrong kind and is left out"),
               CString("reading colour settings"), __FILE__, function, line);
}

// The value under the key when it is there and of a kind the test accepts, else null.
const SDictionaryValue* sFindValue(const CDictionary& dictionary, const CString& key,
                                   bool (*isAccepted)(const SDictionaryValue& value))
{
    if (!dictionary.contains(key))
        return nullptr;
    const SDictionaryValue& value = dictionary.getValue(key);
    if (!isAccepted(value)) {
        sWarnWrongKind(key, __func__, __LINE__);
        return nullptr;
    }
    return &value;
}

bool sIsDictionary(const SDictionaryValue& value)
{
    return value.mKind == SDictionaryValue::kDictionary;
}

bool sIsArrayOfDictionaries(const SDictionaryValue& value)
{
    return value.mKind == SDictionaryValue::kArrayOfDictionaries;
}

bool sIsString(const SDictionaryValue& value)
{
    return value.mKind == SDictionaryValue::kString;
}

UInt32 sReadUInt32(const CDictionary& dictionary, const CString& key)
{
    const SDictionaryValue* value = sFindValue(dictionary, key, sIsNumber);
    return (value != nullptr) ? CDictionary::getUInt32(*value) : 0;
}

CDictionary sReadDictionary(const CDictionary& dictionary, const CString& key)
{
    const SDictionaryValue* value = sFindValue(dictionary, key, sIsDictionary);
    return (value != nullptr) ? CDictionary::getDictionary(*value) : CDictionary();
}

TArray<CDictionary> sReadArrayOfDictionaries(const CDictionary& dictionary, const CString& key)
{
    const SDictionaryValue* value = sFindValue(dictionary, key, sIsArrayOfDictionaries);
    return (value != nullptr) ? CDictionary::getArrayOfDictionaries(*value) : TArray<CDictionary>();
}

// A colour's dictionary form holds numbers only; anything else is dropped, so that its component reads 0
// as a missing one does.
CColor sReadColor(const CDictionary& dictionary)
{
    CDictionary numbers;
    for (CDictionaryIterator iterator = dictionary.getIterator(); iterator.hasValue(); iterator.advance()) {
        if (sIsNumber(iterator.getValue()))
            numbers.set(iterator.getKey(), iterator.getValue());
        else
            sWarnWrongKind(iterator.getKey(), __func__, __LINE__);
    }
    return CColor(numbers);
}

} // namespace

// Colour groups ---------------------------------------------------------------------------------------

class CColorGroupInternals : public TReferenceCountable<CColorGroupInternals>
{
public:
    CColorGroupInternals(UInt32 groupID, UInt32 sortValue) : mGroupID(groupID), mSortValue(sortValue) {}

    UInt32 mGroupID;
    UInt32 mSortValue;
    TNumericArray<UInt32> mColorIDs;
};

CColorGroup::CColorGroup(UInt32 groupID, UInt32 sortValue)
    : mInternals(new CColorGroupInternals(groupID, sortValue))
{
}

CColorGroup::CColorGroup(const CColorGroup& other) : mInternals(other.mInternals->addReference()) {}

CColorGroup& CColorGroup::operator=(const CColorGroup& other)
{
    CColorGroupInternals* internals = other.mInternals->addReference();
    mInternals->removeReference();
    mInternals = internals;
    return *this;
}

CColorGroup::~CColorGroup()
{
    mInternals->removeReference();
}

void CColorGroup::addColorID(UInt32 colorID)
{
    mInternals->mColorIDs.add(colorID);
}

UInt32 CColorGroup::getGroupID() const
{
    return mInternals->mGroupID;
}

UInt32 CColorGroup::getSortValue() const
{
    return mInternals->mSortValue;
}

const TNumericArray<UInt32>& CColorGroup::getColorIDs() const
{
    return mInternals->mColorIDs;
}

// Colour sets -----------------------------------------------------------------------------------------

class CColorSetInternals : public TReferenceCountable<CColorSetInternals>
{
public:
    CColorSetInternals(const CString& name, const TOptional<UInt32>& factoryID)
        : mName(name), mFactoryID(factoryID)
    {
    }

    CString mName;
    TOptional<UInt32> mFactoryID;
    TKeyConvertibleDictionary<UInt64, CColor> mColors;
};

CColorSet::CColorSet() : CColorSet(CString::mEmpty) {}

CColorSet::CColorSet(const CString& name) : mInternals(new CColorSetInternals(name, TOptional<UInt32>())) {}

CColorSet::CColorSet(UInt32 factoryID)
    : mInternals(new CColorSetInternals(CString::mEmpty, TOptional<UInt32>(factoryID)))
{
}

CColorSet::CColorSet(const CDictionary& dictionary) : CColorSet(CString::mEmpty)
{
    const SDictionaryValue* name = sFindValue(dictionary, sNameKey, sIsString);
    if (name != nullptr)
        mInternals->mName = CDictionary::getString(*name);

    TArray<CDictionary> colors = sReadArrayOfDictionaries(dictionary, sColorsKey);
    for (UInt32 i = 0; i < colors.getCount(); i++) {
        const CDictionary& entry = colors.getAt(i);
        setColor(sReadUInt32(entry, CColorRegistry::mGroupIDKey),
                 sReadUInt32(entry, CColorRegistry::mColorIDKey),
                 sReadColor(sReadDictionary(entry, CColorRegistry::mColorKey)));
    }
}

CColorSet::CColorSet(const CColorSet& other) : mInternals(other.mInternals->addReference()) {}

CColorSet& CColorSet::operator=(const CColorSet& other)
{
    CColorSetInternals* internals = other.mInternals->addReference();
    mInternals->removeReference();
    mInternals = internals;
    return *this;
}

CColorSet::~CColorSet()
{
    mInternals->removeReference();
}

bool CColorSet::operator==(const CColorSet& other) const
{
    return mInternals->mName.equals(other.mInternals->mName, CString::kCompareFlagsDefault) &&
           (mInternals->mFactoryID == other.mInternals->mFactoryID) && hasSameColors(other);
}

const CString& CColorSet::getName() const
{
    return mInternals->mName;
}

const TOptional<UInt32>& CColorSet::getFactoryID() const
{
    return mInternals->mFactoryID;
}

const CColor& CColorSet::getColor(UInt32 groupID, UInt32 colorID, const CColor& fallback) const
{
    TOptional<const CColor*> color = mInternals->mColors.get(sColorKey(groupID, colorID));
    return color.hasValue() ? **color : fallback;
}

void CColorSet::setColor(UInt32 groupID, UInt32 colorID, const CColor& color)
{
    mInternals->mColors.set(sColorKey(groupID, colorID), color);
}

void CColorSet::setColorsFrom(const CColorSet& other)
{
    // Shared until either set writes.
    mInternals->mColors = other.mInternals->mColors;
}

bool CColorSet::hasSameColors(const CColorSet& other) const
{
    return mInternals->mColors == other.mInternals->mColors;
}

CDictionary CColorSet::getDictionary() const
{
    TNArray<CDictionary> colors;
    for (TKeyConvertibleDictionaryIterator<UInt64, CColor> iterator = mInternals->mColors.getIterator();
         iterator.hasValue(); iterator.advance()) {
        UInt64 key = iterator.getKey();
        CDictionary entry;
        entry.set(CColorRegistry::mGroupIDKey, UInt32(key >> 32));
        entry.set(CColorRegistry::mColorIDKey, UInt32(key & 0xFFFFFFFF));
        entry.set(CColorRegistry::mColorKey, iterator.getItem().getDictionary());
        colors.add(entry);
    }

    CDictionary dictionary;
    dictionary.set(sNameKey, mInternals->mName);
    dictionary.set(sColorsKey, colors);
    return dictionary;
}

// The registry ----------------------------------------------------------------------------------------

class CColorRegistryInternals
{
public:
    TOptional<CColorSet> mCurrentColorSet;
    TOptional<std::string> mPreferenceKey;
    TKeyConvertibleDictionary<UInt32, CColorGroup> mColorGroups;
    TNArray<CColorSet> mPresets;
    TNArray<CColorSet> mFactoryColorSets;
};

CColorRegistry::CColorRegistry(const char* preferenceKey) : mInternals(new CColorRegistryInternals)
{
    if (preferenceKey == nullptr)
        return;

    mInternals->mPreferenceKey = std::string(preferenceKey);
    CDictionary settings = CPreferences::getDictionary(SPref{preferenceKey});
    TArray<CDictionary> presets = sReadArrayOfDictionaries(settings, sPresetsKey);
    for (UInt32 i = 0; i < presets.getCount(); i++)
        mInternals->mPresets.add(CColorSet(presets.getAt(i)));
    CDictionary current = sReadDictionary(settings, sCurrentColorSetKey);
    if (!current.isEmpty())
        mInternals->mCurrentColorSet = CColorSet(current);
}

CColorRegistry::~CColorRegistry()
{
    delete mInternals;
}

CColorGroup CColorRegistry::addColorGroup(UInt32 groupID, UInt32 sortValue)
{
    CColorGroup group(groupID, sortValue);
    mInternals->mColorGroups.set(groupID, group);
    return group;
}

TNArray<CColorGroup> CColorRegistry::getColorGroups() const
{
    TNArray<CColorGroup> groups;
    for (TKeyConvertibleDictionaryIterator<UInt32, CColorGroup> iterator =
             mInternals->mColorGroups.getIterator();
         iterator.hasValue(); iterator.advance())
        groups.add(iterator.getItem());
    groups.sort([](const CColorGroup& group1, const CColorGroup& group2, void*) -> int {
        return compareUInt32(group1.getSortValue(), group2.getSortValue());
    });
    return groups;
}

CColorSet CColorRegistry::addFactoryColorSet(UInt32 factoryID)
{
    CColorSet colorSet(factoryID);
    mInternals->mFactoryColorSets.add(colorSet);
    return colorSet;
}

TNArray<CColorSet> CColorRegistry::getColorSets(bool includeFactoryColorSets) const
{
    TNArray<CColorSet> colorSets;
    if (includeFactoryColorSets)
        colorSets.addFrom(mInternals->mFactoryColorSets);
    colorSets.addFrom(mInternals->mPresets);
    return colorSets;
}

CColorSet CColorRegistry::getCurrentColorSet()
{
    if (!mInternals->mCurrentColorSet.hasValue()) {
        CColorSet current;
        if (!mInternals->mFactoryColorSets.isEmpty())
            current.setColorsFrom(mInternals->mFactoryColorSets.getFirst());
        else if (!mInternals->mPresets.isEmpty())
            current.setColorsFrom(mInternals->mPresets.getFirst());
        mInternals->mCurrentColorSet = current;
    }
    return *mInternals->mCurrentColorSet;
}

void CColorRegistry::setColor(UInt32 groupID, UInt32 colorID, const CColor& color)
{
    // The colour may be one held by the current set, which storing replaces: announce a copy.
    CColor announcedColor(color);
    getCurrentColorSet().setColor(groupID, colorID, announcedColor);
    saveToPreferences();

    CDictionary info;
    postColorChanged(info, groupID, colorID, announcedColor);
}

void CColorRegistry::setCurrentColorSet(const CColorSet& colorSet)
{
    CColorSet current = getCurrentColorSet();
    current.setColorsFrom(colorSet);
    saveToPreferences();

    const CColor& clear = *CColor::getNamedColor("clear");
    CDictionary info;
    TNArray<CColorGroup> groups = getColorGroups();
    for (UInt32 i = 0; i < groups.getCount(); i++) {
        const CColorGroup& group = groups.getAt(i);
        // A copy of the IDs: an observer may add to the group.
        TNumericArray<UInt32> colorIDs = group.getColorIDs();
        for (UInt32 j = 0; j < colorIDs.getCount(); j++) {
            UInt32 colorID = colorIDs.getAt(j);
            // Looked up for each post, and copied: an observer may change the current set.
            CColor color(getCurrentColorSet().getColor(group.getGroupID(), colorID, clear));
            postColorChanged(info, group.getGroupID(), colorID, color);
        }
    }
}

CColorSet CColorRegistry::addColorSet(const CString& name)
{
    CColorSet preset(name);
    preset.setColorsFrom(getCurrentColorSet());
    mInternals->mPresets.add(preset);
    saveToPreferences();
    return preset;
}

void CColorRegistry::updateColorSet(const CColorSet& preset)
{
    CColorSet(preset).setColorsFrom(getCurrentColorSet());
    saveToPreferences();
}

void CColorRegistry::removeColorSet(const CColorSet& colorSet)
{
    TOptional<UInt32> index = mInternals->mPresets.getIndexOfValue(colorSet);
    if (index.hasValue())
        mInternals->mPresets.removeAtIndex(*index);
    saveToPreferences();
}

TOptional<CColorSet> CColorRegistry::findColorSetMatchingCurrent()
{
    CColorSet current = getCurrentColorSet();
    for (const TNArray<CColorSet>* colorSets : {&mInternals->mFactoryColorSets, &mInternals->mPresets})
        for (UInt32 i = 0; i < colorSets->getCount(); i++)
            if (colorSets->getAt(i).hasSameColors(current))
                return colorSets->getAt(i);
    return TOptional<CColorSet>();
}

void CColorRegistry::addApplicationColors()
{
    CColorSet factorySet = addFactoryColorSet(kApplicationFactoryColorSetID);
    addColorGroup(kWindowColorGroupID, 0).addColorID(kWindowBackgroundColorID);
    factorySet.setColor(kWindowColorGroupID, kWindowBackgroundColorID,
                        CColor(CColor::kModelRGB, 0.5656f, 0.5656f, 0.5656f, 1.0f));
}

void CColorRegistry::saveToPreferences() const
{
    if (!mInternals->mPreferenceKey.hasValue())
        return;

    TNArray<CDictionary> presets;
    for (UInt32 i = 0; i < mInternals->mPresets.getCount(); i++)
        presets.add(mInternals->mPresets.getAt(i).getDictionary());
    CDictionary settings;
    settings.set(sPresetsKey, presets);
    if (mInternals->mCurrentColorSet.hasValue())
        settings.set(sCurrentColorSetKey, mInternals->mCurrentColorSet->getDictionary());
    CPreferences::setDictionary(SPref{mInternals->mPreferenceKey->c_str()}, settings);
}

void CColorRegistry::postColorChanged(CDictionary& info, UInt32 groupID, UInt32 colorID,
                                      const CColor& color) const
{
    info.set(mGroupIDKey, groupID);
    info.set(mColorIDKey, colorID);
    // A reference to the colour, not a copy: valid while the notification is delivered.
    info.set(mColorKey, CDictionary::ItemRef(const_cast<CColor*>(&color)));
    CNotificationCenter::getStandard().postNotification(mColorChangedNotificationName, this, &info);
}
