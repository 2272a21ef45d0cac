#pragma once
// Shared by the fuzz harnesses: a reader that takes typed values off the
// front of the input (running dry gives zeros, never a read past the end),
// the input written as a file in this process's own scratch folder, and the
// check that aborts with a message (a finding) instead of throwing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vyx::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

  bool Empty() const { return m_pos >= m_size; }
  std::size_t Remaining() const { return m_size - m_pos; }

  std::uint8_t U8() { return Empty() ? 0 : m_data[m_pos++]; }
  std::uint16_t U16() { return static_cast<std::uint16_t>(U8() | (U8() << 8)); }
  std::uint32_t U32() { return U16() | (static_cast<std::uint32_t>(U16()) << 16); }
  bool Bool() { return (U8() & 1u) != 0; }
  // At most n bytes from the front.
  std::vector<std::uint8_t> Take(std::size_t n) {
    n = n < Remaining() ? n : Remaining();
    std::vector<std::uint8_t> out(m_data + m_pos, m_data + m_pos + n);
    m_pos += n;
    return out;
  }
  // A block of up to 65,535 bytes, its length first (u16).
  std::vector<std::uint8_t> Block() { return Take(U16()); }
  std::vector<std::uint8_t> Rest() { return Take(Remaining()); }
  std::string RestText() {
    const auto bytes = Rest();
    return std::string(bytes.begin(), bytes.end());
  }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

// This process's scratch folder below the engineering folder (made on the
// first call, 0700): "<engineering>/fuzz-<pid>".
const std::string& ScratchDir();
// Writes bytes to ScratchDir()/name (replacing it) and returns its path.
std::string WriteScratchFile(const std::string& name, const void* data, std::size_t size);
inline std::string WriteScratchFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  return WriteScratchFile(name, bytes.data(), bytes.size());
}
// The file's bytes (empty when it cannot be read).
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
// The Windows engineering path of a scratch file, "c:\temp\fuzz-<pid>\name",
// for the parsers that take their paths in that form.
std::string EngineeringPathOf(const std::string& name);
// Removes every entry of a folder (the folder stays).
void EmptyFolder(const std::string& path);

// A broken invariant: prints what and where, then aborts (libFuzzer and the
// replay main both report the input).
[[noreturn]] void Fail(const char* what, const char* file, int line);

}  // namespace vyx::fuzz

#define FUZZ_CHECK(cond)                                             \
  do {                                                               \
    if (!(cond)) ::vyx::fuzz::Fail(#cond, __FILE__, __LINE__);       \
  } while (0)

// Each harness defines this one entry point (libFuzzer's and ReplayMain's).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
