// Handing out an IQ block through the C interface.
//
// GetIQDataCplx: IQBLK_GetIQDataCplx of a 1,000,000-sample block at 40 MHz
// bandwidth from frames already collected (the device manager's gate and the
// IQ block consumer's conversion of the frames straight into the
// down-converter, whose output goes straight into the client's array; a
// simulation manager, whose IQ block consumer the frames are handed to
// directly) against DigitalSource::Apply alone on the same samples.  The
// record is refilled outside the timing.  Items are input (ADC) samples;
// x_adc_rate is the input rate as a multiple of the 112 MS/s ADC stream.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "api/consumers/IQConsumer.h"
#include "bench/BenchFrames.h"
#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "api/usb/FrameFooter.h"
#include "meascore/DigitalSource.h"

using namespace VYX_API;

namespace {

constexpr double FS = 112e6;
constexpr double BANDWIDTH = 40e6;
constexpr int RECORD = 1000000;
constexpr int GROUP = 16;

std::vector<std::uint8_t> Frames() { return BenchFrames::ToneFrames(GROUP, 3.3e6, 5); }

// A simulation manager planned for the block; its IQ block consumer.
IQConsumer* PlannedManager() {
    if (cDataManager::Current() == nullptr) SetSimMode();
    cDataManager* m = cDataManager::Current();
    if (m == nullptr || m->GetIQConsumer() == nullptr) return nullptr;
    IQBLK_SetIQBandwidth(BANDWIDTH);
    IQBLK_SetIQRecordLength(RECORD);
    if (DEVICE_PrepareForRun() != 0) return nullptr;
    return m->GetIQConsumer();
}

void Fill(IQConsumer& iq, const std::vector<std::uint8_t>& frames) {
    iq.ResetBuffers(true);
    for (int k = 0; !iq.IsDataReady(); k = (k + 1) % GROUP) iq.CopyFrame(frames.data() + k * FrameFooter::FRAME_BYTES);
}

void CountAdcSamples(benchmark::State& state) {
    const double samples = static_cast<double>(state.iterations()) *
                           static_cast<double>(cDataManager::Current()->BlockPlan().totalSamples);
    state.SetItemsProcessed(static_cast<std::int64_t>(samples));
    state.counters["x_adc_rate"] = benchmark::Counter(samples / FS, benchmark::Counter::kIsRate);
}

void OursGetIQDataCplx(benchmark::State& state) {
    IQConsumer* iq = PlannedManager();
    if (iq == nullptr) {
        state.SkipWithError("no IQ block consumer");
        return;
    }
    const std::vector<std::uint8_t> frames = Frames();
    std::vector<Cplx32> out(RECORD);
    for (auto _ : state) {
        state.PauseTiming();
        Fill(*iq, frames);
        state.ResumeTiming();
        int length = 0;
        if (IQBLK_GetIQDataCplx(out.data(), &length, RECORD) != 0 || length != RECORD) {
            state.SkipWithError("IQBLK_GetIQDataCplx failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    CountAdcSamples(state);
}

void RefDigitalSourceGetIQDataCplx(benchmark::State& state) {
    IQConsumer* iq = PlannedManager();
    if (iq == nullptr) {
        state.SkipWithError("no IQ block consumer");
        return;
    }
    // The same samples, scaled as the consumer scales them, and the same down-converter plan
    // (a simulation manager has no hardware model: IF 0).
    Fill(*iq, Frames());
    const std::int64_t total = cDataManager::Current()->BlockPlan().totalSamples;
    std::vector<float> raw(static_cast<std::size_t>(total));
    if (iq->GetIFSamples(raw.data(), static_cast<std::int32_t>(total), 1.0) != noError) {
        state.SkipWithError("no samples");
        return;
    }
    DSPL::VecReal32 samples;
    samples.Import(raw.data(), static_cast<int>(raw.size()));
    DSPL::DigitalSource source;
    source.SetSource(0.0, 2.0 * BANDWIDTH, FS);
    source.SetParameters(0.0, BANDWIDTH);
    DSPL::VecCplx32 out;
    for (auto _ : state) {
        source.Apply(out, samples, true, 0.0);
        benchmark::DoNotOptimize(out.DataPtr());
    }
    CountAdcSamples(state);
}

}  // namespace

BENCHMARK(OursGetIQDataCplx)->Name("ours:GetIQDataCplx")->Unit(benchmark::kMillisecond);
BENCHMARK(RefDigitalSourceGetIQDataCplx)->Name("ref_digitalsource:GetIQDataCplx")->Unit(benchmark::kMillisecond);

