/*
 * Runs the second LO at two fixed frequencies by switching a board band, not by retuning the chip.
 * Initialize loads the register table, selects the high frequency and waits. Each switch also
 * updates the stored frequency and the mailbox, while active register files take over SetLOFreq
 * entirely.
 */
#include "api/hardware/LO2_HMC704LP4E.h"

#include "api/hardware/RFControl.h"
#include "api/usb/UsbLog.h"

namespace VYX_API {

namespace {

struct Hmc704Write {
  std::uint8_t reg;
  std::uint32_t data;
};

// The power-on registers, in the order they are written.
constexpr Hmc704Write kPowerOnRegisters[] = {
    {0, 0x20},     {0, 0x0},      {1, 0x2},    {2, 0x2},      {6, 0x307CA}, {7, 0x14D}, {8, 0x1BEFF}, {9, 0x3FFF},
    {10, 0x1800},  {11, 0x781E1}, {12, 0x0},   {15, 0x81},    {3, 0x14},    {4, 0x0},   {5, 0x0},
};

}  // namespace

LO2_HMC704LP4E::LO2_HMC704LP4E(RFControl* rf) : HmcSecondLO(rf, "HMC704") {}

LO2_HMC704LP4E::~LO2_HMC704LP4E() = default;

void LO2_HMC704LP4E::Initialize(CalibrationBase* calibration) {
  m_calibration = calibration;
  VYX_USB_LOG(LOG_HW | LOG_LO_DETAIL, "Entered LO2_HMC704LP4E::Initialize()");
  for (const Hmc704Write& w : kPowerOnRegisters) SetRegister(w.data, w.reg);
  // Called through SetLOFreq so that active register files apply at start-up too.
  SetLOFreq(kHighParkHz);
  if (m_rf) m_rf->PauseMicroseconds(kInitializePauseUs);
}

// The comparison is exact: even 1 Hz off a park frequency is refused, leaving band, stored
// frequency and mailbox as they were.
void LO2_HMC704LP4E::SetLOFreq(double freqHz) {
  if (RegisterFilesActive()) {
    ApplyRegisterOverrideFile(freqHz);
  } else if (freqHz == kLowParkHz) {
    SetToLowFreq();
  } else if (freqHz == kHighParkHz) {
    SetToHighFreq();
  } else {
    VYX_USB_LOG(LOG_ERROR, "LO2_HMC704LP4E::SetLOFreq(%.0fHz) - Invalid LO2 frequency", freqHz);
  }
}

void LO2_HMC704LP4E::SetToLowFreq() {
  if (m_rf) m_rf->SetLO2Band(false);
  m_currentFreqHz = kLowParkHz;
  WriteFrequencyMailbox(m_currentFreqHz);
  VYX_USB_LOG(LOG_LO2, "LO2_HMC704LP4E::SetToLowFreq(): LO2 == %1.2f MHz", m_currentFreqHz / 1e6);
}

void LO2_HMC704LP4E::SetToHighFreq() {
  if (m_rf) m_rf->SetLO2Band(true);
  m_currentFreqHz = kHighParkHz;
  WriteFrequencyMailbox(m_currentFreqHz);
  VYX_USB_LOG(LOG_LO2, "LO2_HMC704LP4E::SetToHighFreq(): LO2 == %1.2f MHz", m_currentFreqHz / 1e6);
}

bool LO2_HMC704LP4E::SetupFalseLockTest() {
  SetRegister(0x10, 2);
  if (m_rf) m_rf->PauseMicroseconds(kFalseLockPauseUs);
  return true;
}

// The table puts 2 back into register 2, which the test set to 16. Without register files, LO2
// ends at the high park frequency even if the test began at the low one.
void LO2_HMC704LP4E::EndFalseLockTest() { Initialize(m_calibration); }

}  // namespace VYX_API
