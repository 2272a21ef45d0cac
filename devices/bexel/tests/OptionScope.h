#pragma once
// Sets the shared log's option mask for one test and puts the old one back.
#include <cstdint>

#include "hostutil/GlobalLogger.h"

namespace VYXBexel_API::test {

class OptionScope {
 public:
  explicit OptionScope(std::uint64_t options) : m_saved(VYX_API::GLOGGER().getCurrentOptionMask()) {
    VYX_API::GLOGGER().setCurrentOptionMask(options);
  }
  ~OptionScope() { VYX_API::GLOGGER().setCurrentOptionMask(m_saved); }
  OptionScope(const OptionScope&) = delete;
  OptionScope& operator=(const OptionScope&) = delete;

 private:
  std::uint64_t m_saved;
};

}  // namespace VYXBexel_API::test
