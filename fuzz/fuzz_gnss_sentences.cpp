// The GNSS handler's sentence parser and 1PPS history, run cycle by cycle on
// a scripted manager with stepped clocks.  The first byte chooses the family
// (bit 0: Bexel/Cazmir, else Orlin), the time alignment (bit 1), the debug
// trace (bit 2, its flags in the second byte, written to a scratch file) and
// whether the harness writes the checksum of every sentence of the text
// (bit 3, so that the fuzzer reaches the fields behind the checksum test);
// then one operation after the other: receiver text (u16 length, bytes), a
// 1PPS stamp (valid flag, u32 ticks after the last one), a cycle (u8 steps
// of the host clock), a correction request, the manager's reference-time
// source or DAC code.  The histories keep to their rings and their kinds,
// the reported state to its range and every reference time to whole
// nanoseconds below a second.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/hardware/GNSSHandler.h"
#include "api/manager/RefTime.h"
#include "api/tests/support/FakeGNSSHandlerHost.h"
#include "fuzz/FuzzSupport.h"

namespace {

using namespace VYX_API;

constexpr int kMaxOperations = 4000;
constexpr double kStepSeconds = 0.0625;
constexpr std::int64_t kUtcStart = 1718452830;  // 2024-06-15 12:00:30 UTC

// The two characters after each '*' become the checksum of the characters
// between the '$' before it and the '*'.
void WriteChecksums(std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::size_t start = text.find('$');
  while (start != std::string::npos) {
    const std::size_t star = text.find('*', start + 1);
    if (star == std::string::npos || star + 2 >= text.size()) return;
    unsigned sum = 0;
    for (std::size_t i = start + 1; i < star; ++i) sum ^= static_cast<unsigned char>(text[i]);
    text[star + 1] = kHex[(sum >> 4) & 0xF];
    text[star + 2] = kHex[sum & 0xF];
    start = text.find('$', star + 3);
  }
}

void CheckHandler(GNSSHandler& handler, test::FakeGNSSHandlerHost& host) {
  const int events = handler.EventCount();
  FUZZ_CHECK(events >= 0 && events <= GNSSHandler::kEventSlots - 1);
  for (int k = 1; k <= events; ++k) {
    const std::int32_t kind = handler.Event(k).kind;
    FUZZ_CHECK(kind >= GNSSHandler::EVENT_PPS && kind <= GNSSHandler::EVENT_ZDA);
  }
  const int pps = handler.PpsCount();
  FUZZ_CHECK(pps >= 0 && pps <= GNSSHandler::kMaxPpsEntries + 1);
  for (int k = 1; k <= pps; ++k) FUZZ_CHECK(handler.Pps(k).kind == GNSSHandler::EVENT_PPS);
  std::int32_t status = -1, quality = -1;
  handler.GetFreqRefCorrectionStatus(&status, &quality);
  FUZZ_CHECK(status >= 0 && status <= 4 && quality >= 0 && quality <= 3);
  for (const auto& s : host.RefTimeSettings()) FUZZ_CHECK(s.nanoseconds < RefTime::kNsPerSecond);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  GNSSHandler::SetControlFileAllowed(false);
  vyx::fuzz::FuzzInput in(data, size);
  const std::uint8_t setup = in.U8();
  const std::uint8_t debugFlags = in.U8();
  const bool bexel = (setup & 1) != 0;

  test::FakeGNSSHandlerHost host;
  host.family = bexel ? 1 : 0;
  double hostNow = 100.0;
  GNSSHandlerClock clock;
  clock.hostSeconds = [&hostNow] { return hostNow; };
  clock.utcSeconds = [&hostNow] { return kUtcStart + static_cast<std::int64_t>(hostNow); };
  clock.sleepMs = [](std::uint32_t) {};
  GNSSHandler handler(host, clock);
  if ((setup & 4) != 0) {
    const std::string trace = vyx::fuzz::ScratchDir() + "/gnss_trace.txt";
    handler.SetEnableDebugOutput(debugFlags & 0x3F, trace.c_str());
  }
  handler.Start(false);
  handler.SetEnableTimeRefAlign((setup & 2) != 0);

  std::uint64_t stamp = 1000;
  for (int op = 0; op < kMaxOperations && !in.Empty(); ++op) {
    switch (in.U8() % 5) {
      case 0: {
        const std::vector<std::uint8_t> bytes = in.Block();
        std::string text(bytes.begin(), bytes.end());
        if ((setup & 8) != 0) WriteChecksums(text);
        if (bexel) {
          host.PushText(text);
        } else {
          handler.AppendExternalNavText(text.c_str());
        }
        break;
      }
      case 1: {
        const bool valid = in.Bool();
        stamp += in.U32();
        if (bexel) {
          host.PushTimestamp(static_cast<std::int64_t>(stamp), valid);
        } else if (valid) {
          host.PushLatch(stamp);
        }
        break;
      }
      case 2:
        hostNow += (1 + in.U8()) * kStepSeconds;
        handler.RunCycle();
        CheckHandler(handler, host);
        break;
      case 3:
        handler.SetFreqRefCorrectionMode(in.U8() % 5);
        break;
      default:
        if (in.Bool()) {
          host.SetReferenceTimeSource(in.U8() % 4, in.U8());
        } else {
          host.SetDACCode(in.U16());
        }
        break;
    }
  }
  handler.RunCycle();
  CheckHandler(handler, host);
  double frequencyError = 0, phaseDrift = 0;
  handler.GetFreqRefCorrectionOffset(&frequencyError, &phaseDrift);
  handler.Stop();
  return 0;
}
