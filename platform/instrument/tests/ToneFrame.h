#pragma once
// One frame of the emulated instrument's stream as the front-end tests measure it: its
// samples, status word and the amplitude and level of the component at a frequency.
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "platform/instrument/FrameGenerator.h"
#include "platform/instrument/InstrumentFirmware.h"

namespace VYX_API::tune {

struct ToneFrame {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(FrameGenerator::FRAME_BYTES);
  double Sample(std::size_t n) const {
    return static_cast<std::int16_t>(bytes[2 * n] | (bytes[2 * n + 1] << 8));
  }
  std::uint16_t Status() const { return static_cast<std::uint16_t>(bytes[16374] | (bytes[16375] << 8)); }
  // The peak amplitude (counts) of the component at hz.
  double AmplitudeAt(double hz) const {
    constexpr std::size_t n = FrameGenerator::SAMPLES;
    std::complex<double> sum = 0.0;
    for (std::size_t k = 0; k < n; ++k) sum += Sample(k) * std::polar(1.0, -2.0 * M_PI * hz * k / 112e6);
    return 2.0 * std::abs(sum) / n;
  }
  // Its level in dBm at the ADC (1 V peak, 32,767 counts, is 10 dBm).
  double DbmAt(double hz) const { return 20.0 * std::log10(AmplitudeAt(hz) / 32767.0) + 10.0; }
};

// The instrument's next frame.
inline ToneFrame NextToneFrame(InstrumentFirmware& fw) {
  ToneFrame f;
  fw.NextFrame(f.bytes.data());
  return f;
}

}  // namespace VYX_API::tune
