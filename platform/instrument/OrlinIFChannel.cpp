#include "platform/instrument/OrlinIFChannel.h"

#include <cmath>
#include <cstring>

#include "platform/instrument/LittleEndian.h"

namespace VYX_API {

namespace {

constexpr double IF_CHANNEL_SAMPLE_RATE_HZ = 112e6;
constexpr double IF_CHANNEL_TWO_PI = 6.283185307179586476925286766559;
// The converter's full scale: 1 V peak into 50 ohms (10 dBm) is 32,767 counts.
constexpr double IF_CHANNEL_FULL_SCALE_COUNTS = 32767.0;
constexpr double IF_CHANNEL_OHMS = 50.0;
// The stored form of block 6: header words, then 40-byte point records, then the values.
constexpr std::int32_t TILT_BLOCK_VERSION = 1;
constexpr std::size_t TILT_BLOCK_HEADER_BYTES = 20;
constexpr std::size_t TILT_BLOCK_POINT_BYTES = 40;

bool IFChannelBit(std::uint16_t value, unsigned bit) { return ((value >> bit) & 1u) != 0; }

// Straight lines between the points (in rising distance order), held beyond the ends.
double IFChannelPointsAt(const std::vector<OrlinIFChannel::ResponsePoint>& points, double x) {
  if (points.empty()) return 0.0;
  if (x <= points.front().if1OffsetHz) return points.front().dB;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const OrlinIFChannel::ResponsePoint& a = points[i - 1];
    const OrlinIFChannel::ResponsePoint& b = points[i];
    if (x <= b.if1OffsetHz) {
      const double span = b.if1OffsetHz - a.if1OffsetHz;
      return span > 0.0 ? a.dB + (b.dB - a.dB) * (x - a.if1OffsetHz) / span : b.dB;
    }
  }
  return points.back().dB;
}

bool IFChannelAllZero(const std::vector<OrlinIFChannel::ResponsePoint>& points) {
  for (const OrlinIFChannel::ResponsePoint& p : points) {
    if (p.dB != 0.0) return false;
  }
  return true;
}

void PutDouble(std::uint8_t* at, double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  LittleEndian::Put64(at, bits);
}

void PutFloat(std::uint8_t* at, float v) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  LittleEndian::Put32(at, bits);
}

}  // namespace

bool OrlinIFChannel::SourceSelected(const RegisterFile& registers) {
  return IFChannelBit(registers.Peek(REG_FRONT_END), NOISE_SELECT_BIT);
}

bool OrlinIFChannel::SourceOn(const RegisterFile& registers) {
  return SourceSelected(registers) && IFChannelBit(registers.Peek(REG_FRONT_END), NOISE_ENABLE_BIT);
}

void OrlinIFChannel::SetTiltDbPerMHz(bool firstIFHigh, double dBPerMHz) { Of(firstIFHigh).tiltDbPerMHz = dBPerMHz; }

void OrlinIFChannel::SetNoiseResponse(bool firstIFHigh, std::vector<ResponsePoint> points) {
  Of(firstIFHigh).response = std::move(points);
}

void OrlinIFChannel::SetNoiseDrift(bool firstIFHigh, std::vector<ResponsePoint> points) {
  Of(firstIFHigh).drift = std::move(points);
}

double OrlinIFChannel::TiltDb(bool firstIFHigh, double if1OffsetHz) const {
  return Of(firstIFHigh).tiltDbPerMHz * if1OffsetHz / 1e6;
}

double OrlinIFChannel::NoiseShapeDb(bool firstIFHigh, double if1OffsetHz) const {
  const PerFirstIF& f = Of(firstIFHigh);
  return IFChannelPointsAt(f.response, if1OffsetHz) + IFChannelPointsAt(f.drift, if1OffsetHz) +
         TiltDb(firstIFHigh, if1OffsetHz);
}

bool OrlinIFChannel::NoiseFlat(bool firstIFHigh) const {
  const PerFirstIF& f = Of(firstIFHigh);
  return f.tiltDbPerMHz == 0.0 && IFChannelAllZero(f.response) && IFChannelAllZero(f.drift);
}

namespace {

// The amplitude response that turns unit white noise into the source's one-sided
// density D (mW/Hz) at the converter: |H| = sqrt(D x 1e-3 W x 50 ohm x fs / 2) in counts,
// for the source's density through a gain of dB.
double NoiseAmplitudeCounts(double dB) {
  const double densityMwPerHz = std::pow(10.0, (OrlinIFChannel::NOISE_DBM_PER_HZ + dB) / 10.0);
  return std::sqrt(densityMwPerHz * 1e-3 * IF_CHANNEL_OHMS * IF_CHANNEL_SAMPLE_RATE_HZ / 2.0) *
         IF_CHANNEL_FULL_SCALE_COUNTS;
}

}  // namespace

std::vector<float> OrlinIFChannel::FlatNoiseTaps(double gainDb) {
  return {static_cast<float>(NoiseAmplitudeCounts(gainDb))};
}

std::vector<float> OrlinIFChannel::NoiseTaps(bool firstIFHigh, double gainDb, double centreAdcHz,
                                             bool upright) const {
  auto amplitude = [&](double adcHz) {
    const double if1Offset = upright ? adcHz - centreAdcHz : centreAdcHz - adcHz;
    return NoiseAmplitudeCounts(gainDb + NoiseShapeDb(firstIFHigh, if1Offset));
  };
  if (NoiseFlat(firstIFHigh)) return {static_cast<float>(amplitude(centreAdcHz))};
  // Frequency sampling of the zero-phase response at N points over the sample rate (the
  // upper half mirrors the lower: a real filter), centred in N taps.
  const std::size_t n = NOISE_TAPS;
  const std::size_t half = (n - 1) / 2;
  std::vector<double> a(half + 1);
  for (std::size_t k = 0; k <= half; ++k) a[k] = amplitude(IF_CHANNEL_SAMPLE_RATE_HZ * static_cast<double>(k) / n);
  std::vector<float> taps(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) - static_cast<double>(half);
    double sum = a[0];
    for (std::size_t k = 1; k <= half; ++k) sum += 2.0 * a[k] * std::cos(IF_CHANNEL_TWO_PI * k * t / n);
    taps[i] = static_cast<float>(sum / n);
  }
  return taps;
}

std::vector<std::uint8_t> OrlinIFChannel::TiltBlockPayload() const {
  constexpr std::int32_t rows = 2;
  constexpr std::int32_t values = TILT_BLOCK_VALUES;
  const std::size_t pointsAt = TILT_BLOCK_HEADER_BYTES;
  const std::size_t valuesAt = pointsAt + rows * TILT_BLOCK_POINT_BYTES;
  std::vector<std::uint8_t> out(valuesAt + static_cast<std::size_t>(rows) * values * 4, 0);
  LittleEndian::Put32(out.data(), TILT_BLOCK_VERSION);
  LittleEndian::Put32(out.data() + 4, rows);
  LittleEndian::Put32(out.data() + 8, values);
  LittleEndian::Put32(out.data() + 12, static_cast<std::uint32_t>(pointsAt));
  LittleEndian::Put32(out.data() + 16, static_cast<std::uint32_t>(valuesAt));
  for (std::int32_t row = 0; row < rows; ++row) {
    const bool high = row == 0;
    const double centre = high ? TILT_BLOCK_CENTRE_HIGH_HZ : TILT_BLOCK_CENTRE_LOW_HZ;
    const double start = centre - TILT_BLOCK_STEP_HZ * (values - 1) / 2;
    std::uint8_t* point = out.data() + pointsAt + static_cast<std::size_t>(row) * TILT_BLOCK_POINT_BYTES;
    PutDouble(point, centre);
    PutDouble(point + 8, start);
    PutDouble(point + 16, TILT_BLOCK_STEP_HZ);
    PutDouble(point + 24, 0.0);  // tuning offset
    point[32] = 1;               // LO1 above the signal
    for (std::int32_t k = 0; k < values; ++k) {
      // LO1 above: an input x above the centre has its first IF x below the filter centre.
      const double rfOffset = start + k * TILT_BLOCK_STEP_HZ - centre;
      PutFloat(out.data() + valuesAt + (static_cast<std::size_t>(row) * values + k) * 4,
               static_cast<float>(TiltDb(high, -rfOffset)));
    }
  }
  return out;
}

}  // namespace VYX_API
