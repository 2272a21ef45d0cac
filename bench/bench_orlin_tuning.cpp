// Two steps of the Orlin hardware model against the transport's own work for
// each, both through the real RF control (its synthesizer, attenuator and
// gain chip drivers included) and USB controller against the emulated
// instrument: a same-band re-tune with its lock check, and a reference-level
// change.
//
// ours:OrlinSameBandRetune
//     cHWOrlin::SetCenterFreq inside its register transaction, then
//     CheckLo1LockStatus, alternating between 1.0 and 1.1 GHz (the 700-1850
//     MHz band of the default plan, PCB revision 3): the band look-up, the
//     cache compares and the LO1 synthesizer's words, one write packet and
//     one read of the lock register.
// ref_transport:OrlinSameBandRetune
//     the same two commands bare: the very write packet each re-tune sends
//     (its items captured once) through cUSBController::WriteRegisters and
//     one read of register 0x16 (cUSBController::ReadRegisters, one item).
// ours:OrlinReferenceLevel
//     cHWOrlin::SetReferenceLevel inside its register transaction at 1 GHz,
//     alternating between -30 and +20 dBm (every switch, the RF attenuator
//     and the IF VGA change each time): the band look-up, the gain plan, the
//     cache compares, the switch fields and the two chips' words, one write
//     packet.
// ref_transport:OrlinReferenceLevel
//     the very write packet each change sends (its items captured once)
//     through cUSBController::WriteRegisters.
//
// All report host CPU time per call: the calling thread's processor time
// less its time inside the emulated instrument (InstrumentBenchRig.h says
// how).  Counters: writes/tune and reads/tune, the USB commands of a few
// re-tunes counted before the timing (anything but one of each fails the
// run); writes/level, the same for the level changes (anything but one write
// packet and nothing else fails the run); reruns, the batches timed again
// because the thread waited for a CPU.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/BenchPrivatePrefix.h"
#include "bench/OrlinBenchRig.h"

namespace {

using namespace VYX_API;

BenchSupport::PrivatePrefix g_prefix;

using Rig = BenchSupport::OrlinRig;

constexpr int kOrlinBenchPcb = 3;
constexpr double kOrlinCentres[2] = {1.0e9, 1.1e9};
constexpr std::uint32_t kLockStatusRegister = 0x16;

// One re-tune as the device manager makes it, alternating between the
// centres.  (The steps stay out of line, so that an instruction profiler can
// tell their work from the timing loop's.)
struct OrlinRetune {
  Rig& rig;
  int next = 0;
  [[gnu::noinline]] bool operator()() {
    rig.rf->openTransaction();
    const ReturnStatus tuned = rig.hw->SetCenterFreq(kOrlinCentres[next], false, -1.0);
    rig.rf->closeTransaction();
    bool locked = false;
    const ReturnStatus lock = rig.hw->CheckLo1LockStatus(&locked, 20000);
    next ^= 1;
    return tuned == 0 && lock == 0 && locked;
  }
};

// The transport's own work for a step: its write packet (alternating between
// the two captured packets) and, for a re-tune, one read of the lock register.
struct TransportStep {
  Rig& rig;
  std::vector<RegisterEntry> packets[2];
  bool readsLock = false;
  int next = 0;
  [[gnu::noinline]] bool operator()() {
    std::vector<RegisterEntry>& items = packets[next];
    next ^= 1;
    if (!rig.usb->WriteRegisters(items.data(), static_cast<std::int32_t>(items.size()))) return false;
    if (!readsLock) return true;
    RegisterEntry lock{kLockStatusRegister, 0u};
    return rig.usb->ReadRegisters(&lock, 1);
  }
};

// The write packets (their items) and the reads the recorded commands hold.
struct RecordedCommands {
  std::vector<std::vector<RegisterEntry>> writes;
  int reads = 0;
  int others = 0;
};

RecordedCommands Recorded(Rig& rig) {
  RecordedCommands out;
  VYX_API::test::UsbKitTapRecord& record = rig.tap->Record();
  for (std::size_t i = 0; i < record.Count(); ++i) {
    const std::vector<std::uint16_t> w = record.Words(i);
    if (w.size() > 3 && w[2] == cUSBController::CMD_WR_REG) {
      std::vector<RegisterEntry> items;
      for (std::size_t k = 4; k + 1 < w.size() && items.size() < w[3]; k += 2) items.push_back({w[k], w[k + 1]});
      out.writes.push_back(std::move(items));
    } else if (w.size() > 4 && w[2] == cUSBController::CMD_RD_REG && w[3] == 1 && w[4] == kLockStatusRegister) {
      ++out.reads;
    } else {
      ++out.others;
    }
  }
  return out;
}

// The rig after a warm-up re-tune at each centre (the driver's registers
// other than N and FRAC settled); false (the run skipped) when it could not be.
bool WarmUp(benchmark::State& state, Rig& rig, OrlinRetune& retune) {
  if (!rig.ok) {
    state.SkipWithError("set-up failed");
    return false;
  }
  for (int i = 0; i < 2; ++i) {
    if (!retune()) {
      state.SkipWithError("the warm-up re-tune did not lock");
      return false;
    }
  }
  return true;
}

// What a step must send: one write packet and readsEach reads of the lock
// register, nothing else; per names its counters ("writes/<per>").
struct StepCommands {
  const char* per;
  int readsEach;
  const char* fault;  // the message of a run skipped because it sent more or less
};

constexpr StepCommands kRetuneCommands{"tune", 1, "a same-band re-tune must be one write packet and one lock read"};
constexpr StepCommands kLevelCommands{"level", 0, "a reference-level change must be one write packet"};

// Records `count` steps; false (the run skipped) unless each sent what it must.
template <class Step>
bool SendsItsCommands(benchmark::State& state, Rig& rig, Step& step, int count, const StepCommands& must,
                      RecordedCommands* recorded) {
  rig.CommandsPer(count, step);
  *recorded = Recorded(rig);
  const std::string per(must.per);
  state.counters["writes/" + per] = static_cast<double>(recorded->writes.size()) / count;
  if (must.readsEach != 0) state.counters["reads/" + per] = static_cast<double>(recorded->reads) / count;
  if (recorded->writes.size() != static_cast<std::size_t>(count) || recorded->reads != must.readsEach * count ||
      recorded->others != 0) {
    state.SkipWithError(must.fault);
    return false;
  }
  return true;
}

// Ours: the step itself, timed once its commands are checked.
template <class Step>
void TimeStep(benchmark::State& state, Rig& rig, Step& step, const StepCommands& must) {
  RecordedCommands recorded;
  if (!SendsItsCommands(state, rig, step, 8, must, &recorded)) return;
  BenchSupport::TimeHost(state, rig, step);
}

// The reference: the packets of one step to each of its two targets,
// captured once, sent bare.
template <class Step>
void TimeTransport(benchmark::State& state, Rig& rig, Step& step, const StepCommands& must) {
  RecordedCommands recorded;
  if (!SendsItsCommands(state, rig, step, 2, must, &recorded)) return;
  TransportStep transport{rig, {recorded.writes[0], recorded.writes[1]}, must.readsEach != 0};
  BenchSupport::TimeHost(state, rig, transport);
}

void OrlinSameBandRetune(benchmark::State& state) {
  Rig rig(kOrlinBenchPcb);
  OrlinRetune retune{rig};
  if (WarmUp(state, rig, retune)) TimeStep(state, rig, retune, kRetuneCommands);
}

void RefTransport(benchmark::State& state) {
  Rig rig(kOrlinBenchPcb);
  OrlinRetune retune{rig};
  if (WarmUp(state, rig, retune)) TimeTransport(state, rig, retune, kRetuneCommands);
}

// ------------------------------------------------------------ the reference level

constexpr double kOrlinLevelCentre = 1.0e9;
constexpr double kOrlinLevels[2] = {-30.0, 20.0};

// One reference-level change as the device manager makes it, alternating
// between the levels.
struct OrlinLevelChange {
  Rig& rig;
  int next = 0;
  [[gnu::noinline]] bool operator()() {
    rig.rf->openTransaction();
    const ReturnStatus status = rig.hw->SetReferenceLevel(kOrlinLevels[next]);
    rig.rf->closeTransaction();
    next ^= 1;
    return status == 0;
  }
};

// The rig tuned to the centre and levelled once at each level; false (the
// run skipped) when it could not be.
bool LevelWarmUp(benchmark::State& state, Rig& rig, OrlinLevelChange& change) {
  OrlinRetune retune{rig};
  if (!WarmUp(state, rig, retune)) return false;
  rig.rf->openTransaction();
  const ReturnStatus tuned = rig.hw->SetCenterFreq(kOrlinLevelCentre, false, -1.0);
  rig.rf->closeTransaction();
  if (tuned != 0 || !change() || !change()) {
    state.SkipWithError("the warm-up level change failed");
    return false;
  }
  return true;
}

void OrlinReferenceLevel(benchmark::State& state) {
  Rig rig(kOrlinBenchPcb);
  OrlinLevelChange change{rig};
  if (LevelWarmUp(state, rig, change)) TimeStep(state, rig, change, kLevelCommands);
}

void RefLevelTransport(benchmark::State& state) {
  Rig rig(kOrlinBenchPcb);
  OrlinLevelChange change{rig};
  if (LevelWarmUp(state, rig, change)) TimeTransport(state, rig, change, kLevelCommands);
}

}  // namespace

BENCHMARK(OrlinSameBandRetune)->Name("ours:OrlinSameBandRetune")->UseManualTime()->MinTime(0.05);
BENCHMARK(RefTransport)->Name("ref_transport:OrlinSameBandRetune")->UseManualTime()->MinTime(0.05);
BENCHMARK(OrlinReferenceLevel)->Name("ours:OrlinReferenceLevel")->UseManualTime()->MinTime(0.05);
BENCHMARK(RefLevelTransport)->Name("ref_transport:OrlinReferenceLevel")->UseManualTime()->MinTime(0.05);
