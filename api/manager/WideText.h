#pragma once
// Conversions between the three text forms of the device layer: the
// platform's wide strings (the USB kit, the C interface's wchar_t), UTF-16
// (DataManagerBase's wide identity strings) and UTF-8 (narrow strings).
// None of them throws.
#include <string>

namespace VYX_API {

// UTF-8 of wide text; characters that cannot be converted become '?'.
std::string NarrowText(const std::wstring& wide);
// UTF-16 of wide text (characters above U+FFFF as surrogate pairs).
std::u16string Utf16Text(const std::wstring& wide);
// Wide text of UTF-16 (surrogate pairs joined; a lone surrogate is kept as it is).
std::wstring WideText(const std::u16string& text);

}  // namespace VYX_API
