#pragma once
// Small helpers shared by the flash file system, the strongbox and the host cache: little-endian
// fields of their on-disk and on-flash records (the frame footer reads its fields with them too),
// and a descriptor closed when it goes.
#include <unistd.h>

#include <cstdint>

namespace VYX_API::flashbytes {

inline void PutLE(std::uint8_t* p, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::uint64_t GetLE(const std::uint8_t* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

inline std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(GetLE(p, 2)); }
inline std::uint32_t Get32(const std::uint8_t* p) { return static_cast<std::uint32_t>(GetLE(p, 4)); }
inline std::uint64_t Get64(const std::uint8_t* p) { return GetLE(p, 8); }
inline void Put16(std::uint8_t* p, std::uint16_t v) { PutLE(p, v, 2); }
inline void Put32(std::uint8_t* p, std::uint32_t v) { PutLE(p, v, 4); }
inline void Put64(std::uint8_t* p, std::uint64_t v) { PutLE(p, v, 8); }

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int* Out() { return &m_fd; }
  int Get() const { return m_fd; }

 private:
  int m_fd = -1;
};

}  // namespace VYX_API::flashbytes
