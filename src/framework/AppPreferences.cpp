/*
 * Reads and writes whole arrays and dictionaries of a preferences domain as document containers.
 * Both getters go through sCopyValue, which synchronises a named domain, copies the stored value
 * and filters it by type; they then wrap that value in a platform-backed container. Both setters
 * convert the container into a platform value and hand its ownership to sStoreValue, which stores
 * it and leaves the moment of writing the file to CPreferences' batches.
 */
#include "framework/AppPreferences.h"

#include "framework/CDictionaryCFImplementation.h"
#include "platform/PreferencesDomain.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CPreferences.h"

#include <sys/stat.h>

using platform::CPLArray;
using platform::CPLDictionary;
using platform::CPLValue;
using platform::EPLType;
using platform::TPLRef;

static std::u16string sKeyText(const char* keyString)
{
    CString key(keyString);
    return std::u16string(key.getUnicodeChars(), key.getLength());
}

// Synchronises a domain and reports a failure, naming the domain's file.
static void sSynchronize(const std::string& applicationID)
{
    // A failure is only logged: sCopyValue goes on and reads whatever the domain holds.
    ResultCode result = platform::synchronizePreferences(applicationID);
    if (result != kNoError) {
        LogErrorCode(result, "synchronizing preferences");
        logError(CString("    File: ") + CString(platform::getPreferencesFilePath(applicationID)));
    }
}

static TPLRef<CPLValue> sCopyValue(const SPref& pref, const CString& applicationID, EPLType type)
{
    if (pref.mKeyString == nullptr)
        return TPLRef<CPLValue>();
    std::string domain = applicationID.getUTF8String();
    if (!domain.empty())
        sSynchronize(domain);
    TPLRef<CPLValue> value =
        TPLRef<CPLValue>::adopt(platform::copyPreferencesValue(sKeyText(pref.mKeyString), domain));
    // A value of another type counts as absent, so a string found where an array is wanted reads
    // as null. The static casts in the two getters rely on this check.
    return (value && (value->getType() == type)) ? value : TPLRef<CPLValue>();
}

static void sStoreValue(const SPref& pref, CPLValue* value)
{
    // Adopted before the key is checked, so that the value is released on every way out.
    TPLRef<CPLValue> held = TPLRef<CPLValue>::adopt(value);
    if (pref.mKeyString == nullptr)
        return;
    if (!platform::setPreferencesValue(sKeyText(pref.mKeyString), held.get(), std::string())) {
        LogError(CString("Could not store the value of ") + CString(pref.mKeyString), "setting preference");
        return;
    }
    // Made durable as CPreferences' own writes are: at once, or at the end of the open batch, so that a
    // batch of settings (the preferences window's OK) writes its file once.
    CPreferences::beginChanges();
    CPreferences::endChanges();
}

CArrayX getAppArrayValue(const SPref& pref, const CString& applicationID)
{
    TPLRef<CPLValue> value = sCopyValue(pref, applicationID, EPLType::kArray);
    if (!value)
        return CArrayX();
    SInt32 itemType = CArrayX::kItemTypeRaw;
    // Built in a statement of its own, so that itemType is read for the array only after this
    // constructor has had it; the arguments of a single call have no fixed order.
    CArrayImplementation* implementation =
        new CArrayCFImplementation(static_cast<const CPLArray*>(value.get()), 2, itemType);
    return CArrayX(implementation, itemType);
}

CDictionaryX getAppDictionaryValue(const SPref& pref, const CString& applicationID)
{
    TPLRef<CPLValue> value = sCopyValue(pref, applicationID, EPLType::kDictionary);
    if (!value)
        return CDictionaryX();
    return CDictionaryX(new CDictionaryCFImplementation(static_cast<const CPLDictionary*>(value.get())));
}

void setAppArrayValue(const SPref& pref, const CArrayX& array)
{
    // Tested here as well as in sStoreValue, so that no array is converted for a null key.
    if (pref.mKeyString != nullptr)
        sStoreValue(pref, CArrayCFImplementation::copyPlatformArray(array));
}

void setAppDictionaryValue(const SPref& pref, const CDictionaryX& dictionary)
{
    if (pref.mKeyString != nullptr)
        sStoreValue(pref, CDictionaryCFImplementation::copyPlatformDictionary(dictionary));
}

CFileX getPreferencesFile()
{
    struct stat status;
    // stat follows symbolic links, so a link to a folder passes. Only the folder is tested; the
    // preferences file itself may not exist yet.
    if ((::stat(platform::getPreferencesFolderPath().c_str(), &status) != 0) || !S_ISDIR(status.st_mode))
        return CFileX::getPlaceholderFile();
    return CFileX(
        CURLX(CString(platform::getPreferencesFilePath(std::string())), false, CURLX::kPathStylePOSIX));
}
