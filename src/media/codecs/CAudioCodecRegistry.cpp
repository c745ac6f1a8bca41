#include "media/codecs/CAudioCodecRegistry.h"

#include "toolbox/CLogFile.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Made by the first registration and kept until the process ends; a plain pointer, so that nothing runs
// before main.
std::vector<CAudioCodecInfo>* sCodecInfos = nullptr;

std::vector<CAudioCodecInfo>& sGetCodecInfos()
{
    if (sCodecInfos == nullptr)
        sCodecInfos = new std::vector<CAudioCodecInfo>;
    return *sCodecInfos;
}

const CAudioCodecInfo* sFindFirst(UInt32 codecID)
{
    for (const CAudioCodecInfo& info : sGetCodecInfos())
        if (info.mCodecID == codecID)
            return &info;
    return nullptr;
}

// The ID's characters up to the first zero byte, quoted. The IDs made of a WAVE format tag hold zero
// bytes ('ms' 00 11), and the padded form of CString::forOSType ('  ms') would not show which tag was asked
// for; that form stays as it is, since it is also the stored key of item IDs.
CString sQuotedCodecID(UInt32 codecID)
{
    std::string text = "'";
    for (int shift = 24; shift >= 0; shift -= 8) {
        char character = char(codecID >> shift);
        if (character == 0)
            break;
        text += character;
    }
    // Mac Roman, as the formatted form reads its bytes: any byte is a character.
    return CString(text + "'", CString::kEncodingMacRoman);
}

// A plain log line: a file whose codec this program lacks is no fault of the program, and the warning
// channel may raise alerts.
CString sUnknownCodecName(UInt32 codecID)
{
    logMessage(CString("CAudioCodecRegistry - Unknown codecID: ") + sQuotedCodecID(codecID));
    return CString("Unknown Audio Codec");
}

} // namespace

//----------------------------------------------------------------------------------------------------------------------
// Registration

void CAudioCodecRegistry::registerCodec(UInt32 codecID, const CString& name, AudioCodecCreateProc createProc,
                                        AudioCodecStartupProc startupProc,
                                        AudioCodecEncodingSettingsSetupProc setupProc)
{
    if (sFindFirst(codecID) == nullptr)
        sGetCodecInfos().push_back({codecID, name, name, createProc, createProc, setupProc});
    if (startupProc != nullptr)
        startupProc();
}

void CAudioCodecRegistry::registerDecoder(UInt32 codecID, const CString& name,
                                          AudioCodecCreateProc createProc, AudioCodecStartupProc startupProc)
{
    std::vector<CAudioCodecInfo>& infos = sGetCodecInfos();
    auto info = std::find_if(infos.begin(), infos.end(), [&](const CAudioCodecInfo& info) {
        return (info.mCodecID == codecID) && (info.mCreateDecoderProc == nullptr);
    });
    if (info != infos.end())
        info->mCreateDecoderProc = createProc;
    else
        infos.push_back({codecID, name, CString(), createProc, nullptr, nullptr});
    if (startupProc != nullptr)
        startupProc();
}

void CAudioCodecRegistry::registerEncoder(UInt32 codecID, const CString& name,
                                          AudioCodecCreateProc createProc, AudioCodecStartupProc startupProc,
                                          AudioCodecEncodingSettingsSetupProc setupProc)
{
    std::vector<CAudioCodecInfo>& infos = sGetCodecInfos();
    auto info = std::find_if(infos.begin(), infos.end(), [&](const CAudioCodecInfo& info) {
        return (info.mCodecID == codecID) && (info.mCreateEncoderProc == nullptr);
    });
    if (info != infos.end()) {
        info->mEncoderName = name;
        info->mCreateEncoderProc = createProc;
        info->mSetupEncodingSettingsProc = setupProc;
    } else
        infos.push_back({codecID, CString(), name, nullptr, createProc, setupProc});
    if (startupProc != nullptr)
        startupProc();
}

//----------------------------------------------------------------------------------------------------------------------
// Creation

std::unique_ptr<CAudioCodec> CAudioCodecRegistry::createDecoder(UInt32 codecID)
{
    const CAudioCodecInfo* info = sFindFirst(codecID);
    if ((info == nullptr) || (info->mCreateDecoderProc == nullptr))
        return nullptr;
    return std::unique_ptr<CAudioCodec>(info->mCreateDecoderProc(codecID));
}

std::unique_ptr<CAudioCodec> CAudioCodecRegistry::createEncoder(UInt32 codecID)
{
    const CAudioCodecInfo* info = sFindFirst(codecID);
    if ((info == nullptr) || (info->mCreateEncoderProc == nullptr))
        return nullptr;
    return std::unique_ptr<CAudioCodec>(info->mCreateEncoderProc(codecID));
}

std::unique_ptr<CAudioCodecEncodingSettings> CAudioCodecRegistry::createEncodingSettings(UInt32 codecID)
{
    const CAudioCodecInfo* info = sFindFirst(codecID);
    if ((info == nullptr) || (info->mSetupEncodingSettingsProc == nullptr))
        return nullptr;
    auto settings = std::make_unique<CAudioCodecEncodingSettings>();
    settings->mCodecID = codecID;
    settings->mName = info->mEncoderName;
    info->mSetupEncodingSettingsProc(*settings);
    return settings;
}

//----------------------------------------------------------------------------------------------------------------------
// Names

CString CAudioCodecRegistry::getDecoderNameForID(UInt32 codecID)
{
    for (const CAudioCodecInfo& info : sGetCodecInfos())
        if ((info.mCodecID == codecID) && (info.mCreateDecoderProc != nullptr))
            return info.mDecoderName;
    return sUnknownCodecName(codecID);
}

CString CAudioCodecRegistry::getEncoderNameForID(UInt32 codecID)
{
    for (const CAudioCodecInfo& info : sGetCodecInfos())
        if ((info.mCodecID == codecID) && (info.mCreateEncoderProc != nullptr))
            return info.mEncoderName;
    return sUnknownCodecName(codecID);
}

std::vector<UInt32> CAudioCodecRegistry::getCodecIDs()
{
    std::vector<UInt32> codecIDs;
    for (const CAudioCodecInfo& info : sGetCodecInfos())
        codecIDs.push_back(info.mCodecID);
    return codecIDs;
}
