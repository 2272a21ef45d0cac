// IQ streaming through the C interface against the emulated Bexel/Cazmir
// instrument on the real-time clock (the device libraries' RF control and
// objects, the real IQ block and IQ streaming consumers), with data-path
// faults injected at random moments of each stream run: short completions,
// reads that time out, a refused re-queue, frame-ID gaps and removals.  Each
// fault must surface as its status at the next wait, no call may block past
// a bound, a disconnect must give back the threads and descriptors of its
// connect, memory must stay flat, and the stream's blocks must follow one
// another sample for sample with each gap of the emulator's frame log
// flagged.  The length comes from VYX_SOAK_SECONDS (600), the schedule from
// a seed the test prints; VYX_SOAK_SEED replays it.  Between the runs the
// schedule also takes IQ blocks, spectrum traces wider than one acquisition
// (swept IQ underneath) and VNA sweeps of the emulated bridge, each of which
// must come back whole and right on the instrument the faults left behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <execinfo.h>
#include <malloc.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api/consumers/IQStreamConsumer.h"
#include "api/exports/VYX_API.h"
#include "api/tests/EmulatorTestFigures.h"
#include "api/tests/support/BexelEngine.h"
#include "api/tests/support/ScopedProgramDataRoot.h"
#include "api/tests/support/SpectrumTrace.h"
#include "api/tests/support/VnaPointLog.h"
#include "api/usb/DataPathStatus.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "platform/instrument/ReflectionBridge.h"

namespace VYX_API::test {
namespace {

// What a run of the schedule injects, and the status its next wait must give.
enum class SoakFault {
  None, Short, TimedOutReads, RefusedBegin, FrameIdGap, Removal,
  // Command faults, on the run command: a status it is forced to, a reply of
  // another sequence number, a stale reply waiting in the endpoint.
  RunStatus, WrongSequence, StaleReply
};

const char* SoakFaultName(SoakFault f) {
  switch (f) {
    case SoakFault::None: return "none";
    case SoakFault::Short: return "short completion";
    case SoakFault::TimedOutReads: return "reads time out";
    case SoakFault::RefusedBegin: return "refused begin";
    case SoakFault::FrameIdGap: return "frame-ID gap";
    case SoakFault::Removal: return "removal";
    case SoakFault::RunStatus: return "forced run status";
    case SoakFault::WrongSequence: return "wrong-sequence reply";
    case SoakFault::StaleReply: return "stale reply";
  }
  return "?";
}

// What a step takes after its stream run (and its IQ block), when the run
// left the instrument connected.
enum class SoakSideRun { None, WideTrace, VnaSweep };

const char* SoakSideRunName(SoakSideRun r) {
  switch (r) {
    case SoakSideRun::None: return "";
    case SoakSideRun::WideTrace: return ", wide trace";
    case SoakSideRun::VnaSweep: return ", VNA sweep";
  }
  return "?";
}

struct SoakStep {
  SoakFault fault = SoakFault::None;
  int afterMs = 0;      // into the stream run
  bool iqBlock = false; // an IQ block is taken after the run
  SoakSideRun side = SoakSideRun::None;
};

// The schedule is a function of the seed alone, so that a seed replays it.
// Reads that time out cost ten waits of 4 s each: they come rarely.
std::vector<SoakStep> SoakSchedule(std::uint64_t seed, std::size_t steps) {
  std::mt19937_64 random(seed);
  std::vector<SoakStep> out;
  const SoakFault kinds[] = {SoakFault::None,         SoakFault::Short,         SoakFault::Short,
                             SoakFault::RefusedBegin, SoakFault::FrameIdGap,    SoakFault::FrameIdGap,
                             SoakFault::Removal,      SoakFault::None,          SoakFault::RunStatus,
                             SoakFault::StaleReply,   SoakFault::WrongSequence, SoakFault::TimedOutReads};
  for (std::size_t i = 0; i < steps; ++i) {
    SoakStep s;
    const std::uint64_t pick = random() % 23;
    s.fault = pick < 22 ? kinds[pick % 11] : kinds[11];
    s.afterMs = 50 + static_cast<int>(random() % 700);
    s.iqBlock = random() % 2 == 0;
    const std::uint64_t side = random() % 6;
    s.side = side == 0 ? SoakSideRun::WideTrace : side == 1 ? SoakSideRun::VnaSweep : SoakSideRun::None;
    out.push_back(s);
  }
  return out;
}

std::string ScheduleText(std::uint64_t seed, const std::vector<SoakStep>& steps, std::size_t done) {
  std::ostringstream s;
  s << "seed " << seed << " (replay with VYX_SOAK_SEED=" << seed << "), steps run " << done << ":\n";
  for (std::size_t i = 0; i < steps.size() && i < done + 1; ++i) {
    s << "  " << i << ": " << SoakFaultName(steps[i].fault) << " after " << steps[i].afterMs << " ms"
      << (steps[i].iqBlock ? ", IQ block" : "") << SoakSideRunName(steps[i].side) << "\n";
  }
  return s.str();
}

std::size_t CountEntries(const char* dir) {
  std::size_t n = 0;
  if (DIR* d = opendir(dir)) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') ++n;
    }
    closedir(d);
  }
  return n;
}

std::size_t ThreadCount() { return CountEntries("/proc/self/task"); }
// The count includes the descriptor that reads the folder.
std::size_t FdCount() { return CountEntries("/proc/self/fd"); }

std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// What the process holds after a disconnect: resident memory once the allocator has given
// back what it can of the free memory it keeps (how much it keeps depends on the order of
// the last frees, in the arenas of the connect's threads), and the bytes the allocator
// counts as in use, which a leak of the heap raises however the arenas lie.
struct HeldMemory {
  std::size_t resident = 0;
  std::size_t inUse = 0;
};
HeldMemory MemoryHeld() {
  ::malloc_trim(0);
  const struct mallinfo2 info = ::mallinfo2();
  return {ResidentBytes(), info.uordblks + info.hblkhd};
}

void PrintOwnStack(int) {
  void* frames[64];
  const int n = backtrace(frames, 64);
  char line[64];
  const int len = std::snprintf(line, sizeof line, "--- thread %ld\n", static_cast<long>(syscall(SYS_gettid)));
  if (len > 0) (void)!write(2, line, static_cast<std::size_t>(len));
  backtrace_symbols_fd(frames, n, 2);
}

// Ends the process when a call stays blocked longer than the bound, with
// the schedule and the stacks of every thread of the process.
class SoakWatchdog {
 public:
  explicit SoakWatchdog(std::chrono::seconds bound) : m_bound(bound) {
    m_thread = std::thread([this] { Watch(); });
  }
  ~SoakWatchdog() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }
  // What a failure prints: the seed and the schedule so far.
  void SetSchedule(std::string text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_schedule = std::move(text);
  }
  // Marks the start of a call that may block (nullptr: it ended).
  void Enter(const char* call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_call = call;
    m_since = std::chrono::steady_clock::now();
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
      m_wake.wait_for(lock, std::chrono::milliseconds(200));
      if (m_call == nullptr || std::chrono::steady_clock::now() - m_since < m_bound) continue;
      std::fprintf(stderr, "soak watchdog: %s blocked for more than %lld s\n%s", m_call,
                   static_cast<long long>(m_bound.count()), m_schedule.c_str());
      std::signal(SIGUSR2, PrintOwnStack);
      if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) {
          if (e->d_name[0] == '.') continue;
          syscall(SYS_tgkill, getpid(), std::atoi(e->d_name), SIGUSR2);
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        closedir(d);
      }
      std::fflush(stderr);
      std::abort();
    }
  }

  const std::chrono::seconds m_bound;
  std::string m_schedule;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stop = false;
  const char* m_call = nullptr;
  std::chrono::steady_clock::time_point m_since;
  std::thread m_thread;
};

std::uint64_t SoakEnvNumber(const char* name, std::uint64_t otherwise) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return otherwise;
  return std::strtoull(v, nullptr, 10);
}

// Discontinuity, input frames dropped, output blocks dropped (this block's half).
constexpr std::uint32_t kSoakLossBits = 0x2 | 0x8 | 0x20 | 0x2000 | 0x4000;
// Input frames and output blocks the host itself dropped (this block's half).
constexpr std::uint32_t kSoakHostLossBits = 0x8 | 0x20;

// The wide trace: 200 MHz around the tuned 1 GHz (five steps of 40 MHz),
// points 250 kHz apart; the bus's tone sits on point 404.
constexpr double kSoakCentreHz = 1e9;
constexpr double kSoakToneHz = 1.001e9;
constexpr double kSoakToneDbm = -20.0;
constexpr double kSoakTraceSpanHz = 200e6;
constexpr int kSoakTracePoints = 801;
constexpr int kSoakTonePoint = static_cast<int>((kSoakToneHz - (kSoakCentreHz - kSoakTraceSpanHz / 2)) /
                                                (kSoakTraceSpanHz / (kSoakTracePoints - 1)));

// What the VNA measurement worker's frequency callback hands to the test.
VnaPointLog g_soakVnaPoints;

void SoakVnaFrequencies(int32_t, uint16_t, float, int32_t count, double* freqs, double* re, double* im) {
  g_soakVnaPoints.Append(count, freqs, re, im);
}

class FaultInjectionSoak : public ::testing::Test {
 protected:
  void SetUp() override {
    VYXBexel_API::cCalibrationBexel::ResetVnaState();
    // A tracking generator and its bridge with the known device on the
    // reflection port, for the VNA sweeps.
    bench = DeviceLibraryBench("bexel:B0000001,model=VYXB03A,tg=1,cal=nominal,load=dut,tone=1001000000:-20dBm");
    bench->factory->realIQStreamConsumer = true;
    // The bench's tap keeps every command packet the host sends (its bytes,
    // its thread, each reply read's capacity) for the tests that read the
    // wire back.  The soak reads none of it, and kept it would grow the heap
    // by every connect's packets, tens of KB a cycle of the test's own
    // bookkeeping, under the memory check that watches the host's.  Set
    // before the first connect starts a thread that sends.
    bench->Wire().recordPackets = false;
  }
  void TearDown() override {
    if (cDataManager::Current() != nullptr) {
      VNA_StopMeasurement();
      VNA_RegisterMeasurementFrequencyCallback(nullptr);
      DEVICE_Disconnect();
    }
    bench.reset();
    VYXBexel_API::cCalibrationBexel::ResetVnaState();
  }

  // Connects (a removed instrument comes back within the retries) and tunes.
  void ConnectAndTune() {
    watchdog->Enter("DEVICE_Connect");
    ReturnStatus s = -1;
    for (int attempt = 0; attempt < 50 && s != noError; ++attempt) {
      s = DEVICE_Connect(0);
      if (s != noError) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    watchdog->Enter(nullptr);
    ASSERT_EQ(s, noError);
    bench->Instrument().LogDataTransfers(true);
    ASSERT_EQ(VNA_RegisterMeasurementFrequencyCallback(&SoakVnaFrequencies), noError);
    ASSERT_EQ(CONFIG_SetCenterFreq(kSoakCentreHz), noError);
    ASSERT_EQ(CONFIG_SetReferenceLevel(0.0), noError);
    ASSERT_EQ(IQSTREAM_SetAcqBandwidth(40e6), noError);
    ASSERT_EQ(IQSTREAM_SetOutputConfiguration(0, 0), noError);
    ASSERT_EQ(IQBLK_SetIQRecordLength(4096), noError);
  }

  void Disconnect() {
    watchdog->Enter("DEVICE_Disconnect");
    DEVICE_Disconnect();
    watchdog->Enter(nullptr);
  }

  // One stream run with `step`'s fault; returns whether it failed the data
  // path, which marks the device disconnected until the client disconnects.
  bool StreamRun(const SoakStep& step) {
    int blockSize = 0;
    EXPECT_EQ(IQSTREAM_GetIQDataBufferSize(&blockSize), noError);
    if (blockSize <= 0) return false;
    std::vector<::Cplx32> iq(static_cast<std::size_t>(blockSize));
    const std::uint64_t decimation = static_cast<std::uint64_t>(
        cDataManager::Current()->GetIQStreamConsumer()->GetDecimation());
    EXPECT_EQ(IQSTREAM_Start(), noError);
    RunCommandFault(step.fault);
    EXPECT_EQ(DEVICE_Run(), noError) << "the command channel is in step again";
    bench->Instrument().TakeDataTransferLog();  // the frames before this run
    const auto start = std::chrono::steady_clock::now();
    const auto injectAt = start + std::chrono::milliseconds(step.afterMs);
    // A run without a fault lasts a second; reads that time out take ten waits of 4 s.
    const auto end = injectAt + std::chrono::seconds(step.fault == SoakFault::TimedOutReads ? 80 : 1);
    bool injected = step.fault == SoakFault::None;
    bool surfaced = step.fault == SoakFault::None;
    bool flaggedAfterGap = false;
    bool lossReported = false;
    std::uint64_t blocksRead = 0;
    bool haveStamp = false;
    bool previousBroke = false;
    std::uint64_t nextStamp = 0;
    ReturnStatus expected = noError;
    switch (step.fault) {
      case SoakFault::Short: expected = DataPathStatus::TRANSFER_INCOMPLETE; break;
      case SoakFault::TimedOutReads: expected = DataPathStatus::NO_DATA; break;
      case SoakFault::RefusedBegin: expected = DataPathStatus::TRANSFER_NOT_STARTED; break;
      case SoakFault::Removal: expected = DataPathStatus::DEVICE_REMOVED; break;
      default: break;
    }
    // A gap is flagged once the stream has come to it, which a slow build
    // (a sanitizer's, on a loaded machine) does long after the instrument
    // sent it: the run goes on until then, within a bound.
    const auto gapBound = injectAt + std::chrono::seconds(60);
    auto running = [&] {
      const auto now = std::chrono::steady_clock::now();
      if (step.fault == SoakFault::FrameIdGap && !flaggedAfterGap) return now < gapBound;
      return now < end && !(surfaced && expected != noError);
    };
    while (running()) {
      if (!injected && std::chrono::steady_clock::now() >= injectAt) {
        injected = true;
        switch (step.fault) {
          case SoakFault::Short: bench->Instrument().ShortenNextDataTransfers(1, 100000); break;
          case SoakFault::TimedOutReads: bench->Instrument().StallData(true); break;
          case SoakFault::RefusedBegin: bench->Instrument().FailNextDataBegins(1); break;
          case SoakFault::FrameIdGap: bench->Instrument().DropNextFrames(3); break;
          case SoakFault::Removal: bench->Instrument().Remove(); break;
          default: break;  // no fault, or a command fault (RunCommandFault, at the run command)
        }
      }
      bool ready = false;
      watchdog->Enter("IQSTREAM_WaitForIQDataReady");
      const ReturnStatus w = IQSTREAM_WaitForIQDataReady(1000, &ready);
      watchdog->Enter(nullptr);
      if (w != noError) {
        EXPECT_TRUE(injected) << "status " << w << " with no fault injected";
        EXPECT_EQ(w, expected) << SoakFaultName(step.fault);
        surfaced = true;
        break;
      }
      if (!ready) continue;
      int n = 0;
      ::IQStreamIQInfo info{};
      EXPECT_EQ(IQSTREAM_GetIQData(iq.data(), &n, &info), noError);
      if (n <= 0) continue;
      // Sample for sample: each block starts where the one before ended,
      // unless this block says the stream broke before it or the one before
      // says it broke inside (the next then starts after the hole).
      const bool broke = (info.acqStatus & kSoakLossBits) != 0;
      if (haveStamp && !broke && !previousBroke) {
        EXPECT_EQ(info.timestamp, nextStamp) << "a block without a discontinuity flag left a hole";
      }
      previousBroke = broke;
      haveStamp = true;
      const std::uint64_t nextStampBefore = nextStamp;
      nextStamp = info.timestamp + static_cast<std::uint64_t>(n) * decimation;
      ++blocksRead;
      // Dropped input frames or output blocks (0x8, 0x20) are the machine's
      // load, flagged honestly.  A frame the full input ring refused leaves a
      // real hole, which the stream flags where the hole reaches the client:
      // a ring's length later, when the overflow latch has long cleared.  So
      // a discontinuity needs an injected fault or a loss reported before it
      // in this run (this block's or an earlier one's half, or the sticky one).
      lossReported |= (info.acqStatus & (kSoakHostLossBits | kSoakHostLossBits << 16)) != 0;
      if ((info.acqStatus & kGapBits) != 0) {
        EXPECT_TRUE((injected && step.fault != SoakFault::None) || lossReported)
            << "discontinuity with no fault injected and no loss reported, status " << std::hex << info.acqStatus
            << std::dec << ", client block " << blocksRead << " of the run, time stamp " << info.timestamp
            << ", the one before ended at " << nextStampBefore;
        flaggedAfterGap |= injected;
      }
    }
    if (step.fault == SoakFault::TimedOutReads) bench->Instrument().StallData(false);
    // The emulator's frame log: a gap it delivered must have been flagged.
    bool logGap = false;
    for (const auto& r : bench->Instrument().TakeDataTransferLog()) logGap |= r.idsSkippedBefore > 0;
    if (step.fault == SoakFault::FrameIdGap) {
      EXPECT_TRUE(logGap) << "the gap was delivered within the run";
      EXPECT_TRUE(flaggedAfterGap) << "the frame-ID gap was flagged in the stream";
    } else if (expected != noError) {
      EXPECT_TRUE(surfaced) << SoakFaultName(step.fault) << " surfaced as " << expected;
    }
    watchdog->Enter("IQSTREAM_Stop");
    IQSTREAM_Stop();
    DEVICE_Stop();
    watchdog->Enter(nullptr);
    return expected != noError;
  }

  // A command fault fails the command it meets and no other: the retry in
  // StreamRun must succeed.  A forced status meets the run command itself,
  // which fails; a wrong-sequence or stale reply meets the first packet of
  // the run's preparation, whose write the run does not report on (a tune
  // that fails shows in the lock check), so only the channel's recovery and
  // a run state that agrees with the result are checked for those.
  void RunCommandFault(SoakFault fault) {
    constexpr std::uint16_t kRunCommand = 1;
    switch (fault) {
      case SoakFault::RunStatus: bench->Instrument().ForceStatus(kRunCommand, 7, 0, 1); break;
      case SoakFault::WrongSequence:
        bench->Instrument().CorruptNextReplies(EmulatedInstrument::Corruption::WrongSequence, 1);
        break;
      case SoakFault::StaleReply: bench->Instrument().QueueStaleReply(4, 0x7777); break;
      default: return;
    }
    watchdog->Enter("DEVICE_Run");
    const ReturnStatus s = DEVICE_Run();
    watchdog->Enter(nullptr);
    bool running = true;
    EXPECT_EQ(DEVICE_GetEnable(&running), noError);
    if (fault == SoakFault::RunStatus) {
      EXPECT_NE(s, noError) << SoakFaultName(fault) << " fails its command";
    }
    EXPECT_EQ(running, s == noError);
    if (running) DEVICE_Stop();
  }

  void TakeIQBlock() {
    watchdog->Enter("IQ block");
    ASSERT_EQ(IQBLK_AcquireIQData(), noError);
    bool ready = false;
    ASSERT_EQ(IQBLK_WaitForIQDataReady(10000, &ready), noError);
    ASSERT_TRUE(ready);
    std::vector<::Cplx32> block(4096);
    int length = 0;
    ASSERT_EQ(IQBLK_GetIQDataCplx(block.data(), &length, 4096), noError);
    EXPECT_EQ(length, 4096);
    ASSERT_EQ(DEVICE_Stop(), noError);
    watchdog->Enter(nullptr);
  }

  // A trace of 200 MHz around the tuned centre, through the steps of swept
  // IQ: the tone stands at its point and about its level over a low floor.
  void TakeWideTrace() {
    watchdog->Enter("wide trace");
    const std::vector<float> trace = AcquireSpectrumTrace(kSoakTraceSpanHz, 300e3, 300e3, kSoakTracePoints);
    ASSERT_EQ(trace.size(), static_cast<std::size_t>(kSoakTracePoints));
    const auto peak = std::max_element(trace.begin(), trace.end());
    EXPECT_NEAR(peak - trace.begin(), kSoakTonePoint, 1) << "the tone's point";
    EXPECT_NEAR(*peak, kSoakToneDbm, 3.0) << "the tone's level";
    std::vector<float> sorted = trace;
    std::nth_element(sorted.begin(), sorted.begin() + kSoakTracePoints / 2, sorted.end());
    EXPECT_LT(sorted[kSoakTracePoints / 2], kSoakToneDbm - 40.0) << "the noise floor";
    ASSERT_EQ(SPECTRUM_SetEnable(false), noError);
    ASSERT_EQ(DEVICE_Stop(), noError);
    watchdog->Enter(nullptr);
  }

  // Sweeps of the known device with the factory calibration, on points of
  // its own 100 MHz grid (between them its terms are interpolated): every
  // point of every sweep reads the device's own reflection, also after a
  // wide trace has left its swept-IQ configuration behind.  No point at
  // 1 GHz: the bench's tone, 1 MHz above it at the VNA's reference level,
  // overranges the converter there, and that point rightly has no result.
  void TakeVnaSweep() {
    watchdog->Enter("VNA sweep");
    g_soakVnaPoints.Clear();
    std::vector<double> list = {0.5e9, 1.5e9, 2.0e9, 2.5e9, 3.0e9};
    VNA_Settings settings{};
    settings.srcPowerLevelId = 0;
    settings.ifBandwidth = 10e3;
    settings.numPoints = static_cast<int32_t>(list.size());
    settings.freqs = list.data();
    VNA_MeasurementInfo info{};
    info.vp = 0.66;
    ASSERT_EQ(VNA_InitializeMeasurement(nullptr, &settings, &info), noError);
    EXPECT_EQ(info.calStatus, 1) << "the factory calibration";
    list.assign(settings.freqs, settings.freqs + settings.numPoints);
    ASSERT_EQ(VNA_StartMeasureReflectionCoef(), noError);
    constexpr std::size_t kSweeps = 2;
    for (std::size_t sweep = 0; sweep < kSweeps && !HasFailure(); ++sweep) {
      if (!g_soakVnaPoints.WaitForPoints((sweep + 1) * list.size(), std::chrono::seconds(60))) {
        ADD_FAILURE() << "no whole sweep " << sweep;
        break;
      }
      std::lock_guard<std::mutex> lock(g_soakVnaPoints.mutex);
      for (std::size_t i = 0; i < list.size(); ++i) {
        const std::size_t k = sweep * list.size() + i;
        EXPECT_EQ(g_soakVnaPoints.freqs[k], list[i]);
        const std::complex<double> got(g_soakVnaPoints.re[k], g_soakVnaPoints.im[k]);
        const std::complex<double> want =
            ReflectionBridge::LoadReflection(ReflectionBridge::Load::KnownDevice, list[i]);
        EXPECT_LT(std::abs(got - want), 0.02) << "sweep " << sweep << ", " << list[i] << " Hz: " << got << " vs " << want;
      }
    }
    ASSERT_EQ(VNA_StopMeasurement(), noError);
    // The measurement's stop leaves the instrument's run on, as a trace's does.
    ASSERT_EQ(DEVICE_Stop(), noError);
    watchdog->Enter(nullptr);
  }

  ScopedProgramDataRoot root{"fault-soak"};
  std::unique_ptr<ManagerTestBench> bench;
  std::unique_ptr<SoakWatchdog> watchdog;
};

// A seed replays its schedule, another gives another, and a schedule of a
// soak's length holds every kind of fault and of side run.
TEST(FaultInjectionSoakSchedule, ASeedReplaysItsSchedule) {
  const std::vector<SoakStep> a = SoakSchedule(42, 1210);
  const std::vector<SoakStep> b = SoakSchedule(42, 1210);
  const std::vector<SoakStep> c = SoakSchedule(43, 1210);
  ASSERT_EQ(a.size(), b.size());
  bool differs = false;
  std::vector<bool> seen(static_cast<std::size_t>(SoakFault::StaleReply) + 1, false);
  bool traced = false, swept = false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].fault, b[i].fault) << i;
    EXPECT_EQ(a[i].afterMs, b[i].afterMs) << i;
    EXPECT_EQ(a[i].iqBlock, b[i].iqBlock) << i;
    EXPECT_EQ(a[i].side, b[i].side) << i;
    differs |= a[i].fault != c[i].fault || a[i].afterMs != c[i].afterMs;
    seen[static_cast<std::size_t>(a[i].fault)] = true;
    traced |= a[i].side == SoakSideRun::WideTrace;
    swept |= a[i].side == SoakSideRun::VnaSweep;
  }
  EXPECT_TRUE(differs);
  EXPECT_TRUE(traced && swept) << "the side runs";
  for (std::size_t k = 0; k < seen.size(); ++k) EXPECT_TRUE(seen[k]) << SoakFaultName(static_cast<SoakFault>(k));
}

TEST_F(FaultInjectionSoak, FaultsSurfaceAndNothingLeaksOrBlocks) {
  const std::uint64_t seconds = SoakEnvNumber("VYX_SOAK_SECONDS", 600);
  const std::uint64_t seed = SoakEnvNumber("VYX_SOAK_SEED", std::random_device{}());
  std::printf("fault soak: %llu s, seed %llu\n", static_cast<unsigned long long>(seconds),
              static_cast<unsigned long long>(seed));
  std::fflush(stdout);
  RecordProperty("seed", std::to_string(seed));
  // More steps than a run of this length can take.
  const std::vector<SoakStep> schedule = SoakSchedule(seed, static_cast<std::size_t>(seconds) * 2 + 10);
  watchdog = std::make_unique<SoakWatchdog>(std::chrono::seconds(90));

  // A first connect makes what lives as long as the process (the log, the
  // device list): the counts are taken after it.
  ConnectAndTune();
  if (HasFailure()) return;
  Disconnect();
  const std::size_t threadsBefore = ThreadCount();
  const std::size_t fdsBefore = FdCount();
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::seconds(seconds);
  const auto settled = start + std::chrono::seconds(std::min<std::uint64_t>(60, seconds / 2));
  std::vector<HeldMemory> held;
  std::size_t step = 0;
  bool connected = false;
  while (std::chrono::steady_clock::now() < end && step < schedule.size() && !HasFailure()) {
    watchdog->SetSchedule(ScheduleText(seed, schedule, step));
    if (!connected) {
      ConnectAndTune();
      if (HasFailure()) break;
      connected = true;
    }
    const bool failed = StreamRun(schedule[step]);
    if (!failed && schedule[step].iqBlock) TakeIQBlock();
    if (!failed && !HasFailure() && schedule[step].side == SoakSideRun::WideTrace) TakeWideTrace();
    if (!failed && !HasFailure() && schedule[step].side == SoakSideRun::VnaSweep) TakeVnaSweep();
    if (failed || step % 10 == 9) {
      if (schedule[step].fault == SoakFault::Removal) bench->Instrument().Attach();
      Disconnect();
      connected = false;
      // The threads of the connect end and its descriptors close: soon, not at once.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while ((ThreadCount() > threadsBefore || FdCount() > fdsBefore) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      EXPECT_EQ(ThreadCount(), threadsBefore) << "threads after disconnect";
      EXPECT_EQ(FdCount(), fdsBefore) << "open descriptors after disconnect";
      // The bench's journal of the objects each connect made is the test's, not the host's.
      std::vector<FakeJournal::Entry>().swap(bench->factory->journal.entries);
      if (std::chrono::steady_clock::now() >= settled) held.push_back(MemoryHeld());
    }
    ++step;
  }
  if (connected) Disconnect();
  // Taken after disconnects only, from the first one after the first minute on.
  if (!held.empty()) {
    held.push_back(MemoryHeld());
    std::ostringstream series;
    for (const HeldMemory& h : held) series << ' ' << (h.resident >> 20) << '/' << (h.inUse >> 20);
    std::printf("fault soak: resident/in-use MiB after each disconnect:%s\n", series.str().c_str());
    // The heap in use is the leak check of the host's allocations.  Resident
    // memory also holds what the allocator keeps of freed memory in the arenas
    // of the connects' threads and the stacks it caches of ended threads: over
    // seven 600 s runs it grew by 3 to 67 MiB with the heap in use flat within
    // 2 MiB.  Its bound is for growth beyond that, such as mappings or threads
    // a disconnect leaves behind.
    EXPECT_LT(held.back().resident, held.front().resident + (96u << 20)) << "resident memory grew";
    EXPECT_LT(held.back().inUse, held.front().inUse + (16u << 20)) << "the heap in use grew";
  }
  EXPECT_GT(step, 0u);
  watchdog.reset();
  if (HasFailure()) std::fprintf(stderr, "%s", ScheduleText(seed, schedule, step).c_str());
}

}  // namespace
}  // namespace VYX_API::test
