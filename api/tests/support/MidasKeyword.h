#pragma once
// Reads a keyword of a MIDAS/BLUE extended header back from a file's bytes:
// a record holds its type, then the value bytes, then the name.
#include <cstring>
#include <string>

namespace VYX_API::test {

// False when the name is absent or its record has another type.
template <typename T>
bool Keyword(const std::string& file, const std::string& name, char type, T* value) {
  const std::size_t at = file.find(name);
  if (at == std::string::npos || at < sizeof(T) + 1) return false;
  if (file[at - sizeof(T) - 1] != type) return false;
  std::memcpy(value, file.data() + at - sizeof(T), sizeof(T));
  return true;
}

}  // namespace VYX_API::test
