// The whole IQ streaming pipeline under sustained input: the emulator's frame
// generator makes frames as fast as it can and hands them to CopyFrame (as
// the producer does), the four processing threads run, and a client thread
// takes every output block with GetIQData.  A frame is handed over only when
// the input ring has room for it, so that the time measures what the
// pipeline sustains.  Reference: the same frames generated and copied into a
// buffer of the input ring's size (the generator and the producer's copy
// alone).  Times are per 64 frames.
// Counters: x_realtime, frames per second as a multiple of the instrument's
// 112,000,000 / 8,178 frames/s (112 MS/s); load0..load3, each stage's average
// load in percent of the time a processing block lasts (Stage1, Stage2I,
// Stage2Q, Mix2&EQ); loss_bits, the status bits of frames dropped at the
// input (0x8) or output blocks dropped (0x20) in any read (0 expected).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "api/tests/IQStreamTestBench.h"
#include "api/manager/ConsumerSharedState.h"
#include "platform/instrument/FrameGenerator.h"
#include "platform/os/ThreadPriority.h"

namespace {

using VYX_API::ConsumerSharedState;
using VYX_API::FrameGenerator;
using vyx_test::IQStreamProbe;
using Clock = std::chrono::steady_clock;

constexpr double kInstrumentFramesPerSecond = 112e6 / 8178.0;
constexpr int kFramesPerPass = 64;

FrameGenerator MakeGenerator() {
  FrameGenerator g;
  FrameGenerator::SignalModel model;
  model.tones = {FrameGenerator::Tone{28.5e6, 8000.0, 0.3}};
  model.noiseRms = 16.0;
  g.SetModel(model);
  g.Start(0);
  return g;
}

// Bandwidth of decimation d.
double Bandwidth(int d) { return 9765.625 * 8192.0 / d; }

void BM_Pipeline(benchmark::State& state) {
  const int d = static_cast<int>(state.range(0));
  ConsumerSharedState shared;
  IQStreamProbe iq(&shared);
  iq.SetAcqBandwidth(Bandwidth(d));
  if (iq.GetDecimation() != d || iq.Start() != 0) {
    state.SkipWithError("streaming set-up failed");
    return;
  }
  iq.SetThreadSleepControl(0);  // the workers poll: no sleep in the measured path
  std::atomic<bool> reading{true};
  std::atomic<std::uint32_t> status{0};
  std::thread client([&] {
    std::vector<DSPL::Cplx32> buffer(static_cast<std::size_t>(iq.GetIQDataBufferSize()));
    VYX_API::IQStreamIQInfo info{};
    while (reading.load()) {
      if (iq.GetIQData(buffer.data(), &info) > 0) {
        status.fetch_or(info.acquisitionStatus);
      } else {
        std::this_thread::yield();
      }
    }
  });
  // The feeder stands for the producer thread, which runs at the highest priority.
  vyx::os::requestThreadPriority(pthread_self(), vyx::os::ThreadPriority::TimeCritical, nullptr);
  FrameGenerator g = MakeGenerator();
  std::vector<std::uint8_t> frame(FrameGenerator::FRAME_BYTES);
  const std::int32_t roomLimit = iq.InputUsable() / 2;
  double timed = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kFramesPerPass; ++i) {
      g.Next(frame.data(), 1);
      while (iq.InputCount() > roomLimit) std::this_thread::yield();
      iq.CopyFrame(frame.data());
    }
    const auto t1 = Clock::now();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    timed += seconds;
  }
  reading.store(false);
  client.join();
  const VYX_API::IQStreamAcqStats* stats = iq.GetAcqInfo(1);
  const double frames = static_cast<double>(state.iterations()) * kFramesPerPass;
  state.counters["x_realtime"] = timed > 0.0 ? frames / timed / kInstrumentFramesPerSecond : 0.0;
  for (int s = 0; s < 4; ++s) state.counters["load" + std::to_string(s)] = stats->averageLoad[s];
  state.counters["loss_bits"] = static_cast<double>(status.load() & 0x00280028u);
  state.counters["dropped"] = static_cast<double>(iq.GetFramesDropped());
  iq.Stop();
  sched_param normal{};
  pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
}

void BM_GenerateAndCopy(benchmark::State& state) {
  FrameGenerator g = MakeGenerator();
  std::vector<std::uint8_t> frame(FrameGenerator::FRAME_BYTES);
  std::vector<std::uint8_t> ring(static_cast<std::size_t>(27992064) * 2);
  std::size_t offset = 0;
  double timed = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kFramesPerPass; ++i) {
      g.Next(frame.data(), 1);
      if (offset + 16356 > ring.size()) offset = 0;
      std::memcpy(ring.data() + offset, frame.data(), 16356);
      benchmark::DoNotOptimize(ring.data() + offset);
      offset += 16356;
    }
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    timed += seconds;
  }
  const double frames = static_cast<double>(state.iterations()) * kFramesPerPass;
  state.counters["x_realtime"] = timed > 0.0 ? frames / timed / kInstrumentFramesPerSecond : 0.0;
}

}  // namespace

BENCHMARK(BM_Pipeline)->Name("ours:pipeline_x64")->Arg(2)->Arg(4)->Arg(64)->Arg(8192)->UseManualTime()->MinTime(3.0);
BENCHMARK(BM_GenerateAndCopy)->Name("ref_generate_copy:pipeline_x64")->UseManualTime();
