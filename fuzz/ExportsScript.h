#pragma once
// The operations of the exports harness and a writer of their inputs, for
// its seeds: each call appends the bytes that fuzz/HostileArgs.h reads for
// one argument, in the order the operation takes them, so that a seed is a
// client session with ordinary arguments that the fuzzer then bends.
#include <cstdint>
#include <string>
#include <vector>

namespace vyx::fuzz {

// The harness's table of operations, in its order (the input's selector byte
// modulo the count).
enum ExportsOp : std::uint8_t {
  kOpVersionText, kOpWideNomenclature, kOpInfo, kOpErrorText, kOpTemperature, kOpSearchArrays, kOpSearchOwned,
  kOpSearchOld, kOpLog, kOpStrongbox, kOpFlashFiles, kOpProductInfo, kOpGnss, kOpFreqRefText,
  kOpExternalCorrections, kOpIQAcquire, kOpIQRead, kOpIQRecordInfo, kOpSpectrum, kOpLumoBuffers, kOpAudio,
  kOpIQStreamSettings, kOpIQStreamRun, kOpIFStream, kOpEventsAndTime, kExportsOpCount
};

class ExportsScript {
 public:
  ExportsScript& Op(ExportsOp op) { return Byte(op); }
  // A selector or a flag byte as it stands.
  ExportsScript& Byte(std::uint8_t b) {
    m_bytes.push_back(b);
    return *this;
  }
  // A pointer that is not null (HostileArgs::Null reads false).
  ExportsScript& Present() { return Byte(1); }
  ExportsScript& Absent() { return Byte(0); }
  ExportsScript& Flag(bool on) { return Byte(on ? 1 : 0); }
  // An int read by HostileArgs::Int: one of the edges below 30 picks it
  // from the table, a larger selector takes the next four bytes.
  ExportsScript& Int(std::int32_t v) {
    Byte(255);
    return U32(static_cast<std::uint32_t>(v));
  }
  // HostileArgs::Small(limit) of a value below the limit.
  ExportsScript& Small(std::uint16_t v) {
    Byte(0);
    return U16(v);
  }
  // HostileArgs::Size(cap) of n (0 <= n <= cap).
  ExportsScript& Size(std::uint32_t n) {
    Byte(5);
    return U32(n);
  }
  // HostileArgs::Timeout of ms (at most its longest).
  ExportsScript& Timeout(std::uint16_t ms) {
    Byte(2);
    return U16(ms);
  }
  // HostileArgs::Finite of one of its edges (index into its table).
  ExportsScript& FiniteEdge(std::uint8_t index) { return Byte(index); }
  // A present text of at most 255 bytes, not stretched.
  ExportsScript& Text(const std::string& text) {
    Present();
    return Bytes(text);
  }
  // The bytes of a text (HostileArgs::Bytes), not stretched.
  ExportsScript& Bytes(const std::string& text) {
    const std::size_t n = text.size() < 255 ? text.size() : 255;
    Byte(static_cast<std::uint8_t>(n));
    m_bytes.insert(m_bytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    return Byte(0);
  }
  ExportsScript& U16(std::uint16_t v) { return Byte(static_cast<std::uint8_t>(v)).Byte(static_cast<std::uint8_t>(v >> 8)); }
  ExportsScript& U32(std::uint32_t v) { return U16(static_cast<std::uint16_t>(v)).U16(static_cast<std::uint16_t>(v >> 16)); }

  const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

 private:
  std::vector<std::uint8_t> m_bytes;
};

}  // namespace vyx::fuzz
