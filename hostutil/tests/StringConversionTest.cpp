/*
 * Converts text between wide strings and UTF-8 and compares the results with hand-written byte
 * sequences. The table of valid pairs is run both ways, so the encoder and the decoder are each
 * held to fixed bytes and cannot hide a shared mistake in a round trip. Two further tables, one
 * per direction, hold input that must raise std::range_error.
 */
#include "hostutil/StringConversion.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using VYX_API::string2wstring;
using VYX_API::wstring2string;

TEST(StringConversion, EmptyTextStaysEmpty)
{
    EXPECT_EQ(wstring2string(std::wstring()), "");
    EXPECT_EQ(string2wstring(std::string()), L"");
}

TEST(StringConversion, EncodesAndRoundTrips)
{
    // Single characters sit where the UTF-8 length changes: 0x7F takes one byte, 0x80 two; 0x7FF
    // two, 0x800 three. For 0xE9 the lead byte is 0xC0 | 3 and the next 0x80 | 0x29, giving C3 A9.
    // The last pair needs its explicit length 3, or the text would end at the NUL.
    const struct
    {
        std::wstring wide;
        std::string utf8;
    } cases[] = {
        {L"VYXB03A B012345", "VYXB03A B012345"},
        {std::wstring(1, wchar_t(0xE9)), "\xC3\xA9"},
        {std::wstring(1, wchar_t(0x7F)), "\x7F"},
        {std::wstring(1, wchar_t(0x80)), "\xC2\x80"},
        {std::wstring(1, wchar_t(0x7FF)), "\xDF\xBF"},
        {std::wstring(1, wchar_t(0x800)), "\xE0\xA0\x80"},
        {std::wstring(1, wchar_t(0x20AC)), "\xE2\x82\xAC"},
        {std::wstring(1, wchar_t(0xFFFF)), "\xEF\xBF\xBF"},
        // A 32-bit wide character holds code points beyond the basic plane.
        {std::wstring(1, wchar_t(0x1F600)), "\xF0\x9F\x98\x80"},
        {std::wstring(1, wchar_t(0x10FFFF)), "\xF4\x8F\xBF\xBF"},
        {std::wstring(L"a") + wchar_t(0) + L"b", std::string("a\0b", 3)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(wstring2string(c.wide), c.utf8);
        EXPECT_EQ(string2wstring(c.utf8), c.wide);
    }
}

TEST(StringConversion, MalformedUtf8RaisesRangeError)
{
    const std::string bad[] = {
        "\x80",                 // continuation without a lead byte
        "\xC3",                 // truncated
        "abc\xE2\x82",          // truncated at the end
        "\xC3\x28",             // bad continuation byte
        "\xC0\xAF",             // overlong '/'
        "\xE0\x80\xAF",         // overlong
        "\xF0\x80\x80\xAF",     // overlong
        "\xED\xA0\x80",         // surrogate U+D800
        "\xF4\x90\x80\x80",     // above U+10FFFF
        "\xF8\x88\x80\x80\x80", // five-byte form
        "\xFF",
    };
    for (const auto& s : bad)
    {
        SCOPED_TRACE(testing::PrintToString(s));
        EXPECT_THROW(string2wstring(s), std::range_error);
    }
}

TEST(StringConversion, InvalidWideTextRaisesRangeError)
{
    // The first and last surrogate, the first value above U+10FFFF, and -1. Valid text stands
    // before each, so a good start must not yield a partial result.
    const wchar_t bad[] = {wchar_t(0xD800), wchar_t(0xDFFF), wchar_t(0x110000), wchar_t(-1)};
    for (wchar_t w : bad)
    {
        SCOPED_TRACE(static_cast<long>(w));
        EXPECT_THROW(wstring2string(std::wstring(L"ok") + w), std::range_error);
    }
}
