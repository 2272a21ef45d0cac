#pragma once
// The instrument of the Orlin hardware-model benchmarks: an emulated VYXO01
// of one PCB revision with the real USB controller and RF control
// (InstrumentBenchRig.h, which also says how TimeHost measures the host) and
// the hardware model initialised.
#include <memory>
#include <string>

#include "bench/InstrumentBenchRig.h"
#include "devices/common/HardwareRecords.h"
#include "devices/orlin/cHWOrlin.h"

namespace BenchSupport {

struct OrlinRig : InstrumentRig {
  std::unique_ptr<VYXOrlin_API::cHWOrlin> hw;
  bool ok = false;

  explicit OrlinRig(int pcb) : InstrumentRig("orlin:O0000001,pcb=" + std::to_string(pcb), 0, "VYXO01") {
    if (!ready) return;
    hw = std::make_unique<VYXOrlin_API::cHWOrlin>(manager, *rf);
    VYX_API::InstrumentLimits limits{};
    hw->GetInstrumentLimits(&limits);
    ok = hw->Initialize() == 0;
  }
};

}  // namespace BenchSupport
