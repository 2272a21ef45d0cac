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
// a seed the test prints; VYX_SOAK_SEED replays it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <execinfo.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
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
#include "api/usb/DataPathStatus.h"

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

struct SoakStep {
  SoakFault fault = SoakFault::None;
  int afterMs = 0;      // into the stream run
  bool iqBlock = false; // an IQ block is taken after the run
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
    out.push_back(s);
  }
  return out;
}

std::string ScheduleText(std::uint64_t seed, const std::vector<SoakStep>& steps, std::size_t done) {
  std::ostringstream s;
  s << "seed " << seed << " (replay with VYX_SOAK_SEED=" << seed << "), steps run " << done << ":\n";
  for (std::size_t i = 0; i < steps.size() && i < done + 1; ++i) {
    s << "  " << i << ": " << SoakFaultName(steps[i].fault) << " after " << steps[i].afterMs << " ms"
      << (steps[i].iqBlock ? ", IQ block" : "") << "\n";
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

class FaultInjectionSoak : public ::testing::Test {
 protected:
  void SetUp() override {
    bench = DeviceLibraryBench("bexel:B0000001,model=VYXB03A,cal=nominal,tone=1001000000:-20dBm");
    bench->factory->realIQStreamConsumer = true;
  }
  void TearDown() override {
    if (cDataManager::Current() != nullptr) DEVICE_Disconnect();
    bench.reset();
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
    ASSERT_EQ(CONFIG_SetCenterFreq(1e9), noError);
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
    while (std::chrono::steady_clock::now() < end && !(surfaced && expected != noError)) {
      if (!injected && std::chrono::steady_clock::now() >= injectAt) {
        injected = true;
        switch (step.fault) {
          case SoakFault::Short: bench->Instrument().ShortenNextDataTransfers(1, 100000); break;
          case SoakFault::TimedOutReads: bench->Instrument().StallData(true); break;
          case SoakFault::RefusedBegin: bench->Instrument().FailNextDataBegins(1); break;
          case SoakFault::FrameIdGap: bench->Instrument().DropNextFrames(3); break;
          case SoakFault::Removal: bench->Instrument().Remove(); break;
          case SoakFault::None: break;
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
      nextStamp = info.timestamp + static_cast<std::uint64_t>(n) * decimation;
      // Dropped input frames or output blocks (0x8, 0x20) are the machine's
      // load, flagged honestly; a discontinuity needs a fault behind it.
      if ((info.acqStatus & kGapBits) != 0) {
        EXPECT_TRUE(injected && step.fault != SoakFault::None)
            << "discontinuity with no fault injected, status " << std::hex << info.acqStatus;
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
    if (fault == SoakFault::RunStatus) EXPECT_NE(s, noError) << SoakFaultName(fault) << " fails its command";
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

  ScopedProgramDataRoot root{"fault-soak"};
  std::unique_ptr<ManagerTestBench> bench;
  std::unique_ptr<SoakWatchdog> watchdog;
};

// A seed replays its schedule, another gives another, and a schedule of a
// soak's length holds every kind of fault.
TEST(FaultInjectionSoakSchedule, ASeedReplaysItsSchedule) {
  const std::vector<SoakStep> a = SoakSchedule(42, 1210);
  const std::vector<SoakStep> b = SoakSchedule(42, 1210);
  const std::vector<SoakStep> c = SoakSchedule(43, 1210);
  ASSERT_EQ(a.size(), b.size());
  bool differs = false;
  std::vector<bool> seen(static_cast<std::size_t>(SoakFault::StaleReply) + 1, false);
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].fault, b[i].fault) << i;
    EXPECT_EQ(a[i].afterMs, b[i].afterMs) << i;
    EXPECT_EQ(a[i].iqBlock, b[i].iqBlock) << i;
    differs |= a[i].fault != c[i].fault || a[i].afterMs != c[i].afterMs;
    seen[static_cast<std::size_t>(a[i].fault)] = true;
  }
  EXPECT_TRUE(differs);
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
  std::size_t residentAtMinute = 0;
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
    }
    if (residentAtMinute == 0 && std::chrono::steady_clock::now() >= settled) residentAtMinute = ResidentBytes();
    ++step;
  }
  if (connected) Disconnect();
  if (residentAtMinute != 0) {
    EXPECT_LT(ResidentBytes(), residentAtMinute + (64u << 20)) << "resident memory grew";
  }
  EXPECT_GT(step, 0u);
  watchdog.reset();
  if (HasFailure()) std::fprintf(stderr, "%s", ScheduleText(seed, schedule, step).c_str());
}

}  // namespace
}  // namespace VYX_API::test
