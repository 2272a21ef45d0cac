#pragma once
// Bounded copies of text into the caller's fixed-size fields of the exported
// functions: at most capacity - 1 characters, always zero-terminated, never
// beyond the field.  The narrow forms of wide text are UTF-8; a multi-byte
// character that does not fit whole is left out.
#include <cstddef>
#include <string>

namespace VYX_API {

inline void CopyText(char* out, std::size_t capacity, const std::string& text) {
  if (out == nullptr || capacity == 0) return;
  std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  // Do not cut a UTF-8 sequence: step back over continuation bytes.
  if (n < text.size()) {
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0u) == 0x80u) --n;
  }
  text.copy(out, n);
  out[n] = '\0';
}

inline void CopyText(wchar_t* out, std::size_t capacity, const std::wstring& text) {
  if (out == nullptr || capacity == 0) return;
  const std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  text.copy(out, n);
  out[n] = L'\0';
}

}  // namespace VYX_API
