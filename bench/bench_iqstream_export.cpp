// IQ streaming through the C interface.
//
// ours:GetIQData/<type>       IQSTREAM_GetIQData of one client block (131,072
//                             samples, four output blocks) at decimation 2
//                             (40 MHz, 56 MS/s complex) in the client's form
//                             (type 0 float, 2 int16) from the stream's
//                             output ring.  A simulation manager whose
//                             streaming slot holds the test probe of the
//                             consumer: the blocks are stored as the final
//                             stage stores them, outside the timing, and no
//                             processing thread runs.
// ref_memcpy:GetIQData/<type> memcpy of the same bytes (8 or 4 per sample).
// ref_memcpy_fresh:GetIQData/0  memcpy of the same bytes from where the final
//                             stage has just stored them: a buffer of the
//                             output ring's size, allocated as the ring is
//                             (whole huge pages), the next client block's
//                             place in it each time, filled as the final
//                             stage fills the ring (outside the timing).  The
//                             floor of a hand-out from the ring: the plain
//                             memcpy reads a source that stays in the caches
//                             and translations, which a stream's never is.
//
// ours:Stream                 The whole stream against the emulated Bexel
//                             instrument, whose clock jumps to the next
//                             transfer whenever the host waits for one, so
//                             frames come as fast as the host takes them:
//                             IQSTREAM_Start and DEVICE_Run once, then per
//                             iteration IQSTREAM_GetIQData of one int16
//                             client block (IQSTREAM_WaitForIQDataReady
//                             first only when none is waiting); wall time.
// ours:StreamPaced/<pace>     The same with the emulated instrument paced at
//                             a multiple of its real rate (<pace> in tenths:
//                             20 is twice its 112 MS/s of ADC samples): its
//                             frames come on time whether or not the host
//                             takes them, so that a host that falls behind
//                             loses them (the overflow bits).
// ours:StreamPaced/<path>/<pace>  The same at 3x and 4x with the kernels
//                             capped at the code path (avx2, baseline) below
//                             the machine's best, as a machine without the
//                             better vector units runs it.
// ref_instrument:<case>       The time the instrument takes for the same
//                             samples at its 112 MS/s (56 MS/s after
//                             decimation 2): a fixed time per iteration.
//
// Counters of ours:Stream and ours:StreamPaced: x_realtime (output samples per second as a
// multiple of 56 MS/s), loss_bits (the OR of the input and output overflow
// bits, 0x8 and 0x20, of every block read, in either half of its status; 0
// expected), loss_blocks (the client blocks whose own half shows a loss),
// stage1_pct and mix2eq_pct (the average time of the first stage and of the
// second mixer and equaliser per processing block, in percent of the time
// the block lasts at the instrument's real rate: the stage with the larger
// share limits the stream; at decimation 2 no cascade stage runs).
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/consumers/IQStreamConsumer.h"
#include "api/consumers/IQStreamStageStats.h"
#include "api/exports/VYX_API.h"
#include "api/manager/DeviceLayerFactory.h"
#include "api/manager/cDataManager.h"
#include "api/tests/IQStreamTestBench.h"
#include "api/tests/support/UsbKitTap.h"
#include "api/usb/cUSBController.h"
#include "bench/BenchCodePaths.h"
#include "bench/BenchPrivatePrefix.h"
#include "bench/EmulatorBenchBus.h"
#include "platform/instrument/EmulatedBus.h"
#include "platform/instrument/EmulatorBackend.h"
#include "platform/instrument/EmulatorClock.h"
#include "platform/instrument/EmulatorConfig.h"

namespace {

using namespace VYX_API;
using Clock = std::chrono::steady_clock;

BenchSupport::PrivatePrefix g_prefix;

constexpr double kBandwidth = 40e6;
constexpr double kOutputRate = 56e6;  // 112 MS/s decimated by 2
constexpr std::uint32_t kLossBits = 0x8 | 0x20;

// ---- the client copy ----------------------------------------------------------

// The default device layer with the consumer's test probe in the streaming slot.
class ProbeFactory : public DeviceLayerFactory {
 public:
  std::unique_ptr<IConsumer> CreateConsumer(ConsumerSlot slot, ConsumerSharedState& shared, DataManagerBase& manager,
                                            bool simMode) override {
    if (slot == CONSUMER_IQ_STREAM) {
      auto probe = std::make_unique<vyx_test::IQStreamProbe>(&shared);
      made = probe.get();
      return probe;
    }
    return DeviceLayerFactory::CreateConsumer(slot, shared, manager, simMode);
  }
  vyx_test::IQStreamProbe* made = nullptr;
};

constexpr double kCopyRigOutputTimeS = 0.5;  // the output ring's length in time

// A simulation manager streaming to the client in dataType at 40 MHz, its
// rings made and the stream marked running without threads.
struct CopyRig {
  std::shared_ptr<ProbeFactory> factory = std::make_shared<ProbeFactory>();
  vyx_test::IQStreamProbe* probe = nullptr;
  int blockSize = 0;
  std::vector<DSPL::Cplx32> block;
  ProcBlockInfo info{};

  explicit CopyRig(int dataType) {
    cDataManager::SetFactory(factory);
    if (SetSimMode() != noError || factory->made == nullptr) return;
    if (IQSTREAM_SetAcqBandwidth(kBandwidth) != noError || IQSTREAM_SetOutputConfiguration(0, dataType) != noError ||
        IQSTREAM_GetIQDataBufferSize(&blockSize) != noError) {
      return;
    }
    if (factory->made->GetDecimation() != 2 || !factory->made->Begin(0.1, kCopyRigOutputTimeS)) return;
    block.resize(static_cast<std::size_t>(factory->made->GetOutputBlockSize()));
    for (std::size_t i = 0; i < block.size(); ++i) {
      block[i] = {0.25f * static_cast<float>(i % 1000) / 1000.0f, -0.25f * static_cast<float>(i % 777) / 777.0f};
    }
    info.Clear();
    info.outputSamples = static_cast<std::int32_t>(block.size());
    probe = factory->made;
  }
  ~CopyRig() {
    if (probe != nullptr) probe->End();
    DEVICE_Disconnect();
    cDataManager::SetFactory(nullptr);
  }
  CopyRig(const CopyRig&) = delete;
  CopyRig& operator=(const CopyRig&) = delete;

  // One client block's output blocks stored as the final stage stores them.
  bool Refill() {
    for (int stored = 0; stored < blockSize; stored += static_cast<int>(block.size())) {
      if (!probe->StoreOutputBlock(block, info)) return false;
    }
    return true;
  }
};

int BytesPerSample(int dataType) { return dataType == 2 ? 4 : 8; }

void OursGetIQData(benchmark::State& state) {
  const int dataType = static_cast<int>(state.range(0));
  CopyRig rig(dataType);
  if (rig.probe == nullptr) {
    state.SkipWithError("streaming set-up failed");
    return;
  }
  std::vector<std::uint8_t> out(static_cast<std::size_t>(rig.blockSize) * BytesPerSample(dataType));
  for (auto _ : state) {
    state.PauseTiming();
    const bool filled = rig.Refill();
    state.ResumeTiming();
    int n = 0;
    if (!filled || IQSTREAM_GetIQData(out.data(), &n, nullptr) != noError || n != rig.blockSize) {
      state.SkipWithError("IQSTREAM_GetIQData did not return one client block");
      break;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * rig.blockSize);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}

void RefMemcpyGetIQData(benchmark::State& state) {
  const int dataType = static_cast<int>(state.range(0));
  int blockSize = 0;
  {
    CopyRig rig(dataType);
    blockSize = rig.blockSize;
  }
  if (blockSize <= 0) {
    state.SkipWithError("streaming set-up failed");
    return;
  }
  const std::size_t bytes = static_cast<std::size_t>(blockSize) * BytesPerSample(dataType);
  std::vector<std::uint8_t> in(bytes, 0x5A), out(bytes);
  for (auto _ : state) {
    state.PauseTiming();
    benchmark::DoNotOptimize(in.data());
    state.ResumeTiming();
    std::memcpy(out.data(), in.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * blockSize);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void RefMemcpyFreshGetIQData(benchmark::State& state) {
  int blockSize = 0;
  std::vector<DSPL::Cplx32> block;
  {
    CopyRig rig(0);
    blockSize = rig.blockSize;
    block = rig.block;
  }
  if (blockSize <= 0 || block.empty()) {
    state.SkipWithError("streaming set-up failed");
    return;
  }
  const std::size_t blockBytes = static_cast<std::size_t>(blockSize) * sizeof(DSPL::Cplx32);
  const std::size_t places = static_cast<std::size_t>(kOutputRate * kCopyRigOutputTimeS) / blockSize;
  constexpr std::size_t kHugePage = std::size_t{1} << 21;
  const std::size_t ringBytes = (places * blockBytes + kHugePage - 1) / kHugePage * kHugePage;
  std::unique_ptr<std::uint8_t, decltype(&std::free)> ring(static_cast<std::uint8_t*>(std::aligned_alloc(kHugePage, ringBytes)),
                                                          &std::free);
  if (!ring) {
    state.SkipWithError("no memory for the ring");
    return;
  }
  (void)::madvise(ring.get(), ringBytes, MADV_HUGEPAGE);
  std::memset(ring.get(), 0, ringBytes);
  std::vector<std::uint8_t> out(blockBytes);
  const std::size_t pieceBytes = block.size() * sizeof(DSPL::Cplx32);
  std::size_t place = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::uint8_t* at = ring.get() + place * blockBytes;
    for (std::size_t stored = 0; stored < blockBytes; stored += pieceBytes) {
      std::memcpy(at + stored, block.data(), std::min(pieceBytes, blockBytes - stored));
    }
    place = (place + 1) % places;
    state.ResumeTiming();
    std::memcpy(out.data(), at, blockBytes);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * blockSize);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(blockBytes));
}

// ---- the whole stream ---------------------------------------------------------

using BenchSupport::JumpClock;

// One connected instrument streaming int16 client blocks at 40 MHz.
struct StreamRig {
  BenchSupport::ConnectedEmulator device;
  std::string error;
  int blockSize = 0;

  explicit StreamRig(std::shared_ptr<VYX_API::EmulatorClock> clock)
      : device("bexel:B0000001,model=VYXB03A,tone=1001000000:8000", std::move(clock)),
        error(device.error) {
    if (!error.empty()) return;
    if (CONFIG_SetCenterFreq(1e9) != noError || IQSTREAM_SetAcqBandwidth(kBandwidth) != noError ||
        IQSTREAM_SetOutputConfiguration(0, 2) != noError || IQSTREAM_GetIQDataBufferSize(&blockSize) != noError ||
        IQSTREAM_Start() != noError || DEVICE_Run() != noError) {
      error = "streaming set-up failed";
    }
  }
  ~StreamRig() {
    IQSTREAM_Stop();
    DEVICE_Stop();
  }
  StreamRig(const StreamRig&) = delete;
  StreamRig& operator=(const StreamRig&) = delete;
};

// range(0): 0 the emulator unpaced (JumpClock), else its pace in tenths of
// real time; path: the code path the kernels are capped at.
void OursStreamOnPath(benchmark::State& state, int path) {
  const BenchSupport::CodePathCap cap(path);
  const std::int64_t pace = state.range(0);
  StreamRig rig(pace == 0 ? std::shared_ptr<VYX_API::EmulatorClock>(std::make_shared<JumpClock>())
                          : std::make_shared<BenchSupport::PacedClock>(static_cast<double>(pace) / 10.0));
  if (!rig.error.empty()) {
    state.SkipWithError(rig.error.c_str());
    return;
  }
  std::vector<std::int16_t> out(2 * static_cast<std::size_t>(rig.blockSize));
  std::uint32_t loss = 0;
  std::int64_t lossBlocks = 0;
  double samples = 0.0;
  double seconds = 0.0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    // A block waiting is taken at once; only without one does the client
    // wait (whose polls sleep 1 ms).
    bool ready = false;
    int n = 0;
    ::IQStreamIQInfo info{};
    if (IQSTREAM_GetIQData(out.data(), &n, &info) == noError && n == 0 &&
        IQSTREAM_WaitForIQDataReady(10000, &ready) == noError && ready) {
      IQSTREAM_GetIQData(out.data(), &n, &info);
    }
    if (n <= 0) {
      state.SkipWithError("no client block");
      break;
    }
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(s);
    seconds += s;
    samples += n;
    loss |= info.acqStatus & (kLossBits | kLossBits << 16);
    if ((info.acqStatus & kLossBits) != 0) ++lossBlocks;
  }
  state.counters["x_realtime"] = seconds > 0.0 ? samples / seconds / kOutputRate : 0.0;
  state.counters["loss_bits"] = static_cast<double>(loss);
  state.counters["loss_blocks"] = static_cast<double>(lossBlocks);
  // The stages' own timing: the one with the highest share of its thread
  // limits the stream, at about 100 / share times real time.
  if (const IQStreamConsumer* consumer = cDataManager::Current()->GetIQStreamConsumer()) {
    const IQStreamStageStats& stats = consumer->GetStageStats();
    const double periodS = stats.AvailableTimeS();
    state.counters["stage1_pct"] = stats.AverageLoad(IQStreamStageStats::kStage1, periodS);
    state.counters["mix2eq_pct"] = stats.AverageLoad(IQStreamStageStats::kMix2Eq, periodS);
  }
}

void OursStream(benchmark::State& state) { OursStreamOnPath(state, DSPL::TargetLibFIR::PathAvx512); }

void RefInstrumentStream(benchmark::State& state) {
  int blockSize = 0;
  {
    // The client block of the same set-up (a simulation manager suffices).
    CopyRig rig(2);
    blockSize = rig.blockSize;
  }
  if (blockSize <= 0) {
    state.SkipWithError("streaming set-up failed");
    return;
  }
  for (auto _ : state) state.SetIterationTime(blockSize / kOutputRate);
}

}  // namespace

BENCHMARK(OursGetIQData)->Name("ours:GetIQData")->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(RefMemcpyGetIQData)->Name("ref_memcpy:GetIQData")->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(RefMemcpyFreshGetIQData)->Name("ref_memcpy_fresh:GetIQData")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursStream)->Name("ours:Stream")->Arg(0)->UseManualTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);
// The references carry the same minimum time, which is part of a case's
// name, so that the ratios are printed.
BENCHMARK(RefInstrumentStream)->Name("ref_instrument:Stream")->Arg(0)->UseManualTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);
BENCHMARK(OursStream)->Name("ours:StreamPaced")->Arg(20)->Arg(40)->UseManualTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);
BENCHMARK(RefInstrumentStream)->Name("ref_instrument:StreamPaced")->Arg(20)->Arg(40)->UseManualTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);

namespace {

const bool g_pathCases = [] {
  // The machine's best path is the cases above.
  const std::vector<BenchSupport::CodePath> paths = BenchSupport::MachineCodePaths();
  for (std::size_t k = 1; k < paths.size(); ++k) {
    const BenchSupport::CodePath& p = paths[k];
    const std::string name = std::string("StreamPaced/") + p.name;
    benchmark::RegisterBenchmark(("ours:" + name).c_str(), OursStreamOnPath, p.path)
        ->Arg(30)
        ->Arg(40)
        ->UseManualTime()
        ->MinTime(3.0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ref_instrument:" + name).c_str(), RefInstrumentStream)
        ->Arg(30)
        ->Arg(40)
        ->UseManualTime()
        ->MinTime(3.0)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
