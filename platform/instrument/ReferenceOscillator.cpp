/*
 * Turns emulator time into a sample-clock count whose rate follows the tuning DAC. The count is a
 * list of straight runs, each with a start time, a start count and a rate error. A matching SPI
 * word goes from OnSpiTransfer to Retune, which opens a new run at the count already reached, so
 * the counter carries on without a jump. TicksAt searches the kept runs from the newest back,
 * which relies on changes arriving in time order; UsAtTicks uses the newest run alone.
 */
#include "platform/instrument/ReferenceOscillator.h"

#include <cmath>

namespace VYX_API {

namespace {

constexpr std::uint16_t BEXEL_DAC_SELECT = 0x0004;
constexpr std::uint16_t ORLIN_DAC_SELECT = 0x0020;
constexpr std::uint8_t WIDE_DAC_PCB = 9;
constexpr double STEP_12_BIT = 1e-8;  // fractional frequency per code
constexpr double STEP_10_BIT = 1e-7;
// Runs kept for looking back (a 1PPS edge of the second before a DAC change).
constexpr std::size_t KEPT_SEGMENTS = 16;

}  // namespace

ReferenceOscillator::ReferenceOscillator(const InstrumentSpec& spec) {
  const bool bexel = spec.kind == InstrumentKind::Bexel || spec.kind == InstrumentKind::Cazmir;
  if (bexel && spec.pcbRevision == WIDE_DAC_PCB) {
    m_kind = 18;
    m_select = BEXEL_DAC_SELECT;
    m_midScale = 131072;
  } else if (bexel) {
    m_kind = 12;
    m_select = BEXEL_DAC_SELECT;
    m_midScale = 2048;
  } else if (spec.kind == InstrumentKind::Orlin) {
    m_kind = 10;
    m_select = ORLIN_DAC_SELECT;
    m_midScale = 512;
  }
  m_modelled = spec.refOsc;
  m_error = spec.refOscError;
  const double defaultSlope = m_kind == 18 ? STEP_12_BIT / 64.0 : m_kind == 10 ? STEP_10_BIT : STEP_12_BIT;
  // A configured slope of zero or less selects the default.
  m_slope = spec.refOscSlope > 0.0 ? spec.refOscSlope : defaultSlope;
  m_code = m_midScale;
  m_segments.push_back(Segment{0, 0, ErrorOf(m_code)});
}

double ReferenceOscillator::ErrorOf(std::uint32_t code) const {
  if (!m_modelled) return 0.0;
  // Both codes are unsigned, so they are converted before subtracting; a code below mid-scale
  // would wrap otherwise. Code 2,148 of the 12-bit DAC at the default slope adds 100 x 1e-8 =
  // 1e-6.
  return m_error + m_slope * (static_cast<double>(code) - static_cast<double>(m_midScale));
}

std::uint64_t ReferenceOscillator::TicksIn(const Segment& s, std::uint64_t us) {
  const std::uint64_t dt = us - s.startUs;
  const std::uint64_t nominal = s.startTicks + dt * TICKS_PER_US;
  if (s.error == 0.0) return nominal;
  // Only the deviation passes through floating point; the nominal part stays exact in integers. An
  // error of 1e-6 over 1,000,000 us adds 112 ticks to 112,000,000.
  const double extra = std::round(static_cast<double>(dt) * static_cast<double>(TICKS_PER_US) * s.error);
  return extra >= 0.0 ? nominal + static_cast<std::uint64_t>(extra) : nominal - static_cast<std::uint64_t>(-extra);
}

std::uint64_t ReferenceOscillator::TicksAt(std::uint64_t us) const {
  // The run that holds us; before the oldest kept, the oldest one continued back.
  for (auto it = m_segments.rbegin(); it != m_segments.rend(); ++it) {
    if (us >= it->startUs) return TicksIn(*it, us);
  }
  const Segment& first = m_segments.front();
  const std::uint64_t back = first.startUs - us;
  const double ticks = static_cast<double>(back) * static_cast<double>(TICKS_PER_US) * (1.0 + first.error);
  const std::uint64_t whole = static_cast<std::uint64_t>(std::llround(ticks));
  return whole < first.startTicks ? first.startTicks - whole : 0;
}

std::uint64_t ReferenceOscillator::UsAtTicks(std::uint64_t ticks) const {
  const Segment& s = m_segments.back();
  // This also keeps the unsigned difference below from wrapping.
  if (ticks <= s.startTicks) return s.startUs;
  const double perUs = static_cast<double>(TICKS_PER_US) * (1.0 + s.error);
  std::uint64_t us = s.startUs + static_cast<std::uint64_t>(std::ceil(static_cast<double>(ticks - s.startTicks) / perUs));
  // The rounding of the division settled on the exact first microsecond.
  while (us > s.startUs && TicksIn(s, us - 1) >= ticks) --us;
  while (TicksIn(s, us) < ticks) ++us;
  return us;
}

void ReferenceOscillator::Retune(std::uint32_t code, std::uint64_t nowUs) {
  m_code = code;
  const double error = ErrorOf(code);
  // An unchanged rate opens no run, so repeated writes do not push older runs out of the list.
  if (error == m_segments.back().error) return;
  const std::uint64_t ticks = TicksAt(nowUs);
  // A second change in the same microsecond replaces the rate of a run that has covered no time
  // yet.
  if (m_segments.back().startUs == nowUs) {
    m_segments.back().error = error;
    return;
  }
  m_segments.push_back(Segment{nowUs, ticks, error});
  if (m_segments.size() > KEPT_SEGMENTS) m_segments.erase(m_segments.begin());
}

void ReferenceOscillator::OnSpiTransfer(std::uint16_t chipSelectMask, std::uint32_t word, std::uint64_t nowUs) {
  // The whole mask must match, so a transfer that selects further chips as well is ignored.
  if (m_kind == 0 || chipSelectMask != m_select) return;
  std::uint32_t code = 0;
  switch (m_kind) {
    case 18: code = (word >> 2) & 0x3FFFF; break;
    case 12: code = word & 0x0FFF; break;
    default: code = (word >> 2) & 0x03FF; break;
  }
  Retune(code, nowUs);
}

void ReferenceOscillator::PowerOn(std::uint64_t nowUs) { Retune(m_midScale, nowUs); }

}  // namespace VYX_API
