#pragma once
// The process-wide power-on self-test level handed to the diagnostics after a
// connect: 0 none, 1 low, 2 medium, 3 high; 0 when the library is loaded.
// Any thread may read or set it.
#include <atomic>
#include <cstdint>

#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT PostLevel {
 public:
  static constexpr std::int32_t NONE = 0;
  static constexpr std::int32_t LOW = 1;
  static constexpr std::int32_t MEDIUM = 2;
  static constexpr std::int32_t HIGH = 3;

  static std::int32_t Get() { return s_level.load(std::memory_order_relaxed); }
  static void Set(std::int32_t level) { s_level.store(level, std::memory_order_relaxed); }

 private:
  static std::atomic<std::int32_t> s_level;
};

}  // namespace VYX_API
