// One auxiliary-data message (the reply words of ReadAux) through every
// decoder: GNSS sentences, battery, temperature, ADC diagnostics and GNSS
// time stamps.  A record found lies inside the message; the queues keep to
// their capacities.
#include <memory>
#include <vector>

#include "api/hardware/AuxDataDecoders.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace VYX_API;
  std::vector<std::uint16_t> message(size / 2);
  for (std::size_t k = 0; k < message.size(); ++k)
    message[k] = static_cast<std::uint16_t>(data[2 * k] | (data[2 * k + 1] << 8));
  // Exactly the message's words, so that a read past them is caught.
  message.shrink_to_fit();

  for (std::uint16_t key = 0; key < 16; ++key) {
    AuxDataDecoder::Record r;
    if (AuxDataDecoder::FindRecord(message, key, r)) {
      FUZZ_CHECK(r.payload >= message.data() && r.payload + r.length <= message.data() + message.size());
    }
  }
  std::vector<std::unique_ptr<AuxDataDecoder>> decoders;
  decoders.push_back(std::make_unique<GNSSDataDecoder>());
  decoders.push_back(std::make_unique<BatteryDecoder>());
  decoders.push_back(std::make_unique<TemperatureDecoder>());
  decoders.push_back(std::make_unique<ADCDiagnosticsDecoder>());
  decoders.push_back(std::make_unique<GNSSTimeStampDecoder>());
  for (auto& d : decoders) {
    // Twice: the second decode of the same message is not new.
    d->Decode(message);
    d->Decode(message);
    FUZZ_CHECK(d->Count() <= d->Capacity());
    while (auto item = d->PopItem()) {
    }
  }
  return 0;
}
