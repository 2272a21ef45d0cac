#pragma once
// The process's device manager connected through the C interface to one
// emulated Bexel/Cazmir instrument, for the harnesses that enter through the
// exports (exports, lumo_settings).  The real device-layer factory builds
// every object; only its controllers sit on a bus this class holds (on real
// time, so that frames flow), which lets a harness put the instrument's flash
// back as the connect left it.  The ProgramData root (the host calibration
// cache) is this process's own.  Made on first use and kept for the life of
// the process: the manager's threads read what it holds until the exit.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/instrument/EmulatedBus.h"

namespace vyx::fuzz {

class ConnectedInstrument {
 public:
  // The description of the instrument: nominal calibration, so that the
  // connect loads every table.
  static constexpr const char* kDescription = "bexel:B0000001,cal=nominal";

  // Connects on the first call; aborts (a finding) when the connect fails.
  static ConnectedInstrument& Get();

  VYX_API::EmulatedBus& Bus() { return *m_bus; }
  // Puts the system flash back as it was right after the connect.
  void RestoreFlash();
  // Stops any run, IQ stream, audio and Lumo processing left by an input, so
  // that no run is active between inputs (nor when the process exits), and
  // switches the spectrum measurement off.
  void Quiesce();

 private:
  ConnectedInstrument();

  std::shared_ptr<VYX_API::EmulatedBus> m_bus;
  std::vector<std::uint8_t> m_flash;
};

}  // namespace vyx::fuzz
