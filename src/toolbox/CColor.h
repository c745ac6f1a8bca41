// A colour value held in two models at once, red-green-blue and hue-saturation-value, with an alpha.
// Setting the components of one model recomputes the other; nothing is ever clamped.
#pragma once

#include "toolbox/Equatable.h"
#include "toolbox/Types.h"

class CColorInternals;
class CDictionary;
class CString;

// Multipliers for the first, second and third component and alpha, then addends in the same order.
struct SColorTransform
{
    Float32 mMultiplier1;
    Float32 mMultiplier2;
    Float32 mMultiplier3;
    Float32 mAlphaMultiplier;
    Float32 mAddend1;
    Float32 mAddend2;
    Float32 mAddend3;
    Float32 mAlphaAddend;
};

class CColor : public CEquatable
{
public:
    enum Model : UInt32 {
        kModelRGB = 0,
        kModelHSV = 1,
    };

    // Opaque black with saturation 1, unlike the black made from red, green and blue.
    CColor();
    CColor(const CColor& other);
    // RGB: r, g, b in 0-1. HSV: hue in degrees, saturation and value in 0-1.
    CColor(Model model, Float32 component1, Float32 component2, Float32 component3, Float32 alpha);
    // Each component is n / 255; for HSV the hue n / 255 spans the full circle (n * 360 / 255 degrees).
    CColor(Model model, UInt8 component1, UInt8 component2, UInt8 component3, UInt8 alpha);
    // "#rgb", "#rrggbb" or "#rrggbbaa", the "#" optional.
    explicit CColor(const CString& hexString);
    // The seven components as stored under "r", "g", "b", "h", "s", "v" and "a" (0 for a missing key),
    // taken as they are, without recomputing either model.
    explicit CColor(const CDictionary& dictionary);
    ~CColor() override;

    CColor& operator=(const CColor& other);

    bool operator==(const CEquatable& other) const override
    {
        return *this == static_cast<const CColor&>(other);
    }
    // All seven components equal as floats.
    bool operator==(const CColor& other) const;
    bool operator!=(const CColor& other) const { return !(*this == other); }

    // The component-wise sum of red, green, blue and alpha.
    CColor operator+(const CColor& other) const;

    CColor transformedRGBA(const SColorTransform& transform) const;
    CColor transformedHSVA(const SColorTransform& transform) const;
    CColor& transformRGBA(const SColorTransform& transform);
    CColor& transformHSVA(const SColorTransform& transform);

    Float32 getRed() const;
    Float32 getGreen() const;
    Float32 getBlue() const;
    Float32 getHue() const;
    Float32 getSaturation() const;
    Float32 getValue() const;
    Float32 getAlpha() const;

    // The seven components as Float32 values under "r", "g", "b", "h", "s", "v" and "a".
    CDictionary getDictionary() const;
    // "r: 1.000, g: …, a: 1.000"
    CString getDescription() const;

    // One of the 148 named colours ("clear" and the CSS 3 keywords), looked up ignoring case; null when
    // there is none. The colour belongs to the table.
    static const CColor* getNamedColor(const CString& name);

private:
    void updateHSVFromRGB();
    void updateRGBFromHSV();

    CColorInternals* mInternals;
};
