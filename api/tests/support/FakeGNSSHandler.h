#pragma once
// A GNSS handler that a device-manager test has the connect make (through
// FakeDeviceLayerFactory::makeGnssHandler): the real handler over a scripted
// instrument of its own (FakeGNSSHandlerHost, a Bexel/Cazmir receiver with
// its monitor) in place of the manager's, on stepped clocks; Start starts no
// thread.  The test plays the instrument's
// seconds: each brings a 1PPS edge exactly one sample-clock second after the
// last and a GGA fix, so that the discipline acquires and then tracks without
// moving the DAC, and the reference time aligns.  A correction request is
// taken by a cycle at once (as the running thread would within its period),
// and every request the manager or an export makes is recorded.
#include <cstdint>
#include <functional>
#include <vector>

#include "api/hardware/GNSSHandler.h"
#include "api/tests/support/FakeGNSSHandlerHost.h"

namespace VYX_API::test {

// The instrument and the clocks, made before the handler that uses them.
struct FakeGNSSInstrument {
  FakeGNSSHandlerHost host;
  double hostSeconds = 100.0;
  std::int64_t ticks = 0;
  int second = 0;
  double sinceSet = 1000.0;
  std::size_t settingsSeen = 0;
};

class FakeGNSSHandler : private FakeGNSSInstrument, public GNSSHandler {
 public:
  FakeGNSSHandler();

  FakeGNSSHandlerHost& Host() { return host; }
  // One second of the instrument: its edge and fix, then 16 cycles.
  void PlaySecond();
  // Seconds played until done() holds, at most limit; false when it never did.
  bool PlayUntil(const std::function<bool()>& done, int limit = 60);

  void Start(bool startThread) override;
  bool SetFreqRefCorrectionMode(std::int32_t type) override;
  void SetEnableTimeRefAlign(bool on) override;
  // Every correction request type, and every alignment switch, in order.
  std::vector<std::int32_t> requests;
  std::vector<bool> alignSwitches;

 private:
  GNSSHandlerClock SteppedClock();
};

}  // namespace VYX_API::test
