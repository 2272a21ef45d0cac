// The producer side of raw-frame recording: FileConsumer::CopyFrame per
// frame (footer checks and counters, then the whole 16,384-byte frame into
// the 512 MiB ring under the ring gate) with the client reading the ring in
// blocks of 16 frames between the timed groups of 32 frames, against a bare
// memcpy of 16,384 bytes into a buffer of the ring's size at a running
// offset.  Times are per 32 frames.  Counters: x_realtime, frames per second
// as a multiple of the instrument's 112,000,000 / 8,178 = 13,695 frames/s;
// dropped, frames the full ring refused (none is expected: the reads keep up).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "api/consumers/FileConsumer.h"
#include "api/usb/FrameFooter.h"
#include "bench/BenchFrames.h"

namespace {

using VYX_API::FileConsumer;
using VYX_API::FrameFooter;
using Clock = std::chrono::steady_clock;

constexpr double kInstrumentFramesPerSecond = 112e6 / 8178.0;
constexpr int kFrameCycle = 256;   // distinct frames handed out in turn
constexpr int kFramesPerPass = 32;  // one write block
constexpr std::size_t kFrame = FrameFooter::FRAME_BYTES;
constexpr std::uint64_t kRingBytes = VYX_API::CircularBuffer2<unsigned char>::DEFAULT_USABLE_BYTES;

// Consecutive frames with a trigger in every fourth.
std::vector<std::uint8_t> Frames() {
  std::vector<std::uint8_t> frames = BenchFrames::ToneFrames(kFrameCycle, 3.1e6, 11);
  for (int i = 0; i < kFrameCycle; ++i) {
    std::uint8_t* frame = frames.data() + i * kFrame;
    FrameFooter footer = FrameFooter::Read(frame);
    footer.frameId = static_cast<std::uint32_t>(i + 1);
    if (i % 4 == 0) {
      footer.status = FrameFooter::STATUS_TRIGGER;
      footer.triggerIndex = static_cast<std::uint16_t>(37 * i % 8178);
    }
    footer.Write(frame);
  }
  return frames;
}

void Report(benchmark::State& state, double timedSeconds) {
  const double frames = static_cast<double>(state.iterations()) * kFramesPerPass;
  state.counters["x_realtime"] = timedSeconds > 0.0 ? frames / timedSeconds / kInstrumentFramesPerSecond : 0.0;
}

void BM_CopyFrame(benchmark::State& state) {
  const std::vector<std::uint8_t> frames = Frames();
  VYX_API::ConsumerSharedState shared;
  FileConsumer consumer(&shared, nullptr);
  if (consumer.SetOutputConfiguration(FileConsumer::OUTPUT_CLIENT) != 0 || consumer.Start() != 0) {
    state.SkipWithError("client output set-up failed");
    return;
  }
  std::size_t next = 0;
  auto copyFrames = [&] {
    for (int i = 0; i < kFramesPerPass; ++i) {
      consumer.CopyFrame(frames.data() + next * kFrame);
      next = (next + 1) % kFrameCycle;
    }
  };
  std::uint8_t* data = nullptr;
  std::int32_t bytes = 0;
  std::int32_t count = 0;
  auto drain = [&] {
    while (consumer.QueuedBytes() >= FileConsumer::kClientBlockBytes) consumer.GetIFFrames(&data, &bytes, &count);
  };
  // Once around the ring first, so that its pages are mapped (the
  // reference's buffer is written at construction).
  for (std::uint64_t i = 0; i < kRingBytes / kFrame / kFramesPerPass + 1; ++i) {
    copyFrames();
    drain();
  }
  const std::int64_t droppedBefore = consumer.FramesDropped();
  double timed = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    copyFrames();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(seconds);
    timed += seconds;
    drain();
  }
  state.counters["dropped"] = static_cast<double>(consumer.FramesDropped() - droppedBefore);
  consumer.Stop();
  Report(state, timed);
}

void BM_MemcpyFrame(benchmark::State& state) {
  const std::vector<std::uint8_t> frames = Frames();
  std::vector<std::uint8_t> ring(kRingBytes, 0);
  std::size_t offset = 0;
  std::size_t next = 0;
  double timed = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kFramesPerPass; ++i) {
      if (offset + kFrame > ring.size()) offset = 0;
      std::memcpy(ring.data() + offset, frames.data() + next * kFrame, kFrame);
      benchmark::DoNotOptimize(ring.data() + offset);
      offset += kFrame;
      next = (next + 1) % kFrameCycle;
    }
    benchmark::ClobberMemory();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(seconds);
    timed += seconds;
  }
  Report(state, timed);
}

}  // namespace

BENCHMARK(BM_CopyFrame)->Name("ours:ifstream_copyframe")->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_MemcpyFrame)->Name("ref_memcpy16k:ifstream_copyframe")->UseManualTime()->MinTime(2.0);
