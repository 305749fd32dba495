// Number fields of the settings dialogs: shown with six significant digits, read whole or not at all, and the
// same in every locale.
#include "editor/nodes/qxSettingsText.h"

#include <gtest/gtest.h>

#include <clocale>

// Six digits lose part of a long number, so the read-back is compared within a hundred-thousandth
// of the value: 12345678 shows as 1.23457e+07 and reads back as 12345700, 22 off where about 123
// is allowed. For zero the tolerance is zero too, so it must come back exactly.
TEST(qxSettingsTextTest, FloatsShowSixSignificantDigitsAndReadBack)
{
    const struct
    {
        float value;
        const char16_t* text;
    } cases[] = {
        {2.0f, u"2"}, {0.5f, u"0.5"}, {1.0f / 3.0f, u"0.333333"}, {-12.25f, u"-12.25"}, {12345678.0f, u"1.23457e+07"},
        {0.0f, u"0"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(FormatFloatField(c.value), qxString(c.text)) << c.value;
        float back = 0.0f;
        ASSERT_TRUE(ParseFloatField(FormatFloatField(c.value), back));
        EXPECT_NEAR(back, c.value, std::abs(c.value) * 1e-5f);
    }
    // The lowest int32_t is written as a subtraction because 2147483648 does not fit an int, and
    // the minus sign is applied only after the literal.
    EXPECT_EQ(FormatIntField(-2147483647 - 1), qxString(u"-2147483648"));
}

TEST(qxSettingsTextTest, TextIsReadWholeOrRefusedWithTheValueKept)
{
    // Each text goes through both readers, as they differ: 2147483648 is a valid float but one
    // past the largest int32_t, and 1e3 has an exponent only the float reader takes.
    const struct
    {
        const char16_t* text;
        bool floatOk;
        float floatValue;
        bool intOk;
        int32_t intValue;
    } cases[] = {
        {u" 1.5 ", true, 1.5f, false, 0}, {u"+7", true, 7.0f, true, 7},
        {u"-3", true, -3.0f, true, -3},   {u"1e3", true, 1000.0f, false, 0},
        {u"", false, 0, false, 0},        {u"   ", false, 0, false, 0},
        {u"1,5", false, 0, false, 0},     {u"12abc", false, 0, false, 0},
        {u"abc", false, 0, false, 0},     {u"+-1", false, 0, false, 0},
        {u"inf", false, 0, false, 0},     {u"nan", false, 0, false, 0},
        {u"1e999", false, 0, false, 0},   {u"2147483648", true, 2147483648.0f, false, 0},
        {u"0x10", false, 0, false, 0},    {u"1 2", false, 0, false, 0},
    };
    for (const auto& c : cases)
    {
        // No row expects 42, so a reader that refuses a text but still writes its output is
        // caught.
        float f = 42.0f;
        int32_t i = 42;
        EXPECT_EQ(ParseFloatField(c.text, f), c.floatOk) << ToUtf8(c.text);
        EXPECT_EQ(f, c.floatOk ? c.floatValue : 42.0f) << ToUtf8(c.text);
        EXPECT_EQ(ParseIntField(c.text, i), c.intOk) << ToUtf8(c.text);
        EXPECT_EQ(i, c.intOk ? c.intValue : 42) << ToUtf8(c.text);
    }
}

TEST(qxSettingsTextTest, ACommaLocaleChangesNothing)
{
    // A null result means the locale is not installed and the current one was left as it was, so
    // skipping here has nothing to put back.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no de_DE locale";
    float f = 0.0f;
    EXPECT_TRUE(ParseFloatField(u"0.25", f));
    EXPECT_EQ(f, 0.25f);
    EXPECT_FALSE(ParseFloatField(u"0,5", f));
    EXPECT_EQ(FormatFloatField(0.25f), qxString(u"0.25"));
    // The locale belongs to the whole process, so later tests would inherit the comma. The checks
    // above are EXPECTs, which carry on after a failure and so still reach this line.
    std::setlocale(LC_ALL, "C");
}
