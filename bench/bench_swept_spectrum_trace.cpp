// Spectrum traces of several steps through the C interface: 1 GHz span around
// 2 GHz, 801 points, 300 kHz RBW (25 steps of 40 MHz), against the emulated
// Bexel/Cazmir instrument on real time (frames at the instrument's own rate)
// with the default device layer and the nominal calibration set.  The
// argument is the swept-IQ mode: 0 every trace starts its sweep afresh (the
// default), 1 the sweep runs on between traces (continuous).
//
// ours:SweptTraceTime/<mode>     SPECTRUM_AcquireTrace, SPECTRUM_WaitForTraceReady
//                                and SPECTRUM_GetTrace of one trace, timed by
//                                the wall clock.
// ref_transport:SweptTraceTime   the floor of the transport in the same run:
//                                a bare loop on the same controller that sends
//                                the write packets of one of our traces
//                                (recorded from it, each frame descriptor
//                                written anew) and waits for the frames of
//                                the last step's descriptor, nothing processed,
//                                the frames flowing throughout.
// ours:SweptStepCpu/<mode>       the host CPU time of one step of a trace: the
//                                process's CPU time of the trace less the
//                                CPU time its threads spent inside the
//                                emulated backend (frame generation
//                                included), divided by the steps.
// ref_singlestep:SweptStepCpu    the same for one single-step trace of the
//                                same step (40 MHz around the middle step's
//                                centre, the same points and RBW) through the
//                                same exports: a swept step does its work less
//                                the client's two hand-offs, plus one re-tune.
// ref_stepwork:SweptStepCpu      the floor of a step's necessary work: the
//                                decimation of its ADC record
//                                (DecimatingDigitalSource), the stepped
//                                spectrum of its IQ record (Apply1 and Apply2),
//                                its tune with its share of one write packet
//                                of a group of 12 (the host's part of the
//                                packet, as bench_usb_commands counts it), and
//                                three bare hand-offs between threads (acquire
//                                thread to producer, consumer to process
//                                thread, result queue to measurement thread),
//                                counted as ref_handoff of bench_spectrum_trace
//                                counts them.
//
// Counters: steps (of a trace), wall_ms and host_ms (per trace), emulator_ms
// (CPU time per trace inside the emulated backend), frames (the instrument
// sent per trace).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/hardware/RFControlBase.h"
#include "api/hardware/RegisterEntry.h"
#include "api/manager/Consumer.h"
#include "api/manager/DeviceLayerFactory.h"
#include "api/manager/cDataManager.h"
#include "api/swept/DecimatingDigitalSource.h"
#include "api/tests/support/UsbKitTap.h"
#include "api/usb/cUSBController.h"
#include "bench/BenchPrivatePrefix.h"
#include "bench/EmulatorBenchBus.h"
#include "devices/common/CalibrationBase.h"
#include "devices/common/ChannelCorrectionBase.h"
#include "devices/common/ChannelCorrectionFilterBase.h"
#include "devices/common/cHW.h"
#include "meascore/SteppedSpectrum.h"
#include "platform/instrument/EmulatedBus.h"
#include "platform/instrument/EmulatorBackend.h"
#include "platform/instrument/EmulatorConfig.h"
#include "platform/instrument/SystemClock.h"

namespace {

using namespace VYX_API;

BenchSupport::PrivatePrefix g_prefix;

constexpr const char* BUS =
    "bexel:B0000001,model=VYXB03A,cal=nominal,tone=1700000000:-20dBm,tone=2000000000:-30dBm,"
    "tone=2400000000:-40dBm";
constexpr double CENTRE = 2e9;
constexpr double SPAN = 1e9;
constexpr double STEP_SPAN = 40e6;
constexpr double RBW = 300e3;
constexpr int POINTS = 801;
constexpr double ADC_RATE = 112e6;
constexpr double IQ_RATE = 56e6;
constexpr double DIGITAL_IF = 28e6;
constexpr int GROUP = 12;
constexpr std::uint16_t DESCRIPTOR_REGISTER = 0x43;
constexpr std::uint16_t DESCRIPTOR_CHANGING = 0xFFFF;

double ProcessCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

double WallNs(std::chrono::steady_clock::time_point since) {
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - since).count());
}

// Sees the frames the producer hands out and tells when one carries the
// descriptor it waits for (in the raw-frame recorder's slot, unused here).
class DescriptorWatch : public Consumer {
 public:
  // The producer hands frames only to consumers that collect some.
  explicit DescriptorWatch(ConsumerSharedState* shared) : Consumer(shared) { SetBlockFrames(1); }
  bool ValidateFrameHeader(const std::uint8_t*) override { return true; }
  void CopyFrame(const std::uint8_t* frame) override {
    const auto descriptor =
        static_cast<std::uint16_t>(frame[kFrameDescriptorOffset] | (frame[kFrameDescriptorOffset + 1] << 8));
    if (descriptor != m_target.load()) return;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_seen = true;
    }
    m_changed.notify_all();
  }
  void ResetBuffers(bool) override {}
  bool IsRunning() override { return true; }

  void Expect(std::uint16_t descriptor) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_seen = false;
    m_target.store(descriptor);
  }
  bool WaitSeen(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, timeout, [this] { return m_seen; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_seen = false;
  std::atomic<std::uint16_t> m_target{DESCRIPTOR_CHANGING};
};

// The default device layer on the bench's bus, a DescriptorWatch in the
// raw-frame recorder's slot.
class WatchFactory : public BenchSupport::BusFactory {
 public:
  using BusFactory::BusFactory;
  std::unique_ptr<IConsumer> CreateConsumer(ConsumerSlot slot, ConsumerSharedState& shared, DataManagerBase& manager,
                                            bool simMode) override {
    if (slot != CONSUMER_FILE) return DeviceLayerFactory::CreateConsumer(slot, shared, manager, simMode);
    auto made = std::make_unique<DescriptorWatch>(&shared);
    watch = made.get();
    return made;
  }
  DescriptorWatch* watch = nullptr;
};

// One connected instrument with the trace's settings in the given swept-IQ
// mode, one trace taken (the steps' configurations built).
struct Rig {
  std::shared_ptr<EmulatedBus> bus;
  std::shared_ptr<test::UsbKitTap> tap;
  std::shared_ptr<WatchFactory> factory;
  std::string error;

  Rig(int mode, double span) {
    std::vector<InstrumentSpec> specs;
    if (!EmulatorConfig::Parse(BUS, specs, error)) return;
    bus = std::make_shared<EmulatedBus>(specs, std::make_shared<SystemClock>());
    tap = std::make_shared<test::UsbKitTap>(std::make_shared<EmulatorBackend>(bus));
    tap->Record().recordPackets = false;
    factory = std::make_shared<WatchFactory>(tap);
    cDataManager::SetFactory(factory);
    if (DEVICE_Connect(0) != noError) {
      error = "DEVICE_Connect failed";
      return;
    }
    ::SpectrumSettings s{};
    s.span = span;
    s.rbw = RBW;
    s.vbw = RBW;
    s.traceLength = POINTS;
    if (SetSweptIQMode(mode) != noError || CONFIG_SetCenterFreq(CENTRE) != noError ||
        SPECTRUM_SetEnable(true) != noError || SPECTRUM_SetSettings(&s) != noError) {
      error = "set-up failed";
      return;
    }
    if (!Trace(&error)) error = "the first trace failed: " + error;
  }
  ~Rig() {
    SPECTRUM_SetEnable(false);
    DEVICE_Disconnect();
    cDataManager::SetFactory(nullptr);
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  bool Ok() const { return error.empty(); }
  double KitCpuNs() const { return static_cast<double>(tap->Record().kitCpuNs.load()); }
  std::uint32_t FramesSent() {
    auto lock = bus->Lock();
    return bus->Instrument(0).Firmware().FrameId();
  }
  static int Steps() { return cDataManager::Current()->Measurement().Spectrum().CurrentPlan().numSteps; }

  // One trace; false with why when it fails.
  static bool Trace(std::string* why = nullptr) {
    std::vector<float> trace(POINTS);
    bool ready = false;
    int points = 0;
    ReturnStatus status = SPECTRUM_AcquireTrace();
    if (status == noError) status = SPECTRUM_WaitForTraceReady(20000, &ready);
    if (status == noError && ready) status = SPECTRUM_GetTrace(0, POINTS, trace.data(), &points);
    benchmark::DoNotOptimize(trace.data());
    if (status == noError && ready && points == POINTS) return true;
    if (why != nullptr) *why = "status " + std::to_string(status) + " ready " + std::to_string(ready);
    return false;
  }
};

// Traces timed by the wall clock (wall) or by the host's CPU time per step.
void RunTraces(benchmark::State& state, bool wall, double span) {
  Rig rig(static_cast<int>(state.range(0)), span);
  if (!rig.Ok()) {
    state.SkipWithError(rig.error.c_str());
    return;
  }
  const int steps = Rig::Steps();
  double wallNs = 0.0, hostNs = 0.0, kitNs = 0.0;
  const std::uint32_t sentBefore = rig.FramesSent();
  for (auto _ : state) {
    const double kitBefore = rig.KitCpuNs();
    const double cpuBefore = ProcessCpuNs();
    const auto start = std::chrono::steady_clock::now();
    std::string why;
    if (!Rig::Trace(&why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    const double w = WallNs(start);
    const double kit = rig.KitCpuNs() - kitBefore;
    const double host = std::max(ProcessCpuNs() - cpuBefore - kit, 0.0);
    wallNs += w;
    hostNs += host;
    kitNs += kit;
    state.SetIterationTime((wall ? w : host / steps) * 1e-9);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["steps"] = steps;
  state.counters["wall_ms"] = wallNs / n * 1e-6;
  state.counters["host_ms"] = hostNs / n * 1e-6;
  state.counters["emulator_ms"] = kitNs / n * 1e-6;
  state.counters["frames"] = static_cast<double>(rig.FramesSent() - sentBefore) / n;
}

void OursTraceTime(benchmark::State& state) { RunTraces(state, true, SPAN); }
void OursStepCpu(benchmark::State& state) { RunTraces(state, false, SPAN); }
void RefSingleStepCpu(benchmark::State& state) { RunTraces(state, false, STEP_SPAN); }

// Whether an item starts one of the instrument's waits: a step's acquisition
// follows its descriptor with one (a pause, a frame count, a sync-timer reset).
bool IsWait(const RegisterEntry& item) {
  return item.address == 0x10C3 || item.address == 0x10E9 || item.address == 0x10BC;
}

// The write packets of one of our traces, as register items: those of a
// trace's worth of acquisitions, up to the wait after the last one's
// descriptor (the sweep prepares the next points meanwhile).
std::vector<std::vector<RegisterEntry>> RecordTracePackets(Rig& rig, std::string& error) {
  test::UsbKitTapRecord& record = rig.tap->Record();
  {
    std::lock_guard<std::mutex> lock(record.lock);
    record.sent.clear();
    record.senders.clear();
  }
  // Two traces: in the continuous mode a trace takes some of the results its
  // sweep acquired before it, and the points it acquires show in the next.
  record.recordPackets = true;
  const bool traced = Rig::Trace(&error) && Rig::Trace(&error);
  record.recordPackets = false;
  std::vector<std::vector<RegisterEntry>> packets;
  if (!traced) return packets;
  const int steps = Rig::Steps();
  int acquisitions = 0;
  const std::size_t count = record.Count();
  for (std::size_t i = 0; i < count && acquisitions < steps; ++i) {
    const std::vector<std::uint16_t> w = record.Words(i);
    if (w.size() < 5 || (w[2] != 5 && w[2] != 30)) continue;
    std::vector<RegisterEntry> items;
    for (std::size_t k = 0; k < w[3] && 5 + 2 * k < w.size(); ++k) {
      items.push_back(RegisterEntry{w[4 + 2 * k], w[5 + 2 * k]});
    }
    for (std::size_t k = 0; k + 1 < items.size(); ++k) {
      const RegisterEntry& item = items[k];
      if (item.address != DESCRIPTOR_REGISTER || item.value == DESCRIPTOR_CHANGING || !IsWait(items[k + 1])) continue;
      if (++acquisitions < steps) continue;
      // The last step: its waits, and nothing after them.
      std::size_t end = k + 1;
      while (end < items.size() && IsWait(items[end])) ++end;
      items.resize(end);
      break;
    }
    packets.push_back(std::move(items));
  }
  if (acquisitions < steps) {
    error = "the packets hold " + std::to_string(acquisitions) + " acquisitions";
    packets.clear();
  }
  return packets;
}

void RefTransportTraceTime(benchmark::State& state) {
  Rig rig(static_cast<int>(state.range(0)), SPAN);
  if (!rig.Ok()) {
    state.SkipWithError(rig.error.c_str());
    return;
  }
  std::string error;
  std::vector<std::vector<RegisterEntry>> packets = RecordTracePackets(rig, error);
  if (packets.empty()) {
    state.SkipWithError(("no packets recorded: " + error).c_str());
    return;
  }
  // Nothing else writes meanwhile: the sweep ends, the frames flow on.
  cDataManager& dm = *cDataManager::Current();
  if (SPECTRUM_SetEnable(false) != noError || UseAutoStepping(false, nullptr) != noError ||
      dm.StartFrameTransfer() != noError || rig.factory->watch == nullptr) {
    state.SkipWithError("the bare stream did not start");
    return;
  }
  cUSBController& usb = *dm.USBController();
  std::uint16_t next = 1;
  for (auto _ : state) {
    // Every descriptor anew, so that no frame of an earlier loop counts.
    std::uint16_t last = 0;
    for (std::vector<RegisterEntry>& items : packets) {
      for (RegisterEntry& item : items) {
        if (item.address != DESCRIPTOR_REGISTER || item.value == DESCRIPTOR_CHANGING) continue;
        item.value = next;
        last = next;
        next = static_cast<std::uint16_t>(next + 1 == DESCRIPTOR_CHANGING ? 1 : next + 1);
      }
    }
    rig.factory->watch->Expect(last);
    const auto start = std::chrono::steady_clock::now();
    for (std::vector<RegisterEntry>& items : packets) {
      if (!usb.WriteRegisters(items.data(), static_cast<std::int32_t>(items.size()))) {
        state.SkipWithError("a write packet failed");
        return;
      }
    }
    if (!rig.factory->watch->WaitSeen(std::chrono::milliseconds(2000))) {
      state.SkipWithError("the last step's frames never came");
      return;
    }
    state.SetIterationTime(WallNs(start) * 1e-9);
  }
  state.counters["packets"] = static_cast<double>(packets.size());
}

// Three threads in a ring, each woken by the one before it.
class HandOffRing {
 public:
  HandOffRing() {
    for (int k = 1; k < 3; ++k) m_threads.emplace_back([this, k] { Run(k); });
  }
  ~HandOffRing() {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_exit = true;
    }
    m_changed.notify_all();
    for (std::thread& t : m_threads) t.join();
  }
  // Hands the turn to the next thread and waits until it comes back.
  void Round() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_turn = 1;
    lock.unlock();
    m_changed.notify_all();
    lock.lock();
    m_changed.wait(lock, [this] { return m_turn == 0; });
  }

 private:
  void Run(int me) {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
      m_changed.wait(lock, [&] { return m_exit || m_turn == me; });
      if (m_exit) return;
      m_turn = (me + 1) % 3;
      lock.unlock();
      m_changed.notify_all();
      lock.lock();
    }
  }
  std::mutex m_lock;
  std::condition_variable m_changed;
  int m_turn = 0;
  bool m_exit = false;
  std::vector<std::thread> m_threads;
};

void RefStepWorkCpu(benchmark::State& state) {
  Rig rig(static_cast<int>(state.range(0)), SPAN);
  if (!rig.Ok()) {
    state.SkipWithError(rig.error.c_str());
    return;
  }
  cDataManager& dm = *cDataManager::Current();
  const SpectrumMeas::Plan plan = dm.Measurement().Spectrum().CurrentPlan();
  // The instrument stopped: no frames, no sweep.
  if (SPECTRUM_SetEnable(false) != noError || UseAutoStepping(false, nullptr) != noError ||
      DEVICE_Stop() != noError || plan.numSteps < GROUP) {
    state.SkipWithError("set-up failed");
    return;
  }
  // The step's records: its ADC samples as the channel filter asks for them, and its IQ samples.
  const int samples = static_cast<int>(plan.samplesPerStep);
  std::int64_t filterDelay = 0;
  if (ChannelCorrectionBase* correction = dm.GetCalibration() ? dm.GetCalibration()->GetChannelCorrection() : nullptr) {
    correction->SetSampleRateAndBandwidth(IQ_RATE, STEP_SPAN);
    std::unique_ptr<ChannelCorrectionFilterBase> filter;
    correction->GetChannel(filter);
    if (filter && filter->IsEnabled()) filterDelay = filter->GetTotalDelay();
  }
  DecimatingDigitalSource source(DIGITAL_IF, STEP_SPAN, ADC_RATE);
  DSPL::VecReal32 adc(static_cast<int>(source.GetRequiredOrigDataLen(samples + filterDelay)));
  for (int n = 0; n < adc.GetSize(); ++n) adc[n] = static_cast<float>(0.01 * std::sin(0.7 * n));
  DSPL::VecCplx32 iq;
  DSPL::SteppedSpectrum ss;
  DSPL::VecReal64 freqs, spans;
  DSPL::VecInt32 stepSamples, points;
  double rbw = 0.0, vbw = 0.0;
  ss.Init(freqs, spans, stepSamples, points, rbw, vbw, SPAN, CENTRE, RBW, DSPL::Kaiser, POINTS, STEP_SPAN, IQ_RATE, 0,
          DSPL::Max, false, 0.0, 0, false);
  ss.SetUnit(DSPL::PowerUnitIndBm);
  DSPL::VecReal32 powers, out;
  const int middle = plan.numSteps / 2;
  RFControlBase& rf = *dm.GetRFControl();
  cHW& hw = *dm.GetHW();
  hw.SetSweepTuningMode(false);
  HandOffRing ring;
  int firstStep = 0;
  for (auto _ : state) {
    const double kitBefore = rig.KitCpuNs();
    const double cpuBefore = ProcessCpuNs();
    // A group's steps: their decimation, spectra and hand-offs, their tunes in one packet.
    for (int k = 0; k < GROUP; ++k) {
      source.Apply(iq, adc, true, 0.0);
      iq.Resize(samples);
      ss.Apply1(powers, iq, middle, DSPL::Max);
      ss.Apply2(out, powers, middle, DSPL::Max);
      benchmark::DoNotOptimize(out.DataPtr());
      ring.Round();
    }
    rf.openTransaction();
    for (int k = 0; k < GROUP; ++k) hw.SetCenterFreq(plan.stepFreqs[(firstStep + k) % plan.numSteps], false, -1.0);
    rf.closeTransaction();
    firstStep = (firstStep + GROUP) % plan.numSteps;
    const double host = ProcessCpuNs() - cpuBefore - (rig.KitCpuNs() - kitBefore);
    state.SetIterationTime(std::max(host, 0.0) / GROUP * 1e-9);
  }
}

}  // namespace

#define SWEPT_CASES ->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)
BENCHMARK(OursTraceTime)->Name("ours:SweptTraceTime") SWEPT_CASES;
BENCHMARK(RefTransportTraceTime)->Name("ref_transport:SweptTraceTime") SWEPT_CASES;
#define STEP_CASES ->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)
BENCHMARK(OursStepCpu)->Name("ours:SweptStepCpu") STEP_CASES;
BENCHMARK(RefSingleStepCpu)->Name("ref_singlestep:SweptStepCpu") STEP_CASES;
BENCHMARK(RefStepWorkCpu)->Name("ref_stepwork:SweptStepCpu") STEP_CASES;
