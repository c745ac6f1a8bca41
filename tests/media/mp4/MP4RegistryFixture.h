// A test folder with the media registry able to read and write MPEG-4 files.
#pragma once

#include "../../LogCapture.h"
#include "../../TemporaryFolder.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/mp4/CMP4MediaFile.h"

// Brings the MPEG-4 file type back where another test of the program emptied the registry.
inline void ensureMP4FileTypeRegistered()
{
    startupMediaLayer();
    if (CMediaFileRegistry::getWriteFileInfoForType(kMP4FileType) == nullptr) {
        registerMP4FileType();
        CLogCapture log;
        CMediaFileRegistry::startup();
    }
}

class CMP4RegistryFixture : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        ensureMP4FileTypeRegistered();
    }
};
