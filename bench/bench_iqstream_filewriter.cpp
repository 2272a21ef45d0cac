// The IQ stream file writer at D = 2 (56 MS/s, blocks of 32,768 samples)
// writing a ".siq" file to the local file system (the system's temporary
// folder): a feeder thread keeps the output ring filled as the final stage
// does, but stores a block only while the ring has room, so that nothing
// overflows, and the writer takes, converts and writes the blocks; a pass
// is timed by the writer's own sample counter.  Reference: a plain
// fwrite loop of the same block size (bytes already in the file's type) to a
// file in the same folder.  Times are per 64 blocks (16 MiB of int16, 32 MiB
// of float).  Counters: MBps, the sustained write rate; x_stream, that rate
// as a multiple of the stream's own (224 MB/s int16, 448 MB/s float);
// overflow, 1 when the output ring ever refused a block (0 expected);
// ring_fill, the output ring's mean fill during the passes (near 1: the
// writer, not the feeder, sets the rate).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "api/manager/ConsumerSharedState.h"
#include "api/tests/IQStreamTestBench.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kBlockSamples = 32768;  // the output block at D = 2, for both sides
constexpr int kBlocksPerPass = 64;
constexpr int kPasses = 24;

// dataType: 0 float, 2 int16; the stream's rate in bytes per second.
double StreamRate(int dataType) { return 56e6 * (dataType == 0 ? 8.0 : 4.0); }

// A fresh folder, with the dirty pages of whatever ran before written out
// first, so that every case starts from the same state of the file system.
fs::path MakeFolder() {
  ::sync();
  std::string pattern = (fs::temp_directory_path() / "vyx-bench-iqsfile-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

void Report(benchmark::State& state, double bytes, double seconds, int dataType) {
  const double rate = seconds > 0.0 ? bytes / seconds : 0.0;
  state.counters["MBps"] = rate / 1e6;
  state.counters["x_stream"] = rate / StreamRate(dataType);
}

void BM_FileWriter(benchmark::State& state) {
  const int dataType = static_cast<int>(state.range(0));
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
      iq.SetDiskFilenameBase(dir.wstring().c_str(), L"bench") != 0 ||
      iq.BeginWriter(0.1) != 0) {
    state.SkipWithError("file writer set-up failed");
    return;
  }
  const std::int32_t b = iq.GetOutputBlockSize();
  std::vector<DSPL::Cplx32> block(static_cast<std::size_t>(b));
  for (std::int32_t i = 0; i < b; ++i) block[static_cast<std::size_t>(i)] = {0.25f * i, -0.5f * i};
  VYX_API::ProcBlockInfo info;
  info.Clear();
  info.outputSamples = b;
  info.inputSamples = 2 * b;
  const std::int32_t room = iq.GetOutputRingSize() - b;
  // The feeder keeps the ring filled (it stands for the final stage, which
  // runs on its own thread); the timed passes see the writer alone.
  std::atomic<bool> feeding{true};
  std::atomic<bool> overflow{false};
  std::thread feeder([&] {
    while (feeding.load()) {
      if (iq.OutputCount() > room) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        continue;
      }
      if (!iq.StoreOutputBlock(block, info)) overflow.store(true);
      info.timestamp += static_cast<std::uint64_t>(2 * b);
    }
  });
  // Warm-up: twice around the ring, so that no pass pays for its first touch.
  const std::uint64_t warmUp = 2 * static_cast<std::uint64_t>(iq.GetOutputRingSize());
  while (iq.SamplesWritten() < warmUp && iq.StatusCode() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::uint64_t perPass = static_cast<std::uint64_t>(kBlocksPerPass) * static_cast<std::uint64_t>(b);
  std::uint64_t written = 0;
  double fillSum = 0.0;
  double fillCount = 0.0;
  double timed = 0.0;
  for (auto _ : state) {
    const std::uint64_t from = iq.SamplesWritten();
    const auto t0 = Clock::now();
    // The fill (which takes the ring's lock) is sampled at every tenth poll
    // only, so that the measurement holds up neither side.
    for (int poll = 0; iq.SamplesWritten() < from + perPass && iq.StatusCode() == 0; ++poll) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      if (poll % 10 != 0) continue;
      fillSum += static_cast<double>(iq.OutputCount());
      fillCount += 1.0;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(seconds);
    timed += seconds;
    written += perPass;
  }
  state.counters["ring_fill"] = fillCount > 0.0 ? fillSum / fillCount / iq.GetOutputRingSize() : 0.0;
  feeding.store(false);
  feeder.join();
  iq.EndWriter();
  if (iq.StatusCode() != 0) state.SkipWithError("a write was refused");
  Report(state, static_cast<double>(written) * static_cast<double>(iq.GetBytesPerSample()), timed, dataType);
  state.counters["overflow"] = overflow.load() ? 1.0 : 0.0;
  fs::remove_all(dir);
}

void BM_PlainFwrite(benchmark::State& state) {
  const int dataType = static_cast<int>(state.range(0));
  const fs::path dir = MakeFolder();
  const std::size_t bytes = static_cast<std::size_t>(kBlockSamples) * (dataType == 0 ? 8 : 4);
  std::vector<char> block(bytes, 0x5A);
  std::FILE* f = dir.empty() ? nullptr : std::fopen((dir / "plain.siq").c_str(), "wb");
  if (f == nullptr) {
    state.SkipWithError("cannot create the file");
    return;
  }
  double written = 0.0;
  double timed = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int k = 0; k < kBlocksPerPass; ++k) written += static_cast<double>(std::fwrite(block.data(), 1, bytes, f));
    std::fflush(f);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(seconds);
    timed += seconds;
  }
  std::fclose(f);
  Report(state, written, timed, dataType);
  fs::remove_all(dir);
}

}  // namespace

// Each case runs ours and then the reference, so that the load of a shared
// machine drifts as little as possible between the two sides of a ratio.
BENCHMARK(BM_FileWriter)->Name("ours:siq_write_D2")->Arg(2)->UseManualTime()->Iterations(kPasses);
BENCHMARK(BM_PlainFwrite)->Name("ref_fwrite:siq_write_D2")->Arg(2)->UseManualTime()->Iterations(kPasses);
BENCHMARK(BM_FileWriter)->Name("ours:siq_write_D2")->Arg(0)->UseManualTime()->Iterations(kPasses);
BENCHMARK(BM_PlainFwrite)->Name("ref_fwrite:siq_write_D2")->Arg(0)->UseManualTime()->Iterations(kPasses);
