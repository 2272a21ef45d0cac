#pragma once
// A clock that moves only when told: by the test (Advance) or by a wait of the emulated
// kit, which jumps to the wait's deadline instead of sleeping.  Deterministic.
#include <atomic>

#include "platform/instrument/EmulatorClock.h"

namespace VYX_API {

class EMULATOR_EXPORT ManualClock : public EmulatorClock {
 public:
  std::uint64_t NowUs() const override { return m_nowUs.load(); }
  void WaitUntil(std::unique_lock<std::recursive_mutex>& lock, std::condition_variable_any& wake,
                 std::uint64_t deadlineUs) override;
  void AdvanceUs(std::uint64_t us) { m_nowUs += us; }
  void AdvanceMs(std::uint64_t ms) { m_nowUs += ms * 1000u; }

 private:
  std::atomic<std::uint64_t> m_nowUs{0};
};

}  // namespace VYX_API
