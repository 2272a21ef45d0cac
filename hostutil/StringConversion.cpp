/*
 * Converts between wide text and UTF-8 one code point at a time, in two independent functions that
 * share the test for surrogates and the upper limit. Encoding picks one to four bytes by the size
 * of the value. Decoding takes the length from the lead byte, gathers six bits from each further
 * byte and then checks the value it got. The first bad element throws, so the caller gets no
 * partial text.
 */
#include "hostutil/StringConversion.h"

#include <cstdint>
#include <stdexcept>

namespace VYX_API
{
namespace
{
constexpr uint32_t kMaxCodePoint = 0x10FFFF;

bool IsSurrogate(uint32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }
}

std::string wstring2string(const std::wstring& wide)
{
    std::string out;
    out.reserve(wide.size());
    for (wchar_t wc : wide)
    {
        // Where wchar_t is signed, a negative value becomes a huge one here and fails the range
        // test.
        const uint32_t cp = static_cast<uint32_t>(wc);
        if (cp > kMaxCodePoint || IsSurrogate(cp))
        {
            throw std::range_error("wstring2string: not a Unicode scalar value");
        }
        if (cp < 0x80)
        {
            out.push_back(static_cast<char>(cp));
        }
        else if (cp < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        else if (cp < 0x10000)
        {
            // U+20AC, for example, becomes E2 82 AC: its top 4 bits, then two groups of 6 bits.
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::wstring string2wstring(const std::string& utf8)
{
    std::wstring out;
    out.reserve(utf8.size());
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n)
    {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        uint32_t cp = 0;
        size_t extra = 0;
        uint32_t minimum = 0;
        if (lead < 0x80)
        {
            cp = lead;
        }
        else if ((lead & 0xE0) == 0xC0)
        {
            cp = lead & 0x1F;
            extra = 1;
            minimum = 0x80;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            cp = lead & 0x0F;
            extra = 2;
            minimum = 0x800;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            cp = lead & 0x07;
            extra = 3;
            minimum = 0x10000;
        }
        else
        {
            throw std::range_error("string2wstring: invalid UTF-8 lead byte");
        }
        // i is below n here, so n - i - 1, the bytes left after the lead, cannot wrap.
        if (extra > n - i - 1)
        {
            throw std::range_error("string2wstring: truncated UTF-8 sequence");
        }
        for (size_t k = 1; k <= extra; ++k)
        {
            const auto cont = static_cast<unsigned char>(utf8[i + k]);
            if ((cont & 0xC0) != 0x80)
            {
                throw std::range_error("string2wstring: invalid UTF-8 continuation byte");
            }
            cp = (cp << 6) | (cont & 0x3F);
        }
        // C0 80 would decode to 0, below the minimum of 0x80 for two bytes, and so is refused as a
        // second spelling of NUL.
        if (cp < minimum)
        {
            throw std::range_error("string2wstring: overlong UTF-8 sequence");
        }
        if (cp > kMaxCodePoint || IsSurrogate(cp))
        {
            throw std::range_error("string2wstring: not a Unicode scalar value");
        }
        out.push_back(static_cast<wchar_t>(cp));
        i += 1 + extra;
    }
    return out;
}
}
