#pragma once
// Conversion between wide text (one wchar_t per code point) and UTF-8.
// Malformed UTF-8 (bad lead or continuation bytes, truncated or overlong
// sequences) and values that are no Unicode scalar value (surrogates, above
// U+10FFFF) raise std::range_error.

#include "hostutil/HostUtilExport.h"

#include <string>

namespace VYX_API
{
HOSTUTIL_EXPORT std::string wstring2string(const std::wstring& wide);
HOSTUTIL_EXPORT std::wstring string2wstring(const std::string& utf8);
}
