// Frames per second through the producer thread: the emulated instrument completes every
// queued read as soon as it is waited for (manual clock), and six registered consumers take
// every frame and do nothing with it.  The emulator makes plain frames (no tone, no noise,
// no GNSS text: the producer's and the data path's own cost) or frames of its default
// signal model (a tone, noise and GNSS text).  Reports the rate as a multiple of the
// instrument's live rate (112,000,000 / 8,178 = 13,695.3 frames/s) and the heap
// allocations made per frame while streaming.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "api/manager/Consumer.h"
#include "api/usb/FrameFooter.h"
#include "api/usb/Producer.h"
#include "api/usb/UsbKitDataEndpoint.h"
#include "bench/BenchAllocationCount.h"
#include "platform/instrument/EmulatedBus.h"
#include "platform/instrument/EmulatorBackend.h"
#include "platform/instrument/EmulatorConfig.h"
#include "platform/instrument/ManualClock.h"

namespace {

using namespace VYX_API;

constexpr double INSTRUMENT_FRAMES_PER_SECOND = 112e6 / 8178.0;

class NullConsumer : public Consumer {
 public:
  explicit NullConsumer(ConsumerSharedState* shared) : Consumer(shared) { m_blockFrames.store(1); }
  void CopyFrame(const std::uint8_t*) override { m_frames.fetch_add(1, std::memory_order_relaxed); }
  void ResetBuffers(bool) override {}
  bool IsRunning() override { return true; }
  std::uint64_t Frames() const { return m_frames.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> m_frames{0};
};

// Shared objects of this run get a private prefix, removed at the end.
std::string PrivatePrefix() {
  static const std::string prefix = "/vyxbench." + std::to_string(::getpid());
  ::setenv("VYX_IPC_PREFIX", prefix.c_str(), 1);
  return prefix;
}

void RemovePrivateObjects(const std::string& prefix) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ec)) {
    const std::string name = "/" + entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) std::filesystem::remove(entry.path(), ec);
  }
}

// The emulated instrument, opened and running, with plain frames or its default signal model.
struct EmulatedRun {
  bool plain = true;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<EmulatedBus> bus;
  std::unique_ptr<EmulatorBackend> backend;
  std::unique_ptr<UsbKitDevice> device;
  std::string error;

  bool Open() {
    std::vector<InstrumentSpec> specs;
    if (!EmulatorConfig::Parse("bexel:B0001", specs, error)) return false;
    bus = std::make_shared<EmulatedBus>(specs, clock);
    backend = std::make_unique<EmulatorBackend>(bus);
    device = backend->CreateDevice();
    if (!device->Open(0)) {
      error = "cannot open the emulated instrument";
      return false;
    }
    if (plain) {
      auto lock = bus->Lock();
      FrameGenerator::SignalModel model;
      model.tones.clear();
      model.noiseRms = 0.0;
      model.gnss = false;
      bus->Instrument(0).Firmware().Frames().SetModel(model);
    }
    // Run command, built from the protocol's words: sequence, byte count, command, end.
    std::uint8_t run[8] = {1, 0, 8, 0, 1, 0, 0xFF, 0xFF};
    std::int32_t length = 8;
    std::uint8_t reply[1024];
    std::int32_t got = 1024;
    if (!device->CommandOutEndpoint()->XferData(run, length) || !device->CommandInEndpoint()->XferData(reply, got)) {
      error = "Run command failed";
      return false;
    }
    return true;
  }
};

// A data endpoint that completes every read at once, writing only the footer fields that
// change from frame to frame: the producer's own cost without an instrument behind it.
class InstantEndpoint : public IDataEndpoint {
 public:
  UsbKitTransfer* BeginDataXfer(std::uint8_t*, std::int32_t, UsbKitOverlapped* overlapped) override {
    overlapped->Bind(&m_context);
    return &m_context;
  }
  bool WaitForXfer(UsbKitOverlapped*, std::uint32_t) override { return true; }
  bool FinishDataXfer(std::uint8_t* buffer, std::int32_t& length, UsbKitOverlapped* overlapped,
                      UsbKitTransfer*) override {
    for (int i = 0; i < 16; ++i) {
      FrameFooter f;
      f.frameId = m_frameId++;
      f.timeStamp = m_stamp;
      m_stamp += FrameFooter::SAMPLES_PER_FRAME;
      f.Write(buffer + static_cast<std::size_t>(i) * FrameFooter::FRAME_BYTES);
    }
    overlapped->Bind(nullptr);
    length = 16 * static_cast<std::int32_t>(FrameFooter::FRAME_BYTES);
    return true;
  }
  void Abort() override {}
  std::uint32_t NtStatus() const override { return 0; }
  std::uint32_t UsbdStatus() const override { return 0; }
  std::uint32_t LastError() const override { return 0; }

 private:
  UsbKitTransfer m_context;
  std::uint32_t m_frameId = 0;
  std::uint64_t m_stamp = 0;
};

// Frames timed per iteration: with the emulator, and with the instant endpoint.
constexpr std::uint64_t FRAMES_PER_ITERATION = 16 * 512;
constexpr std::uint64_t INSTANT_FRAMES_PER_ITERATION = 16 * 16384;

void Report(benchmark::State& state, std::uint64_t perIteration, std::uint64_t frames, std::uint64_t allocations) {
  const double total = static_cast<double>(state.iterations() * perIteration);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * perIteration));
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
  state.counters["x_instrument_rate"] =
      benchmark::Counter(total / INSTRUMENT_FRAMES_PER_SECOND, benchmark::Counter::kIsRate);
}

// The producer thread with six null consumers on `data`; times perIteration frames.
void RunProducer(benchmark::State& state, IDataEndpoint& data, std::uint64_t perIteration) {
  ConsumerSharedState shared;
  std::vector<std::unique_ptr<NullConsumer>> consumers;
  Producer producer(&shared, StreamingParameters{});
  for (int i = 0; i < 6; ++i) {
    consumers.push_back(std::make_unique<NullConsumer>(&shared));
    producer.AddConsumer(consumers.back().get());
  }
  producer.InitializeBuffer(&data);
  producer.Start();
  NullConsumer& last = *consumers.back();
  // Past the thread's start (its frame source, the reads queued first): the allocations
  // counted below are those of streaming.
  while (last.Frames() < 2 * 64 * 16) std::this_thread::sleep_for(std::chrono::microseconds(100));

  std::uint64_t frames = 0;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t start = last.Frames();
    const std::uint64_t allocStart = BenchSupport::Allocations();
    const auto t0 = std::chrono::steady_clock::now();
    // Sleeping, not spinning: a spinning thread on a sibling hardware thread would slow
    // the producer down.
    while (last.Frames() < start + perIteration) std::this_thread::sleep_for(std::chrono::microseconds(100));
    const auto t1 = std::chrono::steady_clock::now();
    const std::uint64_t done = last.Frames() - start;
    allocations += BenchSupport::Allocations() - allocStart;
    frames += done;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count() * static_cast<double>(perIteration) /
                           static_cast<double>(done));
  }
  producer.Stop();
  producer.Disconnect();
  Report(state, perIteration, frames, allocations);
}

void ProducerOnEmulator(benchmark::State& state, bool plain) {
  const std::string prefix = PrivatePrefix();
  EmulatedRun run;
  run.plain = plain;
  if (!run.Open()) {
    state.SkipWithError(run.error.c_str());
    return;
  }
  UsbKitDataEndpoint data(*run.device);
  RunProducer(state, data, FRAMES_PER_ITERATION);
  RemovePrivateObjects(prefix);
}

// The same frames taken from the emulator by one thread without the producer: queue 64
// reads, then wait, collect and queue again in ring order.
void EmulatorAlone(benchmark::State& state, bool plain) {
  EmulatedRun run;
  run.plain = plain;
  if (!run.Open()) {
    state.SkipWithError(run.error.c_str());
    return;
  }
  // The producer thread asks for real-time priority; this loop runs at the same one, so
  // that both sides see the same share of a busy machine.
  sched_param normal{};
  int normalPolicy = SCHED_OTHER;
  pthread_getschedparam(pthread_self(), &normalPolicy, &normal);
  sched_param fifo{};
  fifo.sched_priority = sched_get_priority_max(SCHED_FIFO);
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &fifo);

  UsbKitEndpoint* ep = run.device->DataInEndpoint();
  constexpr int READS = 64;
  constexpr std::int32_t BYTES = 16 * static_cast<std::int32_t>(FrameFooter::FRAME_BYTES);
  std::vector<std::unique_ptr<std::uint8_t[]>> buffers;
  std::vector<UsbKitOverlapped> overlapped(READS);
  std::vector<UsbKitTransfer*> contexts(READS);
  for (int i = 0; i < READS; ++i) {
    buffers.emplace_back(new std::uint8_t[BYTES]());
    contexts[i] = ep->BeginDataXfer(buffers[i].get(), BYTES, &overlapped[i]);
  }
  int position = 0;
  // One group: wait, collect and queue again.
  const auto cycle = [&] {
    std::int32_t got = 0;
    ep->WaitForXfer(&overlapped[position], 4000);
    ep->FinishDataXfer(buffers[position].get(), got, &overlapped[position], contexts[position]);
    benchmark::DoNotOptimize(buffers[position][FrameFooter::FRAME_ID_OFFSET]);
    contexts[position] = ep->BeginDataXfer(buffers[position].get(), BYTES, &overlapped[position]);
    position = (position + 1) % READS;
  };
  // Once around the ring first, as the producer's run is past its start when counted.
  for (int i = 0; i < 2 * READS; ++i) cycle();
  std::uint64_t frames = 0;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t allocStart = BenchSupport::Allocations();
    const auto t0 = std::chrono::steady_clock::now();
    for (std::uint64_t f = 0; f < FRAMES_PER_ITERATION; f += 16) cycle();
    const auto t1 = std::chrono::steady_clock::now();
    allocations += BenchSupport::Allocations() - allocStart;
    frames += FRAMES_PER_ITERATION;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  ep->Abort();
  for (int i = 0; i < READS; ++i) {
    std::int32_t got = 0;
    ep->FinishDataXfer(buffers[i].get(), got, &overlapped[i], contexts[i]);
  }
  pthread_setschedparam(pthread_self(), normalPolicy, &normal);
  Report(state, FRAMES_PER_ITERATION, frames, allocations);
}

void ProducerOnInstantEndpoint(benchmark::State& state) {
  const std::string prefix = PrivatePrefix();
  InstantEndpoint data;
  RunProducer(state, data, INSTANT_FRAMES_PER_ITERATION);
  RemovePrivateObjects(prefix);
}

}  // namespace

// ours/ref_emulator: the producer's cost on top of the emulator's own.
BENCHMARK_CAPTURE(ProducerOnEmulator, plain, true)->Name("ours:ProducerFrames/emulator")->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EmulatorAlone, plain, true)->Name("ref_emulator:ProducerFrames/emulator")->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ProducerOnEmulator, signal, false)->Name("ours:ProducerFrames/emulator_signal")->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EmulatorAlone, signal, false)->Name("ref_emulator:ProducerFrames/emulator_signal")->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);
// The producer alone, against an endpoint that completes at once.
BENCHMARK(ProducerOnInstantEndpoint)->Name("ours:ProducerFrames/instant_endpoint")->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);
