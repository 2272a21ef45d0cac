// Pulse-descriptor parsing of the FPGA bench: one buffer of records made
// from a descriptor text and sent to the simulated board.
//
// ours:fpga_pulse_parse             ParsePulseFile on a text of 262,144 pulses in
//                                   memory: the items read with the rules of
//                                   formatted input, the four range checks, the
//                                   records (8 MiB, one buffer) and their split
//                                   block transfer to a pipe the board does not
//                                   keep.
// ref_fromchars:fpga_pulse_parse    a plain loop over the same text: four
//                                   numbers a pulse with std::from_chars and the
//                                   same records with the same arithmetic (pow,
//                                   the rounding, the Q15 digits); no checks,
//                                   no transfer.  The floor of the parser.
//
// Counter: records/s.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/fpgamodule/FpgaModuleApi.h"
#include "platform/fpgamodule/SimulatedBoard.h"
#include "tools/fpgadspbench/board/BoardOps.h"
#include "tools/fpgadspbench/board/BoardRegisters.h"
#include "tools/fpgadspbench/pulse/DescriptorStream.h"
#include "tools/fpgadspbench/pulse/PulseFileParser.h"
#include "tools/fpgadspbench/pulse/PulseRecords.h"

namespace {

using namespace vyx::fpgabench;

constexpr unsigned kPulseBenchRecords = 262144;
constexpr std::uint32_t kPulseBenchClockHz = 56000000;

const std::string& pulseBenchText() {
    static const std::string* text = [] {
        auto* t = new std::string("# VYXB03A bench pulse train\n# idle duration frequency power\n56000000\n");
        char line[96];
        for (unsigned i = 0; i < kPulseBenchRecords; ++i) {
            const int frequency = static_cast<int>((i * 7919u) % 28000000u) * ((i & 1) ? -1 : 1);
            std::snprintf(line, sizeof line, "%.9f %.9f %d %.2f\n", (i % 97) * 1.3e-6, (i % 13 + 1) * 2.5e-7,
                          frequency, -static_cast<double>(i % 6001) / 100.0);
            *t += line;
        }
        return t;
    }();
    return *text;
}

void BM_ParsePulseFile(benchmark::State& state) {
    const std::string& text = pulseBenchText();
    auto& board = vyx::fpga::SimulatedBoard::instance();
    board.Reset();
    okFrontPanelDLL_LoadLib(nullptr);
    okFrontPanel_HANDLE device = okFrontPanel_Construct();
    okFrontPanel_OpenBySerial(device, "");
    board.SetPipeInDiscarded(PIPE_IN_MAIN, true);
    std::FILE* console = std::fopen("/dev/null", "w");
    BoardOps ops(BoardStyle::Bench(), console);
    std::vector<unsigned char> buffer(kBenchBufferLength);
    for (auto _ : state) {
        DescriptorStream stream{std::string_view(text)};
        stream.SkipCommentLines();
        std::uint32_t clock = 0;
        stream.ReadUnsigned(clock);
        const std::int32_t sent =
            ParsePulseFile(ops, device, stream, buffer.data(), kBenchBufferLength, PIPE_IN_MAIN, clock);
        if (sent != static_cast<std::int32_t>(kBenchBufferLength)) state.SkipWithError("not one whole buffer");
        benchmark::DoNotOptimize(buffer.data());
        state.PauseTiming();
        board.ClearCalls();
        state.ResumeTiming();
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPulseBenchRecords, benchmark::Counter::kIsRate);
    okFrontPanel_Destruct(device);
    okFrontPanelDLL_FreeLib();
    std::fclose(console);
    board.Reset();
}

const char* pulseBenchSkip(const char* p, const char* end) {
    while (p != end && (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r')) ++p;
    return p;
}

void BM_FromCharsLoop(benchmark::State& state) {
    const std::string& text = pulseBenchText();
    std::vector<unsigned char> buffer(kBenchBufferLength);
    for (auto _ : state) {
        const char* p = text.data();
        const char* end = p + text.size();
        while (p != end && *p == '#') p = static_cast<const char*>(std::memchr(p, '\n', end - p)) + 1;
        std::uint32_t clock = 0;
        p = std::from_chars(pulseBenchSkip(p, end), end, clock).ptr;
        unsigned count = 0;
        while (count < kPulseBenchRecords) {
            double idle = 0, duration = 0, power = 0;
            std::int32_t frequency = 0;
            p = std::from_chars(pulseBenchSkip(p, end), end, idle).ptr;
            p = std::from_chars(pulseBenchSkip(p, end), end, duration).ptr;
            p = std::from_chars(pulseBenchSkip(p, end), end, frequency).ptr;
            p = std::from_chars(pulseBenchSkip(p, end), end, power).ptr;
            PulseRecord::Make(clock, idle, duration, frequency, power).Store(buffer.data() + 32u * count);
            ++count;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPulseBenchRecords, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_ParsePulseFile)->Name("ours:fpga_pulse_parse")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FromCharsLoop)->Name("ref_fromchars:fpga_pulse_parse")->Unit(benchmark::kMillisecond)->MinTime(2.0);
