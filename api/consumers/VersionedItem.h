#pragma once
// A header item holding one value.  Fixed-size values are stored as their
// bytes followed by zeros up to the item length; a text is stored without
// terminator, zero-filled, and read back up to its first zero byte.  A read
// that cannot fill the whole item leaves a fixed-size value unchanged.
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "api/consumers/IVersionedItem.h"
#include "api/consumers/VersionedValueTypes.h"

namespace VYX_API {

namespace detail {
// Writes n zero bytes.
inline void WriteZeros(std::FILE* file, std::size_t n) {
  static const char zeros[1024] = {};
  while (n > 0) {
    std::size_t chunk = n < sizeof zeros ? n : sizeof zeros;
    std::fwrite(zeros, 1, chunk, file);
    n -= chunk;
  }
}
}  // namespace detail

template <typename T>
class VersionedItem : public IVersionedItem {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  VersionedItem(std::string name, VersionTriple version, std::int32_t length, T value = T{})
      : IVersionedItem(std::move(name), version, length < std::int32_t(sizeof(T)) ? std::int32_t(sizeof(T)) : length),
        m_value(value) {}

  void Read(VersionTriple, std::FILE* file) override {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(m_length));
    if (std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size()) {
      if constexpr (std::is_same_v<T, bool>) {
        m_value = bytes[0] != 0;  // any other byte than 0 or 1 from a file stays a valid bool
      } else {
        std::memcpy(&m_value, bytes.data(), sizeof(T));
      }
    }
  }
  void Write(VersionTriple, std::FILE* file) override {
    std::fwrite(&m_value, 1, sizeof(T), file);
    detail::WriteZeros(file, std::size_t(m_length) - sizeof(T));
  }

  const T& Value() const { return m_value; }
  void SetValue(const T& value) { m_value = value; }

 private:
  T m_value;
};

template <>
class VersionedItem<std::string> : public IVersionedItem {
 public:
  VersionedItem(std::string name, VersionTriple version, std::int32_t length, std::string value = {})
      : IVersionedItem(std::move(name), version, length), m_value(std::move(value)) {}

  void Read(VersionTriple, std::FILE* file) override {
    std::vector<char> bytes(std::size_t(m_length), '\0');
    std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    m_value.assign(bytes.data(), strnlen(bytes.data(), got));
  }
  void Write(VersionTriple, std::FILE* file) override {
    if (m_value.size() > std::size_t(m_length)) {
      throw std::length_error("header item " + m_name + ": text longer than " + std::to_string(m_length) +
                              " bytes");
    }
    std::fwrite(m_value.data(), 1, m_value.size(), file);
    detail::WriteZeros(file, std::size_t(m_length) - m_value.size());
  }

  const std::string& Value() const { return m_value; }
  void SetValue(const std::string& value) { m_value = value; }

 private:
  std::string m_value;
};

}  // namespace VYX_API
