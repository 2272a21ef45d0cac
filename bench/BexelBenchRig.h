#pragma once
// The instrument of the Bexel/Cazmir hardware-model benchmarks: an emulated
// instrument of one PCB revision with the real USB controller and RF control
// (InstrumentBenchRig.h, which also says how TimeHost measures the host) and
// the hardware model initialised (its 1 GHz tune done).
#include <memory>
#include <string>

#include "bench/InstrumentBenchRig.h"
#include "devices/bexel/hw/cHWBexel.h"
#include "devices/common/HardwareRecords.h"

namespace BenchSupport {

struct BexelRig : InstrumentRig {
  std::unique_ptr<VYXBexel_API::cHWBexel> hw;
  bool ok = false;

  explicit BexelRig(int pcb)
      : InstrumentRig("bexel:B0000001,model=VYXB03A,pcb=" + std::to_string(pcb), 1, "VYXB03A") {
    if (!ready) return;
    hw = std::make_unique<VYXBexel_API::cHWBexel>(manager, *rf);
    VYX_API::InstrumentLimits limits{};
    hw->GetInstrumentLimits(&limits);
    ok = hw->Initialize() == 0;
  }
};

}  // namespace BenchSupport
