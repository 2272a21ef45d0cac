/*
 * Switches the front end of the receiver by reading and writing one-bit register fields, and
 * powers up the whole signal path in one sequence. The Get and Set methods name a register word
 * and a field position; ReadField and WriteField resolve both through the register map that RF
 * control holds at that moment. The map is looked up at each access and not cached, so a map
 * installed later takes effect on the next call. InitializeProduct is different: it calls RF
 * control's own setters. The class keeps no state except its link to RF control.
 */
#include "devices/orlin/RFControlOrlin.h"

#include <cstdint>

#include "api/hardware/FieldDescriptor.h"
#include "api/hardware/RFControlBase.h"
#include "api/hardware/iTempSense.h"
#include "devices/orlin/cControlRegistersOrlin.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYXOrlin_API {

using VYX_API::cControlRegisters;
using VYX_API::FieldDescriptor;

// A virtual table and a pointer: 16 bytes in the 64-bit build, 8 in the 32-bit one.
static_assert(sizeof(RFControlOrlin) == (sizeof(void*) == 8 ? 16 : 8), "the product object's contract size");

namespace {

// Tests the mask before the arguments are evaluated or formatted.
template <class... Args>
void LogHw(const char* format, Args... args) {
  VYX_API::GlobalLogger& logger = VYX_API::GLOGGER();
  if (logger.isSetCurrentLogMask(VYX_API::LOG_HW)) logger.logMessage(VYX_API::LOG_HW, format, args...);
}

}  // namespace

// RF control is used later without a null test and is not owned, so it must outlive this object.
RFControlOrlin::RFControlOrlin(VYX_API::RFControlBase& rfControl) : RFControlProduct(rfControl) {}

RFControlOrlin::~RFControlOrlin() = default;

void RFControlOrlin::InitializeProduct() {
  // Keep the sequence: supply first, then path selection and amplifiers, LO1 with the first mixer,
  // LO2 with the second, the IF path, and the three lock enables last, when both oscillators are
  // already on.
  VYX_API::RFControlBase& rf = *m_rfControl;
  rf.Set5VEn(true);
  rf.SetIFPathSelect(true);
  rf.Set20dBAttenEnable(true);
  rf.SetPreampEnable(true);
  rf.SetMEAmpEnable(true);
  rf.SetFreqBandSelect(static_cast<std::uint8_t>(1));
  rf.SetLO1Power(true);
  rf.SetLO1OutEnable(true);
  rf.SetFirstMixerEnable(true);
  rf.SetLO2Enable(true);
  rf.SetSecondMixerEnable(true);
  rf.SetIFPathEnable(true);
  rf.SetLO2LockEn(true);
  rf.SetLO1LockEn(true);
  rf.SetRefClkLockEn(true);
}

void RFControlOrlin::SetRFSafeState() {}

double RFControlOrlin::ReadTemp() {
  VYX_API::iTempSense* sensor = m_rfControl->GetTempSensor();
  // A result of 0.0 can also be a real reading, so it does not prove that the sensor is absent.
  return sensor != nullptr ? sensor->ReadTemperature() : 0.0;
}

bool RFControlOrlin::LO1Locked(bool, bool) { return false; }

bool RFControlOrlin::LO1ClockLocked() { return false; }

bool RFControlOrlin::LO2Locked() { return false; }

bool RFControlOrlin::LO1VcoLocked() { return false; }

bool RFControlOrlin::GetLO2Enable() {
  // Logged before the access, so the call shows up even when no map is installed and no register
  // is read.
  LogHw("RFControlOrlin::GetLO2Enable");
  return ReadField(cControlRegistersOrlin::kIFPathRegister, cControlRegistersOrlin::kLO2EnableField);
}

void RFControlOrlin::SetLO2Enable(bool on) {
  LogHw("RFControlOrlin::SetLO2Enable(%d)", on ? 1 : 0);
  WriteField(cControlRegistersOrlin::kIFPathRegister, cControlRegistersOrlin::kLO2EnableField, on);
}

bool RFControlOrlin::GetMEAmpEnable() {
  return ReadField(cControlRegistersOrlin::kFrontEndRegister, cControlRegistersOrlin::kMEAmpEnableField);
}

void RFControlOrlin::SetMEAmpEnable(bool on) {
  // The ME amplifier's enable and select bits, the noise source and the preamplifier share this
  // register word, so each is addressed by its field descriptor.
  WriteField(cControlRegistersOrlin::kFrontEndRegister, cControlRegistersOrlin::kMEAmpEnableField, on);
}

bool RFControlOrlin::GetMEAmpSelect() {
  return ReadField(cControlRegistersOrlin::kFrontEndRegister, cControlRegistersOrlin::kMEAmpSelectField);
}

void RFControlOrlin::SetMEAmpSelect(bool on) {
  WriteField(cControlRegistersOrlin::kFrontEndRegister, cControlRegistersOrlin::kMEAmpSelectField, on);
}

bool RFControlOrlin::GetLFAmpEnable() {
  return ReadField(cControlRegistersOrlin::kLFPathRegister, cControlRegistersOrlin::kLFAmpEnableField);
}

void RFControlOrlin::SetLFAmpEnable(bool on) {
  WriteField(cControlRegistersOrlin::kLFPathRegister, cControlRegistersOrlin::kLFAmpEnableField, on);
}

bool RFControlOrlin::GetNrmSourceEnable() {
  return ReadField(cControlRegistersOrlin::kFrontEndRegister, cControlRegistersOrlin::kNrmSourceEnableField);
}

void RFControlOrlin::SetNrmSourceEnable(bool on) {
  // The bit is written before the pause, so the settling time counts from the source being on.
  // Switching off returns without a pause.
  WriteField(cControlRegistersOrlin::kFrontEndRegister, cControlRegistersOrlin::kNrmSourceEnableField, on);
  // The source needs this long to settle before a normalisation measures it.
  if (on) m_rfControl->SynchronizedSleep(kNrmSourceSettleMs);
}

std::uint32_t RFControlOrlin::GetDigitalPathDelaySamples() { return 0; }

void RFControlOrlin::SetPreampEnable(bool on) {
  WriteField(cControlRegistersOrlin::kFrontEndRegister, cControlRegistersOrlin::kPreampEnableField, on);
}

void RFControlOrlin::SetInputEnable(bool) {}

bool RFControlOrlin::GetInputEnable() { return true; }

bool RFControlOrlin::ReservedFalse() { return false; }

// False can mean a cleared bit, no map, a missing field or a failed read; callers cannot tell
// these apart.
bool RFControlOrlin::ReadField(int registerWord, int fieldPosition) {
  const cControlRegisters* map = m_rfControl->GetControlRegisters();
  if (map == nullptr) return false;
  const FieldDescriptor field = map->Field(fieldPosition);
  if (field.width == 0) return false;  // a field this series lacks: no read
  // Every field here is one bit: a failed read (all ones) is not "on".
  return m_rfControl->readRegisterField(static_cast<unsigned>(map->Word(registerWord)), &field) == 1u;
}

// Nothing is returned, so a caller that must know whether the switch exists has to read it back
// after writing true.
void RFControlOrlin::WriteField(int registerWord, int fieldPosition, bool on) {
  const cControlRegisters* map = m_rfControl->GetControlRegisters();
  if (map == nullptr) return;
  const FieldDescriptor field = map->Field(fieldPosition);
  if (field.width == 0) return;  // a field this series lacks: nothing to send
  m_rfControl->writeRegisterField(static_cast<unsigned>(map->Word(registerWord)), &field, on ? 1u : 0u);
}

}  // namespace VYXOrlin_API
