// The IQ stream file writer at D = 2 (56 MS/s, blocks of 32,768 samples)
// writing a ".siq" file to the local file system (the system's temporary
// folder), against a plain fwrite loop of the same block size (bytes already
// in the file's type) to a file in the same folder.  Times are per 64 blocks
// (8 MiB of int16, 16 MiB of float).
//
// A feeder thread stands for the final stage: it stores a block only while
// the output ring has room, so that nothing overflows, and the writer takes,
// converts and writes the blocks.  Two cases:
// - siq_write_D2: the ring is kept a few blocks deep, as in a stream whose
//   writer keeps up (at 224 or 448 MB/s the writer takes every block soon
//   after the final stage stored it, from the caches);
// - siq_write_D2_backlog: the ring is kept full, so that the writer drains
//   samples stored 0.1 s before, which have left the caches.
// The plain loop writes every block from one buffer, which stays in the
// caches; in the backlog cases a second reference (ref_fwrite_uncached)
// writes the blocks in turn from a buffer of the output ring's size, so that
// its input comes from memory as the writer's does.  In the cases a few
// blocks deep a third (ref_fwrite_fresh) is the floor of the hand-out the
// writer must take: a thread standing for the final stage stores each block
// into the next place of a buffer of the output ring's size (allocated as
// the ring is, on whole huge pages), at most four ahead, and the timed
// thread fwrites each block once it is stored, so that its input comes from
// the other processor's caches and from places the translations have left,
// as the writer's does, without the ring's bookkeeping.
// A pass is timed by the writer's own sample counter, polled; its time is
// scaled to exactly 64 blocks by the samples written between the two polls.
// Each case is timed twice: by the wall clock (the sustained rate), and, in
// the cases ending in "_cpu", by the CPU time of the thread that writes (our
// file writer thread, the reference's loop), which a shared machine's load
// disturbs far less: a thread that waits for a processor costs no CPU time.
//
// Both sides start from the same state: a fresh folder after the dirty pages
// of whatever ran before were written out, and the same number of bytes
// written to the file before the timed passes (ours warms its ring with
// them); neither side forces its data to the disk.
//
// Counters: MBps, the sustained write rate (bytes per CPU second in the
// "_cpu" cases); x_stream, that rate as a
// multiple of the stream's own (224 MB/s int16, 448 MB/s float); overflow,
// 1 when the output ring ever refused a block (0 expected); ring_fill, the
// output ring's mean fill in blocks during the passes (at least 1: the
// writer never waited for the feeder, and sets the rate).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/manager/ConsumerSharedState.h"
#include "api/tests/IQStreamTestBench.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBlockSamples = 32768;  // the output block at D = 2, for both sides
constexpr int kBlocksPerPass = 64;
constexpr int kPasses = 24;
constexpr double kBufferTimeS = 0.1;
constexpr std::int32_t kFreshBlocks = 4;  // ring depth of the case whose writer keeps up

// dataType: 0 float, 2 int16.
std::size_t BytesPerSample(int dataType) { return dataType == 0 ? 8 : 4; }
double StreamRate(int dataType) { return 56e6 * static_cast<double>(BytesPerSample(dataType)); }
// Bytes written before the timed passes: twice around the output ring of
// 0.1 s (rounded down to whole blocks), on both sides.
std::size_t WarmUpBytes(int dataType) {
  const std::size_t ringBlocks = static_cast<std::size_t>(kBufferTimeS * 56e6) / kBlockSamples;
  return 2 * ringBlocks * kBlockSamples * BytesPerSample(dataType);
}

// A fresh folder, with the dirty pages of whatever ran before written out
// first, so that every case starts from the same state of the file system.
fs::path MakeFolder() {
  ::sync();
  std::string pattern = (fs::temp_directory_path() / "vyx-bench-iqsfile-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  for (int i = 0; i < 32; ++i) __builtin_ia32_pause();
#endif
}

double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void Report(benchmark::State& state, double bytes, double seconds, int dataType) {
  const double rate = seconds > 0.0 ? bytes / seconds : 0.0;
  state.counters["MBps"] = rate / 1e6;
  state.counters["x_stream"] = rate / StreamRate(dataType);
}

// backlog: the ring is kept full; cpu: timed by CPU time.
void BM_FileWriter(benchmark::State& state, int dataType, bool backlog, bool cpu) {
  const fs::path dir = MakeFolder();
  VYX_API::ConsumerSharedState shared;
  vyx_test::IQStreamProbe iq(&shared);
  iq.SetAcqBandwidth(40e6);
  iq.SetOutputConfiguration(2, dataType);
  iq.SetDiskFileLength(0);
  iq.SetDiskFilenameSuffix(-2);
  iq.SetFileWriteFirstBlockSkip(false);
  iq.SetThreadSleepControl(0);
  if (dir.empty() || iq.GetDecimation() != 2 || iq.GetOutputBlockSize() != kBlockSamples ||
      iq.GetBytesPerSample() != static_cast<std::int32_t>(BytesPerSample(dataType)) ||
      iq.SetDiskFilenameBase(dir.wstring().c_str(), L"bench") != 0 || iq.BeginWriter(kBufferTimeS) != 0) {
    state.SkipWithError("file writer set-up failed");
    return;
  }
  clockid_t clock = CLOCK_MONOTONIC;
  if (cpu && !iq.FileWriterCpuClock(&clock)) {
    iq.EndWriter();
    state.SkipWithError("no CPU clock of the file writer");
    return;
  }
  const std::int32_t b = iq.GetOutputBlockSize();
  std::vector<DSPL::Cplx32> block(static_cast<std::size_t>(b));
  for (std::int32_t i = 0; i < b; ++i) block[static_cast<std::size_t>(i)] = {0.25f * i, -0.5f * i};
  VYX_API::ProcBlockInfo info;
  info.Clear();
  info.outputSamples = b;
  info.inputSamples = 2 * b;
  const std::int32_t depth = backlog ? iq.GetOutputRingSize() / b : kFreshBlocks;
  // The feeder keeps the ring `depth` blocks deep (it stands for the final
  // stage, which runs on its own thread); the timed passes see the writer
  // alone.  It looks at the fill without the ring's lock, so that its
  // polling does not hold up the writer.  A few blocks deep, it spins: a
  // yield on a loaded machine can give its processor away for milliseconds,
  // and the writer would wait for it.
  std::atomic<bool> feeding{true};
  std::atomic<bool> overflow{false};
  std::thread feeder([&] {
    while (feeding.load()) {
      if (iq.OutputCountHint() > (depth - 1) * b) {
        if (backlog) {
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        } else {
          SpinPause();
        }
        continue;
      }
      if (!iq.StoreOutputBlock(block, info)) overflow.store(true);
      info.timestamp += static_cast<std::uint64_t>(2 * b);
    }
  });
  const std::uint64_t warmUp = WarmUpBytes(dataType) / BytesPerSample(dataType);
  while (iq.SamplesWritten() < warmUp && iq.StatusCode() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::uint64_t perPass = static_cast<std::uint64_t>(kBlocksPerPass) * static_cast<std::uint64_t>(b);
  std::uint64_t written = 0;
  double fillSum = 0.0;
  double fillCount = 0.0;
  double timed = 0.0;
  for (auto _ : state) {
    const std::uint64_t from = iq.SamplesWritten();
    const double t0 = Seconds(clock);
    std::uint64_t now = from;
    for (int poll = 0; now < from + perPass && iq.StatusCode() == 0; ++poll) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      now = iq.SamplesWritten();
      fillSum += static_cast<double>(iq.OutputCountHint());
      fillCount += 1.0;
    }
    const double seconds = Seconds(clock) - t0;
    // A poll that woke late saw more than a pass written: the time is that
    // of the samples actually written, scaled to one pass.
    const double scaled = now > from ? seconds * static_cast<double>(perPass) / static_cast<double>(now - from) : seconds;
    state.SetIterationTime(scaled);
    timed += scaled;
    written += perPass;
  }
  state.counters["ring_fill"] = fillCount > 0.0 ? fillSum / fillCount / b : 0.0;
  feeding.store(false);
  feeder.join();
  iq.EndWriter();
  if (iq.StatusCode() != 0) state.SkipWithError("a write was refused");
  Report(state, static_cast<double>(written) * static_cast<double>(iq.GetBytesPerSample()), timed, dataType);
  state.counters["overflow"] = overflow.load() ? 1.0 : 0.0;
  fs::remove_all(dir);
}

// cpu: timed by CPU time; ring: false every block from one buffer, which
// stays in the caches; true the blocks in turn from a buffer of the output
// ring's size, written once before, so that each comes from memory as the
// backlog case's samples do.
void BM_PlainFwrite(benchmark::State& state, int dataType, bool cpu, bool ring) {
  const clockid_t clock = cpu ? CLOCK_THREAD_CPUTIME_ID : CLOCK_MONOTONIC;
  const fs::path dir = MakeFolder();
  const std::size_t bytes = static_cast<std::size_t>(kBlockSamples) * BytesPerSample(dataType);
  const std::size_t blocks = ring ? WarmUpBytes(dataType) / 2 / bytes : 1;
  std::vector<char> source(blocks * bytes, 0x5A);
  std::FILE* f = dir.empty() ? nullptr : std::fopen((dir / "plain.siq").c_str(), "wb");
  if (f == nullptr) {
    state.SkipWithError("cannot create the file");
    return;
  }
  std::size_t next = 0;
  auto block = [&] {
    const char* at = source.data() + next * bytes;
    next = next + 1 == blocks ? 0 : next + 1;
    return at;
  };
  for (std::size_t done = 0; done < WarmUpBytes(dataType); done += bytes) std::fwrite(block(), 1, bytes, f);
  std::fflush(f);
  double written = 0.0;
  double timed = 0.0;
  for (auto _ : state) {
    const double t0 = Seconds(clock);
    for (int k = 0; k < kBlocksPerPass; ++k) written += static_cast<double>(std::fwrite(block(), 1, bytes, f));
    std::fflush(f);
    const double seconds = Seconds(clock) - t0;
    state.SetIterationTime(seconds);
    timed += seconds;
  }
  std::fclose(f);
  Report(state, written, timed, dataType);
  fs::remove_all(dir);
}

// The fresh hand-out's floor (ref_fwrite_fresh above); cpu: timed by the
// CPU time of the thread that writes.
void BM_FreshFwrite(benchmark::State& state, int dataType, bool cpu) {
  const clockid_t clock = cpu ? CLOCK_THREAD_CPUTIME_ID : CLOCK_MONOTONIC;
  const fs::path dir = MakeFolder();
  const std::size_t bytes = static_cast<std::size_t>(kBlockSamples) * BytesPerSample(dataType);
  const std::size_t places = static_cast<std::size_t>(kBufferTimeS * 56e6) / kBlockSamples;
  constexpr std::size_t kHugePage = std::size_t{1} << 21;
  const std::size_t ringBytes = (places * bytes + kHugePage - 1) / kHugePage * kHugePage;
  std::unique_ptr<char, decltype(&std::free)> ring(static_cast<char*>(std::aligned_alloc(kHugePage, ringBytes)),
                                                  &std::free);
  std::FILE* f = dir.empty() || !ring ? nullptr : std::fopen((dir / "fresh.siq").c_str(), "wb");
  if (f == nullptr) {
    state.SkipWithError("cannot create the file or the ring");
    return;
  }
  (void)::madvise(ring.get(), ringBytes, MADV_HUGEPAGE);
  std::memset(ring.get(), 0, ringBytes);
  const std::vector<char> source(bytes, 0x5A);
  std::atomic<std::uint64_t> stored{0};
  std::atomic<std::uint64_t> taken{0};
  std::atomic<bool> feeding{true};
  std::thread feeder([&] {
    while (feeding.load(std::memory_order_relaxed)) {
      const std::uint64_t next = stored.load(std::memory_order_relaxed);
      if (next - taken.load(std::memory_order_acquire) >= static_cast<std::uint64_t>(kFreshBlocks)) {
        SpinPause();
        continue;
      }
      std::memcpy(ring.get() + (next % places) * bytes, source.data(), bytes);
      stored.store(next + 1, std::memory_order_release);
    }
  });
  auto writeNext = [&] {
    const std::uint64_t k = taken.load(std::memory_order_relaxed);
    while (stored.load(std::memory_order_acquire) <= k) SpinPause();
    const std::size_t put = std::fwrite(ring.get() + (k % places) * bytes, 1, bytes, f);
    taken.store(k + 1, std::memory_order_release);
    return put;
  };
  for (std::size_t done = 0; done < WarmUpBytes(dataType); done += bytes) writeNext();
  std::fflush(f);
  double written = 0.0;
  double timed = 0.0;
  for (auto _ : state) {
    const double t0 = Seconds(clock);
    for (int k = 0; k < kBlocksPerPass; ++k) written += static_cast<double>(writeNext());
    std::fflush(f);
    const double seconds = Seconds(clock) - t0;
    state.SetIterationTime(seconds);
    timed += seconds;
  }
  feeding.store(false);
  feeder.join();
  std::fclose(f);
  Report(state, written, timed, dataType);
  fs::remove_all(dir);
}

// Each case runs ours and then the reference, so that the load of a shared
// machine drifts as little as possible between the two sides of a ratio.
// The sides of a case share its name (with the data type), so that the
// ratios are printed.
void Pair(const char* name, int dataType, bool backlog, bool cpu) {
  const std::string n = std::string(name) + (dataType == 0 ? "/float" : "/int16");
  benchmark::RegisterBenchmark(("ours:" + n).c_str(), BM_FileWriter, dataType, backlog, cpu)
      ->UseManualTime()
      ->Iterations(kPasses);
  benchmark::RegisterBenchmark(("ref_fwrite:" + n).c_str(), BM_PlainFwrite, dataType, cpu, false)
      ->UseManualTime()
      ->Iterations(kPasses);
  // The backlog case's writer takes samples that have left the caches; this
  // reference does the same, so that the ratio to it shows what the writer
  // adds beyond the memory traffic its input needs.
  if (backlog) {
    benchmark::RegisterBenchmark(("ref_fwrite_uncached:" + n).c_str(), BM_PlainFwrite, dataType, cpu, true)
        ->UseManualTime()
        ->Iterations(kPasses);
  } else {
    benchmark::RegisterBenchmark(("ref_fwrite_fresh:" + n).c_str(), BM_FreshFwrite, dataType, cpu)
        ->UseManualTime()
        ->Iterations(kPasses);
  }
}

const bool kRegistered = [] {
  for (bool backlog : {false, true}) {
    for (int dataType : {2, 0}) {
      Pair(backlog ? "siq_write_D2_backlog" : "siq_write_D2", dataType, backlog, false);
      Pair(backlog ? "siq_write_D2_backlog_cpu" : "siq_write_D2_cpu", dataType, backlog, true);
    }
  }
  return true;
}();

}  // namespace
