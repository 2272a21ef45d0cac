// Sustained raw-frame recording to the local file system (the system's
// temporary folder): a feeder thread replays 256 emulator-like frames with
// consecutive frame ids and time stamps into FileConsumer::CopyFrame as fast
// as it can while the ring holds less than 64 MiB (more would only be thrown
// away when a file is closed, and a full ring would drop frames), and the
// writer puts ".k7f" files of 10,000 ms (2.24 GB) on disk with a counter
// suffix.  The timing thread measures what reached the disk (the sizes of
// the files) and removes the completed files, so that the run needs little
// disk.  Reference: a plain sequential write of 512 KiB blocks to files of
// the same size in the same folder, each removed when the next begins.
// Both sides run at least 30 s and time 256 MiB per iteration.  Counters:
// MBps, the sustained write rate; x_instrument, that rate as a multiple of
// the instrument's 224 MB/s; dropped, frames the ring refused (0 expected);
// queued_MiB, the ring's mean fill (near 64: the disk, not the feeder, sets
// the rate).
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
#include <system_error>
#include <thread>
#include <vector>

#include "api/consumers/FileConsumer.h"
#include "api/consumers/IFStreamDiskSettings.h"
#include "api/tests/support/FakeRecordingManager.h"
#include "api/usb/FrameFooter.h"
#include "bench/BenchFrames.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using VYX_API::FileConsumer;
using VYX_API::FrameFooter;

constexpr double kInstrumentBytesPerSecond = 224e6;
constexpr std::uint64_t kFrame = FrameFooter::FRAME_BYTES;
constexpr std::uint64_t kPassBytes = std::uint64_t{256} << 20;  // per timed iteration
constexpr std::uint64_t kPlainBlock = 512u << 10;
constexpr std::int32_t kFileMs = 10000;
constexpr std::uint64_t kFileBytes = kFrame + 136960 * kFrame;  // a 10,000 ms ".k7f" (4,280 blocks)
constexpr std::uint64_t kFeedLimit = std::uint64_t{64} << 20;
constexpr double kMinSeconds = 30.0;

// A fresh folder, with the dirty pages of whatever ran before written out
// first, so that both sides start from the same state of the file system.
fs::path MakeFolder() {
  ::sync();
  std::string pattern = (fs::temp_directory_path() / "vyx-bench-ifstream-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

void Report(benchmark::State& state, double bytes, double seconds) {
  const double rate = seconds > 0.0 ? bytes / seconds : 0.0;
  state.counters["MBps"] = rate / 1e6;
  state.counters["x_instrument"] = rate / kInstrumentBytesPerSecond;
}

void BM_Recording(benchmark::State& state) {
  const fs::path dir = MakeFolder();
  VYX_API::IFStreamDiskSettings::Release();
  VYX_API::test::RecordingManagerBench fakes;
  VYX_API::ConsumerSharedState shared;
  auto recorder = std::make_unique<FileConsumer>(&shared, &fakes.manager);
  if (dir.empty() || recorder->SetOutputConfiguration(FileConsumer::OUTPUT_K7F) != 0 ||
      recorder->SetDiskPath(dir.string().c_str()) != 0 || recorder->SetDiskFilenameBase("bench") != 0 ||
      recorder->SetDiskFilenameSuffix(0) != 0 || recorder->SetDiskFileLength(kFileMs) != 0 ||
      recorder->SetDiskFileCount(1000000) != 0 || recorder->Start() != 0) {
    state.SkipWithError("recording set-up failed");
    return;
  }
  std::vector<std::uint8_t> frames = BenchFrames::ToneFrames(256, 3.1e6, 7);
  std::atomic<bool> feeding{true};
  std::thread feeder([&] {
    std::uint32_t id = 1;
    std::size_t next = 0;
    while (feeding.load(std::memory_order_relaxed)) {
      // Enough queued, or the writer is between files: wait.
      if (recorder->GetBlockFrames() == 0 || recorder->QueuedBytes() > kFeedLimit) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        continue;
      }
      for (int k = 0; k < 32; ++k) {
        std::uint8_t* frame = frames.data() + next * kFrame;
        FrameFooter footer = FrameFooter::Read(frame);
        footer.frameId = id;
        footer.timeStamp = std::uint64_t{id} * 8178u;
        footer.Write(frame);
        recorder->CopyFrame(frame);
        ++id;
        next = (next + 1) % 256;
      }
    }
  });
  // Bytes on disk so far: the files removed and the files present; every
  // file but the newest (the open one) is removed.
  std::uint64_t removed = 0;
  auto written = [&] {
    std::vector<fs::path> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path());
    std::sort(names.begin(), names.end());
    std::uint64_t present = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::uintmax_t size = fs::file_size(names[i], ec);
      if (ec) continue;
      if (i + 1 < names.size() && fs::remove(names[i], ec)) {
        removed += size;
      } else {
        present += size;
      }
    }
    return removed + present;
  };
  // Warm-up: the first 64 MiB on disk.
  while (recorder->IsRunning() && written() < kFeedLimit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  double timed = 0.0;
  double bytes = 0.0;
  double fillSum = 0.0;
  double fillCount = 0.0;
  for (auto _ : state) {
    const std::uint64_t from = written();
    const auto t0 = Clock::now();
    std::uint64_t now = from;
    while (now < from + kPassBytes && recorder->IsRunning()) {
      std::this_thread::sleep_for(std::chrono::microseconds(500));
      now = written();
      fillSum += static_cast<double>(recorder->QueuedBytes());
      fillCount += 1.0;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(seconds);
    timed += seconds;
    bytes += static_cast<double>(now - from);
  }
  const bool ended = !recorder->IsRunning();
  feeding.store(false);
  feeder.join();
  recorder->Stop();
  if (ended) state.SkipWithError("the recording ended early");
  Report(state, bytes, timed);
  state.counters["dropped"] = static_cast<double>(recorder->FramesDropped());
  state.counters["queued_MiB"] = fillCount > 0.0 ? fillSum / fillCount / (1u << 20) : 0.0;
  recorder.reset();
  VYX_API::IFStreamDiskSettings::Release();
  std::error_code ec;
  fs::remove_all(dir, ec);
}

void BM_PlainWrite(benchmark::State& state) {
  const fs::path dir = MakeFolder();
  std::vector<char> block(kPlainBlock, 0x5A);
  int file = -1;
  int count = 0;
  std::uint64_t inFile = 0;
  auto next = [&] {
    if (file >= 0) ::close(file);
    std::error_code ec;
    if (count > 0) fs::remove(dir / ("plain-" + std::to_string(count - 1) + ".k7f"), ec);
    file = ::open((dir / ("plain-" + std::to_string(count) + ".k7f")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ++count;
    inFile = 0;
    return file >= 0;
  };
  if (dir.empty() || !next()) {
    state.SkipWithError("cannot create the file");
    return;
  }
  double timed = 0.0;
  double bytes = 0.0;
  bool failed = false;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (std::uint64_t done = 0; done < kPassBytes && !failed; done += kPlainBlock) {
      if (inFile + kPlainBlock > kFileBytes && !next()) failed = true;
      if (failed || ::write(file, block.data(), kPlainBlock) != static_cast<ssize_t>(kPlainBlock)) failed = true;
      inFile += kPlainBlock;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(seconds);
    timed += seconds;
    bytes += static_cast<double>(kPassBytes);
  }
  if (file >= 0) ::close(file);
  if (failed) state.SkipWithError("a write was refused");
  Report(state, bytes, timed);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace

// Ours first, then the reference, so that the load of a shared machine drifts
// as little as possible between the two sides of the ratio.
BENCHMARK(BM_Recording)->Name("ours:k7f_recording")->UseManualTime()->MinTime(kMinSeconds);
BENCHMARK(BM_PlainWrite)->Name("ref_write512k:k7f_recording")->UseManualTime()->MinTime(kMinSeconds);
