// A scratch folder with the media file registry holding one format alone, for the tests that identify, read
// or write a format's files through the registry; the whole registry again after each.
#pragma once

#include "../LogCapture.h"
#include "../TemporaryFolder.h"
#include "MediaFileRegistryRestore.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFileRegistry.h"

#include <string>

template <void (*registerFormat)()> class CSingleFormatFixture : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
        CMediaFileRegistry::resetForTesting();
        registerFormat();
        CLogCapture log;
        CMediaFileRegistry::startup();
    }
    void TearDown() override
    {
        restoreMediaFileRegistry();
        CTestFolderFixture::TearDown();
    }

    CFileX fileNamed(const std::string& name) const { return CFileX(CURLX(CString(pathOf(name)), false, 0)); }
};
