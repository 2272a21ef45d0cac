/*
 * Tunes an integer-N synthesizer by packing two counters and a divide-by-two flag into one latch
 * word. Initialize sends the control and R latches before the first N latch. Tuning passes through
 * WriteRegisterWord, whose stored word is the only source for GetLOFreq.
 */
#include "api/hardware/LO2_ADF4360.h"

#include <cmath>

#include "api/hardware/LoMath.h"
#include "api/hardware/LoSelectWords.h"
#include "api/hardware/RFControl.h"
#include "api/usb/UsbLog.h"

namespace VYX_API {

namespace {

constexpr std::uint32_t kNCounterLatch = 2;
constexpr unsigned kACounterShift = 2;
constexpr std::uint32_t kACounterMask = 0x1F;
constexpr unsigned kBCounterShift = 8;
constexpr std::uint32_t kBCounterMask = 0x1FFF;
constexpr unsigned kDivideByTwoBit = 22;

}  // namespace

LO2_ADF4360::LO2_ADF4360(RFControl* rf) : m_rf(rf) {}

LO2_ADF4360::~LO2_ADF4360() = default;

void LO2_ADF4360::Send(std::uint32_t word) {
  VYX_USB_LOG(LOG_LO2, "Write ADF4360 latch 0x%06x", word);
  if (m_rf) m_rf->spiWriteRegister(ChipSelectMaskOf(m_rf, LoSelectWords::kLO2SelectField), word);
}

void LO2_ADF4360::Initialize(CalibrationBase* calibration) {
  m_calibration = calibration;
  m_prescaler = kPrescaler;
  m_stepHz = kStepHz;
  VYX_USB_LOG(LOG_HW | LOG_LO_DETAIL, "Entered LO2_ADF4360::Initialize()");
  // Sent directly, because GetLOFreq would decode a recorded control or R latch as counters.
  Send(kControlLatch);
  const bool above2 = m_rf != nullptr && m_rf->IsPCBRevisionAbove2();
  Send(above2 ? kRCounterLatch : kRCounterLatchEarly);
  SetToHighFreq();
}

void LO2_ADF4360::SetToLowFreq() {
  SetLOFreq(m_rf != nullptr && m_rf->IsPCBRevisionAbove2() ? kLowFreqHz : kLowFreqEarlyHz);
}

void LO2_ADF4360::SetLOFreq(double freqHz) {
  VYX_USB_LOG(LOG_LO2, "LO2_ADF4360::SetLOFreq(%1.6f MHz)", freqHz / 1e6);
  if (std::isnan(freqHz)) {
    VYX_USB_LOG(LOG_ERROR, "LO2_ADF4360::SetLOFreq - no frequency given, LO2 unchanged");
    return;
  }
  std::uint32_t divideByTwo = 0;
  if (freqHz <= kDivideByTwoBelowHz) {
    freqHz *= 2.0;
    divideByTwo = 1;
  }
  // The limit applies to the VCO, after doubling: a 1.5 GHz request becomes 3 GHz, is cut to 2.448
  // GHz and leaves the divider at 1.224 GHz.
  freqHz = std::fmin(std::fmax(freqHz, kMinVcoHz), kMaxVcoHz);
  // Half a step is added so that truncation rounds to the nearest step. For 1.05 GHz the doubled
  // 2100 MHz gives 525.5, hence 525: A = 5, B = 65, latch 0x404116.
  const auto b = static_cast<std::uint32_t>(lomath::TruncU64((freqHz / 1e6 + m_stepHz / 2e6) / (m_stepHz / 1e6)));
  const std::uint32_t latch = ((b % m_prescaler & kACounterMask) << kACounterShift) |
                              ((b / m_prescaler & kBCounterMask) << kBCounterShift) |
                              (divideByTwo << kDivideByTwoBit) | kNCounterLatch;
  WriteRegisterWord(latch);
}

// GetLOFreq reads this word as an N latch, so its answer holds only if the word is one.
void LO2_ADF4360::WriteRegisterWord(std::uint32_t word) {
  m_lastWord = word & kLatchMask;
  Send(m_lastWord);
}

double LO2_ADF4360::GetLOFreq() {
  const std::uint32_t a = (m_lastWord >> kACounterShift) & kACounterMask;
  const std::uint32_t b = (m_lastWord >> kBCounterShift) & kBCounterMask;
  const double vcoHz = (a + static_cast<double>(b) * m_prescaler) * m_stepHz;
  return (m_lastWord >> kDivideByTwoBit) & 1u ? vcoHz / 2.0 : vcoHz;
}

}  // namespace VYX_API
