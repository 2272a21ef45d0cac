#pragma once
// The process's shared log block as another process sees it, for the
// log_header harness and its seeds.
#include <cstring>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "hostutil/LogBlockLayout.h"
#include "platform/os/IpcName.h"
#include "platform/os/SharedMemory.h"

namespace vyx::fuzz {

inline unsigned char* LogBlockBytes() {
  static vyx::os::SharedMemory view;
  if (!view.data()) {
    std::string name;
    FUZZ_CHECK(vyx::os::ipcObjectName(std::string_view(VYX_API::LogBlock::kBlockName), name) == 0);
    FUZZ_CHECK(view.createOrOpen(name, VYX_API::LogBlock::kBlockSize) == 0);
  }
  return static_cast<unsigned char*>(view.data());
}

}  // namespace vyx::fuzz
