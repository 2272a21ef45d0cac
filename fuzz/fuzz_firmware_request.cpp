// The emulated instrument's request parser: a run of requests (each a u16
// length, then its bytes) against a fresh instrument, first a Bexel and,
// with the first byte's low bit, one with an MFC module.  Every reply is a
// whole number of words whose header echoes the request's sequence and whose
// byte count fits the reply.
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/instrument/EmulatorConfig.h"
#include "platform/instrument/InstrumentFirmware.h"
#include "platform/instrument/ManualClock.h"

namespace {

VYX_API::InstrumentSpec Spec(bool mfc) {
  std::vector<VYX_API::InstrumentSpec> specs;
  std::string error;
  FUZZ_CHECK(VYX_API::EmulatorConfig::Parse(mfc ? "bexel:B0000001,mfc=18b" : "bexel:B0000001", specs, error));
  return specs.front();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const VYX_API::InstrumentSpec plain = Spec(false);
  static const VYX_API::InstrumentSpec withMfc = Spec(true);
  vyx::fuzz::FuzzInput in(data, size);
  VYX_API::ManualClock clock;
  VYX_API::InstrumentFirmware firmware((in.U8() & 1) ? withMfc : plain, clock);
  for (int n = 0; n < 64 && !in.Empty(); ++n) {
    const std::vector<std::uint8_t> request = in.Take(in.U16() % 4096);
    const std::vector<std::uint8_t> reply = firmware.Execute(request.data(), request.size());
    clock.AdvanceMs(1);
    if (reply.empty()) continue;
    FUZZ_CHECK(reply.size() % 2 == 0);
    if (reply.size() >= 4 && request.size() >= 2) {
      FUZZ_CHECK((reply[0] | (reply[1] << 8)) == (request[0] | (request[1] << 8)));
      FUZZ_CHECK(static_cast<std::size_t>(reply[2] | (reply[3] << 8)) <= reply.size());
    }
  }
  return 0;
}
