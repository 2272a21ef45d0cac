#pragma once
// The emulated bus of the benchmarks that run a connected device manager:
// a clock under which the emulator delivers frames as fast as the host takes
// them, one under which it delivers them at a multiple of its real rate, the
// default device layer with its controllers on that bus, and one
// instrument connected on it through the C interface.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/manager/DeviceLayerFactory.h"
#include "api/manager/cDataManager.h"
#include "api/tests/support/UsbKitTap.h"
#include "api/usb/cUSBController.h"
#include "platform/instrument/EmulatedBus.h"
#include "platform/instrument/EmulatorBackend.h"
#include "platform/instrument/EmulatorClock.h"
#include "platform/instrument/EmulatorConfig.h"

namespace BenchSupport {

// A clock on the steady clock: a wait without a deadline waits for the
// wake-up, one whose deadline has passed returns at once, and the others
// are the clock's own (Wait, for the microseconds still to go).
class SteadyBenchClock : public VYX_API::EmulatorClock {
 public:
  void WaitUntil(std::unique_lock<std::recursive_mutex>& lock, std::condition_variable_any& wake,
                 std::uint64_t deadlineUs) override {
    if (deadlineUs == std::numeric_limits<std::uint64_t>::max()) {
      wake.wait(lock);
      return;
    }
    const std::uint64_t now = NowUs();
    if (deadlineUs > now) Wait(lock, wake, deadlineUs - now);
  }

 protected:
  virtual void Wait(std::unique_lock<std::recursive_mutex>& lock, std::condition_variable_any& wake,
                    std::uint64_t us) = 0;
  // Microseconds of real time since the clock was made.
  double ElapsedUs() const {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - m_start).count();
  }

 private:
  std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// Real time plus the jumps of the short waits: a wait whose deadline is at
// most JUMP_US away (the next transfer's frames) returns at once with the
// clock at its deadline; longer ones (time-outs) pass in real time.
class JumpClock : public SteadyBenchClock {
 public:
  static constexpr std::uint64_t JUMP_US = 100000;
  std::uint64_t NowUs() const override { return static_cast<std::uint64_t>(ElapsedUs()) + m_offsetUs.load(); }

 protected:
  void Wait(std::unique_lock<std::recursive_mutex>& lock, std::condition_variable_any& wake,
            std::uint64_t us) override {
    if (us <= JUMP_US) {
      m_offsetUs += us;
      return;
    }
    wake.wait_for(lock, std::chrono::microseconds(us));
  }

 private:
  std::atomic<std::uint64_t> m_offsetUs{0};
};

// Time running `speed` times as fast as real time: the emulator delivers
// frames at that multiple of the instrument's rate, whether or not the host
// takes them (its own buffers overflow when the host falls behind).
class PacedClock : public SteadyBenchClock {
 public:
  explicit PacedClock(double speed) : m_speed(speed) {}
  std::uint64_t NowUs() const override { return static_cast<std::uint64_t>(ElapsedUs() * m_speed); }

 protected:
  void Wait(std::unique_lock<std::recursive_mutex>& lock, std::condition_variable_any& wake,
            std::uint64_t us) override {
    wake.wait_for(lock, std::chrono::duration<double, std::micro>(static_cast<double>(us) / m_speed));
  }

 private:
  const double m_speed;
};

// The default device layer, its controllers on the bench's bus.
class BusFactory : public VYX_API::DeviceLayerFactory {
 public:
  explicit BusFactory(std::shared_ptr<VYX_API::UsbKitBackend> backend) : m_backend(std::move(backend)) {}
  std::unique_ptr<VYX_API::cUSBController> CreateController(VYX_API::DataManagerBase* owner,
                                                            const VYX_API::StreamingParameters& params,
                                                            VYX_API::ConsumerSharedState* shared,
                                                            bool simulated) override {
    if (simulated) return DeviceLayerFactory::CreateController(owner, params, shared, simulated);
    return std::make_unique<VYX_API::cUSBController>(owner, params, shared, m_backend);
  }

 private:
  std::shared_ptr<VYX_API::UsbKitBackend> m_backend;
};

// The emulated instruments of `config` on a bus with `clock`, behind a test
// tap that keeps no packets, and device 0 connected with the default device
// layer; disconnected again at the end.  `error` is empty once connected.
struct ConnectedEmulator {
  std::shared_ptr<VYX_API::EmulatedBus> bus;
  std::shared_ptr<VYX_API::test::UsbKitTap> tap;
  std::string error;

  ConnectedEmulator(const std::string& config, std::shared_ptr<VYX_API::EmulatorClock> clock) {
    std::vector<VYX_API::InstrumentSpec> specs;
    if (!VYX_API::EmulatorConfig::Parse(config, specs, error)) return;
    bus = std::make_shared<VYX_API::EmulatedBus>(specs, std::move(clock));
    tap = std::make_shared<VYX_API::test::UsbKitTap>(std::make_shared<VYX_API::EmulatorBackend>(bus));
    tap->Record().recordPackets = false;
    VYX_API::cDataManager::SetFactory(std::make_shared<BusFactory>(tap));
    if (DEVICE_Connect(0) != 0) error = "DEVICE_Connect failed";
  }
  ~ConnectedEmulator() {
    DEVICE_Disconnect();
    VYX_API::cDataManager::SetFactory(nullptr);
  }
  ConnectedEmulator(const ConnectedEmulator&) = delete;
  ConnectedEmulator& operator=(const ConnectedEmulator&) = delete;
};

}  // namespace BenchSupport
