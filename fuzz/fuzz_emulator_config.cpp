// The emulator description (VYX_EMULATOR): accepted descriptions give at
// most 16 instruments and leave no error text, each reference-oscillator
// error and slope inside its range; refused ones an empty list and a reason.
#include <cmath>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/instrument/EmulatorConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string description(reinterpret_cast<const char*>(data), size);
  std::vector<VYX_API::InstrumentSpec> specs;
  std::string error;
  if (VYX_API::EmulatorConfig::Parse(description, specs, error)) {
    FUZZ_CHECK(error.empty());
    FUZZ_CHECK(!specs.empty() && specs.size() <= 16);
    for (const auto& spec : specs) {
      if (!spec.refOsc) continue;
      FUZZ_CHECK(std::fabs(spec.refOscError) <= 1e-3);
      FUZZ_CHECK(spec.refOscSlope >= 0.0 && spec.refOscSlope <= 1e-5);
    }
  } else {
    FUZZ_CHECK(specs.empty());
    FUZZ_CHECK(!error.empty());
  }
  return 0;
}
