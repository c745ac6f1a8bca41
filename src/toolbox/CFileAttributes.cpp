// The attributes of a file beyond its POSIX mode: hidden flag, dates, link test and comment.
#include "toolbox/CFile.h"

#include "platform/FileAttributes.h"
#include "toolbox/CLogFile.h"
#include "toolbox/PathReports.h"

#include <cstdio>
#include <cstring>

namespace {

// The result owns its bytes. Callers take c_str() of this temporary, which stays valid only until
// the end of the full expression, so the pointer must not be kept after the call it is passed to.
std::string sPOSIXPath(const CFile& file)
{
    return file.getPath().getString(CFilesystemPath::kStylePOSIX).getUTF8String();
}

} // namespace

bool CFile::isHidden() const
{
    // Goes by the name alone: ".profile" counts as hidden whether or not such a file exists.
    return getName().hasPrefix(CString("."));
}

Float64 CFile::getCreationDate() const
{
    double date;
    int error;
    // date is read only after a success. A failure is logged and gives 0.0, which a caller can't
    // tell from a real date of that value.
    if (!platform::getCreationDate(sPOSIXPath(*this).c_str(), date, error)) {
        ReportPathError(*this, makePOSIXResultCode(error), "getting creation date");
        return 0.0;
    }
    return date;
}

Float64 CFile::getModificationDate() const
{
    double date;
    int error;
    if (!platform::getModificationDate(sPOSIXPath(*this).c_str(), date, error)) {
        ReportPathError(*this, makePOSIXResultCode(error), "getting modification date");
        return 0.0;
    }
    return date;
}

bool CFile::isAlias() const
{
    return platform::isSymbolicLink(sPOSIXPath(*this).c_str());
}

CString CFile::getFinderComment() const
{
    return CString(platform::getComment(sPOSIXPath(*this).c_str()));
}

ResultCode CFile::setFinderComment(const CString& comment) const
{
    std::string path = sPOSIXPath(*this);
    int error;
    if (!platform::setComment(path.c_str(), comment.getUTF8String(), error)) {
        std::fprintf(stderr, "%s: %s(), line %d: Error when setting file comment: %s (%s)\n", __FILE__,
                     __func__, __LINE__, std::strerror(error), path.c_str());
        std::fflush(stderr);
        // Whatever the cause, the caller gets this one code; the system's text goes to stderr
        // only.
        return kParamError;
    }
    return kNoError;
}
