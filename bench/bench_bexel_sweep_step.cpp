// One sweep step of the Bexel/Cazmir hardware model as the swept
// acquisitions make it, against one bare write packet, both through the real
// RF control (its synthesizer drivers included) and USB controller against
// the emulated instrument.
//
// ours:SweepStep/<arch>   inside one register transaction, a same-band
//                         re-tune (cHWBexel::SetCenterFreq, alternating
//                         between two centres of one band) followed by the
//                         unchanged reference level (cHWBexel::SetReferenceLevel:
//                         the configuration file's reload, the gain plan, the
//                         comparison with the written settings), on LO
//                         architecture 0 (PCB revision 3) or 1 (PCB revision
//                         7); the hardware configuration file is attached,
//                         off, as the device manager attaches it.
// ours:UnchangedReferenceLevel/<arch>
//                         the reference-level part of the step alone (no
//                         command leaves: nothing changed).
// ref_writepacket:<case>/<arch>
//                         one write packet of the same controller
//                         (cUSBController::WriteRegisters, one item).
//
// Both report host CPU time per call: the calling thread's processor time
// less its time inside the emulated instrument (InstrumentBenchRig.h says how).
// Counters: cmds/step, USB commands per step, counted before the timing
// (anything but one fails the run); reruns, the batches timed again
// because the thread waited for a CPU in them.
#include <benchmark/benchmark.h>

#include "api/hardware/ConfigFile.h"
#include "bench/BenchPrivatePrefix.h"
#include "bench/BexelBenchRig.h"

namespace {

using namespace VYX_API;

BenchSupport::PrivatePrefix g_prefix;

int PcbOfArchitecture(std::int64_t architecture) { return architecture == 1 ? 7 : 3; }

constexpr double kRefLevelDbm = -10.0;

void SweepStep(benchmark::State& state) {
  BenchSupport::BexelRig rig(PcbOfArchitecture(state.range(0)));
  if (!rig.ok || rig.rf->GetLOArchitecture() != state.range(0)) {
    state.SkipWithError("set-up failed");
    return;
  }
  ConfigFile config(rig.hw.get(), rig.rf.get());
  rig.hw->SetConfigFile(&config);
  // Two centres of the 22 MHz to 2.18 GHz band, the band Initialize's tune selected.
  const double centres[2] = {1.5e9, 1.6e9};
  int next = 0;
  auto step = [&rig, &centres, &next] {
    rig.rf->openTransaction();
    const ReturnStatus tuned = rig.hw->SetCenterFreq(centres[next], false, -1.0);
    const ReturnStatus levelled = rig.hw->SetReferenceLevel(kRefLevelDbm);
    rig.rf->closeTransaction();
    next ^= 1;
    return tuned == 0 && levelled == 0;
  };
  // Each centre once with its lock check (the VCO settings cached), the
  // reference level set once.
  for (int i = 0; i < 2; ++i) {
    bool locked = false;
    if (!step() || rig.hw->CheckLo1LockStatus(&locked, 20000) != 0 || !locked) {
      state.SkipWithError("the warm-up step did not lock");
      return;
    }
  }
  const double perStep = rig.CommandsPer(8, step);
  state.counters["cmds/step"] = perStep;
  if (perStep != 1.0) {
    state.SkipWithError("a sweep step must be one USB command");
    return;
  }
  BenchSupport::TimeHost(state, rig, step);
}

void UnchangedReferenceLevel(benchmark::State& state) {
  BenchSupport::BexelRig rig(PcbOfArchitecture(state.range(0)));
  if (!rig.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  ConfigFile config(rig.hw.get(), rig.rf.get());
  rig.hw->SetConfigFile(&config);
  auto level = [&rig] {
    rig.rf->openTransaction();
    const ReturnStatus status = rig.hw->SetReferenceLevel(kRefLevelDbm);
    rig.rf->closeTransaction();
    return status == 0;
  };
  level();
  const double perCall = rig.CommandsPer(8, level);
  state.counters["cmds/step"] = perCall;
  if (perCall != 0.0) {
    state.SkipWithError("an unchanged reference level must send nothing");
    return;
  }
  BenchSupport::TimeHost(state, rig, level);
}

void RefWritePacket(benchmark::State& state) {
  BenchSupport::BexelRig rig(PcbOfArchitecture(state.range(0)));
  if (!rig.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  RegisterEntry item{0x0200u, 1u};
  BenchSupport::TimeHost(state, rig, [&rig, &item] { return rig.usb->WriteRegisters(&item, 1); });
}

}  // namespace

BENCHMARK(SweepStep)->Name("ours:SweepStep")->Arg(0)->Arg(1)->UseManualTime()->MinTime(0.05);
BENCHMARK(RefWritePacket)->Name("ref_writepacket:SweepStep")->Arg(0)->Arg(1)->UseManualTime()->MinTime(0.05);
BENCHMARK(UnchangedReferenceLevel)->Name("ours:UnchangedReferenceLevel")->Arg(0)->Arg(1)->UseManualTime()->MinTime(0.05);
BENCHMARK(RefWritePacket)->Name("ref_writepacket:UnchangedReferenceLevel")->Arg(0)->Arg(1)->UseManualTime()->MinTime(0.05);
