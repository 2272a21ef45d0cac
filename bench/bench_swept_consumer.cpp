// The swept consumer's two hot paths against what they cannot beat.
//
// FrameIntake/<frames>: the producer thread's hand-over of the frames of one
// registered acquisition of <frames> frames (CopyFrame: the descriptor
// check against the registrations, the ring write, the trigger search on the
// footer, the completion), against a bare memcpy of the same frames into a
// buffer of the acquisition's size.  One iteration is one acquisition; its
// registration and hand-over to the process thread are outside the timing.
// Items are frames; x_instrument_rate is the frame rate as a multiple of the
// instrument's 13,695 frames/s; allocs_per_frame counts the heap allocations
// made while the frames were taken.
//
// SampleData/<frames>: the extraction of a complete acquisition's record
// (GetSweptSampleData: every frame read out of the ring, the footers'
// continuity checks, each sample times the gain in double precision) against
// the read-out alone: a memcpy of each frame out of a buffer of the ring's
// size and VOLK's volk_16i_s32f_convert_32f of its 8,178 samples (single
// precision).  The ring is refilled outside the timing.  Items are ADC
// samples; x_adc_rate is the sample rate as a multiple of the 112 MS/s ADC.
#include <benchmark/benchmark.h>
#include <volk/volk.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "api/swept/SweptAcquisition.h"
#include "api/swept/SweptConsumer.h"
#include "api/usb/FrameFooter.h"
#include "bench/BenchAllocationCount.h"
#include "bench/BenchFrames.h"
#include "bench/BenchPrivatePrefix.h"

namespace {

using namespace VYX_API;

BenchSupport::PrivatePrefix g_prefix;

constexpr double FS = 112e6;
constexpr double FRAMES_PER_SECOND = FS / 8178.0;
constexpr int LONGEST = 137;  // frames of the longest acquisition measured
constexpr std::size_t FRAME = FrameFooter::FRAME_BYTES;
constexpr double GAIN = 0.8 / 32767.0;

// The frames of the longest acquisition: noise and a tone, consecutive
// footers (descriptor 0, the shared record's at the start).
const std::vector<std::uint8_t>& Frames() {
  static const std::vector<std::uint8_t> frames = BenchFrames::ToneFrames(LONGEST, 29.3e6, 7);
  return frames;
}
const std::uint8_t* FrameAt(int k) { return Frames().data() + static_cast<std::size_t>(k) * FRAME; }

class MeasurementAtOneFrequency : public MeasurementConfigBase {
 public:
  MeasurementAtOneFrequency() : MeasurementConfigBase(1e9, FS) {}
  std::unique_ptr<MeasurementConfigBase> Clone() const override {
    return std::make_unique<MeasurementAtOneFrequency>(*this);
  }
};

std::unique_ptr<SweptAcquisitionConfig> WholeRingConfig(std::int32_t id, std::int32_t frames) {
  auto config = std::make_unique<SweptAcquisitionConfig>();
  config->acquisitionId = id;
  config->measurementConfig = std::make_unique<MeasurementAtOneFrequency>();
  config->sampleCount = static_cast<std::uint32_t>(frames) * 8178u;
  config->gainScaling = GAIN;
  config->channelKey = SweptAcquisitionConfig::kReferenceChannel;
  return config;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void CountFrames(benchmark::State& state, std::int64_t framesPerIteration) {
  const double frames = static_cast<double>(state.iterations()) * static_cast<double>(framesPerIteration);
  state.SetItemsProcessed(static_cast<std::int64_t>(frames));
  state.counters["x_instrument_rate"] = benchmark::Counter(frames / FRAMES_PER_SECOND, benchmark::Counter::kIsRate);
}

void OursFrameIntake(benchmark::State& state) {
  const auto frames = static_cast<std::int32_t>(state.range(0));
  ConsumerSharedState shared;
  SweptConsumer consumer(&shared);
  consumer.SetActive({SweptAcquisitionConfig::kReferenceChannel});
  std::unique_ptr<SweptAcquisitionData> out;
  std::int32_t id = 0;
  std::uint64_t allocations = 0;
  std::int64_t taken = 0;
  for (auto _ : state) {
    consumer.SetCurrentFrameInfo(frames, WholeRingConfig(id++, frames));
    const std::uint64_t before = BenchSupport::Allocations();
    const auto t0 = std::chrono::steady_clock::now();
    for (std::int32_t k = 0; k < frames; ++k) consumer.CopyFrame(FrameAt(k));
    const auto t1 = std::chrono::steady_clock::now();
    allocations += BenchSupport::Allocations() - before;
    state.SetIterationTime(Seconds(t1 - t0));
    if (!consumer.GetData(out) || !out->complete) {
      state.SkipWithError("the acquisition did not complete");
      break;
    }
    taken += frames;
  }
  CountFrames(state, frames);
  state.counters["allocs_per_frame"] = taken > 0 ? static_cast<double>(allocations) / static_cast<double>(taken) : 0.0;
}

void RefMemcpyFrameIntake(benchmark::State& state) {
  const auto frames = static_cast<std::int32_t>(state.range(0));
  std::vector<std::uint8_t> ring(static_cast<std::size_t>(frames) * FRAME);
  std::memset(ring.data(), 0, ring.size());
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (std::int32_t k = 0; k < frames; ++k) {
      std::memcpy(ring.data() + static_cast<std::size_t>(k) * FRAME, FrameAt(k), FRAME);
      benchmark::ClobberMemory();
    }
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(Seconds(t1 - t0));
  }
  CountFrames(state, frames);
}

void CountSamples(benchmark::State& state, std::int64_t framesPerIteration) {
  const double samples = static_cast<double>(state.iterations()) * static_cast<double>(framesPerIteration) * 8178.0;
  state.SetItemsProcessed(static_cast<std::int64_t>(samples));
  state.counters["x_adc_rate"] = benchmark::Counter(samples / FS, benchmark::Counter::kIsRate);
}

void OursSampleData(benchmark::State& state) {
  const auto frames = static_cast<std::int32_t>(state.range(0));
  SweptAcquisition acquisition(frames, 0, WholeRingConfig(0, frames));
  SweptChannelRecord record;
  for (auto _ : state) {
    acquisition.ResetCollected();
    for (std::int32_t k = 0; k < frames; ++k) acquisition.AddFrame(FrameAt(k));
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = SweptConsumer::GetSweptSampleData(acquisition, record, GAIN);
    const auto t1 = std::chrono::steady_clock::now();
    if (!ok) {
      state.SkipWithError("GetSweptSampleData failed");
      break;
    }
    benchmark::DoNotOptimize(record.samples.DataPtr());
    state.SetIterationTime(Seconds(t1 - t0));
  }
  CountSamples(state, frames);
}

void RefVolkSampleData(benchmark::State& state) {
  const auto frames = static_cast<std::int32_t>(state.range(0));
  std::vector<std::uint8_t> ring(static_cast<std::size_t>(frames) * FRAME + 1);
  for (std::int32_t k = 0; k < frames; ++k) std::memcpy(ring.data() + static_cast<std::size_t>(k) * FRAME, FrameAt(k), FRAME);
  alignas(64) std::int16_t frame[FRAME / 2];
  std::vector<float> out(static_cast<std::size_t>(frames) * 8178u);
  const float divisor = static_cast<float>(1.0 / GAIN);  // VOLK divides by its scalar
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (std::int32_t k = 0; k < frames; ++k) {
      std::memcpy(frame, ring.data() + static_cast<std::size_t>(k) * FRAME, FRAME);
      volk_16i_s32f_convert_32f(out.data() + static_cast<std::size_t>(k) * 8178u, frame, divisor, 8178u);
    }
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(out.data());
    state.SetIterationTime(Seconds(t1 - t0));
  }
  CountSamples(state, frames);
}

// Args: frames per acquisition (a short one; the longest that batches; one of about 10 ms).
void AcquisitionSizes(benchmark::internal::Benchmark* b) {
  for (const long frames : {4L, 30L, static_cast<long>(LONGEST)}) b->Arg(frames);
  b->UseManualTime()->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(OursFrameIntake)->Name("ours:FrameIntake")->Apply(AcquisitionSizes);
BENCHMARK(RefMemcpyFrameIntake)->Name("ref_memcpy:FrameIntake")->Apply(AcquisitionSizes);
BENCHMARK(OursSampleData)->Name("ours:SampleData")->Apply(AcquisitionSizes);
BENCHMARK(RefVolkSampleData)->Name("ref_volk:SampleData")->Apply(AcquisitionSizes);
