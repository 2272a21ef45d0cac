#pragma once
// Hostile arguments of a client of the C interface, taken off the front of a
// fuzz input: integers and sizes near the edges, finite and non-finite
// floating-point values, texts (null, empty, long, any bytes) and buffers of
// exactly the size the client declares, so that a write past the declared
// size or a read past a text's terminator is caught under the address
// sanitizer.  Paths the library writes to are kept below this process's
// scratch folder: a client's own folder choice is its business, the fuzzer's
// machine is not to be written over.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"

namespace vyx::fuzz {

// A block of n elements of T allocated at exactly that size (none: a
// zero-size allocation, which every access overruns), or no block at all.
template <class T>
class ExactBuffer {
 public:
  ExactBuffer() = default;
  ExactBuffer(std::size_t n, T fill) : m_data(new T[n]), m_size(n) {
    for (std::size_t i = 0; i < n; ++i) m_data[i] = fill;
  }
  static ExactBuffer Null() { return ExactBuffer(); }
  T* Get() { return m_data.get(); }
  std::size_t Size() const { return m_size; }
  T& operator[](std::size_t i) { return m_data[i]; }

 private:
  std::unique_ptr<T[]> m_data;
  std::size_t m_size = 0;
};

class HostileArgs {
 public:
  explicit HostileArgs(FuzzInput& in) : m_in(in) {}

  FuzzInput& Input() { return m_in; }
  bool Empty() const { return m_in.Empty(); }
  std::uint8_t U8() { return m_in.U8(); }
  std::uint16_t U16() { return m_in.U16(); }
  bool Bool() { return m_in.Bool(); }
  // True about one time in eight: where a pointer argument is to be null.
  bool Null() { return (m_in.U8() & 7u) == 0; }

  // An int near the edges, or any.
  std::int32_t Int() {
    static constexpr std::int32_t kEdges[] = {0, 1, -1, 2, 3, 7, 100, 255, 256, 1000, 1024, 65535, 65536,
                                              std::numeric_limits<std::int32_t>::max(),
                                              std::numeric_limits<std::int32_t>::min()};
    const std::uint8_t pick = m_in.U8();
    if (pick < 2 * std::size(kEdges)) return kEdges[pick % std::size(kEdges)];
    return static_cast<std::int32_t>(m_in.U32());
  }
  // A small value 0 .. limit-1, or the edges above.
  std::int32_t Small(std::int32_t limit) {
    const std::uint8_t pick = m_in.U8();
    if (pick < 200) return static_cast<std::int32_t>(m_in.U16() % static_cast<std::uint32_t>(limit));
    return Int();
  }
  // A buffer size for a buffer the harness allocates: at most cap elements,
  // negative and zero included.
  std::int32_t Size(std::int32_t cap) {
    const std::uint8_t pick = m_in.U8();
    switch (pick % 8) {
      case 0: return 0;
      case 1: return -1 - static_cast<std::int32_t>(m_in.U16());
      case 2: return std::numeric_limits<std::int32_t>::min();
      case 3: return 1;
      case 4: return cap;
      default: return static_cast<std::int32_t>(m_in.U32() % static_cast<std::uint32_t>(cap + 1));
    }
  }
  // A buffer of exactly max(size, 0) elements.
  template <class T>
  ExactBuffer<T> Buffer(std::int32_t size, T fill = T{}) {
    return ExactBuffer<T>(size > 0 ? static_cast<std::size_t>(size) : 0, fill);
  }

  // Any finite double: edges, huge and tiny magnitudes, or any bit pattern
  // that is a number.
  double Finite() {
    static constexpr double kEdges[] = {0.0, -0.0, 1.0, -1.0, 0.5, 1e-300, -1e-300, 4.9e-324, 1e6, 1e9, 6.2e9,
                                        -6.2e9, 1e15, 1e300, -1e300, std::numeric_limits<double>::max(),
                                        std::numeric_limits<double>::lowest(), 2147483648.0, -2147483649.0,
                                        9.3e18, -9.3e18};
    const std::uint8_t pick = m_in.U8();
    if (pick < 2 * std::size(kEdges)) return kEdges[pick % std::size(kEdges)];
    if (pick < 200) return static_cast<double>(static_cast<std::int32_t>(m_in.U32())) * std::ldexp(1.0, (pick % 64) - 32);
    std::uint64_t bits = m_in.U32() | (static_cast<std::uint64_t>(m_in.U32()) << 32);
    double v = 0.0;
    std::memcpy(&v, &bits, sizeof v);
    return std::isfinite(v) ? v : 0.0;
  }
  // A finite double or now and then an infinity or a NaN.
  double Any() {
    const std::uint8_t pick = m_in.U8();
    if (pick == 0) return std::numeric_limits<double>::quiet_NaN();
    if (pick == 1) return std::numeric_limits<double>::infinity();
    if (pick == 2) return -std::numeric_limits<double>::infinity();
    return Finite();
  }
  // A time-out for a wait in the library (milliseconds or microseconds):
  // short, zero or negative, never long enough to stall the fuzzer.
  std::int32_t Timeout(std::int32_t longest) {
    const std::uint8_t pick = m_in.U8();
    if (pick % 5 == 0) return -static_cast<std::int32_t>(1 + m_in.U8());
    if (pick % 5 == 1) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(m_in.U16() % static_cast<std::uint32_t>(longest + 1));
  }

  // Text bytes: any bytes but NUL (a C text ends at its first one), now and
  // then stretched to a long text.
  std::string Bytes() {
    const std::vector<std::uint8_t> raw = m_in.Take(m_in.U8());
    std::string text;
    for (std::uint8_t b : raw)
      if (b != 0) text.push_back(static_cast<char>(b));
    const std::uint8_t stretch = m_in.U8();
    if (stretch >= 240 && !text.empty()) {
      const std::size_t length = (stretch - 239u) * 700u;
      while (text.size() < length) text += text;
      text.resize(length);
    }
    return text;
  }
  // A client text (null now and then) copied into a block of exactly its size.
  class Text {
   public:
    Text() = default;
    explicit Text(const std::string& s) : m_block(new char[s.size() + 1]) {
      std::memcpy(m_block.get(), s.c_str(), s.size() + 1);
    }
    const char* Get() const { return m_block.get(); }

   private:
    std::unique_ptr<char[]> m_block;
  };
  Text ClientText() { return Null() ? Text() : Text(Bytes()); }

  // A wide client text: characters of any 32-bit value (surrogates, values
  // beyond U+10FFFF, negative ones) or the narrow bytes widened.
  class WideText {
   public:
    WideText() = default;
    explicit WideText(const std::wstring& s) : m_block(new wchar_t[s.size() + 1]) {
      std::wmemcpy(m_block.get(), s.c_str(), s.size() + 1);
    }
    const wchar_t* Get() const { return m_block.get(); }

   private:
    std::unique_ptr<wchar_t[]> m_block;
  };
  std::wstring WideBytes() {
    std::wstring text;
    if (m_in.Bool()) {
      const std::uint8_t n = m_in.U8() % 64;
      for (std::uint8_t i = 0; i < n; ++i) {
        const auto c = static_cast<wchar_t>(m_in.U32());
        if (c != 0) text.push_back(c);
      }
    } else {
      for (char c : Bytes()) text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    return text;
  }

  // A file name the library may create: the client's bytes with every '/'
  // made '_' (and "." or ".." made "_." or "_.."), below folder (which the
  // harness owns and empties).
  std::string ConfinedPath(const std::string& folder) {
    std::string name = Bytes();
    for (char& c : name)
      if (c == '/') c = '_';
    if (name == "." || name == "..") name = "_" + name;
    return folder + "/" + name;
  }
  std::wstring ConfinedWidePath(const std::string& folder) {
    std::wstring name = WideBytes();
    for (wchar_t& c : name)
      if (c == L'/') c = L'_';
    if (name == L"." || name == L"..") name = L"_" + name;
    return std::wstring(folder.begin(), folder.end()) + L"/" + name;
  }

 private:
  FuzzInput& m_in;
};

// The text in a block of capacity characters ends inside it.
inline bool EndsInside(const char* text, std::size_t capacity) {
  return text != nullptr && std::memchr(text, 0, capacity) != nullptr;
}
inline bool EndsInside(const wchar_t* text, std::size_t capacity) {
  return text != nullptr && std::wmemchr(text, L'\0', capacity) != nullptr;
}

}  // namespace vyx::fuzz
