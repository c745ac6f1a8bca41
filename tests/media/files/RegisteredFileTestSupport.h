// What the tests of the chunked file types (AIFF, WAVE) share: a fixture that starts the media layer with
// one file type alone and identifies and reads files through the media file registry, and peer tools run
// from the shell.
#pragma once

#include "../../LogCapture.h"
#include "../../TemporaryFolder.h"
#include "../MediaFileRegistryRestore.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "media/CAudioData.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFile.h"
#include "media/files/CMediaFileRegistry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace mediatest {

// Runs the command with a shell; its standard output and error. A failing command fails the test.
inline std::string run(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, count);
        EXPECT_EQ(::pclose(pipe), 0) << command << "\n" << output;
    } else
        ADD_FAILURE() << "could not run " << command;
    return output;
}

} // namespace mediatest

// What identification gave for one file.
struct SIdentifiedFile
{
    bool mRecognised = false;
    std::unique_ptr<CFileMediaInfo> mInfo = std::make_unique<CFileMediaInfo>(nullptr);
    CMediaFileMetadata mMetadata;
    std::string mLog;

    CAudioTrackMediaInfo& track() const { return *mInfo->getAudioTrackMediaInfoAtIndex(0); }
};

// The media layer with only the file type that registerFileType registers; every file type again after each
// test.
template <void (*registerFileType)()> class TRegisteredFileFixture : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        CLogCapture log;
        startupMediaLayer();
        CMediaFileRegistry::resetForTesting();
        registerFileType();
        CMediaFileRegistry::startup();
        log.take();
    }
    void TearDown() override
    {
        restoreMediaFileRegistry();
        CTestFolderFixture::TearDown();
    }

    CFileX fileAt(const std::string& name) const { return CFileX(CURLX(CString(pathOf(name)), false, 0)); }

    SIdentifiedFile identify(const std::string& name) const
    {
        SIdentifiedFile result;
        CFileX file = fileAt(name);
        CLogCapture log;
        result.mRecognised = CMediaFileRegistry::canIDFile(&file, result.mInfo.get(), &result.mMetadata);
        result.mLog = log.take();
        return result;
    }

    // Every byte the reader delivers in its first decoding format, read in buffers of the size given.
    std::string readAll(const std::string& name, const SIdentifiedFile& identified,
                        UInt32 capacity = 4000) const
    {
        CFileX file = fileAt(name);
        CFileMediaInfo info(nullptr);
        info = *identified.mInfo;
        std::unique_ptr<CMediaFile> reader = CMediaFileRegistry::createReadMediaFile(&file, &info);
        EXPECT_TRUE(reader);
        if (!reader)
            return std::string();
        EXPECT_EQ(reader->prepareForRead(), kNoError);
        TPtrArray<CAudioTrackMediaInfo*> formats = reader->getDecodingAudioTrackMediaInfos(0);
        EXPECT_GE(formats.getCount(), 1u);
        if (formats.getCount() == 0)
            return std::string();
        reader->setDecodingAudioTrackMediaInfo(0, *formats[0]);
        std::string bytes;
        CAudioData data(capacity);
        ResultCode result;
        const SAudioReadPosition next{SAudioReadPosition::kModeContinue, CTimeInfo()};
        while ((result = reader->readAudioData(0, &data, next)) == kNoError)
            bytes.append(static_cast<const char*>(data.getBytes()), data.getUsedByteCount());
        EXPECT_EQ(result, kEndOfDataError);
        return bytes;
    }
};
