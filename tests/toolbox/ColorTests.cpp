/*
 * Tests the colour type, which holds red, green and blue, hue, saturation and value, and one alpha
 * side by side. Building a colour from one model derives the other, while copying and reading a
 * dictionary take the seven components as they stand. Most tests run a table of inputs and
 * expected results. Derived numbers are compared with a small tolerance, and the exact == is used
 * where components have to survive unchanged.
 */
#include "toolbox/CColor.h"

#include "toolbox/CDictionary.h"
#include "toolbox/CString.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct SComponents
{
    // The brace lists in the tests rely on this order. The members share one type, so reordering
    // them would still compile but check the wrong components.
    Float32 r, g, b, h, s, v, a;
};

void sExpectComponents(const CColor& color, const SComponents& expected, const char* what)
{
    // EXPECT_FLOAT_EQ accepts values up to 4 units in the last place apart, which leaves room for
    // rounding in the conversions.
    EXPECT_FLOAT_EQ(color.getRed(), expected.r) << what;
    EXPECT_FLOAT_EQ(color.getGreen(), expected.g) << what;
    EXPECT_FLOAT_EQ(color.getBlue(), expected.b) << what;
    EXPECT_FLOAT_EQ(color.getHue(), expected.h) << what;
    EXPECT_FLOAT_EQ(color.getSaturation(), expected.s) << what;
    EXPECT_FLOAT_EQ(color.getValue(), expected.v) << what;
    EXPECT_FLOAT_EQ(color.getAlpha(), expected.a) << what;
}

TEST(Color, RGBDerivesHSV)
{
    struct SCase
    {
        Float32 r, g, b;
        // For 1, 0, 0.5 the maximum is red and the spread is 1, so the hue is 60 * (0 - 0.5) =
        // -30, wrapped to 330. Greys have no spread; their hue and saturation are 0 instead of the
        // result of a division by zero.
        Float32 h, s, v;
    } cases[] = {
        {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f},
        {0.0f, 0.0f, 1.0f, 240.0f, 1.0f, 1.0f},
        {0.0f, 1.0f, 0.0f, 120.0f, 1.0f, 1.0f},
        // A negative hue wraps round.
        {1.0f, 0.0f, 0.5f, 330.0f, 1.0f, 1.0f},
        {0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f},
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        // Red wins a shared maximum over green, and green over blue.
        {1.0f, 1.0f, 0.0f, 60.0f, 1.0f, 1.0f},
        {0.0f, 1.0f, 1.0f, 180.0f, 1.0f, 1.0f},
        {0.5f, 0.25f, 0.0f, 30.0f, 1.0f, 0.5f},
        // Nothing is clamped.
        {2.0f, 0.0f, 0.0f, 0.0f, 1.0f, 2.0f},
    };
    for (const SCase& c : cases) {
        CColor color(CColor::kModelRGB, c.r, c.g, c.b, 0.75f);
        sExpectComponents(color, {c.r, c.g, c.b, c.h, c.s, c.v, 0.75f}, "rgb");
    }
}

TEST(Color, HSVDerivesRGB)
{
    struct SCase
    {
        Float32 h, s, v;
        // Hue 330 lies halfway through the last sector, so red is 1, green 0 and blue 1 - 0.5 =
        // 0.5. Hue 400 gives 400 / 60 = 6.67, past the six sectors; with saturation 0.5 the last
        // sector's formula makes blue 1 - 0.5 * 0.67 = 0.67.
        Float32 r, g, b;
    } cases[] = {
        {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f},
        // 360 is red again.
        {360.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f},
        {120.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f},
        {240.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.5f},
        {330.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.5f},
        {30.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f},
        {90.0f, 1.0f, 1.0f, 0.5f, 1.0f, 0.0f},
        {210.0f, 1.0f, 1.0f, 0.0f, 0.5f, 1.0f},
        {270.0f, 1.0f, 1.0f, 0.5f, 0.0f, 1.0f},
        // Without saturation the hue does not matter.
        {200.0f, 0.0f, 0.25f, 0.25f, 0.25f, 0.25f},
        // Hues beyond the circle fall to the last sector: (v, p, q).
        {-30.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.5f},
        {400.0f, 0.5f, 1.0f, 1.0f, 0.5f, 1.0f - 0.5f * (400.0f / 60.0f - 6.0f)},
    };
    for (const SCase& c : cases) {
        CColor color(CColor::kModelHSV, c.h, c.s, c.v, 1.0f);
        // The hue is expected back exactly as given: 360, -30 and 400 are stored unwrapped,
        // although red, green and blue are derived from them.
        sExpectComponents(color, {c.r, c.g, c.b, c.h, c.s, c.v, 1.0f}, "hsv");
    }
}

TEST(Color, EightBitComponents)
{
    CColor rgb(CColor::kModelRGB, UInt8(255), UInt8(0), UInt8(51), UInt8(128));
    // 8-bit components are divided by 255, so 51 gives 0.2 and 128 slightly more than a half. The
    // hue is 60 * (0 - 0.2) = -12, wrapped to 348.
    sExpectComponents(rgb, {1.0f, 0.0f, 0.2f, 348.0f, 1.0f, 1.0f, Float32(128 / 255.0)}, "rgb");
    // An 8-bit hue spans the whole circle.
    CColor hsv(CColor::kModelHSV, UInt8(85), UInt8(255), UInt8(255), UInt8(255));
    // 85 / 255 is a third of the circle, hence 120 degrees, which is pure green.
    EXPECT_FLOAT_EQ(hsv.getHue(), 120.0f);
    EXPECT_FLOAT_EQ(hsv.getGreen(), 1.0f);
    EXPECT_FLOAT_EQ(hsv.getRed(), 0.0f);
}

TEST(Color, DefaultIsBlackWithSaturationAndEqualityIsExact)
{
    CColor standard;
    sExpectComponents(standard, {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f}, "default");
    CColor black(CColor::kModelRGB, 0.0f, 0.0f, 0.0f, 1.0f);
    // The default colour has saturation 1, whereas black built from RGB derives saturation 0. They
    // look the same but are not equal.
    EXPECT_NE(standard, black);
    EXPECT_EQ(black, *CColor::getNamedColor(CString("black")));

    // Equal red, green and blue do not make equal colours when hue differs.
    CColor hsv(CColor::kModelHSV, 90.0f, 0.0f, 0.5f, 1.0f);
    CColor rgb(CColor::kModelRGB, 0.5f, 0.5f, 0.5f, 1.0f);
    EXPECT_EQ(hsv.getRed(), rgb.getRed());
    EXPECT_NE(hsv, rgb);
    EXPECT_NE(rgb, CColor(CColor::kModelRGB, 0.5f, 0.5f, 0.5f, 0.5f));

    // Components compare as floating-point numbers do, so a colour containing NaN is not even
    // equal to itself.
    CColor notANumber(CColor::kModelRGB, NAN, 0.0f, 0.0f, 1.0f);
    EXPECT_FALSE(notANumber == notANumber);

    // Copies and assignments keep all seven components, without recomputing.
    CColor copy(hsv);
    EXPECT_EQ(copy, hsv);
    CColor assigned;
    assigned = hsv;
    EXPECT_EQ(assigned, hsv);
    // Assigned itself, through another name of it.
    const CColor& itself = assigned;
    assigned = itself;
    EXPECT_EQ(assigned, hsv);
    EXPECT_FLOAT_EQ(assigned.getHue(), 90.0f);
}

TEST(Color, TransformsAndSums)
{
    CColor color(CColor::kModelRGB, 0.5f, 0.25f, 0.0f, 1.0f);
    // The first four numbers multiply the components and the last four are added to them, with
    // alpha last in both groups.
    SColorTransform halve = {0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f};
    CColor halved = color.transformedRGBA(halve);
    sExpectComponents(halved, {0.25f, 0.125f, 0.0f, 30.0f, 1.0f, 0.25f, 0.5f}, "rgba");
    sExpectComponents(color, {0.5f, 0.25f, 0.0f, 30.0f, 1.0f, 0.5f, 1.0f}, "unchanged");

    SColorTransform turn = {1.0f, 1.0f, 1.0f, 1.0f, 90.0f, 0.0f, 0.0f, -0.25f};
    CColor turned = color.transformedHSVA(turn);
    // Hue goes from 30 to 30 + 90 = 120 and alpha from 1 to 0.75. Red, green and blue are then
    // derived from the new hue, which leaves green alone at 0.5.
    sExpectComponents(turned, {0.0f, 0.5f, 0.0f, 120.0f, 1.0f, 0.5f, 0.75f}, "hsva");

    // transformRGBA and transformHSVA change the colour itself and return it, unlike the
    // transformed versions above. The second therefore starts from the halved colour, whose hue is
    // still 30.
    EXPECT_EQ(&color.transformRGBA(halve), &color);
    EXPECT_EQ(color, halved);
    EXPECT_EQ(&color.transformHSVA(turn), &color);
    EXPECT_FLOAT_EQ(color.getHue(), 120.0f);

    CColor sum = CColor(CColor::kModelRGB, 0.75f, 0.5f, 0.0f, 0.75f) +
                 CColor(CColor::kModelRGB, 0.5f, 0.0f, 0.5f, 0.5f);
    // Components are added without clamping, alpha included: 0.75 + 0.5 = 1.25. HSV is derived
    // from the sum, so saturation is (1.25 - 0.5) / 1.25 = 0.6.
    sExpectComponents(sum, {1.25f, 0.5f, 0.5f, 0.0f, 0.6f, 1.25f, 1.25f}, "sum");
}

TEST(Color, ReadsHexadecimalText)
{
    struct SCase
    {
        const char* text;
        // Three-digit text doubles each digit, so a becomes aa, or 170. Each group is parsed
        // separately: in "#1g2030" the first stops at g and gives 1, and the next still reads 20.
        // Without digits alpha is 0 too, so empty text is transparent, not opaque black.
        Float32 r, g, b, a;
    } cases[] = {
        {"#fff", 1.0f, 1.0f, 1.0f, 1.0f},
        {"fff", 1.0f, 1.0f, 1.0f, 1.0f},
        {"#FFFFFF", 1.0f, 1.0f, 1.0f, 1.0f},
        {"#ffffffff", 1.0f, 1.0f, 1.0f, 1.0f},
        {"#00000080", 0.0f, 0.0f, 0.0f, 128 / 255.0f},
        {"#abc", 170 / 255.0f, 187 / 255.0f, 204 / 255.0f, 1.0f},
        {"#102030", 16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1.0f},
        // Parsing stops at the first character that is no digit; no digit gives 0.
        {"#1g2030", 1 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1.0f},
        {"#zz2030", 0.0f, 32 / 255.0f, 48 / 255.0f, 1.0f},
        // Other lengths are read as four groups; groups past the end give 0.
        {"#11223", 17 / 255.0f, 34 / 255.0f, 3 / 255.0f, 0.0f},
        {"#1122334", 17 / 255.0f, 34 / 255.0f, 51 / 255.0f, 4 / 255.0f},
        {"", 0.0f, 0.0f, 0.0f, 0.0f},
        {"#", 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const SCase& c : cases) {
        CColor color{CString(c.text)};
        EXPECT_FLOAT_EQ(color.getRed(), c.r) << c.text;
        EXPECT_FLOAT_EQ(color.getGreen(), c.g) << c.text;
        EXPECT_FLOAT_EQ(color.getBlue(), c.b) << c.text;
        EXPECT_FLOAT_EQ(color.getAlpha(), c.a) << c.text;
        // HSV follows from the text.
        EXPECT_EQ(color, CColor(CColor::kModelRGB, color.getRed(), color.getGreen(), color.getBlue(), c.a))
            << c.text;
    }
    // Exact this time: the component is the quotient computed in double precision and rounded once
    // to Float32.
    EXPECT_EQ(CColor(CString("#abc")).getRed(), Float32(170 / 255.0));
}

TEST(Color, NamedColors)
{
    struct SCase
    {
        const char* name;
        UInt8 r, g, b;
    } cases[] = {
        {"aliceblue", 240, 248, 255},
        {"AliceBlue", 240, 248, 255},
        {"black", 0, 0, 0},
        {"WHITE", 255, 255, 255},
        {"gray", 128, 128, 128},
        {"grey", 128, 128, 128},
        {"aqua", 0, 255, 255},
        {"cyan", 0, 255, 255},
        {"fuchsia", 255, 0, 255},
        {"magenta", 255, 0, 255},
        {"darkslategrey", 47, 79, 79},
        {"yellowgreen", 154, 205, 50},
        {"lightgoldenrodyellow", 250, 250, 210},
    };
    for (const SCase& c : cases) {
        const CColor* color = CColor::getNamedColor(CString(c.name));
        ASSERT_NE(color, nullptr) << c.name;
        EXPECT_EQ(*color, CColor(CColor::kModelRGB, c.r, c.g, c.b, UInt8(255))) << c.name;
    }
    // Pointers are compared: both spellings lead to the same stored colour, not to two equal ones.
    EXPECT_EQ(CColor::getNamedColor(CString("AliceBlue")), CColor::getNamedColor(CString("aliceblue")));
    // Only the CSS 3 keywords are there.
    EXPECT_EQ(CColor::getNamedColor(CString("rebeccapurple")), nullptr);
    EXPECT_EQ(CColor::getNamedColor(CString("")), nullptr);
    EXPECT_EQ(CColor::getNamedColor(CString("bluе")), nullptr); // Cyrillic е

    const CColor* clear = CColor::getNamedColor(CString("Clear"));
    ASSERT_NE(clear, nullptr);
    // Differs from the named black only in alpha, which is 0 here and 1 there.
    sExpectComponents(*clear, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, "clear");
}

TEST(Color, DictionaryFormStoresAllSevenComponents)
{
    CColor colors[] = {
        CColor(),
        // Models that the other would not give back: grey with a hue, values beyond the ranges.
        CColor(CColor::kModelHSV, 90.0f, 0.0f, 0.5f, 1.0f),
        CColor(CColor::kModelRGB, 0.1f, 0.2f, 0.3f, 0.4f) +
            CColor(CColor::kModelRGB, 1.0f, 0.0f, -0.5f, 1.0f),
        *CColor::getNamedColor(CString("clear")),
    };
    for (const CColor& color : colors) {
        CDictionary dictionary = color.getDictionary();
        EXPECT_EQ(dictionary.getCount(), 7u);
        // The kind matters as well as the number: stored as Float32, a component needs no
        // conversion that could round it, so the exact comparison below can hold.
        for (const char* key : {"r", "g", "b", "h", "s", "v", "a"})
            EXPECT_EQ(dictionary.getValue(CString(key)).mKind, SDictionaryValue::kFloat32) << key;
        EXPECT_EQ(dictionary.getFloat32(CString("h")), color.getHue());
        EXPECT_EQ(CColor(dictionary), color) << color.getDescription().getUTF8String();
    }

    // Values of any numeric kind are taken as they are; missing keys give 0, so no "a" is transparent.
    CDictionary dictionary;
    dictionary.set(CString("r"), SInt32(1));
    dictionary.set(CString("h"), Float64(200.0));
    // An 8-bit number in a dictionary is not scaled: 1 is read as 1.0, not as 1 / 255 as in the
    // 8-bit constructor. Red 1 and hue 200 also stand side by side, since neither model is derived
    // from the other.
    dictionary.set(CString("v"), UInt8(1));
    sExpectComponents(CColor(dictionary), {1.0f, 0.0f, 0.0f, 200.0f, 0.0f, 1.0f, 0.0f}, "read");
    sExpectComponents(CColor(CDictionary()), {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, "empty");
}

TEST(Color, Description)
{
    EXPECT_EQ(CColor::getNamedColor(CString("white"))->getDescription().getUTF8String(),
              "r: 1.000, g: 1.000, b: 1.000, h: 0.000, s: 0.000, v: 1.000, a: 1.000");
    // Red and green are 0.25 * (1 - 0.5) = 0.125. The hue is printed in degrees, and each number
    // has three decimals.
    EXPECT_EQ(CColor(CColor::kModelHSV, 240.0f, 0.5f, 0.25f, 0.0f).getDescription().getUTF8String(),
              "r: 0.125, g: 0.125, b: 0.250, h: 240.000, s: 0.500, v: 0.250, a: 0.000");
}

} // namespace
