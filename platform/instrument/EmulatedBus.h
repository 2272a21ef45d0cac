#pragma once
// The emulated USB bus: the instruments attached to it, the clock they run on and the lock
// that serialises every operation on them.  Kit device objects (EmulatedDevice) register
// here so that a removal or reboot reaches the ones holding the instrument open.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/instrument/EmulatedInstrument.h"
#include "platform/instrument/EmulatorClock.h"
#include "platform/instrument/EmulatorExport.h"
#include "platform/instrument/InstrumentSpec.h"

namespace VYX_API {

class EmulatedDevice;

class EMULATOR_EXPORT EmulatedBus {
 public:
  EmulatedBus(const std::vector<InstrumentSpec>& instruments, std::shared_ptr<EmulatorClock> clock);
  // From a VYX_EMULATOR description (see EmulatorConfig); null with `error` when it is wrong.
  static std::shared_ptr<EmulatedBus> FromDescription(const std::string& description,
                                                      std::shared_ptr<EmulatorClock> clock,
                                                      std::string& error);
  // Whether every instrument of `instruments` that asks for the nominal
  // calibration set (cal=nominal) finds its set where the build places it;
  // false with `error` naming the first that does not.  A bus built straight
  // from its specs (a test bench) asks this itself: the instrument would
  // otherwise start without calibration.
  static bool NominalCalibrationPlaced(const std::vector<InstrumentSpec>& instruments, std::string& error);

  EmulatorClock& Clock() { return *m_clock; }
  std::size_t InstrumentCount() const { return m_instruments.size(); }
  // By place on the bus (0-based, attached or not).
  EmulatedInstrument& Instrument(std::size_t place) { return *m_instruments.at(place); }
  std::shared_ptr<EmulatedInstrument> InstrumentPtr(std::size_t place) { return m_instruments.at(place); }

  std::unique_lock<std::recursive_mutex> Lock() const {
    return std::unique_lock<std::recursive_mutex>(m_lock);
  }
  std::condition_variable_any& Wake() { return m_wake; }

  // --- lock held ---
  // The attached instruments in bus order, after due events (returns from reboot, late
  // replies) are carried out.
  std::vector<std::shared_ptr<EmulatedInstrument>> EnumerateLocked();
  void ProcessDueLocked();
  std::uint64_t NextEventUsLocked() const;
  std::uintptr_t NextHandleLocked() { return m_nextHandle++; }

  // --- lock not held ---
  void Register(EmulatedDevice* device);
  void Unregister(EmulatedDevice* device);
  // The removal notice for every kit device object that has `instrument` open.
  void RaiseRemoval(EmulatedInstrument& instrument);
  // The removal notices of the instruments a fault took off the bus while the lock was
  // held (EmulatedInstrument::TakeRemovalNoticeLocked); at once when none is due.
  void RaiseDueRemovals();
  // Lock held: an instrument has a notice due.
  void MarkRemovalDueLocked() { m_removalDue.store(true); }

  // Raises the due removal notices when it goes: made before the lock is taken, it runs
  // after the lock is released (the host's notice handler may take locks of its own).
  class DueRemovalScope {
   public:
    explicit DueRemovalScope(EmulatedBus& bus) : m_bus(bus) {}
    DueRemovalScope(const DueRemovalScope&) = delete;
    DueRemovalScope& operator=(const DueRemovalScope&) = delete;
    ~DueRemovalScope() { m_bus.RaiseDueRemovals(); }

   private:
    EmulatedBus& m_bus;
  };

 private:
  std::shared_ptr<EmulatorClock> m_clock;
  std::vector<std::shared_ptr<EmulatedInstrument>> m_instruments;
  mutable std::recursive_mutex m_lock;
  std::condition_variable_any m_wake;
  std::uintptr_t m_nextHandle = 0x1000;
  std::mutex m_registryLock;
  std::vector<EmulatedDevice*> m_devices;
  std::atomic<bool> m_removalDue{false};
};

}  // namespace VYX_API
