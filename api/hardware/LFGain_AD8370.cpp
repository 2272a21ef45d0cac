/*
 * Maps a gain in dB to a step count plus a preamplifier bit, and back. SetGain stores and sends
 * the code from CodeFor; GainOf decodes it, so a reading shows the rounded gain rather than the
 * request.
 */
#include "api/hardware/LFGain_AD8370.h"

#include "api/hardware/RFControl.h"
#include "api/hardware/SmallChipMap.h"
#include "sigcore/math/MathUtils.h"
#include "sigcore/math/UnitConversion.h"

namespace VYX_API {

namespace {

using DSPL::MathUtils;
using DSPL::UnitConversion;

double MaxGainDb() { return UnitConversion::VoltageRatio2dB(50.118937957504); }
double MinGainDb() { return UnitConversion::VoltageRatio2dB(LFGain_AD8370::kStepRatio); }
// This is 18 high-gain steps. Just below it the low range needs about 127.4 steps, which rounds to
// 127, the most that bits 0 to 6 hold.
double HighGainFromDb() { return UnitConversion::VoltageRatio2dB(7.103471521536); }

}  // namespace

std::uint8_t LFGain_AD8370::CodeFor(double db) {
  const double g = SmallChipCodes::FiniteDb(db);
  const double maxDb = MaxGainDb();
  const double c = g < MinGainDb() ? MinGainDb() : (g < maxDb ? g : maxDb);
  const bool high = c >= HighGainFromDb();
  const double ratio = UnitConversion::dB2VoltageRatio(c) / ((high ? kHighGainRatio : 1.0) * kStepRatio);
  // For 0 dB, 1 / 0.055744 = 17.94 rounds to 18, which GainOf reads as about 0.03 dB.
  int n = static_cast<int>(MathUtils::Round(ratio));
  if ((n & 0xFF) == 0) n = 1;
  return static_cast<std::uint8_t>((n & 0x7F) | (high ? kHighGainBit : 0));
}

double LFGain_AD8370::GainOf(std::uint8_t code) {
  const double high = (code & kHighGainBit) != 0 ? 1.0 : 0.0;
  return UnitConversion::VoltageRatio2dB((high * (kHighGainRatio - 1.0) + 1.0) * ((code & 0x7F) * kStepRatio));
}

void LFGain_AD8370::SetGain(double db) {
  m_code = CodeFor(db);
  SmallChipMap::Spi(*m_rf, SmallChipMap::kLFGainSelect, m_code);
}

}  // namespace VYX_API
