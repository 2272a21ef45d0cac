// The recordings' versioned header block as a playback reader reads it: the
// input is the file.  What was read writes a block that reads back and
// writes again byte for byte.
#include <cstdio>
#include <vector>

#include "api/consumers/VYXVersionedHeaderFile.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::vector<std::uint8_t> ReadThenWrite(const std::string& from, const std::string& to) {
  VYX_API::VYXVersionedHeaderFile header(nullptr);
  std::FILE* in = std::fopen(from.c_str(), "rb");
  FUZZ_CHECK(in != nullptr);
  header.Read(in);
  std::fclose(in);
  std::string text;
  header.GetStringItem("VersionInfo", "File_ID", text);
  VYX_API::VersionTriple triple{};
  header.GetVersionInfoTriple("API_SW_Version", triple);
  bool aligned = false;
  header.GetAlignmentState(aligned);
  std::FILE* out = std::fopen(to.c_str(), "wb");
  FUZZ_CHECK(out != nullptr);
  header.Write(out);
  std::fclose(out);
  return vyx::fuzz::ReadFileBytes(to);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = vyx::fuzz::WriteScratchFile("header.k7f", data, size);
  const std::string& dir = vyx::fuzz::ScratchDir();
  const std::vector<std::uint8_t> first = ReadThenWrite(path, dir + "/first.k7f");
  const std::vector<std::uint8_t> second = ReadThenWrite(dir + "/first.k7f", dir + "/second.k7f");
  FUZZ_CHECK(first == second);
  return 0;
}
