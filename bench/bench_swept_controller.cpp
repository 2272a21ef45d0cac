// The swept controller's whole pipeline on one-frame acquisitions, against
// the bare hand-offs the design cannot do without.
//
// ours:SweptPipeline       a sweep of ten points of one-frame acquisitions
//                          through the test instance of the controller
//                          template: its acquire thread registers each
//                          acquisition with the real swept consumer, the
//                          synthetic frame source thread offers its frame
//                          (as the producer thread does) as fast as it can,
//                          the process thread takes the completed
//                          acquisition (the samples read out of the ring and
//                          scaled) and pushes a result, and this thread (the
//                          client) takes the results with GetResult.
// ref_handoff:SweptPipeline
//                          the same four threads handing one token per
//                          acquisition along the same path, with no data:
//                          acquire -> source -> process -> client, each
//                          stage a mutex, a condition variable each way and
//                          a queue bounded at ten (the consumer's scheduled
//                          and completed limits, the result queue).
//
// One iteration is a batch of 100 results.  SweptPipeline is timed by the
// wall clock; SweptPipelineCpu is the same run timed by the process's CPU
// time (every thread's), which a loaded machine disturbs less.  Counters,
// per result: cpu_us (process CPU time), instructions (user-space
// instructions of all the threads, where the kernel lets the process count
// them; -1 otherwise), sleeps (voluntary context switches); and
// x_instrument, results per second of wall time as a multiple of the
// instrument's rate for one-frame acquisitions: one per (1 + 1) x 8,178
// samples at 112 MS/s (146 us).  Above 1 the instrument, not the host, limits a sweep of short
// points.
#include <benchmark/benchmark.h>
#include <linux/perf_event.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "api/tests/SweptControllerTestBench.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "bench/BenchPrivatePrefix.h"
#include "hostutil/GlobalLogger.h"

namespace {

using namespace VYX_API;
using namespace VYX_API::test;

BenchSupport::PrivatePrefix g_prefix;

constexpr int BATCH = 100;  // results per iteration
// The instrument's time for a one-frame acquisition: the frame and one more.
constexpr double ACQUISITION_S = 2.0 * 8178.0 / 112e6;

double ProcessCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

double ProcessSleeps() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_nvcsw);
}

// User-space instructions of this thread and of the threads it starts
// after it is made (the pipeline's).
class InstructionCount {
 public:
  InstructionCount() {
    perf_event_attr attr{};
    attr.type = PERF_TYPE_HARDWARE;
    attr.size = sizeof(attr);
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    attr.inherit = 1;
    m_fd = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
  }
  ~InstructionCount() {
    if (m_fd >= 0) close(m_fd);
  }
  InstructionCount(const InstructionCount&) = delete;
  InstructionCount& operator=(const InstructionCount&) = delete;
  // -1 when the kernel does not let the process count.
  double Read() const {
    std::uint64_t value = 0;
    if (m_fd < 0 || read(m_fd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) return -1.0;
    return static_cast<double>(value);
  }

 private:
  int m_fd = -1;
};

// Runs the batches of one side; takeOne: takes one result, false on failure.
template <typename TakeOne>
void TimeBatches(benchmark::State& state, bool cpuTime, const InstructionCount& instructions, TakeOne takeOne) {
  const auto wallStart = std::chrono::steady_clock::now();
  const double cpuStart = ProcessCpuNs();
  const double sleepsStart = ProcessSleeps();
  const double instructionsStart = instructions.Read();
  for (auto _ : state) {
    const double cpuBefore = ProcessCpuNs();
    for (int k = 0; k < BATCH; ++k) {
      if (!takeOne()) {
        state.SkipWithError("no result");
        return;
      }
    }
    if (cpuTime) state.SetIterationTime((ProcessCpuNs() - cpuBefore) * 1e-9);
  }
  const double results = static_cast<double>(state.iterations()) * BATCH;
  state.SetItemsProcessed(static_cast<std::int64_t>(results));
  state.counters["cpu_us"] = (ProcessCpuNs() - cpuStart) * 1e-3 / results;
  state.counters["sleeps"] = (ProcessSleeps() - sleepsStart) / results;
  const double instructionsEnd = instructions.Read();
  state.counters["instructions"] =
      instructionsStart >= 0.0 && instructionsEnd >= 0.0 ? (instructionsEnd - instructionsStart) / results : -1.0;
  const double wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  state.counters["x_instrument"] = wallS > 0.0 ? results * ACQUISITION_S / wallS : 0.0;
}

void OursSweptPipeline(benchmark::State& state, bool cpuTime) {
  GLOGGER().setCurrentLogMask(LOG_ERROR);
  GLOGGER().setCurrentOptionMask(0);
  const InstructionCount instructions;  // before the pipeline's threads start
  FakeDataManager manager;
  manager.recordCalls = false;
  FakeRFControl rf;
  FakeHW hw(manager, &rf);
  ConsumerSharedState shared;
  SweptConsumer consumer(&shared);
  manager.sweptConsumer = &consumer;
  manager.hw = &hw;
  manager.rfControl = &rf;
  SweptFrameSource source(shared, consumer);
  TestSweptController controller(manager, source);
  controller.recordAcquisitions = false;
  if (controller.StartAcquisitions(TestSweptPoints(10, 1), 1, 0) != noError) {
    state.SkipWithError("the sweep did not start");
    return;
  }
  std::unique_ptr<TestSweptResult> slot;
  TimeBatches(state, cpuTime, instructions, [&] {
    slot.reset();
    return controller.GetResult(slot, 0) == noError && slot && slot->samples == 8178;
  });
  controller.StopAcquisitions();
}

// A queue of tokens bounded at ten, with a condition variable each way.
class TokenQueue {
 public:
  void Push(std::uint32_t token) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_notFull.wait(lock, [this] { return m_closed || m_tokens.size() < kCapacity; });
    m_tokens.push_back(token);
    lock.unlock();
    m_notEmpty.notify_one();
  }
  // False once closed.
  bool Pop(std::uint32_t& token) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_notEmpty.wait(lock, [this] { return m_closed || !m_tokens.empty(); });
    if (m_closed) return false;
    token = m_tokens.front();
    m_tokens.pop_front();
    lock.unlock();
    m_notFull.notify_one();
    return true;
  }
  void Close() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_closed = true;
    }
    m_notEmpty.notify_all();
    m_notFull.notify_all();
  }

 private:
  static constexpr std::size_t kCapacity = 10;
  std::mutex m_mutex;
  std::condition_variable m_notEmpty;
  std::condition_variable m_notFull;
  std::deque<std::uint32_t> m_tokens;
  bool m_closed = false;
};

void RefHandoffPipeline(benchmark::State& state, bool cpuTime) {
  const InstructionCount instructions;
  TokenQueue scheduled, completed, results;
  // The acquire thread: one token per acquisition, held back by the
  // scheduled queue's bound.
  std::atomic<bool> stop{false};
  std::thread acquirer([&] {
    for (std::uint32_t token = 0; !stop.load(); ++token) scheduled.Push(token);
  });
  std::thread source([&] {
    for (std::uint32_t token = 0; scheduled.Pop(token);) completed.Push(token);
  });
  std::thread process([&] {
    for (std::uint32_t token = 0; completed.Pop(token);) results.Push(token);
  });
  std::uint32_t token = 0;
  TimeBatches(state, cpuTime, instructions, [&] { return results.Pop(token); });
  stop.store(true);
  scheduled.Close();
  completed.Close();
  results.Close();
  acquirer.join();
  source.join();
  process.join();
}

}  // namespace

BENCHMARK_CAPTURE(OursSweptPipeline, wall, false)->Name("ours:SweptPipeline")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RefHandoffPipeline, wall, false)
    ->Name("ref_handoff:SweptPipeline")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OursSweptPipeline, cpu, true)->Name("ours:SweptPipelineCpu")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RefHandoffPipeline, cpu, true)
    ->Name("ref_handoff:SweptPipelineCpu")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
