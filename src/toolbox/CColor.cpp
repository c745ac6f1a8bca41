#include "toolbox/CColor.h"

#include "toolbox/CDictionary.h"
#include "toolbox/CString.h"

#include <cmath>
#include <cstdlib>
#include <vector>

class CColorInternals
{
public:
    Float32 mR = 0.0f;
    Float32 mG = 0.0f;
    Float32 mB = 0.0f;
    Float32 mH = 0.0f;
    Float32 mS = 1.0f;
    Float32 mV = 0.0f;
    Float32 mA = 1.0f;
};

// Construction

CColor::CColor() : mInternals(new CColorInternals) {}

CColor::CColor(const CColor& other) : mInternals(new CColorInternals(*other.mInternals)) {}

CColor::CColor(Model model, Float32 component1, Float32 component2, Float32 component3, Float32 alpha)
    : mInternals(new CColorInternals)
{
    mInternals->mA = alpha;
    if (model == kModelHSV) {
        mInternals->mH = component1;
        mInternals->mS = component2;
        mInternals->mV = component3;
        updateRGBFromHSV();
    } else {
        mInternals->mR = component1;
        mInternals->mG = component2;
        mInternals->mB = component3;
        updateHSVFromRGB();
    }
}

CColor::CColor(Model model, UInt8 component1, UInt8 component2, UInt8 component3, UInt8 alpha)
    : CColor(model, Float32(component1 / 255.0), Float32(component2 / 255.0), Float32(component3 / 255.0),
             Float32(alpha / 255.0))
{
    if (model == kModelHSV) {
        // An 8-bit hue spans the whole circle.
        mInternals->mH = Float32(component1 * 360.0 / 255.0);
        updateRGBFromHSV();
    }
}

// The value of up to count hexadecimal characters read by the C library: parsing stops at the first
// character that is no digit, and only the low 8 bits are kept.
static UInt32 sHexGroup(const UniChar* characters, UInt32 length, UInt32 offset, UInt32 count)
{
    char group[3] = {0, 0, 0};
    for (UInt32 i = 0; (i < count) && (offset + i < length); i++) {
        UniChar character = characters[offset + i];
        group[i] = ((character > 0) && (character < 128)) ? char(character) : '?';
    }
    return UInt32(std::strtoul(group, nullptr, 16)) & 0xFF;
}

CColor::CColor(const CString& hexString) : mInternals(new CColorInternals)
{
    const UniChar* characters = hexString.getUnicodeChars();
    UInt32 length = hexString.getLength();
    if ((length > 0) && (characters[0] == u'#')) {
        characters++;
        length--;
    }

    CColorInternals& c = *mInternals;
    if (length == 3) {
        c.mR = Float32(sHexGroup(characters, length, 0, 1) * 17 / 255.0);
        c.mG = Float32(sHexGroup(characters, length, 1, 1) * 17 / 255.0);
        c.mB = Float32(sHexGroup(characters, length, 2, 1) * 17 / 255.0);
        c.mA = 1.0f;
    } else if (length == 6) {
        c.mR = Float32(sHexGroup(characters, length, 0, 2) / 255.0);
        c.mG = Float32(sHexGroup(characters, length, 2, 2) / 255.0);
        c.mB = Float32(sHexGroup(characters, length, 4, 2) / 255.0);
        c.mA = 1.0f;
    } else {
        // A group lying wholly past the end of the text reads as 0.
        c.mR = Float32(sHexGroup(characters, length, 0, 2) / 255.0);
        c.mG = Float32(sHexGroup(characters, length, 2, 2) / 255.0);
        c.mB = Float32(sHexGroup(characters, length, 4, 2) / 255.0);
        c.mA = Float32(sHexGroup(characters, length, 6, 2) / 255.0);
    }
    updateHSVFromRGB();
}

namespace {

// The keys of the dictionary form, made once and kept until the process ends.
struct SColorKeys
{
    CString mR{"r"};
    CString mG{"g"};
    CString mB{"b"};
    CString mH{"h"};
    CString mS{"s"};
    CString mV{"v"};
    CString mA{"a"};
};

const SColorKeys& sGetKeys()
{
    static const SColorKeys* sKeys = new SColorKeys;
    return *sKeys;
}

} // namespace

CColor::CColor(const CDictionary& dictionary) : mInternals(new CColorInternals)
{
    const SColorKeys& keys = sGetKeys();
    CColorInternals& c = *mInternals;
    c.mR = dictionary.getFloat32(keys.mR, 0.0f);
    c.mG = dictionary.getFloat32(keys.mG, 0.0f);
    c.mB = dictionary.getFloat32(keys.mB, 0.0f);
    c.mH = dictionary.getFloat32(keys.mH, 0.0f);
    c.mS = dictionary.getFloat32(keys.mS, 0.0f);
    c.mV = dictionary.getFloat32(keys.mV, 0.0f);
    c.mA = dictionary.getFloat32(keys.mA, 0.0f);
}

CColor::~CColor()
{
    delete mInternals;
}

CColor& CColor::operator=(const CColor& other)
{
    if (this != &other)
        *mInternals = *other.mInternals;
    return *this;
}

// Comparison and arithmetic

bool CColor::operator==(const CColor& other) const
{
    const CColorInternals& a = *mInternals;
    const CColorInternals& b = *other.mInternals;
    return (a.mR == b.mR) && (a.mG == b.mG) && (a.mB == b.mB) && (a.mH == b.mH) && (a.mS == b.mS) &&
           (a.mV == b.mV) && (a.mA == b.mA);
}

CColor CColor::operator+(const CColor& other) const
{
    const CColorInternals& a = *mInternals;
    const CColorInternals& b = *other.mInternals;
    return CColor(kModelRGB, a.mR + b.mR, a.mG + b.mG, a.mB + b.mB, a.mA + b.mA);
}

CColor CColor::transformedRGBA(const SColorTransform& transform) const
{
    CColor color(*this);
    color.transformRGBA(transform);
    return color;
}

CColor CColor::transformedHSVA(const SColorTransform& transform) const
{
    CColor color(*this);
    color.transformHSVA(transform);
    return color;
}

CColor& CColor::transformRGBA(const SColorTransform& transform)
{
    CColorInternals& c = *mInternals;
    c.mR = c.mR * transform.mMultiplier1 + transform.mAddend1;
    c.mG = c.mG * transform.mMultiplier2 + transform.mAddend2;
    c.mB = c.mB * transform.mMultiplier3 + transform.mAddend3;
    c.mA = c.mA * transform.mAlphaMultiplier + transform.mAlphaAddend;
    updateHSVFromRGB();
    return *this;
}

CColor& CColor::transformHSVA(const SColorTransform& transform)
{
    CColorInternals& c = *mInternals;
    c.mH = c.mH * transform.mMultiplier1 + transform.mAddend1;
    c.mS = c.mS * transform.mMultiplier2 + transform.mAddend2;
    c.mV = c.mV * transform.mMultiplier3 + transform.mAddend3;
    c.mA = c.mA * transform.mAlphaMultiplier + transform.mAlphaAddend;
    updateRGBFromHSV();
    return *this;
}

// Components

Float32 CColor::getRed() const
{
    return mInternals->mR;
}
Float32 CColor::getGreen() const
{
    return mInternals->mG;
}
Float32 CColor::getBlue() const
{
    return mInternals->mB;
}
Float32 CColor::getHue() const
{
    return mInternals->mH;
}
Float32 CColor::getSaturation() const
{
    return mInternals->mS;
}
Float32 CColor::getValue() const
{
    return mInternals->mV;
}
Float32 CColor::getAlpha() const
{
    return mInternals->mA;
}

// Conversions

CDictionary CColor::getDictionary() const
{
    const SColorKeys& keys = sGetKeys();
    const CColorInternals& c = *mInternals;
    CDictionary dictionary;
    dictionary.set(keys.mR, c.mR);
    dictionary.set(keys.mG, c.mG);
    dictionary.set(keys.mB, c.mB);
    dictionary.set(keys.mH, c.mH);
    dictionary.set(keys.mS, c.mS);
    dictionary.set(keys.mV, c.mV);
    dictionary.set(keys.mA, c.mA);
    return dictionary;
}

CString CColor::getDescription() const
{
    const CColorInternals& c = *mInternals;
    return CString::withFormat("r: %*.*f, g: %*.*f, b: %*.*f, h: %*.*f, s: %*.*f, v: %*.*f, a: %*.*f", 5, 3,
                               double(c.mR), 5, 3, double(c.mG), 5, 3, double(c.mB), 5, 3, double(c.mH), 5, 3,
                               double(c.mS), 5, 3, double(c.mV), 5, 3, double(c.mA));
}

// The two models

void CColor::updateHSVFromRGB()
{
    CColorInternals& c = *mInternals;
    Float32 max = c.mR;
    if (c.mG > max)
        max = c.mG;
    if (c.mB > max)
        max = c.mB;
    Float32 min = c.mR;
    if (c.mG < min)
        min = c.mG;
    if (c.mB < min)
        min = c.mB;
    c.mV = max;
    if (max == min) {
        c.mH = 0.0f;
        c.mS = 0.0f;
        return;
    }

    Float32 delta = max - min;
    c.mS = delta / max;
    Float32 x;
    if (c.mR == max)
        x = (c.mG - c.mB) / delta;
    else if (c.mG == max)
        x = (c.mB - c.mR) / delta + 2.0f;
    else
        x = (c.mR - c.mG) / delta + 4.0f;
    c.mH = x * 60.0f;
    if (c.mH < 0.0f)
        c.mH += 360.0f;
}

void CColor::updateRGBFromHSV()
{
    CColorInternals& c = *mInternals;
    if (c.mS == 0.0f) {
        c.mR = c.mG = c.mB = c.mV;
        return;
    }

    Float32 x = c.mH / 60.0f;
    if (x == 6.0f)
        x = 0.0f;
    Float32 i = std::floor(x);
    Float32 f = x - i;
    Float32 p = c.mV * (1.0f - c.mS);
    Float32 q = c.mV * (1.0f - c.mS * f);
    Float32 t = c.mV * (1.0f - (1.0f - f) * c.mS);
    // Hues outside 0-360 (and NaN) fall to the last sector.
    int sector = ((i >= 0.0f) && (i <= 4.0f)) ? int(i) : 5;
    switch (sector) {
    case 0:
        c.mR = c.mV, c.mG = t, c.mB = p;
        break;
    case 1:
        c.mR = q, c.mG = c.mV, c.mB = p;
        break;
    case 2:
        c.mR = p, c.mG = c.mV, c.mB = t;
        break;
    case 3:
        c.mR = p, c.mG = q, c.mB = c.mV;
        break;
    case 4:
        c.mR = t, c.mG = p, c.mB = c.mV;
        break;
    default:
        c.mR = c.mV, c.mG = p, c.mB = q;
        break;
    }
}

// Named colours

namespace {

struct SNamedColorValue
{
    const char* mName;
    UInt8 mRed;
    UInt8 mGreen;
    UInt8 mBlue;
};

// The CSS 3 extended colour keywords in alphabetical order; "clear" goes in front of them.
const SNamedColorValue sNamedColorValues[] = {
    {"aliceblue", 240, 248, 255},
    {"antiquewhite", 250, 235, 215},
    {"aqua", 0, 255, 255},
    {"aquamarine", 127, 255, 212},
    {"azure", 240, 255, 255},
    {"beige", 245, 245, 220},
    {"bisque", 255, 228, 196},
    {"black", 0, 0, 0},
    {"blanchedalmond", 255, 235, 205},
    {"blue", 0, 0, 255},
    {"blueviolet", 138, 43, 226},
    {"brown", 165, 42, 42},
    {"burlywood", 222, 184, 135},
    {"cadetblue", 95, 158, 160},
    {"chartreuse", 127, 255, 0},
    {"chocolate", 210, 105, 30},
    {"coral", 255, 127, 80},
    {"cornflowerblue", 100, 149, 237},
    {"cornsilk", 255, 248, 220},
    {"crimson", 220, 20, 60},
    {"cyan", 0, 255, 255},
    {"darkblue", 0, 0, 139},
    {"darkcyan", 0, 139, 139},
    {"darkgoldenrod", 184, 134, 11},
    {"darkgray", 169, 169, 169},
    {"darkgreen", 0, 100, 0},
    {"darkgrey", 169, 169, 169},
    {"darkkhaki", 189, 183, 107},
    {"darkmagenta", 139, 0, 139},
    {"darkolivegreen", 85, 107, 47},
    {"darkorange", 255, 140, 0},
    {"darkorchid", 153, 50, 204},
    {"darkred", 139, 0, 0},
    {"darksalmon", 233, 150, 122},
    {"darkseagreen", 143, 188, 143},
    {"darkslateblue", 72, 61, 139},
    {"darkslategray", 47, 79, 79},
    {"darkslategrey", 47, 79, 79},
    {"darkturquoise", 0, 206, 209},
    {"darkviolet", 148, 0, 211},
    {"deeppink", 255, 20, 147},
    {"deepskyblue", 0, 191, 255},
    {"dimgray", 105, 105, 105},
    {"dimgrey", 105, 105, 105},
    {"dodgerblue", 30, 144, 255},
    {"firebrick", 178, 34, 34},
    {"floralwhite", 255, 250, 240},
    {"forestgreen", 34, 139, 34},
    {"fuchsia", 255, 0, 255},
    {"gainsboro", 220, 220, 220},
    {"ghostwhite", 248, 248, 255},
    {"gold", 255, 215, 0},
    {"goldenrod", 218, 165, 32},
    {"gray", 128, 128, 128},
    {"grey", 128, 128, 128},
    {"green", 0, 128, 0},
    {"greenyellow", 173, 255, 47},
    {"honeydew", 240, 255, 240},
    {"hotpink", 255, 105, 180},
    {"indianred", 205, 92, 92},
    {"indigo", 75, 0, 130},
    {"ivory", 255, 255, 240},
    {"khaki", 240, 230, 140},
    {"lavender", 230, 230, 250},
    {"lavenderblush", 255, 240, 245},
    {"lawngreen", 124, 252, 0},
    {"lemonchiffon", 255, 250, 205},
    {"lightblue", 173, 216, 230},
    {"lightcoral", 240, 128, 128},
    {"lightcyan", 224, 255, 255},
    {"lightgoldenrodyellow", 250, 250, 210},
    {"lightgray", 211, 211, 211},
    {"lightgreen", 144, 238, 144},
    {"lightgrey", 211, 211, 211},
    {"lightpink", 255, 182, 193},
    {"lightsalmon", 255, 160, 122},
    {"lightseagreen", 32, 178, 170},
    {"lightskyblue", 135, 206, 250},
    {"lightslategray", 119, 136, 153},
    {"lightslategrey", 119, 136, 153},
    {"lightsteelblue", 176, 196, 222},
    {"lightyellow", 255, 255, 224},
    {"lime", 0, 255, 0},
    {"limegreen", 50, 205, 50},
    {"linen", 250, 240, 230},
    {"magenta", 255, 0, 255},
    {"maroon", 128, 0, 0},
    {"mediumaquamarine", 102, 205, 170},
    {"mediumblue", 0, 0, 205},
    {"mediumorchid", 186, 85, 211},
    {"mediumpurple", 147, 112, 219},
    {"mediumseagreen", 60, 179, 113},
    {"mediumslateblue", 123, 104, 238},
    {"mediumspringgreen", 0, 250, 154},
    {"mediumturquoise", 72, 209, 204},
    {"mediumvioletred", 199, 21, 133},
    {"midnightblue", 25, 25, 112},
    {"mintcream", 245, 255, 250},
    {"mistyrose", 255, 228, 225},
    {"moccasin", 255, 228, 181},
    {"navajowhite", 255, 222, 173},
    {"navy", 0, 0, 128},
    {"oldlace", 253, 245, 230},
    {"olive", 128, 128, 0},
    {"olivedrab", 107, 142, 35},
    {"orange", 255, 165, 0},
    {"orangered", 255, 69, 0},
    {"orchid", 218, 112, 214},
    {"palegoldenrod", 238, 232, 170},
    {"palegreen", 152, 251, 152},
    {"paleturquoise", 175, 238, 238},
    {"palevioletred", 219, 112, 147},
    {"papayawhip", 255, 239, 213},
    {"peachpuff", 255, 218, 185},
    {"peru", 205, 133, 63},
    {"pink", 255, 192, 203},
    {"plum", 221, 160, 221},
    {"powderblue", 176, 224, 230},
    {"purple", 128, 0, 128},
    {"red", 255, 0, 0},
    {"rosybrown", 188, 143, 143},
    {"royalblue", 65, 105, 225},
    {"saddlebrown", 139, 69, 19},
    {"salmon", 250, 128, 114},
    {"sandybrown", 244, 164, 96},
    {"seagreen", 46, 139, 87},
    {"seashell", 255, 245, 238},
    {"sienna", 160, 82, 45},
    {"silver", 192, 192, 192},
    {"skyblue", 135, 206, 235},
    {"slateblue", 106, 90, 205},
    {"slategray", 112, 128, 144},
    {"slategrey", 112, 128, 144},
    {"snow", 255, 250, 250},
    {"springgreen", 0, 255, 127},
    {"steelblue", 70, 130, 180},
    {"tan", 210, 180, 140},
    {"teal", 0, 128, 128},
    {"thistle", 216, 191, 216},
    {"tomato", 255, 99, 71},
    {"turquoise", 64, 224, 208},
    {"violet", 238, 130, 238},
    {"wheat", 245, 222, 179},
    {"white", 255, 255, 255},
    {"whitesmoke", 245, 245, 245},
    {"yellow", 255, 255, 0},
    {"yellowgreen", 154, 205, 50},
};

struct SNamedColor
{
    CString mName;
    CColor mColor;
};

// Built on first use and kept until the process ends.
const std::vector<SNamedColor>& sGetNamedColors()
{
    static const std::vector<SNamedColor>* sNamedColors = [] {
        auto* colors = new std::vector<SNamedColor>;
        colors->reserve(1 + sizeof(sNamedColorValues) / sizeof(sNamedColorValues[0]));
        colors->push_back({CString("clear"), CColor(CColor::kModelRGB, 0.0f, 0.0f, 0.0f, 0.0f)});
        for (const SNamedColorValue& value : sNamedColorValues)
            colors->push_back({CString(value.mName),
                               CColor(CColor::kModelRGB, value.mRed, value.mGreen, value.mBlue, UInt8(255))});
        return colors;
    }();
    return *sNamedColors;
}

} // namespace

const CColor* CColor::getNamedColor(const CString& name)
{
    CString lowercaseName = name.lowercased();
    for (const SNamedColor& namedColor : sGetNamedColors())
        if (lowercaseName == namedColor.mName)
            return &namedColor.mColor;
    return nullptr;
}
