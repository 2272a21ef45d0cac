#pragma once
// For the build's generator programs (the nominal calibration sets), whose
// tables log through the shared log: while an object of this class lives,
// the run keeps its shared objects under a prefix of its own (the process
// id), and it removes them at the end (no other process uses them).
#include <dirent.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/os/IpcName.h"

namespace VYX_API::test {

class PrivateSharedObjects {
 public:
  explicit PrivateSharedObjects(const char* stem) : m_prefix(std::string("/") + stem + "." + std::to_string(::getpid())) {
    ::setenv(vyx::os::kIpcPrefixVariable, m_prefix.c_str(), 1);
  }
  PrivateSharedObjects(const PrivateSharedObjects&) = delete;
  PrivateSharedObjects& operator=(const PrivateSharedObjects&) = delete;
  ~PrivateSharedObjects() {
    const std::string mine = m_prefix.substr(1) + ".";
    DIR* d = ::opendir("/dev/shm");
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name.compare(0, mine.size(), mine) == 0 || name == m_prefix.substr(1)) ::shm_unlink(("/" + name).c_str());
    }
    ::closedir(d);
  }

 private:
  std::string m_prefix;
};

}  // namespace VYX_API::test
