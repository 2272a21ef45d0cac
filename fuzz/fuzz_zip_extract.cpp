// ZipFile::ExtractAll on an archive from the input: nothing may land outside
// the target folder, whatever the entry names, links or sizes say.
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "fuzz/FuzzSupport.h"
#include "hostutil/zipFile.h"

namespace {

// Every path below root, links included, must resolve inside root.
void CheckInside(const std::filesystem::path& root) {
  std::error_code ec;
  const auto canonicalRoot = std::filesystem::canonical(root, ec);
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    FUZZ_CHECK(!it->is_symlink());
    const auto p = std::filesystem::weakly_canonical(it->path(), ec);
    const auto rel = p.lexically_relative(canonicalRoot);
    FUZZ_CHECK(!rel.empty() && *rel.begin() != "..");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& scratch = vyx::fuzz::ScratchDir();
  const std::string archive = vyx::fuzz::WriteScratchFile("input.zip", data, size);
  const std::string target = scratch + "/out/inner";
  std::error_code ec;
  std::filesystem::remove_all(scratch + "/out", ec);
  std::filesystem::create_directories(target, ec);
  {
    VYX_API::ZipFile zip(archive, false);
    zip.ExtractAll(target);
  }
  CheckInside(target);
  // Nothing beside the target folder either.
  int beside = 0;
  for (const auto& e : std::filesystem::directory_iterator(scratch + "/out", ec)) {
    (void)e;
    ++beside;
  }
  FUZZ_CHECK(beside == 1);
  std::filesystem::remove_all(scratch + "/out", ec);
  return 0;
}
