// Playback of a 1 GiB raw-frame recording (a header block and 65,535 frames,
// read once beforehand so that it sits in the page cache).
//
// Fast playback: the real producer of fast playback (FileProducer with the
// playback frame source, one frame a group) hands every frame of the file to
// six null consumers; a pass is timed from the producer's Start to the
// source's end-of-file call.  Reference: a plain read loop of 256 KiB blocks
// over the same file.  Times are per pass over the file; counters: fps, the
// frames per second, and x_instrument, fps as a multiple of the instrument's
// 112,000,000 / 8,178 = 13,695 frames/s.
//
// Real-time playback: the producer with its one-group throttle (16 frames
// per 16 x 8,178 / 112,000,000 s = 1.168 ms) plays the file in a loop for
// 10 s; the consumer notes the arrival of each group's first frame.
// Counters: period_ms, the mean group period; x_period, that period over
// 1.168 ms; late_ms, the worst arrival after its predecessor + 1.168 ms;
// drift_ms, how far the last group lies behind its due time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/manager/Consumer.h"
#include "api/tests/support/RecordingFile.h"
#include "api/usb/FileFrameSource.h"
#include "api/usb/Producer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using VYX_API::ConsumerSharedState;
using VYX_API::FileFrameSource;
using VYX_API::Producer;
using VYX_API::StreamingParameters;

constexpr std::uint32_t kFrames = 65535;  // with the header block: 1 GiB
constexpr std::size_t kFrameBytes = 16384;
constexpr std::size_t kReadBlock = 256u << 10;
constexpr double kInstrumentFps = 112e6 / 8178.0;
constexpr double kGroupSeconds = 16.0 * 8178.0 / 112e6;
constexpr double kRealTimeSeconds = 10.0;

// The recording, made once for the program and removed at its end.
struct Recording {
  fs::path dir;
  fs::path file;
  bool ok = false;
  Recording() {
    std::string pattern = (fs::temp_directory_path() / "vyx-bench-playback-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    dir = pattern;
    file = dir / "bench.k7f";
    auto header = VYX_API::test::RecordingHeader();
    ok = VYX_API::test::WriteRecording(file.string(), kFrames, header.get());
    // Into the page cache.
    std::vector<char> block(kReadBlock);
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) ok = false;
    while (fd >= 0 && ::read(fd, block.data(), block.size()) > 0) {
    }
    if (fd >= 0) ::close(fd);
  }
  ~Recording() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
};

Recording& TheRecording() {
  static Recording recording;
  return recording;
}

class Listener : public VYX_API::IPlaybackListener {
 public:
  void PlaybackPosition(std::int32_t) override {}
  void PlaybackCompleted() override { completed.store(true); }
  std::atomic<bool> completed{false};
};

// Takes every frame and looks at one byte of it.
class NullConsumer : public VYX_API::Consumer {
 public:
  explicit NullConsumer(ConsumerSharedState* shared) : Consumer(shared) { m_blockFrames.store(1); }
  void CopyFrame(const std::uint8_t* frame) override { m_sum += frame[kFrameBytes - 1]; }
  void ResetBuffers(bool) override {}
  bool IsRunning() override { return true; }
  std::uint64_t Sum() const { return m_sum; }

 private:
  std::uint64_t m_sum = 0;
};

// Notes when each group's first frame arrives (frames come 16 to a group).
class ArrivalConsumer : public NullConsumer {
 public:
  explicit ArrivalConsumer(ConsumerSharedState* shared) : NullConsumer(shared) { arrivals.reserve(16384); }
  void CopyFrame(const std::uint8_t* frame) override {
    if (m_frames++ % 16 == 0 && arrivals.size() < arrivals.capacity()) arrivals.push_back(Clock::now());
    NullConsumer::CopyFrame(frame);
  }
  std::vector<Clock::time_point> arrivals;

 private:
  std::uint64_t m_frames = 0;
};

StreamingParameters Params(bool realTime) {
  StreamingParameters params;
  params.mode = StreamingParameters::MODE_PLAYBACK;
  params.fileName = TheRecording().file.wstring();
  params.realTime = realTime;
  params.loop = realTime;
  return params;
}

void Report(benchmark::State& state, double frames, double seconds) {
  const double fps = seconds > 0.0 ? frames / seconds : 0.0;
  state.counters["fps"] = fps;
  state.counters["x_instrument"] = fps / kInstrumentFps;
}

void BM_FastPlayback(benchmark::State& state) {
  if (!TheRecording().ok) {
    state.SkipWithError("cannot write the recording");
    return;
  }
  ConsumerSharedState shared;
  std::vector<std::unique_ptr<NullConsumer>> consumers;
  for (int i = 0; i < 6; ++i) consumers.push_back(std::make_unique<NullConsumer>(&shared));
  double frames = 0.0, timed = 0.0;
  for (auto _ : state) {
    Listener listener;
    std::unique_ptr<Producer> producer = Producer::CreateProducer(&shared, Params(false));
    producer->SetPlaybackListener(&listener);
    for (auto& c : consumers) producer->AddConsumer(c.get());
    const auto t0 = Clock::now();
    producer->Start();
    while (!listener.completed.load()) std::this_thread::sleep_for(std::chrono::microseconds(50));
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    producer->Disconnect();
    state.SetIterationTime(seconds);
    timed += seconds;
    frames += kFrames;
  }
  benchmark::DoNotOptimize(consumers[0]->Sum());
  Report(state, frames, timed);
}

void BM_PlainRead(benchmark::State& state) {
  if (!TheRecording().ok) {
    state.SkipWithError("cannot write the recording");
    return;
  }
  std::vector<char> block(kReadBlock);
  double frames = 0.0, timed = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const int fd = ::open(TheRecording().file.c_str(), O_RDONLY);
    std::uint64_t bytes = 0;
    ssize_t n = 0;
    while (fd >= 0 && (n = ::read(fd, block.data(), block.size())) > 0) bytes += static_cast<std::uint64_t>(n);
    if (fd >= 0) ::close(fd);
    benchmark::DoNotOptimize(block.data());
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(seconds);
    timed += seconds;
    frames += static_cast<double>(bytes / kFrameBytes) - 1.0;  // without the header block
  }
  Report(state, frames, timed);
}

void BM_RealTimePlayback(benchmark::State& state) {
  if (!TheRecording().ok) {
    state.SkipWithError("cannot write the recording");
    return;
  }
  for (auto _ : state) {
    ConsumerSharedState shared;
    ArrivalConsumer consumer(&shared);
    Listener listener;
    std::unique_ptr<Producer> producer = Producer::CreateProducer(&shared, Params(true));
    producer->SetPlaybackListener(&listener);
    producer->AddConsumer(&consumer);
    producer->Start();
    std::this_thread::sleep_for(std::chrono::duration<double>(kRealTimeSeconds));
    producer->Disconnect();
    const std::vector<Clock::time_point>& t = consumer.arrivals;
    if (t.size() < 2) {
      state.SkipWithError("no groups arrived");
      return;
    }
    const double span = std::chrono::duration<double>(t.back() - t.front()).count();
    state.SetIterationTime(span);
    const double period = span / static_cast<double>(t.size() - 1);
    double late = 0.0;
    for (std::size_t i = 1; i < t.size(); ++i) {
      late = std::max(late, std::chrono::duration<double>(t[i] - t[i - 1]).count() - kGroupSeconds);
    }
    state.counters["period_ms"] = period * 1e3;
    state.counters["x_period"] = period / kGroupSeconds;
    state.counters["late_ms"] = late * 1e3;
    state.counters["drift_ms"] = (span - kGroupSeconds * static_cast<double>(t.size() - 1)) * 1e3;
    state.counters["groups"] = static_cast<double>(t.size());
  }
}

}  // namespace

BENCHMARK(BM_FastPlayback)->Name("ours:playback_1GiB_fast")->UseManualTime()->Iterations(5);
BENCHMARK(BM_PlainRead)->Name("ref_read256k:playback_1GiB_fast")->UseManualTime()->Iterations(5);
BENCHMARK(BM_RealTimePlayback)->Name("ours:playback_realtime_10s")->UseManualTime()->Iterations(1);
