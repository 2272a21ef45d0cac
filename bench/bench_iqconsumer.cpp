// The IQ block consumer's two hot paths against what they cannot beat.
//
// CopyFrame: the producer's hand-over of one 16,384-byte frame (footer
// checks, the ring write under its lock, the record's completion) against a
// bare memcpy of the same frames into a buffer of the ring's size, both
// cycling through the whole ring.  Items are frames; x_instrument_rate is
// the frame rate as a multiple of the instrument's 13,695 frames/s.
//
// GetIQData: the retrieval of a complete record (frames out of the ring,
// conversion to scaled floats, the digital source, truncation) against
// DigitalSource::Apply alone on the same samples, at 40 MHz and 1 MHz
// bandwidth, for records of 16 frames and of about a million samples.  The record is refilled outside
// the timing.  Items are input (ADC) samples; x_adc_rate is the input rate
// as a multiple of the 112 MS/s ADC stream.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "api/consumers/IQConsumer.h"
#include "bench/BenchFrames.h"
#include "api/usb/FrameFooter.h"
#include "meascore/DigitalSource.h"

using namespace VYX_API;

namespace {

constexpr double FS = 112e6;
constexpr double IF_HZ = 28e6;
constexpr double FRAMES_PER_SECOND = FS / 8178.0;
constexpr int GROUP = 16;  // frames per USB transfer

// A transfer's worth of frames: noise and a tone, consecutive footers.
std::vector<std::uint8_t> Frames() { return BenchFrames::ToneFrames(GROUP, 29.3e6, 11); }

void CountFrames(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations());
    state.counters["x_instrument_rate"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / FRAMES_PER_SECOND, benchmark::Counter::kIsRate);
}

void OursCopyFrame(benchmark::State& state) {
    ConsumerSharedState shared;
    IQConsumer iq(&shared);
    const std::int64_t ringFrames = iq.GetRingBytes() / FrameFooter::FRAME_BYTES;
    const std::int32_t block = static_cast<std::int32_t>(ringFrames - 1);
    iq.SetBlockFrames(block);
    iq.PrepareRecordBuffer(static_cast<std::int64_t>(block) * 8178, 0);
    const std::vector<std::uint8_t> frames = Frames();
    // One pass through the ring first, so that both sides write to memory already mapped.
    for (std::int32_t k = 0; k < block; ++k) iq.CopyFrame(frames.data() + (k % GROUP) * FrameFooter::FRAME_BYTES);
    iq.ResetBuffers(true);
    int k = 0;
    for (auto _ : state) {
        iq.CopyFrame(frames.data() + k * FrameFooter::FRAME_BYTES);
        if (++k == GROUP) {
            k = 0;
            if (iq.IsDataReady()) iq.ResetBuffers(true);
        }
    }
    CountFrames(state);
}

void RefMemcpyCopyFrame(benchmark::State& state) {
    ConsumerSharedState shared;
    const std::int64_t ringBytes = IQConsumer(&shared).GetRingBytes();
    std::vector<std::uint8_t> ring(static_cast<std::size_t>(ringBytes));
    const std::vector<std::uint8_t> frames = Frames();
    const std::size_t frameBytes = FrameFooter::FRAME_BYTES;
    std::memset(ring.data(), 0, ring.size());
    std::size_t at = 0;
    int k = 0;
    for (auto _ : state) {
        std::memcpy(ring.data() + at, frames.data() + k * frameBytes, frameBytes);
        benchmark::ClobberMemory();
        at += frameBytes;
        if (at + frameBytes > ring.size()) at = 0;
        if (++k == GROUP) k = 0;
    }
    CountFrames(state);
}

// A record of about adcSamples ADC samples at the bandwidth (Hz).
struct Record {
    std::int32_t length = 0;
    std::int64_t adcSamples = 0;
    std::int32_t blockFrames = 0;
};

Record RecordFor(double bandwidth, double adcSamples) {
    DSPL::DigitalSource source;
    source.SetSource(IF_HZ, 2.0 * bandwidth, FS);
    source.SetParameters(0.0, bandwidth);
    Record r;
    r.length = static_cast<std::int32_t>(adcSamples * source.GetSampFreq() / FS);
    r.adcSamples = source.GetRequiredOrigDataLen(r.length);
    r.blockFrames = static_cast<std::int32_t>((r.adcSamples + 8177) / 8178);
    return r;
}

void CountSamples(benchmark::State& state, std::int64_t perIteration) {
    const double samples = static_cast<double>(state.iterations()) * static_cast<double>(perIteration);
    state.SetItemsProcessed(static_cast<std::int64_t>(samples));
    state.counters["x_adc_rate"] = benchmark::Counter(samples / FS, benchmark::Counter::kIsRate);
}

// A free-run block run of the record.
void Prepare(IQConsumer& iq, const Record& r) {
    iq.SetRecordLength(r.length);
    iq.SetBlockFrames(r.blockFrames);
    iq.PrepareRecordBuffer(r.adcSamples, 0);
}

void FillRecord(IQConsumer& iq, const std::vector<std::uint8_t>& frames) {
    iq.ResetBuffers(true);
    for (int k = 0; !iq.IsDataReady(); k = (k + 1) % GROUP) {
        iq.CopyFrame(frames.data() + k * FrameFooter::FRAME_BYTES);
    }
}

void OursGetIQData(benchmark::State& state) {
    const double bandwidth = static_cast<double>(state.range(0));
    const Record r = RecordFor(bandwidth, static_cast<double>(state.range(1)));
    ConsumerSharedState shared;
    IQConsumer iq(&shared);
    Prepare(iq, r);
    const std::vector<std::uint8_t> frames = Frames();
    DSPL::VecCplx32 out;
    for (auto _ : state) {
        state.PauseTiming();
        FillRecord(iq, frames);
        state.ResumeTiming();
        if (iq.GetIQData(out, r.length, IF_HZ, bandwidth, FS, 1.0) != noError) {
            state.SkipWithError("GetIQData failed");
            break;
        }
        benchmark::DoNotOptimize(out.DataPtr());
    }
    CountSamples(state, r.adcSamples);
}

void RefDigitalSourceGetIQData(benchmark::State& state) {
    const double bandwidth = static_cast<double>(state.range(0));
    const Record r = RecordFor(bandwidth, static_cast<double>(state.range(1)));
    // The same samples, converted and scaled as the consumer converts them.
    ConsumerSharedState shared;
    IQConsumer iq(&shared);
    Prepare(iq, r);
    FillRecord(iq, Frames());
    std::vector<float> raw(static_cast<std::size_t>(r.adcSamples));
    iq.GetIFSamples(raw.data(), static_cast<std::int32_t>(r.adcSamples), 1.0);
    DSPL::VecReal32 samples;
    samples.Import(raw.data(), static_cast<int>(raw.size()));
    DSPL::DigitalSource source;
    source.SetSource(IF_HZ, 2.0 * bandwidth, FS);
    source.SetParameters(0.0, bandwidth);
    DSPL::VecCplx32 out;
    for (auto _ : state) {
        source.Apply(out, samples, true, 0.0);
        benchmark::DoNotOptimize(out.DataPtr());
    }
    CountSamples(state, r.adcSamples);
}

}  // namespace

BENCHMARK(OursCopyFrame)->Name("ours:CopyFrame");
BENCHMARK(RefMemcpyCopyFrame)->Name("ref_memcpy:CopyFrame");
// Args: bandwidth (Hz), ADC samples of the record (16 frames, a USB transfer; about a million).
void RecordArgs(benchmark::internal::Benchmark* b) {
    for (long bandwidth : {40000000L, 1000000L})
        for (long samples : {131072L, 1048576L}) b->Args({bandwidth, samples});
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(OursGetIQData)->Name("ours:GetIQData")->Apply(RecordArgs);
BENCHMARK(RefDigitalSourceGetIQData)->Name("ref_digitalsource:GetIQData")->Apply(RecordArgs);
