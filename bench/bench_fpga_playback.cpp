// File playback of the FPGA bench: the threaded playback's double-buffered
// reader and sender against the disk read that feeds it.
//
// ours:fpga_playback             PlaybackFileThreaded of a 1 GiB file in
//                                the page cache with 8 MiB buffers: the reader
//                                and sender threads handing the two buffers
//                                back and forth through their events, the
//                                sends to the simulated board's playback pipe,
//                                which keeps no bytes and whose DAC drains at
//                                once, the trigger after the prefill and the
//                                end of the job.
// ref_diskread:fpga_playback     DiskReadSpeedTest of the same file with the
//                                same buffer: the reads alone into one buffer
//                                (the host must never limit the link).
// ref_twobuffers:fpga_playback   the same reads into two buffers of the same
//                                kind in turn, with no threads: what reading
//                                into the design's two 8 MiB buffers costs
//                                by itself (a larger working set for the
//                                copies out of the page cache than one
//                                buffer's).
//
// Counter: bytes/s.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/fpgamodule/FpgaModuleApi.h"
#include "platform/fpgamodule/SimulatedBoard.h"
#include "tools/fpgadspbench/board/BoardOps.h"
#include "tools/fpgadspbench/board/BoardRegisters.h"
#include "tools/fpgadspbench/diagnostics/BenchDiagnostics.h"
#include "tools/fpgadspbench/playback/FilePlayback.h"
#include "tools/fpgadspbench/playback/TransferBuffer.h"

namespace {

using namespace vyx::fpgabench;

constexpr std::uint64_t kPlaybackBenchBytes = 1024ull << 20;

// The playback file, written once and read through the page cache; removed
// at exit.
class PlaybackBenchFile {
public:
    PlaybackBenchFile() {
        const char* dir = std::getenv("TMPDIR");
        m_path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/vyx-bench-playback-" +
                 std::to_string(::getpid()) + ".bin";
        std::FILE* f = std::fopen(m_path.c_str(), "wb");
        std::vector<unsigned char> chunk(1 << 20);
        for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<unsigned char>(i * 131 + 7);
        for (std::uint64_t at = 0; f != nullptr && at < kPlaybackBenchBytes; at += chunk.size())
            std::fwrite(chunk.data(), 1, chunk.size(), f);
        if (f != nullptr) std::fclose(f);
    }
    ~PlaybackBenchFile() { std::remove(m_path.c_str()); }
    const char* Path() const { return m_path.c_str(); }

private:
    std::string m_path;
};

const PlaybackBenchFile& playbackBenchFile() {
    static const PlaybackBenchFile file;
    return file;
}

void BM_PlaybackThreaded(benchmark::State& state) {
    const char* path = playbackBenchFile().Path();
    auto& board = vyx::fpga::SimulatedBoard::instance();
    board.Reset();
    board.SetPipeInDiscarded(PIPE_IN_PLAYBACK, true);
    board.SetPlaybackDrainBytes(0);
    okFrontPanelDLL_LoadLib(nullptr);
    okFrontPanel_HANDLE device = okFrontPanel_Construct();
    okFrontPanel_OpenBySerial(device, "");
    std::FILE* console = std::fopen("/dev/null", "w");
    BoardOps ops(BoardStyle::Bench(), console);
    FilePlayback playback(ops);
    for (auto _ : state) {
        const std::uint64_t played = playback.PlaybackFileThreaded(device, path, kBenchBufferLength);
        if (played != kPlaybackBenchBytes) state.SkipWithError("the whole file was not played");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPlaybackBenchBytes));
    okFrontPanel_Destruct(device);
    okFrontPanelDLL_FreeLib();
    std::fclose(console);
    board.Reset();
}

void BM_DiskReadSpeedTest(benchmark::State& state) {
    const char* path = playbackBenchFile().Path();
    std::FILE* console = std::fopen("/dev/null", "w");
    BoardOps ops(BoardStyle::Bench(), console);
    BenchDiagnostics diagnostics(ops);
    for (auto _ : state) {
        if (diagnostics.DiskReadSpeedTest(path, kBenchBufferLength) != static_cast<std::int64_t>(kPlaybackBenchBytes))
            state.SkipWithError("the whole file was not read");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPlaybackBenchBytes));
    std::fclose(console);
}

void BM_ReadTwoBuffers(benchmark::State& state) {
    const char* path = playbackBenchFile().Path();
    for (auto _ : state) {
        const TransferBuffer a(kBenchBufferLength);
        const TransferBuffer b(kBenchBufferLength);
        std::FILE* f = std::fopen(path, "rb");
        std::uint64_t total = 0;
        bool second = false;
        for (std::size_t n; f != nullptr && (n = std::fread((second ? b : a).data(), 1, kBenchBufferLength, f)) > 0;) {
            total += n;
            second = !second;
        }
        if (f != nullptr) std::fclose(f);
        if (total != kPlaybackBenchBytes) state.SkipWithError("the whole file was not read");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPlaybackBenchBytes));
}

}  // namespace

BENCHMARK(BM_PlaybackThreaded)->Name("ours:fpga_playback")->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_DiskReadSpeedTest)->Name("ref_diskread:fpga_playback")->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ReadTwoBuffers)->Name("ref_twobuffers:fpga_playback")->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
