/*
 * Brings the front end to its power-on state, shuts it down, and answers lock and switch questions
 * through the register map that RF control holds. InitializeProduct should run first, because it
 * reads the board revision that later decides what is written. The lock checks with sticky flags
 * meet in LockedWithSticky; single switches go through ReadField and WriteField, which fetch the
 * map at each call and cope with its absence. Code that composes a raw register write tests for
 * the map itself, since Register and Mask answer 0 without one.
 */
#include "devices/bexel/hw/RFControlBexel.h"

#include <chrono>
#include <cstdint>

#include "api/hardware/FieldDescriptor.h"
#include "api/hardware/RFControlBase.h"
#include "api/hardware/RegisterMapWords.h"
#include "api/hardware/iADC.h"
#include "api/hardware/iLO.h"
#include "api/hardware/iTempSense.h"
#include "devices/bexel/hw/cControlRegistersBexel.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "platform/os/MessageBox.h"

namespace VYXBexel_API {

using VYX_API::cControlRegisters;
using VYX_API::FieldDescriptor;
using VYX_API::RegisterMapWords;
using Map = cControlRegistersBexel;

// The interface library allocates this size and constructs in place (a virtual table and
// pointers: 24 bytes in the 64-bit build, 12 in the 32-bit one).
static_assert(sizeof(RFControlBexel) == (sizeof(void*) == 8 ? 24 : 12), "the product object's contract size");

namespace {

// Tests the mask before the arguments are evaluated or formatted.
// Version notices go to the log and to the message hook; a library must not
// hold its client's connect on a dialog.
void Notice(const char* text) {
  VYX_API::LogIfSet(VYX_API::LOG_ERROR, "%s", text);
  vyx::os::showMessage("Error", text);
}

// Spins on the clock instead of sleeping, because a sleep of a few microseconds may last far
// longer than asked. The steady clock is not moved by changes of the system time. The calling
// thread keeps a core busy meanwhile, so use it for short waits.
void BusyWaitMicroseconds(unsigned microseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
  while (std::chrono::steady_clock::now() < until) {
  }
}

}  // namespace

// The RF control must outlive this object: the methods below use the pointer to it without a null
// test.
RFControlBexel::RFControlBexel(VYX_API::RFControlBase& rfControl) : RFControlProduct(rfControl) {}

RFControlBexel::~RFControlBexel() = default;

void RFControlBexel::InitializeProduct() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  const int fx3Version = rf.QueryFX3Version();
  // Kept in the member before any switch is set, as the branches below and SetMEAmpEnable depend
  // on it.
  m_boardRevision = rf.GetPCBRevision();
  const unsigned fpgaMajor = rf.GetFWMajorRev();
  const unsigned fpgaMinor = rf.GetFWMinorRev();
  if (fx3Version < kMinFX3Version) Notice("Incorrect USB/FX3 connection, or bad FX3 version");
  // The minor number counts only when the major one equals the minimum: 3.119 and 2.200 bring the
  // notice, 3.120 and 4.0 do not. A notice does not stop the initialization.
  if (rf.ReadScratchPadU16(kFpgaCheckWord) == 1 &&
      (fpgaMajor < kMinFPGAMajor || (fpgaMajor == kMinFPGAMajor && fpgaMinor < kMinFPGAMinor))) {
    Notice("Proper VYXBexel/Cazmir operation requires upgrade to FPGA version 3.120 or later");
  }
  VYX_API::LogIfSet(VYX_API::LOG_INFO_ALL, "FPGA: V%d.%d   Board: V%d", static_cast<int>(fpgaMajor),
                    static_cast<int>(fpgaMinor), static_cast<int>(m_boardRevision));

  // The transaction stays open until the end of the method, so add no early return in between;
  // each path has to reach closeTransaction.
  rf.openTransaction();
  rf.SetInputSwitchSelect(true);
  rf.SetBridgeSwitchSelect(true);
  rf.SetPRBSEnable(false);
  rf.SetNrmSourceEnable(false);
  rf.SetPreampEnable(false);
  rf.SetPreampSelect(false);
  // Revision 6 is also the limit in SetMEAmpEnable, which from there on writes "on" whatever is
  // asked. Change both together.
  if (m_boardRevision < 6) {
    rf.SetMEAmpEnable(false);
    rf.SetMEAmpSelect(true);
  } else {
    rf.SetTGCrossover(false);
    rf.SetMEAmpEnable(true);
    rf.SetHBAmpEnable(true);
  }
  rf.SetIFAmpEnable(true);
  rf.SetIFAmp3Enable(true);
  rf.SetNarrowIFFilterInputSelectNarrow(false);
  rf.SetNarrowIFFilterOutputSelectWide(true);
  if (m_boardRevision >= 3) rf.SetLO2Enable(true);
  rf.SetLO2LockEn(true);
  rf.SetLO1LockEn(true);
  rf.SetRefClkLockEn(true);
  rf.SetTGLockEn(false);
  if (rf.GetLOArchitecture() == 1) rf.SetLO1ClockLockEn(true);
  rf.SetHighIFEnable(true);
  rf.SetLowIFEnable(false);
  rf.SetLO2HighFreqPowerEnable(true);
  rf.SetLO2LowFreqPowerEnable(false);
  rf.SetLO1SynthEnable(true);
  // The value is in microseconds: 50 ms between enabling the LO1 synthesizer and the converter
  // write.
  rf.PauseMicroseconds(50000);
  // Without a map both the address and the mask would be 0, hence the test. The clear alias is
  // combined with the register's address and the data is the field's mask, so no read of the
  // register comes first. SetRFSafeState sends the same mask through the set alias.
  if (const cControlRegisters* map = rf.GetControlRegisters()) {
    rf.writeRegister(Register(Map::kConverterRegister) | static_cast<unsigned>(map->Word(RegisterMapWords::kClearAlias)),
                     Mask(Map::kConverterBit5Field));
  }
  rf.SetMFCHighBandPath(false);
  rf.SetInternalReferenceOut(false);
  if (VYX_API::iADC* adc = rf.GetIFADC()) {
    adc->SetOutputMode();
  } else {
    VYX_API::LogIfSet(VYX_API::LOG_HW, "RFControlBexel::InitializeProduct: no IF ADC, output mode not set");
  }
  if (m_boardRevision >= 7) rf.SetNarrowTGLoopBWFilterEnable(false);
  if (rf.IsMFCPresent()) {
    rf.SetMFCHighBandPath(false);
    if (rf.IsMFC18GHzModule()) {
      PowerOn18GHzModule();
    } else {
      PowerOnModule();
    }
    // Both start-up words go to the same register, one after the other, and only after the
    // module's power-on has run.
    if (const cControlRegisters* map = rf.GetControlRegisters()) {
      const unsigned control = Register(Map::kMfcInterfaceControl);
      rf.writeRegister(control, static_cast<unsigned>(map->Word(Map::kMfcStartupWord1)));
      rf.writeRegister(control, static_cast<unsigned>(map->Word(Map::kMfcStartupWord2)));
    }
  }
  rf.closeTransaction();
}

// Puts the module's attenuator and control registers into a defined state before raising the first
// supply line, then raises the other lines one by one with pauses between groups. A full run asks
// for 50 + 50 + 100 + 1 + 50 = 251 ms of pauses. The order of lines and pauses is the power-up
// sequence, so do not regroup it.
bool RFControlBexel::PowerOn18GHzModule() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  // Done on each call here; PowerOnModule asks the scratch-pad word first.
  rf.SetMFC10dBEnable(true, false);
  if (rf.GetControlRegisters() != nullptr) {
    rf.writeRegister(Register(RegisterMapWords::kMfcPowerControl), 0);
    rf.writeRegister(Register(RegisterMapWords::kMfcRFAttenuator), 31);
    rf.writeRegister(Register(RegisterMapWords::kMfcSwitchControl), 0);
    rf.writeRegister(Register(RegisterMapWords::kMfcLO1PathControl), 0);
    rf.writeRegister(Register(RegisterMapWords::kMfcMidEngineControl), 0);
    rf.writeRegister(Register(RegisterMapWords::kMfcPreselectorControl), 0);
  }
  rf.SetControlLine(1059, 1);
  rf.PauseMicroseconds(50000);
  // Start at 0, so a line whose status is not delivered counts as no fault.
  unsigned loBad = 0;
  unsigned rfBad = 0;
  rf.GetControlLine(kLoSupplyFaultLine, &loBad);
  rf.GetControlLine(kRfSupplyFaultLine, &rfBad);
  // Checked before any further line is raised. On a fault the rest of the sequence is skipped and
  // the scratch-pad word is not written by this call.
  if (loBad != 0 || rfBad != 0) {
    VYX_API::LogIfSet(VYX_API::LOG_ERROR, "18GHz board power-on error, -3.3VLO_BAD: %d,  -3.3VRF_BAD: %d",
                      static_cast<int>(loBad), static_cast<int>(rfBad));
    return false;
  }
  rf.SetControlLine(1060, 1);
  rf.PauseMicroseconds(50000);
  rf.SetControlLine(1058, 1);
  rf.PauseMicroseconds(100000);
  rf.SetControlLine(1006, 1);
  rf.SetControlLine(1001, 1);
  rf.SetControlLine(1002, 1);
  rf.PauseMicroseconds(1000);
  rf.SetControlLine(1005, 1);
  rf.PauseMicroseconds(50000);
  rf.SetControlLine(1004, 1);
  // Written last, so this method marks the module as powered only after the whole sequence.
  rf.WriteScratchPadU16(kModulePoweredWord, 1);
  return true;
}

bool RFControlBexel::PowerOnModule() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  rf.SetMFCPowerSuppliesEnable(true);
  rf.SetMFC20dBThruPreampPath(1);
  // The word must be read before the next line sets it to 1; the other way round the attenuator
  // would never be put in. On a later connect, with the word still 1, the attenuator is left as it
  // stands.
  if (rf.ReadScratchPadU16(kModulePoweredWord) == 0) rf.SetMFC10dBEnable(true, false);
  rf.WriteScratchPadU16(kModulePoweredWord, 1);
  return true;
}

// Switches off the 28 V supply first, then amplifiers, sources and paths, and last the IF and LO2
// power and the TG. It opens no transaction of its own.
void RFControlBexel::SetRFSafeState() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  rf.Set28VoltPowerEnable(false);
  SetLFAmpEnable(false);
  rf.SetHBAmpEnable(false);
  rf.SetPreampEnable(false);
  SetNrmSourceEnable(false);
  rf.Set20dBAttenEnable(false);
  rf.SetLFPathEnable(false);
  // The option keeps LO2 enabled through this step. Switching off only writes the field; the
  // reprogramming in SetLO2Enable belongs to switching on.
  if (!VYX_API::GLOGGER().isSetCurrentOptionMask(VYX_API::OPT_BYPASS_LO2_POWERDOWN)) SetLO2Enable(false);
  rf.SetHighIFEnable(false);
  rf.SetLowIFEnable(false);
  // The counterpart of the clear-alias write in InitializeProduct: same register and mask, but the
  // bit is set.
  if (const cControlRegisters* map = rf.GetControlRegisters()) {
    rf.writeRegister(Register(Map::kConverterRegister) | static_cast<unsigned>(map->Word(RegisterMapWords::kSetAlias)),
                     Mask(Map::kConverterBit5Field));
  }
  rf.SetLO2LowFreqPowerEnable(false);
  rf.SetIFAmp3Enable(false);
  rf.SetLO2HighFreqPowerEnable(false);
  rf.SetIFAmpEnable(false);
  rf.SetTGEnable(false);
}

double RFControlBexel::ReadTemp() {
  VYX_API::iTempSense* sensor = m_rfControl->GetTempSensor();
  if (sensor == nullptr) {
    VYX_API::LogIfSet(VYX_API::LOG_HW, "RFControlBexel::ReadTemp: no temperature sensor");
    // A caller cannot tell this from a sensor that really reads 0 degrees; only the log shows the
    // difference.
    return 0.0;
  }
  return sensor->ReadTemperature();
}

// Despite the name LO2 has to be locked too. With architecture 2 the VCO lock bit stands in for
// the LO1 bit, while the sticky flags stay those of LO1 and LO2. With architecture 2 and checkTg
// set, for instance, the VCO, LO2 and TG bits must be set and the sticky flags of LO1, LO2 and TG
// clear. The wait time is that of the LO1 synthesizer alone.
bool RFControlBexel::LO1Locked(bool checkTg, bool checkLo1Clock) {
  VYX_API::RFControlBase& rf = *m_rfControl;
  const int architecture = rf.GetLOArchitecture();
  // The clock synthesizer is checked with architecture 1 only; for others the request is dropped,
  // not answered with false.
  if (architecture != 1) checkLo1Clock = false;
  std::uint32_t required = Mask(RegisterMapWords::kLO2LockedField);
  required |= Mask(architecture == 2 ? RegisterMapWords::kLO1VcoLockedField : RegisterMapWords::kLO1LockedField);
  if (checkLo1Clock) required |= Mask(RegisterMapWords::kLO1ClockLockedField);
  if (checkTg) required |= Mask(RegisterMapWords::kTGLockedField);
  std::uint32_t sticky = Mask(RegisterMapWords::kLO1LockedStickyField) | Mask(RegisterMapWords::kLO2LockedStickyField);
  if (checkLo1Clock) sticky |= Mask(RegisterMapWords::kLO1ClockLockedStickyField);
  if (checkTg) sticky |= Mask(RegisterMapWords::kTGLockedStickyField);
  return LockedWithSticky(required, sticky, rf.GetLO1(), "LO1");
}

bool RFControlBexel::LO1ClockLocked() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  // Other architectures count as locked without a register read, so callers need not ask for the
  // architecture.
  if (rf.GetLOArchitecture() != 1) return true;
  return LockedWithSticky(Mask(RegisterMapWords::kLO1ClockLockedField),
                          Mask(RegisterMapWords::kLO1ClockLockedStickyField), rf.GetLO1ClockSynth(),
                          "LO1 clock synthesizer");
}

bool RFControlBexel::LO2Locked() {
  return LockedWithSticky(Mask(RegisterMapWords::kLO2LockedField), Mask(RegisterMapWords::kLO2LockedStickyField),
                          m_rfControl->GetLO2(), "LO2");
}

bool RFControlBexel::LockedWithSticky(std::uint32_t required, std::uint32_t sticky, VYX_API::iLO* synth,
                                      const char* synthName) {
  VYX_API::RFControlBase& rf = *m_rfControl;
  // Needed for a correct answer, not just against a null pointer: without a map the masks are 0,
  // and both tests below would pass and report a lock.
  if (rf.GetControlRegisters() == nullptr) return false;
  const unsigned status = Register(RegisterMapWords::kLockStatus);
  // Every required bit must be set: with required 0x5 and a status of 0x4 the result is 0x4, so
  // not locked. This fails at once, without the wait.
  if ((rf.readRegister(status) & required) != required) return false;
  unsigned waitUs = 0;
  if (synth != nullptr) {
    waitUs = synth->GetLockWaitTime();
  } else {
    VYX_API::LogIfSet(VYX_API::LOG_HW, "RFControlBexel: no %s synthesizer, no lock wait", synthName);
  }
  // With no synthesizer or a wait time of 0 the sticky flags are not looked at, and the first read
  // alone decides.
  if (waitUs == 0) return true;
  BusyWaitMicroseconds(waitUs);
  // The sense is reversed here: a set sticky flag means that lock was lost, so all of them must be
  // 0. The register is read again because the first value predates the wait.
  return (rf.readRegister(status) & sticky) == 0;
}

bool RFControlBexel::LO1VcoLocked() {
  return ReadField(RegisterMapWords::kLockStatus, RegisterMapWords::kLO1VcoLockedField) == 1u;
}

bool RFControlBexel::GetLO2Enable() {
  VYX_API::LogIfSet(VYX_API::LOG_HW, "RFControlBexel::GetLO2Enable");
  return ReadField(Map::kConverterRegister, Map::kLO2EnableField) == 1u;
}

void RFControlBexel::SetLO2Enable(bool on) {
  VYX_API::LogIfSet(VYX_API::LOG_HW, "RFControlBexel::SetLO2Enable(%d)", on ? 1 : 0);
  WriteField(Map::kConverterRegister, Map::kLO2EnableField, on ? 1u : 0u);
  if (!on) return;
  // Order matters: the field is switched on, then the pause of 20 ms is requested, and only then
  // is the synthesizer programmed.
  m_rfControl->WriteScratchPadU16(kInstrumentPauseWord, kLO2EnablePauseUs);
  if (VYX_API::iLO* lo2 = m_rfControl->GetLO2()) {
    // Programs the synthesizer's default frequency again, with the calibration
    // context RF control gave it.
    lo2->Initialize(lo2->CalibrationContext());
  } else {
    VYX_API::LogIfSet(VYX_API::LOG_HW, "RFControlBexel::SetLO2Enable: no LO2 synthesizer to initialise");
  }
}

bool RFControlBexel::GetMEAmpEnable() { return ReadField(Map::kFrontEndRegister, Map::kMEAmpEnableField) == 1u; }

void RFControlBexel::SetMEAmpEnable(bool on) {
  // From revision 6 a request for "off" still writes 1. Before InitializeProduct has run the
  // revision is 0, and the request is written as given.
  WriteField(Map::kFrontEndRegister, Map::kMEAmpEnableField, (on || m_boardRevision >= 6) ? 1u : 0u);
}

bool RFControlBexel::GetMEAmpSelect() { return ReadField(Map::kPathSwitchRegister, Map::kMEAmpSelectField) == 1u; }

void RFControlBexel::SetMEAmpSelect(bool on) { WriteField(Map::kPathSwitchRegister, Map::kMEAmpSelectField, on ? 1u : 0u); }

bool RFControlBexel::GetLFAmpEnable() { return ReadField(Map::kLFPathRegister, Map::kLFAmpEnableField) == 1u; }

void RFControlBexel::SetLFAmpEnable(bool on) { WriteField(Map::kLFPathRegister, Map::kLFAmpEnableField, on ? 1u : 0u); }

bool RFControlBexel::GetNrmSourceEnable() {
  // ReadField answers 0 without a map, which in this active-low field would mean "on"; the test
  // makes the answer "off".
  if (m_rfControl->GetControlRegisters() == nullptr) return false;
  return ReadField(Map::kFrontEndRegister, Map::kNrmSourceEnableField) == 0u;
}

void RFControlBexel::SetNrmSourceEnable(bool on) {
  // Inverted for the active-low field: on writes 0, off writes 1. Only switching on is followed by
  // the synchronized sleep.
  WriteField(Map::kFrontEndRegister, Map::kNrmSourceEnableField, on ? 0u : 1u);
  if (on) m_rfControl->SynchronizedSleep(5);
}

std::uint32_t RFControlBexel::GetDigitalPathDelaySamples() {
  VYX_API::LogIfSet(VYX_API::LOG_HW, "RFControlBexel::GetDigitalPathDelaySamples");
  return ReadField(Map::kDigitalPathRegister, Map::kDigitalPathDelaySamplesField);
}

void RFControlBexel::SetPreampEnable(bool on) {
  VYX_API::RFControlBase& rf = *m_rfControl;
  WriteField(Map::kFrontEndRegister, Map::kPreampEnableField, on ? 1u : 0u);
  // With a module present its own preamplifier field is written to the same state as the front
  // end's. The field is the same for all modules, but the 18 GHz type has it in a different
  // register.
  if (!rf.IsMFCPresent()) return;
  WriteField(rf.IsMFC18GHzModule() ? Map::kMfcPowerControl : Map::kMfcPowerControlAlt, Map::kMFCPreampEnableField,
             on ? 1u : 0u);
}

// The noise source is disabled and the bridge switch released before the input switch moves. These
// steps are the same for on and off; only the last depends on the argument, and it is the one
// GetInputEnable reads back.
void RFControlBexel::SetInputEnable(bool on) {
  VYX_API::RFControlBase& rf = *m_rfControl;
  rf.SetNrmSourceEnable(false);
  rf.SetNrmSourceSelect(true);
  rf.SetBridgeSwitchSelect(false);
  rf.SetInputSwitchSelect(on);
}

bool RFControlBexel::GetInputEnable() { return m_rfControl->GetInputSwitchSelect(); }

bool RFControlBexel::ReservedFalse() { return false; }

// The 0 given without a map or field looks like a field that holds 0, so the getters comparing
// with 1 answer "off" or "not locked" in that case.
std::uint32_t RFControlBexel::ReadField(int registerWord, int fieldPosition) {
  const cControlRegisters* map = m_rfControl->GetControlRegisters();
  if (map == nullptr) return 0;
  const FieldDescriptor field = map->Field(fieldPosition);
  if (field.width == 0) return 0;  // a field this series lacks: no read
  return m_rfControl->readRegisterField(static_cast<unsigned>(map->Word(registerWord)), &field);
}

void RFControlBexel::WriteField(int registerWord, int fieldPosition, std::uint32_t value) {
  const cControlRegisters* map = m_rfControl->GetControlRegisters();
  if (map == nullptr) return;
  const FieldDescriptor field = map->Field(fieldPosition);
  // Returns silently, so callers can write a field without asking whether the series has it.
  if (field.width == 0) return;  // a field this series lacks: nothing to send
  m_rfControl->writeRegisterField(static_cast<unsigned>(map->Word(registerWord)), &field, value);
}

std::uint32_t RFControlBexel::Mask(int fieldPosition) {
  const cControlRegisters* map = m_rfControl->GetControlRegisters();
  return map != nullptr ? map->BitFieldMask(fieldPosition) : 0u;
}

// 0 stands for "no map" here, not for an address to use; test GetControlRegisters before passing
// the result to a raw read or write.
unsigned RFControlBexel::Register(int registerWord) {
  const cControlRegisters* map = m_rfControl->GetControlRegisters();
  return map != nullptr ? static_cast<unsigned>(map->Word(registerWord)) : 0u;
}

}  // namespace VYXBexel_API
