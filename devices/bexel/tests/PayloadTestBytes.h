#pragma once
// Helpers of the calibration-table payload tests: a little-endian byte
// builder that writes the expected payloads independently of the table
// classes, the payload a table serialises, and a parse from a buffer of
// exactly the payload's size (so that a read past its end is caught under
// the address sanitizer).
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "api/manager/ReturnStatus.h"
#include "devices/bexel/calconst/CalibConstantBase.h"

namespace VYX_API::test {

using Bytes = std::vector<std::uint8_t>;

// Appends v as four little-endian bytes.
inline void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

class PayloadBuilder {
 public:
  PayloadBuilder& I32(std::int32_t value) {
    U32(static_cast<std::uint32_t>(value));
    return *this;
  }
  PayloadBuilder& U16(std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    return *this;
  }
  PayloadBuilder& U8(std::uint8_t value) {
    bytes.push_back(value);
    return *this;
  }
  PayloadBuilder& F32(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    U32(u);
    return *this;
  }
  PayloadBuilder& F64(double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    U32(static_cast<std::uint32_t>(u));
    U32(static_cast<std::uint32_t>(u >> 32));
    return *this;
  }
  PayloadBuilder& Zeros(std::size_t n) {
    bytes.insert(bytes.end(), n, 0);
    return *this;
  }

  Bytes bytes;

 private:
  void U32(std::uint32_t v) { Put32(bytes, v); }
};

inline void SetI32(Bytes& b, std::size_t at, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The payload that table's Serialize hands out (empty when it fails).
template <class Table>
Bytes SerializedPayload(Table& table, ReturnStatus* rc = nullptr) {
  std::uint8_t* p = nullptr;
  std::int32_t n = 0;
  const ReturnStatus status = table.Serialize(&p, &n);
  if (rc) *rc = status;
  Bytes b(p, p + (p ? n : 0));
  delete[] p;
  return b;
}

// ParsePayload of a copy of b in a buffer of exactly its size (null when empty).
template <class Table>
ReturnStatus ParseExact(Table& table, const Bytes& b) {
  std::unique_ptr<std::uint8_t[]> exact(b.empty() ? nullptr : new std::uint8_t[b.size()]);
  if (!b.empty()) std::memcpy(exact.get(), b.data(), b.size());
  return table.ParsePayload(exact.get(), static_cast<std::int32_t>(b.size()));
}

// A payload a loader must refuse, and why.
struct RefusedPayload {
  const char* what;
  Bytes payload;
};

// Each payload refused with 3307 and the table left disabled (it is enabled
// before each one).
inline void ExpectRefused(VYXBexel_API::CalibConstantBase& table, const std::vector<RefusedPayload>& cases) {
  for (const RefusedPayload& k : cases) {
    table.SetEnable(true);
    EXPECT_EQ(ParseExact(table, k.payload), 3307) << k.what;
    EXPECT_FALSE(table.GetEnable()) << k.what;
  }
}

}  // namespace VYX_API::test
