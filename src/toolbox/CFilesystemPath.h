// The location of a file or folder: a text plus the separator style it is written in. A path never
// touches the file system and never changes; every derived path (parent, appended component, added
// extension, resource-fork path) is a new value with the style of the path it was made from. The text is
// kept exactly as given: no normalisation, no removal of a trailing separator.
#pragma once

#include "toolbox/CArray.h"
#include "toolbox/CString.h"
#include "toolbox/Equatable.h"

class CFilesystemPathInternals;

class CFilesystemPath : public CHashable
{
public:
    enum EStyle : SInt32 {
        kStylePOSIX = 0,   // "/"
        kStyleWindows = 1, // "\"
        kStyleHFS = 2,     // ":"
    };

    CFilesystemPath(const CString& text, EStyle style = kStylePOSIX);
    CFilesystemPath(const CFilesystemPath& other);
    CFilesystemPath& operator=(const CFilesystemPath& other);
    ~CFilesystemPath() override;

    // The text with every separator of the path's own style replaced by the separator of the asked style.
    CString getString(EStyle style = kStylePOSIX) const;

    // The pieces between separators, empty ones included ("/a/b/" gives "", "a", "b", ""); none for the
    // empty path.
    TArray<CString> getComponents() const;
    CString getName() const;
    CString getExtension() const;
    CString getNameWithoutExtension() const;
    // The text up to its last separator ("/a/b" gives "/a", "/a" gives the empty path). A bare name,
    // which holds no separator, has the empty path as its parent.
    CFilesystemPath getParent() const;

    CFilesystemPath appendingComponent(const CString& name) const;
    CFilesystemPath appendingExtension(const CString& extension) const;
    CFilesystemPath getResourceForkPath() const;

    bool operator==(const CEquatable& other) const override
    {
        return *this == static_cast<const CFilesystemPath&>(other);
    }
    // Both texts in "/" style, compared non-literally and localized, case-sensitive.
    bool operator==(const CFilesystemPath& other) const;
    bool operator!=(const CFilesystemPath& other) const { return !(*this == other); }
    // The "/" style text, hashed as its UTF-8 bytes.
    void hashInto(CStringHasher& hasher) const override;

    // A file name made from any text: control characters (U+0000-U+001F), U+007F, ":" and "/" become "_",
    // and spaces too when asked; a name that would be "." or ".." has its dots replaced as well, so the
    // result always names an entry inside the folder it is appended to. The length is unchanged.
    static CString makeLegalName(const CString& name, bool replaceSpaces);

private:
    CFilesystemPathInternals* mInternals;
};
