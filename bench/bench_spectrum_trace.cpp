// Single-step spectrum traces through the C interface: 40 MHz span around
// 1 GHz, 801 points, 300 kHz RBW, against the emulated Bexel instrument
// (default family objects, real IQ block consumer) whose clock jumps to the
// next frame whenever the host waits for one, so frames come as fast as the
// host takes them; and, for comparison, on real time, delivering frames at
// the instrument's own rate.
//
// ours:SpectrumTrace/<stop>/<paced>
//                               SPECTRUM_AcquireTrace, SPECTRUM_WaitForTraceReady
//                               and SPECTRUM_GetTrace of one trace.  Host CPU
//                               time: the process's CPU time of the iteration
//                               less the CPU time its threads spent inside the
//                               emulated backend (the tap times every call
//                               into its endpoints and the device's open
//                               check by the calling thread's CPU clock, the
//                               data endpoint's frame generation included).
// ref_steppedspectrum:SpectrumTrace
//                               SteppedSpectrum alone (Apply1 and Apply2, as
//                               the measurement does per step) on a record of
//                               the trace's bandwidth and length from the same
//                               IQ block consumer, planned as the measurement
//                               plans it, the instrument stopped.
// ours:TraceTime/<stop>/<paced>  the same traces timed by the wall clock:
//                               how long the client waits for a trace.
// ref_acquisition:TraceTime     the time the instrument takes to deliver the
//                               trace's frames at 13,695.3 frames/s (a fixed
//                               time per iteration).
// ref_handoff:SpectrumTrace     the hand-offs a trace cannot do without, and
//                               nothing else: the client signals a worker
//                               thread and waits; the worker, woken, sleeps
//                               for one USB transfer (as the measurement
//                               thread waits for the frames) and signals the
//                               client back.  Process CPU time: what three
//                               sleeps and wake-ups cost on this machine.
//
// Counters: frames (the frames of the trace's record), sent (frames the
// instrument generated per trace of ours: with <stop> 0 it keeps running
// between traces, so the emulator streams all the time), wall_ms (wall time
// per trace), emulator_ms (CPU time per trace inside the emulated backend,
// frame generation included, on whichever thread called it), sleeps (the process's voluntary context switches per trace,
// the emulator's threads included: each is a thread that went to sleep and
// was woken).
// The CPU sides (SpectrumTrace) count the process's CPU time, so that the
// producer's and the measurement thread's work counts.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/manager/DeviceLayerFactory.h"
#include "api/manager/MeasurementManager.h"
#include "api/manager/cDataManager.h"
#include "api/tests/support/UsbKitTap.h"
#include "api/usb/USBFrame.h"
#include "api/usb/cUSBController.h"
#include "bench/BenchPrivatePrefix.h"
#include "bench/EmulatorBenchBus.h"
#include "meascore/SteppedSpectrum.h"
#include "platform/instrument/EmulatedBus.h"
#include "platform/instrument/EmulatorBackend.h"
#include "platform/instrument/EmulatorClock.h"
#include "platform/instrument/EmulatorConfig.h"
#include "platform/instrument/EmulatedInstrument.h"
#include "platform/instrument/SystemClock.h"

namespace {

using namespace VYX_API;

BenchSupport::PrivatePrefix g_prefix;

constexpr double CENTRE = 1e9;
constexpr double SPAN = 40e6;
constexpr double RBW = 300e3;
constexpr int POINTS = 801;
constexpr double FRAMES_PER_SECOND = 112e6 / 8178.0;
constexpr int FRAME_SAMPLES = 8178;

using BenchSupport::JumpClock;

// One connected instrument with the trace's settings, one trace taken.
struct Rig {
  BenchSupport::ConnectedEmulator device;
  std::string error;

  // paced: the emulator on real time, delivering frames at the instrument's
  // own rate; otherwise on the jumping clock, as fast as the host takes them.
  explicit Rig(bool paced)
      : device("bexel:B0000001,model=VYXB03A,tone=990000000:8000,tone=1005000000:2000",
               paced ? std::shared_ptr<EmulatorClock>(std::make_shared<SystemClock>())
                     : std::shared_ptr<EmulatorClock>(std::make_shared<JumpClock>())),
        error(device.error) {
    if (!error.empty()) return;
    ::SpectrumSettings s{};
    s.span = SPAN;
    s.rbw = RBW;
    s.vbw = RBW;
    s.traceLength = POINTS;
    if (CONFIG_SetCenterFreq(CENTRE) != noError || SPECTRUM_SetEnable(true) != noError ||
        SPECTRUM_SetSettings(&s) != noError) {
      error = "set-up failed";
      return;
    }
    std::vector<float> trace(POINTS);
    if (!Trace(trace, &error)) error = "the first trace failed: " + error;
  }
  ~Rig() { SPECTRUM_SetEnable(false); }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  bool Ok() const { return error.empty(); }
  // CPU time spent inside the emulated instrument (commands and frames).
  std::uint64_t KitCpuNs() const { return device.tap->Record().kitCpuNs.load(); }
  // The frames the instrument has sent so far.
  std::uint32_t FramesSent() {
    auto lock = device.bus->Lock();
    return device.bus->Instrument(0).Firmware().FrameId();
  }

  // One trace; false with why (the failing call and its status) when it fails.
  static bool Trace(std::vector<float>& trace, std::string* why = nullptr) {
    bool ready = false;
    int points = 0;
    ReturnStatus status = SPECTRUM_AcquireTrace();
    const char* call = "SPECTRUM_AcquireTrace";
    if (status == noError) {
      call = "SPECTRUM_WaitForTraceReady";
      status = SPECTRUM_WaitForTraceReady(20000, &ready);
    }
    if (status == noError && ready) {
      call = "SPECTRUM_GetTrace";
      status = SPECTRUM_GetTrace(0, POINTS, trace.data(), &points);
    }
    if (status == noError && ready && points == POINTS) return true;
    if (why != nullptr) {
      *why = std::string(call) + " status " + std::to_string(status) + " ready " + std::to_string(ready) +
             " points " + std::to_string(points);
    }
    return false;
  }
  // The frames one trace's block takes.
  static double Frames() {
    const double adc = static_cast<double>(cDataManager::Current()->BlockPlan().totalSamples);
    return std::ceil(adc / FRAME_SAMPLES);
  }
};

// The process's voluntary context switches so far.
double ProcessSleeps() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_nvcsw);
}

double ProcessCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// wallTime: each trace timed by the wall clock (TraceTime), else by the
// host's CPU time (SpectrumTrace).
void RunTraces(benchmark::State& state, bool wallTime) {
  Rig rig(state.range(1) != 0);
  if (!rig.Ok()) {
    state.SkipWithError(rig.error.c_str());
    return;
  }
  const bool stopBetween = state.range(0) == 1;
  std::vector<float> trace(POINTS);
  double wallNs = 0.0, kitNs = 0.0;
  const std::uint32_t sentBefore = rig.FramesSent();
  double sleeps = 0.0;
  for (auto _ : state) {
    const double sleepsBefore = ProcessSleeps();
    const std::uint64_t kitBefore = rig.KitCpuNs();
    const double cpuBefore = ProcessCpuNs();
    const auto start = std::chrono::steady_clock::now();
    std::string why;
    if (!Rig::Trace(trace, &why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    const double wall = static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    const double host = ProcessCpuNs() - cpuBefore - static_cast<double>(rig.KitCpuNs() - kitBefore);
    wallNs += wall;
    kitNs += static_cast<double>(rig.KitCpuNs() - kitBefore);
    sleeps += ProcessSleeps() - sleepsBefore;
    state.SetIterationTime((wallTime ? wall : std::max(host, 0.0)) * 1e-9);
    benchmark::DoNotOptimize(trace.data());
    if (stopBetween && DEVICE_Stop() != noError) {
      state.SkipWithError("DEVICE_Stop failed");
      return;
    }
  }
  state.counters["frames"] = Rig::Frames();
  state.counters["sent"] = static_cast<double>(rig.FramesSent() - sentBefore) / static_cast<double>(state.iterations());
  state.counters["wall_ms"] = wallNs / static_cast<double>(state.iterations()) * 1e-6;
  state.counters["emulator_ms"] = kitNs / static_cast<double>(state.iterations()) * 1e-6;
  state.counters["sleeps"] = sleeps / static_cast<double>(state.iterations());
}

void OursSpectrumTrace(benchmark::State& state) { RunTraces(state, false); }
void OursTraceTime(benchmark::State& state) { RunTraces(state, true); }

void RefSteppedSpectrum(benchmark::State& state) {
  Rig rig(state.range(1) != 0);
  if (!rig.Ok()) {
    state.SkipWithError(rig.error.c_str());
    return;
  }
  cDataManager& dm = *cDataManager::Current();
  MeasurementAcquisition p;
  dm.Measurement().Spectrum().GetAcquisitionParameters(&p);
  DSPL::VecCplx32 record;
  // A plain IQ block of the trace's bandwidth and length, through the same consumer.
  bool ready = false;
  if (p.numSteps != 1 || SPECTRUM_SetEnable(false) != noError || IQBLK_SetIQBandwidth(p.span) != noError ||
      IQBLK_SetIQRecordLength(p.samples) != noError || IQBLK_AcquireIQData() != noError ||
      IQBLK_WaitForIQDataReady(20000, &ready) != noError || !ready ||
      dm.GetIQData(record, p.samples) != noError || record.GetSize() != p.samples) {
    state.SkipWithError("no record of the trace's length");
    return;
  }
  // The measurement's plan: Kaiser window, no VBW, the Max detector, dBm.
  DSPL::SteppedSpectrum ss;
  DSPL::VecReal64 freqs, spans;
  DSPL::VecInt32 samples, points;
  double rbw = 0.0, vbw = 0.0;
  ss.Init(freqs, spans, samples, points, rbw, vbw, SPAN, CENTRE, RBW, DSPL::Kaiser, POINTS, p.acqSpan, p.acqSampleRate, 0,
          DSPL::Max, false, 0.0, 0, false);
  ss.SetUnit(DSPL::PowerUnitIndBm);
  if (freqs.GetSize() != 1 || samples[0] != p.samples) {
    state.SkipWithError("the plan differs from the measurement's");
    return;
  }
  // The instrument stopped: no frames compete for the processor.
  if (DEVICE_Stop() != noError) {
    state.SkipWithError("DEVICE_Stop failed");
    return;
  }
  DSPL::VecReal32 powers, trace;
  for (auto _ : state) {
    const double before = ProcessCpuNs();
    ss.Apply1(powers, record, 0, DSPL::Max);
    ss.Apply2(trace, powers, 0, DSPL::Max);
    benchmark::DoNotOptimize(trace.DataPtr());
    state.SetIterationTime((ProcessCpuNs() - before) * 1e-9);
  }
}

void RefAcquisition(benchmark::State& state) {
  Rig rig(state.range(1) != 0);
  if (!rig.Ok()) {
    state.SkipWithError(rig.error.c_str());
    return;
  }
  const double frames = Rig::Frames();
  for (auto _ : state) state.SetIterationTime(frames / FRAMES_PER_SECOND);
  state.counters["frames"] = frames;
}

void RefHandoff(benchmark::State& state) {
  const auto transfer = std::chrono::nanoseconds(
      static_cast<std::int64_t>(USBFrame::FRAMES_PER_TRANSFER / FRAMES_PER_SECOND * 1e9));
  std::mutex lock;
  std::condition_variable run, done;
  bool requested = false, finished = false, exit = false;
  std::thread worker([&] {
    std::unique_lock<std::mutex> l(lock);
    for (;;) {
      run.wait(l, [&] { return requested || exit; });
      if (exit) return;
      requested = false;
      l.unlock();
      std::this_thread::sleep_for(transfer);
      l.lock();
      finished = true;
      l.unlock();
      done.notify_all();
      l.lock();
    }
  });
  double sleeps = 0.0;
  for (auto _ : state) {
    const double sleepsBefore = ProcessSleeps();
    const double before = ProcessCpuNs();
    {
      std::unique_lock<std::mutex> l(lock);
      finished = false;
      requested = true;
      l.unlock();
      run.notify_all();
      l.lock();
      done.wait(l, [&] { return finished; });
    }
    state.SetIterationTime((ProcessCpuNs() - before) * 1e-9);
    sleeps += ProcessSleeps() - sleepsBefore;
  }
  {
    std::lock_guard<std::mutex> l(lock);
    exit = true;
  }
  run.notify_all();
  worker.join();
  state.counters["sleeps"] = sleeps / static_cast<double>(state.iterations());
}

}  // namespace

// The arguments: first 0 the instrument left running between traces (as a
// client that only acquires traces leaves it), 1 DEVICE_Stop after every
// trace (outside the timing: each trace starts the stream afresh); second 0
// frames as fast as the host takes them, 1 frames at the instrument's own
// rate (real time).
#define TRACE_CASES ->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->UseManualTime()->Unit(benchmark::kMillisecond)
BENCHMARK(OursSpectrumTrace)->Name("ours:SpectrumTrace") TRACE_CASES;
BENCHMARK(RefSteppedSpectrum)->Name("ref_steppedspectrum:SpectrumTrace") TRACE_CASES;
BENCHMARK(RefHandoff)->Name("ref_handoff:SpectrumTrace") TRACE_CASES;
BENCHMARK(OursTraceTime)->Name("ours:TraceTime") TRACE_CASES;
BENCHMARK(RefAcquisition)->Name("ref_acquisition:TraceTime") TRACE_CASES;
