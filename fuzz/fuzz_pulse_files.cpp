// The FPGA bench's two descriptor file formats: the input is one file, read
// as a pulse-descriptor file (comment lines, the clock, then batches of
// pulses sent to the simulated board) and as a phase-continuous file, each
// both from memory and from a file read in chunks; the two readings must
// give the same records, call for call.
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/fpgamodule/FpgaModuleApi.h"
#include "platform/fpgamodule/SimulatedBoard.h"
#include "tools/fpgadspbench/board/BoardOps.h"
#include "tools/fpgadspbench/board/BoardRegisters.h"
#include "tools/fpgadspbench/pulse/DescriptorStream.h"
#include "tools/fpgadspbench/pulse/PulseFileParser.h"

namespace {

using vyx::fpgabench::BoardOps;
using vyx::fpgabench::BoardStyle;
using vyx::fpgabench::DescriptorStream;

struct PulseFuzzBoard {
  PulseFuzzBoard() : console(std::fopen("/dev/null", "w")), ops(BoardStyle::Bench(), console) {
    okFrontPanelDLL_LoadLib(nullptr);
    device = okFrontPanel_Construct();
    okFrontPanel_OpenBySerial(device, "");
  }
  std::FILE* console;
  BoardOps ops;
  okFrontPanel_HANDLE device = nullptr;
};

PulseFuzzBoard& pulseFuzzBoard() {
  static PulseFuzzBoard* board = new PulseFuzzBoard;
  return *board;
}

std::FILE* pulseFuzzFile(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::tmpfile();
  FUZZ_CHECK(f != nullptr);
  if (size > 0) std::fwrite(data, 1, size, f);
  std::rewind(f);
  return f;
}

// The results and the records sent of every call until the file ends.
std::vector<std::int32_t> parseAll(DescriptorStream& s, std::vector<std::uint8_t>& sent) {
  PulseFuzzBoard& b = pulseFuzzBoard();
  auto& sim = vyx::fpga::SimulatedBoard::instance();
  std::vector<std::int32_t> results;
  s.SkipCommentLines();
  std::uint32_t clock = 0;
  s.ReadUnsigned(clock);
  // 128 bytes: four records a call, so that batches and their ends show up.
  std::vector<unsigned char> buffer(128);
  for (int call = 0; call < 4096; ++call) {
    sim.Reset();
    okFrontPanel_OpenBySerial(b.device, "");
    const std::int32_t r = ParsePulseFile(b.ops, b.device, s, buffer.data(), 128, vyx::fpgabench::PIPE_IN_MAIN, clock);
    results.push_back(r);
    const auto bytes = sim.PipeInBytes(vyx::fpgabench::PIPE_IN_MAIN);
    FUZZ_CHECK(r <= 0 || bytes.size() == static_cast<std::size_t>(r));
    sent.insert(sent.end(), bytes.begin(), bytes.end());
    if (r <= 0) break;
  }
  return results;
}

std::vector<std::uint8_t> phaseAll(DescriptorStream& s) {
  s.SkipCommentLines();
  std::vector<std::uint8_t> records;
  unsigned char buffer[3 * 16];
  for (;;) {
    const unsigned n = vyx::fpgabench::ReadPhaseContinuousBatch(s, buffer, 3);
    FUZZ_CHECK(n <= 3);
    records.insert(records.end(), buffer, buffer + 16 * n);
    if (n == 0) break;
  }
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  {
    std::vector<std::uint8_t> fromMemory, fromFile;
    DescriptorStream m(text);
    const auto a = parseAll(m, fromMemory);
    std::FILE* f = pulseFuzzFile(data, size);
    DescriptorStream s(f);
    const auto b = parseAll(s, fromFile);
    std::fclose(f);
    FUZZ_CHECK(a == b);
    FUZZ_CHECK(fromMemory == fromFile);
  }
  {
    DescriptorStream m(text);
    const auto a = phaseAll(m);
    std::FILE* f = pulseFuzzFile(data, size);
    DescriptorStream s(f);
    const auto b = phaseAll(s);
    std::fclose(f);
    FUZZ_CHECK(a == b);
  }
  vyx::fpga::SimulatedBoard::instance().Reset();
  return 0;
}
