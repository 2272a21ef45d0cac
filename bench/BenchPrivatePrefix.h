#pragma once
// The shared objects of one benchmark run under a prefix of its own
// (VYX_IPC_PREFIX), removed when the program ends: define one static
// instance per program.
#include <dirent.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace BenchSupport {

struct PrivatePrefix {
  std::string prefix = "/vyxbench." + std::to_string(::getpid());
  PrivatePrefix() { ::setenv("VYX_IPC_PREFIX", prefix.c_str(), 1); }
  ~PrivatePrefix() {
    const std::string mine = prefix.substr(1) + ".";
    if (DIR* d = ::opendir("/dev/shm")) {
      while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.rfind(mine, 0) == 0) ::shm_unlink(("/" + name).c_str());
      }
      ::closedir(d);
    }
  }
};

}  // namespace BenchSupport
