#pragma once
// A ProgramData root of the test process's own for the life of the object:
// files kept there are one per host (the normalisation cache, say), and test
// processes run side by side.  The root (below the one the environment
// names, else below the temporary folder) is made empty and private, named
// in VYX_PROGRAMDATA, and removed again with the previous value restored.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace VYX_API::test {

class ScopedProgramDataRoot {
 public:
  explicit ScopedProgramDataRoot(const std::string& name) {
    const char* base = std::getenv("VYX_PROGRAMDATA");
    if (base != nullptr && *base != '\0') m_saved = base;
    const std::filesystem::path parent =
        m_saved.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(m_saved);
    m_root = parent / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_root);
    std::filesystem::create_directories(m_root);
    std::filesystem::permissions(m_root, std::filesystem::perms::owner_all);
    ::setenv("VYX_PROGRAMDATA", m_root.c_str(), 1);
  }
  ~ScopedProgramDataRoot() {
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
    if (m_saved.empty()) {
      ::unsetenv("VYX_PROGRAMDATA");
    } else {
      ::setenv("VYX_PROGRAMDATA", m_saved.c_str(), 1);
    }
  }
  ScopedProgramDataRoot(const ScopedProgramDataRoot&) = delete;
  ScopedProgramDataRoot& operator=(const ScopedProgramDataRoot&) = delete;

  const std::filesystem::path& Path() const { return m_root; }

 private:
  std::filesystem::path m_root;
  std::string m_saved;
};

}  // namespace VYX_API::test
