#pragma once
// Real time for the emulator (the demo and end-to-end runs).
#include <chrono>

#include "platform/instrument/EmulatorClock.h"

namespace VYX_API {

class EMULATOR_EXPORT SystemClock : public EmulatorClock {
 public:
  SystemClock();
  std::uint64_t NowUs() const override;
  void WaitUntil(std::unique_lock<std::recursive_mutex>& lock, std::condition_variable_any& wake,
                 std::uint64_t deadlineUs) override;

 private:
  std::chrono::steady_clock::time_point m_start;
};

}  // namespace VYX_API
