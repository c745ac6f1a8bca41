/*
 * Keeps a path as one unchanging text with its separator style and works out the rest from that
 * text on demand. Name, extension, parent and resource-fork path start from the components that
 * sSplit cuts at the style's separator, while the appending methods join texts. Copies share one
 * reference-counted internals object. Equality and hashing convert to the "/" style first, so the
 * style a path was written in makes no difference to them.
 */
#include "toolbox/CFilesystemPath.h"

#include "toolbox/Assertion.h"
#include "toolbox/ReferenceCountable.h"

#include <string>

// Internals are written only while they are made, so they are shared and never copied.
class CFilesystemPathInternals : public TReferenceCountable<CFilesystemPathInternals>
{
public:
    CFilesystemPathInternals(const CString& text, CFilesystemPath::EStyle style) : mText(text), mStyle(style)
    {
    }

    CString mText;
    CFilesystemPath::EStyle mStyle;
};

namespace {

const UniChar kDot = u'.';

// Splitting compares single code units while joining needs texts, hence this twin of sSeparator. A
// new style must be added to both with the same character.
UniChar sSeparatorUnit(CFilesystemPath::EStyle style)
{
    switch (style) {
    case CFilesystemPath::kStylePOSIX:
        return u'/';
    case CFilesystemPath::kStyleWindows:
        return u'\\';
    case CFilesystemPath::kStyleHFS:
        return u':';
    }
    AssertFailIfNamed(true, "sSeparatorUnit");
    return u'/';
}

// The separator texts, made once on first use.
const CString& sSeparator(CFilesystemPath::EStyle style)
{
    static const CString sPOSIX("/");
    static const CString sWindows("\\");
    static const CString sHFS(":");
    switch (style) {
    case CFilesystemPath::kStylePOSIX:
        return sPOSIX;
    case CFilesystemPath::kStyleWindows:
        return sWindows;
    case CFilesystemPath::kStyleHFS:
        return sHFS;
    }
    AssertFailIfNamed(true, "sSeparator");
    return sPOSIX;
}

CString sMake(const std::u16string& units)
{
    return CString(reinterpret_cast<const UInt16*>(units.data()), UInt32(units.size()),
                   CString::kEncodingUTF16);
}

// Splits at every occurrence of one code unit, keeping empty pieces; the empty text gives no pieces.
TArray<CString> sSplit(const CString& text, UniChar separator)
{
    TArray<CString> pieces;
    UInt32 length = text.getLength();
    if (length == 0)
        return pieces;
    const UniChar* units = text.getUnicodeChars();
    UInt32 start = 0;
    // i runs one past the last unit so that the final piece is closed too; testing for the end
    // first keeps units[length] from being read. "a//b" gives "a" (0, 1), "" (2, 0) and "b" (3,
    // 1): one piece more than there are separators.
    for (UInt32 i = 0; i <= length; i++)
        if ((i == length) || (units[i] == separator)) {
            pieces.add(text.getSubString(start, i - start));
            start = i + 1;
        }
    return pieces;
}

} // namespace

CFilesystemPath::CFilesystemPath(const CString& text, EStyle style)
    : mInternals(new CFilesystemPathInternals(text, style))
{
}

CFilesystemPath::CFilesystemPath(const CFilesystemPath& other)
    : CHashable(), mInternals(other.mInternals->addReference())
{
}

CFilesystemPath& CFilesystemPath::operator=(const CFilesystemPath& other)
{
    // Taking the new reference before dropping the old one keeps self-assignment from freeing the
    // internals still in use.
    CFilesystemPathInternals* internals = other.mInternals->addReference();
    mInternals->removeReference();
    mInternals = internals;
    return *this;
}

CFilesystemPath::~CFilesystemPath()
{
    mInternals->removeReference();
}

CString CFilesystemPath::getString(EStyle style) const
{
    if (style == mInternals->mStyle)
        return mInternals->mText;
    return mInternals->mText.replacingSubStrings(sSeparator(mInternals->mStyle), sSeparator(style));
}

TArray<CString> CFilesystemPath::getComponents() const
{
    return sSplit(mInternals->mText, sSeparatorUnit(mInternals->mStyle));
}

CString CFilesystemPath::getName() const
{
    // A trailing separator leaves an empty last component, so "/a/b/" has an empty name.
    TArray<CString> components = getComponents();
    return components.isEmpty() ? CString() : components.getLastItem();
}

CString CFilesystemPath::getExtension() const
{
    // A leading dot splits like any other: "a.tar.gz" gives "gz" and ".profile" gives "profile".
    TArray<CString> pieces = sSplit(getName(), kDot);
    return (pieces.getCount() < 2) ? CString() : pieces.getLastItem();
}

CString CFilesystemPath::getNameWithoutExtension() const
{
    CString name = getName();
    TArray<CString> pieces = sSplit(name, kDot);
    if (pieces.getCount() < 2)
        return name;
    // The 1 is the dot: "a.tar.gz" has 8 units, less 2 for "gz" and 1 leaves the first 5, "a.tar".
    // Nothing is left of ".profile".
    return name.getSubString(0, name.getLength() - pieces.getLastItem().getLength() - 1);
}

CFilesystemPath CFilesystemPath::getParent() const
{
    TArray<CString> components = getComponents();
    if (components.getCount() < 2)
        return CFilesystemPath(CString(), mInternals->mStyle);
    const CString& text = mInternals->mText;
    // After a trailing separator the last component is empty, so only that separator goes: "/a/b/"
    // keeps 5 - 0 - 1 = 4 units, "/a/b".
    return CFilesystemPath(text.getSubString(0, text.getLength() - components.getLastItem().getLength() - 1),
                           mInternals->mStyle);
}

CFilesystemPath CFilesystemPath::appendingComponent(const CString& name) const
{
    // The separator is added unconditionally: "b" appended to the empty path gives "/b", and to
    // "/a/" gives "/a//b".
    return CFilesystemPath(mInternals->mText + sSeparator(mInternals->mStyle) + name, mInternals->mStyle);
}

CFilesystemPath CFilesystemPath::appendingExtension(const CString& extension) const
{
    return CFilesystemPath(mInternals->mText + CString::mPeriod + extension, mInternals->mStyle);
}

CFilesystemPath CFilesystemPath::getResourceForkPath() const
{
    static const CString sNamedFork("..namedfork");
    static const CString sResourceFork("rsrc");

    TArray<CString> components = getComponents();
    UInt32 count = components.getCount();
    if (count == 0)
        return CFilesystemPath(CString(), mInternals->mStyle);
    // A path already ending in the fork suffix is returned as it is, so asking twice adds it once.
    // The count test comes first: it demands something in front of the two components and keeps
    // both indices in range.
    if ((count > 2) && components[count - 2].equals(sNamedFork, CString::kCompareFlagsNone) &&
        components[count - 1].equals(sResourceFork, CString::kCompareFlagsNone))
        return *this;
    const CString& separator = sSeparator(mInternals->mStyle);
    return CFilesystemPath(mInternals->mText + separator + sNamedFork + separator + sResourceFork,
                           mInternals->mStyle);
}

bool CFilesystemPath::operator==(const CFilesystemPath& other) const
{
    return getString(kStylePOSIX).equals(other.getString(kStylePOSIX), CString::kCompareFlagsDefault);
}

void CFilesystemPath::hashInto(CStringHasher& hasher) const
{
    getString(kStylePOSIX).hashInto(hasher);
}

CString CFilesystemPath::makeLegalName(const CString& name, bool replaceSpaces)
{
    const UniChar* units = name.getUnicodeChars();
    std::u16string legal(units, units + name.getLength());
    // The replaced units are all below 0x80, so half of a surrogate pair is never touched. "a/b:c"
    // becomes "a_b_c".
    for (UniChar& unit : legal)
        if ((unit < 0x20) || (unit == 0x7F) || (unit == u':') || (unit == u'/') ||
            (replaceSpaces && (unit == u' ')))
            unit = u'_';

    // "." and ".." name the folder itself and its parent, never a new entry.
    if ((legal == u".") || (legal == u".."))
        legal.assign(legal.size(), u'_');
    return sMake(legal);
}
