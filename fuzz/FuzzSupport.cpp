/*
 * Gives a harness a private folder named after the process id, files and parser paths inside it,
 * and a way to stop with a message. The first call that needs the folder creates it and registers
 * its removal at exit; later calls reuse the cached path. Errors while creating the folder are not
 * reported there and surface when a file in it cannot be opened.
 */
#include "fuzz/FuzzSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/os/EngineeringDir.h"

namespace vyx::fuzz {

namespace {

std::string ScratchName() { return "fuzz-" + std::to_string(::getpid()); }

}  // namespace

// The lambda runs once, even when threads race for the first call.
const std::string& ScratchDir() {
  // Never destroyed: the exit handler below still needs it.
  static const std::string* const dir = [] {
    const std::string root = vyx::os::engineeringRoot();
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    ::chmod(root.c_str(), 0700);
    auto* path = new std::string(root + "/" + ScratchName());
    std::filesystem::create_directories(*path, ec);
    ::chmod(path->c_str(), 0700);
    // The folder goes when the process ends normally (a crash keeps it, with
    // the file that caused it).
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchDir(), ignored);
    });
    return path;
  }();
  return *dir;
}

std::string WriteScratchFile(const std::string& name, const void* data, std::size_t size) {
  const std::string path = ScratchDir() + "/" + name;
  std::error_code ec;
  // Removing first makes a new file, rather than truncating one whose mode or symbolic link would
  // carry over.
  std::filesystem::remove(path, ec);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) Fail("scratch file cannot be created", __FILE__, __LINE__);
  // With size 0, data may be null: fwrite is skipped and an empty file remains.
  if (size != 0 && std::fwrite(data, 1, size, f) != size) Fail("scratch file write failed", __FILE__, __LINE__);
  std::fclose(f);
  return path;
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string EngineeringPathOf(const std::string& name) {
  // Called for its side effect, so that creation of the folder is attempted before the path is
  // handed out.
  ScratchDir();
  return "c:\\temp\\" + ScratchName() + "\\" + name;
}

void EmptyFolder(const std::string& path) {
  std::error_code ec;
  // A missing folder sets ec and yields an end iterator, so the loop does nothing.
  for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, file, line);
  std::fflush(stderr);
  std::abort();
}

}  // namespace vyx::fuzz
