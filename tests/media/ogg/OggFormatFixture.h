// A scratch folder with the media file registry holding the Ogg format alone (other tests of the program
// empty it), for the tests that identify, read or write Ogg files through the registry.
#pragma once

#include "../../LogCapture.h"
#include "../../TemporaryFolder.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/ogg/COggMediaFile.h"

#include <string>

class COggFormatFixture : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
        CMediaFileRegistry::resetForTesting();
        COggMediaFile::registerFileType();
        CLogCapture log;
        CMediaFileRegistry::startup();
    }
    void TearDown() override
    {
        CMediaFileRegistry::resetForTesting();
        CTestFolderFixture::TearDown();
    }

    CFileX fileNamed(const std::string& name) const { return CFileX(CURLX(CString(pathOf(name)), false, 0)); }
};
