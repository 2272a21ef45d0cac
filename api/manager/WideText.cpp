/*
 * Converts text between the platform's wide strings, UTF-16 and narrow UTF-8, replacing what has
 * no valid form with '?'.
 */
#include "api/manager/WideText.h"

#include <cstdint>
#include <exception>

#include "hostutil/StringConversion.h"

namespace VYX_API {

std::string NarrowText(const std::wstring& wide) {
  try {
    return wstring2string(wide);
  } catch (const std::exception&) {
    // The library conversion threw: 0x20 to 0x7E are copied, and any other character, a tab
    // included, becomes one '?'.
    std::string out;
    for (wchar_t c : wide) out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    return out;
  }
}

std::u16string Utf16Text(const std::wstring& wide) {
  std::u16string out;
  out.reserve(wide.size());
  for (wchar_t c : wide) {
    const auto code = static_cast<std::uint32_t>(c);
    if (code < 0x10000u) {
      out.push_back(static_cast<char16_t>(code));
    } else if (code <= 0x10FFFFu) {
      // For U+1F600, v is 0xF600: the halves are 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 =
      // 0xDE00.
      const std::uint32_t v = code - 0x10000u;
      out.push_back(static_cast<char16_t>(0xD800u + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00u + (v & 0x3FFu)));
    } else {
      out.push_back(u'?');
    }
  }
  return out;
}

std::wstring WideText(const std::u16string& text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint32_t c = text[i];
    // A high surrogate that ends the text fails the size test and is copied alone.
    const bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
    if (pair) {
      out.push_back(static_cast<wchar_t>(0x10000u + ((c - 0xD800u) << 10) + (text[i + 1] - 0xDC00u)));
      ++i;
    } else {
      out.push_back(static_cast<wchar_t>(c));
    }
  }
  return out;
}

}  // namespace VYX_API
