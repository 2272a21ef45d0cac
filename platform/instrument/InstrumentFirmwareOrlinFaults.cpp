// The fault switches of an Orlin instrument that its self tests find: element gains and
// stuck elements of the front end, a dead noise source, synthesizers that lose lock
// above a frequency, and a converter test pattern with flipped bits.
#include <cmath>

#include "platform/instrument/InstrumentFirmware.h"

namespace VYX_API {

void InstrumentFirmware::SetOrlinLevelConstants(const OrlinFrontEndModel::LevelConstants& levels) {
  m_orlinFrontEnd.SetLevelConstants(levels);
  ++m_settingWrites;  // the signals move to their new level with the next frame
}

void InstrumentFirmware::SetOrlinElementStuck(OrlinFrontEndModel::Element element, bool stuck) {
  m_orlinFrontEnd.SetStuck(element, stuck);
  ++m_settingWrites;
}

void InstrumentFirmware::SetOrlinNoiseSourceDead(bool dead) {
  m_orlinNoiseDead = dead;
  ++m_settingWrites;
}

void InstrumentFirmware::SetOrlinLockFaultAbove(std::uint16_t lockBit, double aboveHz) {
  if (lockBit == 0x0002) m_orlinLo1UnlockAboveHz = aboveHz;
  if (lockBit == 0x0004) m_orlinLo2UnlockAboveHz = aboveHz;
}

void InstrumentFirmware::SetTestPatternFlip(std::uint16_t bits) { m_frames.SetCheckerboardFlip(bits); }

std::uint16_t InstrumentFirmware::OrlinLockStatusNow() const {
  // The reference-clock bit follows the selected reference (the fault switch's bit while
  // the internal one is selected).
  std::uint16_t bits =
      static_cast<std::uint16_t>((m_lockStatus & ~0x0001u) | (ReferenceLockedNow() ? 0x0001u : 0u));
  if (std::isnan(m_orlinLo1UnlockAboveHz) && std::isnan(m_orlinLo2UnlockAboveHz)) return bits;
  const OrlinSynthesizerDecoder::LoPlan plan = OrlinLoPlan();
  // A comparison with NaN is false: no fault for that synthesizer.
  if (plan.lo1.decoded && plan.lo1.hz > m_orlinLo1UnlockAboveHz) bits &= static_cast<std::uint16_t>(~0x0002u);
  if (plan.lo2.decoded && plan.lo2.hz > m_orlinLo2UnlockAboveHz) bits &= static_cast<std::uint16_t>(~0x0004u);
  return bits;
}

}  // namespace VYX_API
