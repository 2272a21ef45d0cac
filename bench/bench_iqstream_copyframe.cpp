// The producer side of IQ streaming: IQStreamConsumer::CopyFrame per frame
// (repacking into 8,192-sample blocks with their records, one ring write
// under the input lock) with the first stage draining the input ring
// (ReadInputBlock between the timed groups of eight frames), against a bare
// memcpy of the frame's 16,356 sample bytes into a buffer of the input ring's
// size at a running offset.  Times are per eight frames.
// Counters: x_realtime, frames per second as a multiple of the instrument's
// 112,000,000 / 8,178 = 13,695 frames/s; dropped, frames the full ring
// refused (none is expected: the drain keeps up).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "api/tests/IQStreamTestBench.h"

namespace {

using VYX_API::ConsumerSharedState;
using VYX_API::ProcBlockInfo;
using vyx_test::FrameSpec;
using vyx_test::IQStreamProbe;
using Clock = std::chrono::steady_clock;

constexpr double kInstrumentFramesPerSecond = 112e6 / 8178.0;
constexpr int kFrameCycle = 256;     // distinct frames handed out in turn
constexpr int kFramesPerPass = 8;    // frames timed per iteration (about one processing block)
constexpr std::int32_t kInputRingSamples = 27992064;  // the input ring at 0.25 s

// Consecutive frames with a trigger in every fourth and status bits in some.
std::vector<std::vector<std::uint8_t>> Frames() {
  std::vector<std::vector<std::uint8_t>> frames;
  std::uint64_t ts = 1000;
  for (int i = 0; i < kFrameCycle; ++i) {
    FrameSpec s;
    s.id = static_cast<std::uint32_t>(i + 1);
    s.timestamp = ts;
    ts += 8178;
    if (i % 4 == 0) {
      s.status = 0x80;
      s.trigger = static_cast<std::uint16_t>(37 * i % 8178);
    }
    if (i % 16 == 3) s.status |= 0x01;
    frames.push_back(vyx_test::MakeFrame(s));
  }
  return frames;
}

void Report(benchmark::State& state, double timedSeconds) {
  const double frames = static_cast<double>(state.iterations()) * kFramesPerPass;
  state.counters["x_realtime"] = timedSeconds > 0.0 ? frames / timedSeconds / kInstrumentFramesPerSecond : 0.0;
}

// Each iteration times eight CopyFrame calls; the first stage then takes
// what is complete (untimed, on the same thread, so that it always keeps up).
void BM_CopyFrame(benchmark::State& state) {
  const auto frames = Frames();
  ConsumerSharedState shared;
  IQStreamProbe consumer(&shared);
  consumer.SetAcqBandwidth(9765.625);  // small output rings; the input ring is the default's
  if (!consumer.Begin(0.25, 0.5)) {
    state.SkipWithError("streaming set-up failed");
    return;
  }
  std::vector<std::int16_t> block(65536);
  ProcBlockInfo info;
  std::size_t next = 0;
  auto copyFrames = [&] {
    for (int i = 0; i < kFramesPerPass; ++i) {
      consumer.CopyFrame(frames[next].data());
      next = (next + 1) % frames.size();
    }
  };
  auto drain = [&] {
    while (consumer.ReadInputBlock(65536, 8, block.data(), info)) {
    }
  };
  // One pass through the ring first, so that its pages are mapped (the
  // reference's buffer is written at construction).
  for (std::int32_t i = 0; i < kInputRingSamples / 8178 / kFramesPerPass + 1; ++i) {
    copyFrames();
    drain();
  }
  const std::uint64_t before = consumer.GetFramesProcessed();
  double timed = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    copyFrames();
    const auto t1 = Clock::now();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    timed += seconds;
    drain();
  }
  consumer.End();
  state.counters["dropped"] = static_cast<double>(static_cast<std::uint64_t>(state.iterations()) * kFramesPerPass -
                                                  (consumer.GetFramesProcessed() - before));
  Report(state, timed);
}

void BM_MemcpyFrame(benchmark::State& state) {
  const auto frames = Frames();
  const std::size_t ringBytes = static_cast<std::size_t>(kInputRingSamples) * 2;
  std::vector<std::uint8_t> ring(ringBytes);
  constexpr std::size_t kSampleBytes = 16356;
  std::size_t offset = 0;
  std::size_t next = 0;
  double timed = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kFramesPerPass; ++i) {
      if (offset + kSampleBytes > ringBytes) offset = 0;
      std::memcpy(ring.data() + offset, frames[next].data(), kSampleBytes);
      benchmark::DoNotOptimize(ring.data() + offset);
      offset += kSampleBytes;
      next = (next + 1) % frames.size();
    }
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    timed += seconds;
  }
  Report(state, timed);
}

}  // namespace

BENCHMARK(BM_CopyFrame)->Name("ours:copyframe_x8")->UseManualTime();
BENCHMARK(BM_MemcpyFrame)->Name("ref_memcpy:copyframe_x8")->UseManualTime();
