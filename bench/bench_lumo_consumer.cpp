// The Lumo consumer's two hot paths against their floors, in one run.
//
// LumoRecords: records per second through the consumer's processing thread
// into the real engine, at the engine's shortest interval (the simulation
// interval, the record's own span: every sample goes into a record), against
// the engine's Apply alone on the same records (copied into the work vector,
// as the engine windows them in place).  A feeder thread plays the producer
// and keeps the ring between 64 and 128 frames (sleeping in between); the
// timed loop counts the records the engine receives (sleeping while it waits).
// Both sides are timed in processor time of the thread doing the work (the
// worker; the benchmark thread for Apply alone), so the load of a shared
// machine does not enter the ratio; the clock is read once per 64 records on
// both sides (a reading per record would add a system call's time to each).
// The case is the worked example of the engine's
// benchmark (112 MS/s, 40 MHz span, RBW 300 kHz: 833-sample records).
// x_adc_rate is the samples per second as a multiple of the instrument's
// 112 MS/s ADC stream, ffts_per_s the records per second of processor time
// (the display needs 40,800 at this case).
//
// LumoRecordsClientReads: the same with the spectrogram on and the device
// manager's arrangement around the engine: the worker holds the engine lock
// around every use of the engine, and a client thread takes the same lock 30
// times a second to copy a waiting frame as LUMO_GetFrameBuffer does, read
// the newest hi-res line and release the frame; against Apply alone on the
// same records with the same set-up.
//
// CopyFrame: one frame into the two rings (descriptor check, lock, samples,
// footer) against memcpy of the 16,384-byte frame into a buffer of the
// ring's size, both cycling through 2,000 frames' worth of memory.
//
// The two sides of a records case run on different threads.  On a virtual
// machine the processors differ in speed, from one to the next and over
// time (one and the same Apply loop was seen at 3.4 us a record on one and
// 5.5 us on another), so the thread doing the measured work, the consumer's
// worker or the benchmark thread running Apply alone, is bound to the first
// processor the process may use, and the feeder, the client and the timed
// loop to the others.  Confine the process to a few processors (e.g.
// taskset -c 5-7) and repeat interleaved
// (--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true)
// so that the ratio compares the code, not the processors or the moment.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "api/consumers/LUMOConsumer.h"
#include "api/consumers/LumoProcessingEngine.h"
#include "api/usb/FrameFooter.h"
#include "meascore/LumoProcessing.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecInt16.h"
#include "sigcore/infra/VecReal32.h"

using DSPL::LumoProcessing;
using DSPL::VecReal32;
using VYX_API::ConsumerSharedState;
using VYX_API::FrameFooter;
using VYX_API::LUMOConsumer;

namespace {

constexpr double FS = 112e6;
constexpr int FRAMES = 64;  // distinct frames of test signal

// Sets the engine up for the case; its record length.
int Configure(LumoProcessing& lumo, bool spectrogram = false) {
    lumo.InitTimeStampTicksPerSecond(FS);
    lumo.SetParameters(FS, 40e6, 0.3e6, 28e6, 801, 1, LumoProcessing::dBm, 20.0, -120.0, false, 10.0, false);
    lumo.Configure(true, spectrogram);
    int n = 0, fftPerFrame = 0;
    float decay = 0;
    double rbw = 0;
    lumo.GetSettings(n, fftPerFrame, decay, rbw);
    return n;
}

// FRAMES frames of a tone and noise at ADC scale, time stamps contiguous.
std::vector<std::vector<std::uint8_t>> Frames() {
    std::mt19937 gen(11);
    std::normal_distribution<double> noise(0.0, 20.0);
    std::vector<std::vector<std::uint8_t>> frames(FRAMES, std::vector<std::uint8_t>(FrameFooter::FRAME_BYTES));
    for (int f = 0; f < FRAMES; ++f) {
        for (std::size_t j = 0; j < FrameFooter::SAMPLES_PER_FRAME; ++j) {
            const double t = static_cast<double>(f * FrameFooter::SAMPLES_PER_FRAME + j);
            const auto v = static_cast<std::int16_t>(std::lround(6000.0 * std::cos(2.0 * M_PI * 31.3e6 / FS * t) + noise(gen)));
            std::memcpy(&frames[f][2 * j], &v, 2);
        }
        FrameFooter footer;
        footer.timeStamp = static_cast<std::uint64_t>(f) * FrameFooter::SAMPLES_PER_FRAME;
        footer.frameId = static_cast<std::uint32_t>(f);
        footer.Write(frames[f].data());
    }
    return frames;
}

// The processors the process may use, split into the one that does the
// measured work on both sides and the rest (the feeder, the client and the
// timed loop).  With a single processor everything shares it.
struct Processors {
    cpu_set_t measured{};
    cpu_set_t others{};
    Processors() {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        CPU_ZERO(&measured);
        CPU_ZERO(&others);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
        for (int c = 0; c < CPU_SETSIZE; ++c) {
            if (!CPU_ISSET(c, &allowed)) continue;
            CPU_SET(c, CPU_COUNT(&measured) == 0 ? &measured : &others);
        }
        if (CPU_COUNT(&others) == 0) others = measured;
    }
};

const Processors& TheProcessors() {
    static const Processors processors;
    return processors;
}

// Binds the calling thread to the measured processor or to the others.
void BindThread(bool measured) {
    const Processors& p = TheProcessors();
    const cpu_set_t& set = measured ? p.measured : p.others;
    if (CPU_COUNT(&set) > 0) pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

// Restores the calling thread's processors to the process's (the benchmark
// thread runs both sides in turn).
void UnbindThread() {
    const Processors& p = TheProcessors();
    cpu_set_t all;
    CPU_OR(&all, &p.measured, &p.others);
    if (CPU_COUNT(&all) > 0) pthread_setaffinity_np(pthread_self(), sizeof all, &all);
}

// Processor time of the calling thread, seconds.
double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Records per reading of a thread's processor time: on a virtual machine one
// reading is a system call of a few microseconds, a fifth of a record's
// processing at the worked example, which a reading per record would add to
// the time measured (on either side).
constexpr int BATCH = 64;

// The real engine behind the consumer's seam, counting the records it was
// given and publishing, every BATCH records, their count and the worker
// thread's processor time together.
class CountingEngine : public VYX_API::LumoProcessingEngine {
public:
    std::atomic<std::int64_t> records{0};
    std::atomic<double> workerSeconds{0.0};
    void Apply(VecReal32& samples, double timeStamp, bool triggered, double buffered, unsigned int status) override {
        LumoProcessingEngine::Apply(samples, timeStamp, triggered, buffered, status);
        Count();
    }
    void ApplyThenGetSettings(VecReal32& samples, double timeStamp, bool triggered, double buffered,
                              unsigned int status, bool withInterval, int& numTdPts, double& fftTimeSpanSec,
                              double& interval) override {
        LumoProcessingEngine::ApplyThenGetSettings(samples, timeStamp, triggered, buffered, status, withInterval,
                                                   numTdPts, fftTimeSpanSec, interval);
        Count();
    }

private:
    void Count() {
        if (!m_bound) {
            // The first record: the worker moves to the measured processor.
            BindThread(true);
            m_bound = true;
        }
        if (++m_pending < BATCH) return;
        m_pending = 0;
        workerSeconds.store(ThreadSeconds(), std::memory_order_relaxed);
        records.fetch_add(BATCH, std::memory_order_release);
    }

    int m_pending = 0;  // the worker's records since the last publication
    bool m_bound = false;
};

// seconds: the processor time of all iterations.
void SetRate(benchmark::State& state, int n, double seconds) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["x_adc_rate"] = seconds > 0.0 ? static_cast<double>(state.iterations()) * n / FS / seconds : 0.0;
    state.counters["ffts_per_s"] = seconds > 0.0 ? static_cast<double>(state.iterations()) / seconds : 0.0;
}

// What a client's frame read copies (the scalars and pointers of the record).
struct FrameCopy {
    std::int64_t fftCount = 0, frameCount = 0;
    double timeStamp = 0.0, minSignalDuration = 0.0;
    const float* bitmap = nullptr;
    const float* traces[3] = {};
    const unsigned char* sogram = nullptr;
    int validLines = 0;
};

// How often the timed loop looks for the worker's next batch of records.
constexpr auto COUNT_POLL = std::chrono::milliseconds(1);

// The client's read-out period (30 frames a second).
constexpr auto READ_PERIOD = std::chrono::microseconds(33333);

// One read-out of the client: a waiting frame copied and released, and the
// newest hi-res line read.  A released frame lets the engine fill the next
// one (the frame buffer's copies of the bitmap, traces and spectrogram).
void ReadOnce(LumoProcessing& lumo, DSPL::VecInt16& line, FrameCopy& copy) {
    if (lumo.IsFrameBufferAvailable()) {
        DSPL::LumoFrameBuffer& frame = *lumo.GetFrameBuffer();
        copy.fftCount = frame.FFtCount;
        copy.frameCount = frame.FrameCount;
        copy.timeStamp = frame.TimeStamp;
        copy.minSignalDuration = frame.MinSignalDuration;
        copy.bitmap = frame.SpectrumBitmap.GetPtr(0);
        for (int i = 0; i < 3; ++i) copy.traces[i] = frame.SpectrumTraces[i].GetPtr(0);
        copy.sogram = frame.SogramBitmap;
        copy.validLines = frame.SogramBitmapNumValidLines;
        lumo.FinishFrameBuffer();
    }
    const int lines = lumo.GetSogramHiResLineCount();
    double sf = 0.0;
    if (lines > 0) lumo.GetSogramHiResLine(line, lines - 1, sf, 801, 0);
    benchmark::DoNotOptimize(copy);
    benchmark::DoNotOptimize(line.GetPtr(0));
}

// 30 times a second under the engine lock: one read-out.
void ClientReads(LumoProcessing& lumo, std::mutex& lock, const std::atomic<bool>& done) {
    DSPL::VecInt16 line;
    FrameCopy copy;
    while (!done.load(std::memory_order_relaxed)) {
        {
            std::lock_guard<std::mutex> held(lock);
            ReadOnce(lumo, line, copy);
        }
        std::this_thread::sleep_for(READ_PERIOD);
    }
}

// Records through the consumer's worker; with clientReads the engine lock
// and the client thread of LumoRecordsClientReads.
void RunConsumer(benchmark::State& state, bool clientReads) {
    LumoProcessing lumo;
    const int n = Configure(lumo, clientReads);
    auto frames = Frames();
    ConsumerSharedState shared;
    LUMOConsumer consumer(&shared, true);
    CountingEngine engine;
    std::mutex engineLock;
    engine.Bind(&lumo, clientReads ? &engineLock : nullptr);
    consumer.Start(&engine);
    std::atomic<bool> done{false};
    std::thread client;
    BindThread(false);
    if (clientReads) client = std::thread([&] { ClientReads(lumo, engineLock, done); });
    std::thread feeder([&] {
        std::uint64_t stamp = 0;
        for (std::size_t f = 0; !done.load(std::memory_order_relaxed);) {
            if (consumer.BufferedSamples() > 64 * static_cast<int>(FrameFooter::SAMPLES_PER_FRAME)) {
                // 64 frames are over 600 records: the worker has plenty while the feeder sleeps.
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                continue;
            }
            for (int k = 0; k < 64; ++k, f = (f + 1) % frames.size()) {
                // Time stamps keep counting across the repeats of the frame
                // set: the footer is rewritten in place (a copy of the frame
                // first would add a pass over it that no producer makes).
                std::vector<std::uint8_t>& frame = frames[f];
                FrameFooter footer = FrameFooter::Read(frame.data());
                footer.timeStamp = stamp;
                footer.Write(frame.data());
                stamp += FrameFooter::SAMPLES_PER_FRAME;
                consumer.CopyFrame(frame.data());
            }
        }
    });
    // One iteration per record the engine receives, timed by the worker's
    // processor time (the machine's other load does not count); the wait
    // sleeps, so that it takes no processor from the worker, and catches up
    // on records that arrived meanwhile (the first of them carries their
    // time: records are published in batches).  It wakes once a millisecond:
    // waking every 20 us kept half a processor busy with sleeps and wake-ups,
    // at times the worker's processor, a load the engine alone never has
    // beside it.
    std::int64_t target = engine.records.load(std::memory_order_acquire);
    std::int64_t covered = target;
    double last = engine.workerSeconds.load(std::memory_order_relaxed);
    double total = 0.0;
    for (auto _ : state) {
        ++target;
        double seconds = 0.0;
        if (target > covered) {
            while ((covered = engine.records.load(std::memory_order_acquire)) < target)
                std::this_thread::sleep_for(COUNT_POLL);
            const double now = engine.workerSeconds.load(std::memory_order_relaxed);
            seconds = now - last;
            last = now;
        }
        total += seconds;
        state.SetIterationTime(seconds);
    }
    done.store(true);
    feeder.join();
    if (client.joinable()) client.join();
    consumer.Stop();
    UnbindThread();
    SetRate(state, n, total);
}

void ours_LumoRecords(benchmark::State& state) { RunConsumer(state, false); }
void ours_LumoRecordsClientReads(benchmark::State& state) { RunConsumer(state, true); }

// Apply alone on the consumer's records (spectrogram: the set-up of
// LumoRecordsClientReads, whose frames the same read-out takes at the same
// rate, between records on this thread: the engine then fills as many
// frames as behind the consumer).
void RunApply(benchmark::State& state, bool spectrogram) {
    LumoProcessing lumo;
    const int n = Configure(lumo, spectrogram);
    // The same records the consumer makes: consecutive n-sample pieces of the frames, scaled.
    const auto frames = Frames();
    std::vector<float> stream;
    for (const auto& f : frames) {
        for (std::size_t j = 0; j < FrameFooter::SAMPLES_PER_FRAME; ++j) {
            std::int16_t v;
            std::memcpy(&v, &f[2 * j], 2);
            stream.push_back(v * LUMOConsumer::kSampleScale);
        }
    }
    const int records = static_cast<int>(stream.size()) / n;
    VecReal32 work(n);
    double t = 0.0, total = 0.0;
    int r = 0, pending = 0;
    // Timed in batches as the consumer's worker is: the iteration that closes
    // a batch carries its time.
    DSPL::VecInt16 line;
    FrameCopy copy;
    auto nextRead = std::chrono::steady_clock::now() + READ_PERIOD;
    BindThread(true);
    double start = ThreadSeconds();
    for (auto _ : state) {
        if (spectrogram && pending == 0 && std::chrono::steady_clock::now() >= nextRead) {
            ReadOnce(lumo, line, copy);
            nextRead += READ_PERIOD;
        }
        DSPL::TargetLib::Copy_32f(stream.data() + static_cast<std::size_t>(r) * n, work.GetPtr(0), n);
        r = (r + 1) % records;
        lumo.Apply(work, t, false, 0.0, 0u);
        t += n;
        double seconds = 0.0;
        if (++pending == BATCH) {
            const double now = ThreadSeconds();
            seconds = now - start;
            start = now;
            pending = 0;
        }
        total += seconds;
        state.SetIterationTime(seconds);
    }
    UnbindThread();
    SetRate(state, n, total);
}

void ref_apply_LumoRecords(benchmark::State& state) { RunApply(state, false); }
void ref_apply_LumoRecordsClientReads(benchmark::State& state) { RunApply(state, true); }

void ours_CopyFrame(benchmark::State& state) {
    const auto frames = Frames();
    ConsumerSharedState shared;
    shared.allocateBuffers.store(1);
    LUMOConsumer consumer(&shared, false);
    int held = 0;
    std::size_t f = 0;
    for (auto _ : state) {
        consumer.CopyFrame(frames[f].data());
        f = (f + 1) % frames.size();
        if (++held == LUMOConsumer::kRingFrames) {
            state.PauseTiming();
            consumer.ResetBuffers(true);
            held = 0;
            state.ResumeTiming();
        }
    }
    if (consumer.IsPaused()) state.SkipWithError("ring overflow");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FrameFooter::FRAME_BYTES);
}

void ref_memcpy_CopyFrame(benchmark::State& state) {
    const auto frames = Frames();
    std::vector<std::uint8_t> ring(static_cast<std::size_t>(LUMOConsumer::kRingFrames) * FrameFooter::FRAME_BYTES);
    int held = 0;
    std::size_t f = 0;
    for (auto _ : state) {
        std::memcpy(ring.data() + static_cast<std::size_t>(held) * FrameFooter::FRAME_BYTES, frames[f].data(),
                    FrameFooter::FRAME_BYTES);
        benchmark::ClobberMemory();
        f = (f + 1) % frames.size();
        if (++held == LUMOConsumer::kRingFrames) held = 0;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FrameFooter::FRAME_BYTES);
}

}  // namespace

BENCHMARK(ours_LumoRecords)->Name("ours:LumoRecords")->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(ref_apply_LumoRecords)->Name("ref_apply:LumoRecords")->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(ours_LumoRecordsClientReads)
    ->Name("ours:LumoRecordsClientReads")
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();
BENCHMARK(ref_apply_LumoRecordsClientReads)
    ->Name("ref_apply:LumoRecordsClientReads")
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();
BENCHMARK(ours_CopyFrame)->Name("ours:CopyFrame")->Unit(benchmark::kMicrosecond);
BENCHMARK(ref_memcpy_CopyFrame)->Name("ref_memcpy:CopyFrame")->Unit(benchmark::kMicrosecond);
