/*
 * Owns the emulated instruments and drives them from one clock: callers holding the bus lock have
 * due events carried out, ask when the next one falls, and list what is attached. Removal notices
 * take a separate path. They are collected under the bus lock but delivered after it is released,
 * through a registry of devices that has its own lock.
 */
#include "platform/instrument/EmulatedBus.h"

#include <algorithm>
#include <limits>

#include "platform/instrument/EmulatedDevice.h"
#include "platform/instrument/EmulatorConfig.h"
#include "platform/instrument/OrlinNominalBlocks.h"
#include "platform/instrument/SystemFileSystem.h"

namespace VYX_API {

EmulatedBus::EmulatedBus(const std::vector<InstrumentSpec>& instruments,
                         std::shared_ptr<EmulatorClock> clock)
    : m_clock(std::move(clock)) {
  for (const InstrumentSpec& spec : instruments) {
    m_instruments.push_back(std::make_shared<EmulatedInstrument>(*this, spec));
  }
}

std::shared_ptr<EmulatedBus> EmulatedBus::FromDescription(const std::string& description,
                                                          std::shared_ptr<EmulatorClock> clock,
                                                          std::string& error) {
  std::vector<InstrumentSpec> specs;
  if (!EmulatorConfig::Parse(description, specs, error)) return nullptr;
  // A nominal calibration set that the build did not place is said at once.
  if (!NominalCalibrationPlaced(specs, error)) return nullptr;
  return std::make_shared<EmulatedBus>(specs, std::move(clock));
}

// Stops at the first instrument whose set cannot be read and numbers it from 1, so index 0 is
// reported as "instrument 1". The files and blocks read here are discarded, as the presence of the
// set is all that is asked.
bool EmulatedBus::NominalCalibrationPlaced(const std::vector<InstrumentSpec>& instruments, std::string& error) {
  for (std::size_t i = 0; i < instruments.size(); ++i) {
    if (!instruments[i].nominalCalibration) continue;
    std::vector<FlashImageBuilder::File> files;
    std::vector<std::vector<std::uint8_t>> blocks;
    std::string why;
    const bool present = instruments[i].kind == InstrumentKind::Orlin
                             ? OrlinNominalBlocks::Read(instruments[i], blocks, why)
                             : SystemFileSystem::NominalFiles(instruments[i], files, why);
    if (!present) {
      error = "instrument " + std::to_string(i + 1) + ": cal=nominal: " + why;
      return false;
    }
  }
  return true;
}

void EmulatedBus::ProcessDueLocked() {
  // The time is read once so that all instruments are advanced to the same instant.
  const std::uint64_t now = m_clock->NowUs();
  for (auto& instrument : m_instruments) instrument->ProcessDueLocked(now);
}

std::uint64_t EmulatedBus::NextEventUsLocked() const {
  // With no instruments the result stays at the maximum, which a waiting caller can combine with
  // its deadline by taking the smaller value.
  std::uint64_t next = std::numeric_limits<std::uint64_t>::max();
  for (const auto& instrument : m_instruments) next = std::min(next, instrument->NextEventUsLocked());
  return next;
}

std::vector<std::shared_ptr<EmulatedInstrument>> EmulatedBus::EnumerateLocked() {
  ProcessDueLocked();
  std::vector<std::shared_ptr<EmulatedInstrument>> present;
  for (auto& instrument : m_instruments) {
    if (instrument->PresentLocked()) present.push_back(instrument);
  }
  return present;
}

void EmulatedBus::Register(EmulatedDevice* device) {
  std::lock_guard<std::mutex> guard(m_registryLock);
  m_devices.push_back(device);
}

// Blocks while RaiseRemoval is going through the list, so once this returns the device gets no
// further notice from the bus.
void EmulatedBus::Unregister(EmulatedDevice* device) {
  std::lock_guard<std::mutex> guard(m_registryLock);
  m_devices.erase(std::remove(m_devices.begin(), m_devices.end(), device), m_devices.end());
}

void EmulatedBus::RaiseRemoval(EmulatedInstrument& instrument) {
  {
    auto lock = Lock();
    m_wake.notify_all();  // waits on the vanished instrument end now
  }
  // The registry lock keeps every registered device alive while it is notified; a callback
  // must not create or destroy kit device objects.
  std::lock_guard<std::mutex> guard(m_registryLock);
  // The order is registry lock first, then the bus lock, which NotifyIfHolding takes for itself.
  // Taking the registry lock while holding the bus lock would risk a deadlock.
  for (EmulatedDevice* device : m_devices) device->NotifyIfHolding(instrument);
}

void EmulatedBus::RaiseDueRemovals() {
  // The flag is cleared before the scan, so a mark set during or after the scan survives for the
  // next call. Clearing it afterwards could lose a notice.
  if (!m_removalDue.exchange(false)) return;  // the data path's calls pass here at every read
  std::vector<std::shared_ptr<EmulatedInstrument>> due;
  {
    auto lock = Lock();
    for (auto& instrument : m_instruments) {
      if (instrument->TakeRemovalNoticeLocked()) due.push_back(instrument);
    }
  }
  for (auto& instrument : due) RaiseRemoval(*instrument);
}

}  // namespace VYX_API
