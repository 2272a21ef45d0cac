/*
 * Lets a test stand in for the hardware behind RFControlBase: the test sets public members to
 * choose the answers, runs code against the base interface, then inspects the recorded lists and
 * maps. The inline overrides read those members at the moment of the call, so an answer may be
 * changed between two calls. Named accessors meet in one map keyed by the setter's name, which
 * setters, getters and PresetAccessor share. Register writes are held as pending while a
 * transaction is open and are listed as sent once they leave. Scratch-pad words have their own
 * stores and queue, apart from the registers.
 */
#pragma once
// Recording stand-in for the RF control of the interface library, for tests of
// the device libraries and of the interface library's own users of
// RFControlBase. It keeps a register file, records every register and field
// write (with the transaction each went out in), scratch-pad words, control
// lines, pauses and every named accessor call, and answers reads from what was
// written (or from values a test presets). Capability answers and chip objects
// are plain public members. Not thread-safe: one test thread drives it.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "api/hardware/RFControlBase.h"
#include "api/tests/support/FakeJournal.h"

namespace VYX_API::test {

// The class declares no constructor or destructor. A default-constructed object therefore starts
// from the member initialisers below, and the raw pointers put into it are not deleted with it.
// Whoever sets a chip object, the control registers or the journal keeps ownership and must keep
// it alive while the code under test can still reach it.
class FakeRFControl : public RFControlBase {
 public:
  // The same type serves the pending list, the packets in transactions and sentWrites, so an entry
  // can go from one to another without conversion.
  struct RegisterWrite {
    std::uint32_t address;
    std::uint32_t value;
  };
  struct FieldWrite {
    std::uint32_t reg;
    // Held by value, although writeRegisterField receives a pointer, so the record stays readable
    // after the caller's descriptor has gone out of scope.
    FieldDescriptor field;
    std::uint32_t value;
  };
  // One shape covers all four scratch-pad write methods: isDouble separates the double form from
  // the 16-bit form, and queued separates the Queue variants from the direct ones. A queued 16-bit
  // write of 500 to word 7 fits as {7, 500.0, false, true}.
  struct ScratchPadWrite {
    unsigned id;
    // A double represents every 32-bit integer exactly, so integer words lose nothing by being
    // stored here.
    double value;
    bool isDouble;
    bool queued;
  };
  struct ControlLineWrite {
    unsigned line;
    unsigned state;
  };
  // All three timing calls share one list, so a test can check their relative order, for example
  // that the timer was reset before a synchronized sleep.
  enum class PauseKind { Microseconds, SynchronizedSleepMs, ResetSyncTimer };
  struct Pause {
    PauseKind kind;
    // The unit depends on kind: 5 is five microseconds for Microseconds but five milliseconds for
    // SynchronizedSleepMs. ResetSyncTimer takes no argument, so the number carries no duration
    // there.
    unsigned amount;
  };
  struct AccessorCall {
    std::string name;
    // Every argument type is reduced to double: a bool becomes 0 or 1, and path numbers, codes and
    // attenuations in dB keep their value. Compare switches with 1.0 or 0.0.
    double value;
  };
  struct SpiBulkWrite {
    std::uint8_t deviceId;
    std::uint16_t chipSelectMask;
    // An owned vector, so the record does not depend on the caller's buffer, which
    // spiWriteRegisters only takes by reference.
    std::vector<std::uint32_t> words;
  };

  // Capability answers.
  int platformType = 1;
  std::uint8_t pcbRevision = 0;
  int fx3Version = 0;
  // The FPGA firmware revision (major.minor) the revision queries answer.
  unsigned fwMajorRev = 0;
  // Major and minor are separate integers, not a decimal fraction: revision 2.10 is major 2, minor
  // 10, and ranks above 2.9.
  unsigned fwMinorRev = 0;
  bool mfcPresent = false;
  // Independent of mfcPresent and mfcBoardRevision: setting one leaves the others as they were, so
  // a test has to choose a consistent combination itself.
  bool mfc18GHzModule = false;
  MfcBoardRevision mfcBoardRevision = MfcBoardRevision_Unknown;
  bool is3GHzBoard = false;  // the board-identity bit (set: the front end goes above 3 GHz)
  bool tgPresent = false;
  int digitalPathDelaySamples = 0;
  // Slot 19: the firmware mailbox flag 238 (set with 246: bulk SPI writes).
  bool firmwareFlag238 = false;
  // What each read of the reference-clock sticky flag answers (true: lost
  // since the last read); false when unset.
  std::function<bool()> refClkSticky;
  // What each LO1 (the one-bit form), LO2 and LO1-clock lock query answers;
  // false when unset.
  std::function<bool()> lo1Locked;
  // The callable runs anew on each query, so it can model a lock that takes time. With [n = 0]()
  // mutable { return ++n >= 3; } the first two queries answer false and the third and later ones
  // true.
  std::function<bool()> lo2Locked;
  std::function<bool()> lo1ClockLocked;
  int loArchitecture = -1;
  double temperatureC = 0.0;
  // The result and the mask are plain preset answers. The inline lock queries below do not update
  // them, so a test of a failed wait sets both by hand.
  bool lastLockWaitResult = true;
  std::uint16_t lastLockWaitMask = 0;
  // Null until a test sets it, and GetControlRegisters hands that null straight on. Code that
  // dereferences the result needs a real object here first.
  cControlRegisters* controlRegisters = nullptr;
  // A vector rather than a set, so it has room for repeated families and for the order in which
  // they came.
  std::vector<unsigned> initializedFamilies;

  // Chip objects handed out by the getters (null unless a test sets them).
  iADC* ifADC = nullptr;
  // Zero-based, while the getters count from one: entry 0 answers GetMonitorADC1 and entry 4
  // answers GetMonitorADC5.
  iADC* monitorADC[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  iTempSense* tempSensor = nullptr;
  iTempSense* tempSensor2 = nullptr;
  iDAC* refOscDAC = nullptr;
  iDAC* auxDAC1 = nullptr;
  iDAC* auxDAC2 = nullptr;
  // Each oscillator getter has its own pointer with no fallback between them: setting lo1 leaves
  // GetLO1ClockSynth and GetLO1Pll answering null.
  iLO* lo1 = nullptr;
  iLO* lo1ClockSynth = nullptr;
  iLO* lo1Pll = nullptr;
  iLO* lo2 = nullptr;
  iLO* tgLO = nullptr;
  iGain* ifGain = nullptr;
  iGain* lfGain = nullptr;
  iAttenuator* ifAttenuator = nullptr;
  iAttenuator* rfAttenuator = nullptr;
  iAttenuator* rfAttenuator2 = nullptr;
  iAttenuator* stepAttenuator = nullptr;
  iVoltSense* voltageMonitor = nullptr;
  iCGen* clockGenerator = nullptr;
  iLO* externalSigGen = nullptr;

  // What was done, in order.
  std::vector<RegisterWrite> sentWrites;                  // every write that left, in order
  // Keeps the packet boundaries that sentWrites flattens. Two packets of two and three writes make
  // two entries here but five in sentWrites.
  std::vector<std::vector<RegisterWrite>> transactions;   // the packets closed by closeTransaction
  std::vector<FieldWrite> fieldWrites;
  std::vector<SpiBulkWrite> spiBulkWrites;
  std::vector<ScratchPadWrite> scratchPadWrites;
  std::vector<ControlLineWrite> controlLineWrites;
  std::vector<Pause> pauses;
  // The full history, whereas the accessor map keeps just the latest value per name.
  // PresetAccessor changes only the map, so a preset does not show up here as a call.
  std::vector<AccessorCall> accessorCalls;
  // When set, every named setter call also goes in as "Name(value)" (value %g).
  FakeJournal* journal = nullptr;
  std::vector<std::uint16_t> frameDescriptors;
  // Only a count: no list keeps the contents of a dropped packet. A test that cares how many
  // writes were in it must ask PendingWrites before the discard.
  int discardedTransactions = 0;

  // The register file (address -> 16-bit value) and the control lines.
  std::map<std::uint32_t, std::uint32_t> registers;
  // A map iterates by line number, not by time. Use controlLineWrites to check the order in which
  // lines were changed.
  std::map<unsigned, unsigned> controlLines;

  // Worth asserting false at the end of a test, to catch an openTransaction with no matching
  // closeTransaction or discardTransaction.
  bool TransactionOpen() const { return m_transactionOpen; }
  // Zero does not prove that no transaction is open, since an open one may hold no writes yet. Ask
  // TransactionOpen for that.
  std::size_t PendingWrites() const { return m_pending.size(); }
  // Last value given to a named setter, or fallback when it was never called.
  double AccessorValue(const std::string& setter, double fallback) const;
  // Presets the value a named getter answers (as if its setter had run).
  void PresetAccessor(const std::string& setter, double value) { m_accessors[setter] = value; }
  // Number of calls of one named accessor.
  std::size_t AccessorCallCount(const std::string& name) const;
  // ReadScratchPadU16 forwards here, so the test and the code under test get the same answer for a
  // word. ScratchPadDouble plays the same part for the double form.
  std::uint16_t ScratchPadU16(unsigned id) const;
  double ScratchPadDouble(unsigned id) const;

  // Register layer.
  void InitializeFamily(unsigned family) override;
  int GetPlatformType() override { return platformType; }
  std::uint8_t GetPCBRevision() override { return pcbRevision; }
  int GetFX3Version() override { return fx3Version; }
  unsigned GetFWMajorRev() override { return fwMajorRev; }
  unsigned GetFWMinorRev() override { return fwMinorRev; }
  bool IsMFCPresent() override { return mfcPresent; }
  bool IsMFC18GHzModule() override { return mfc18GHzModule; }
  MfcBoardRevision GetMFCBoardRevision() override { return mfcBoardRevision; }
  bool Is3GHzBoard() override { return is3GHzBoard; }
  bool IsTGPresent() override { return tgPresent; }
  int GetDigitalPathDelaySamples() override { return digitalPathDelaySamples; }
  // The fake keeps no latch of its own. To model a flag that clears on reading, the callable must
  // do the clearing: one that returns true once and false afterwards reports a single loss. The
  // emptiness test is needed because calling an unset std::function throws std::bad_function_call.
  bool RefClkLockedSticky() override { return refClkSticky ? refClkSticky() : false; }
  using RFControlBase::LO1Locked;
  // Overriding this form alone would hide the base's other LO1Locked overloads from callers that
  // hold a FakeRFControl. The using-declaration above keeps them visible.
  bool LO1Locked() override { return lo1Locked ? lo1Locked() : false; }
  bool LO2Locked() override { return lo2Locked ? lo2Locked() : false; }
  bool LO1ClockLocked() override { return lo1ClockLocked ? lo1ClockLocked() : false; }
  int GetLOArchitecture() override { return loArchitecture; }
  bool IsFirmwareFlag238Set() override { return firmwareFlag238; }
  bool GetLastLockWaitResult() override { return lastLockWaitResult; }
  std::uint16_t GetLastLockWaitMask() override { return lastLockWaitMask; }
  ReturnStatus GetControlLine(unsigned line, unsigned* state) override;
  // The arrays run in parallel: states[i] belongs to lines[i], so both need room for count
  // elements.
  ReturnStatus GetControlLines(const unsigned* lines, unsigned* states, unsigned count) override;
  ReturnStatus SetControlLine(unsigned line, unsigned state) override;
  ReturnStatus SetControlLines(const unsigned* lines, const unsigned* states, unsigned count) override;
  void PauseMicroseconds(unsigned microseconds) override;
  void ResetSyncTimer() override;
  void SynchronizedSleep(unsigned milliseconds) override;
  void SetFrameDescriptor(std::uint16_t descriptor) override;
  cControlRegisters* GetControlRegisters() override { return controlRegisters; }
  void openTransaction() override;
  void closeTransaction() override;
  void discardTransaction() override;
  std::uint32_t readRegister(unsigned address) override;
  bool readRegisters(RegisterEntry* entries, std::int32_t count, bool keepPendingWrites) override;
  void writeRegister(unsigned address, unsigned value) override;
  std::uint32_t readRegisterField(unsigned reg, const FieldDescriptor* field) override;
  void writeRegisterField(unsigned reg, const FieldDescriptor* field, unsigned value) override;
  void spiWriteRegisters(std::uint8_t deviceId, std::uint16_t chipSelectMask,
                         const std::vector<std::uint32_t>& words) override;
  void WriteScratchPadDouble(unsigned id, double value) override;
  double ReadScratchPadDouble(unsigned id) override { return ScratchPadDouble(id); }
  void WriteScratchPadU16(unsigned id, unsigned value) override;
  std::uint16_t ReadScratchPadU16(unsigned id) override { return ScratchPadU16(id); }
  void WriteScratchPadDoubleQueue(unsigned id, double value) override;
  void WriteScratchPadU16Queue(unsigned id, unsigned value) override;
  void ClearScratchPadQueue() override;
  void CommitScratchPadQueue() override;
  // Bypasses the register file and the write records. The full 32-bit value is kept for
  // ReadTestRegister, and a check on sentWrites will not see this call.
  void WriteTestRegister(unsigned value) override { m_testRegister = value; }
  std::uint32_t ReadTestRegister() override { return m_testRegister; }
  // Answers temperatureC whatever tempSensor and tempSensor2 point to, so a test that fakes a
  // sensor chip as well must keep the two in agreement.
  double ReadTemp() override { return temperatureC; }

  // Chip getters.
  iADC* GetIFADC() override { return ifADC; }
  iADC* GetMonitorADC1() override { return monitorADC[0]; }
  iADC* GetMonitorADC2() override { return monitorADC[1]; }
  iADC* GetMonitorADC3() override { return monitorADC[2]; }
  iADC* GetMonitorADC4() override { return monitorADC[3]; }
  iADC* GetMonitorADC5() override { return monitorADC[4]; }
  iTempSense* GetTempSensor() override { return tempSensor; }
  iTempSense* GetTempSensor2() override { return tempSensor2; }
  iDAC* GetRefOscDAC() override { return refOscDAC; }
  iDAC* GetAuxDAC1() override { return auxDAC1; }
  iDAC* GetAuxDAC2() override { return auxDAC2; }
  iLO* GetLO1() override { return lo1; }
  iLO* GetLO1ClockSynth() override { return lo1ClockSynth; }
  iLO* GetLO1Pll() override { return lo1Pll; }
  iLO* GetLO2() override { return lo2; }
  iLO* GetTGLO() override { return tgLO; }
  iGain* GetIFGain() override { return ifGain; }
  iGain* GetLFGain() override { return lfGain; }
  iAttenuator* GetIFAttenuator() override { return ifAttenuator; }
  iAttenuator* GetRFAttenuator() override { return rfAttenuator; }
  iAttenuator* GetRFAttenuator2() override { return rfAttenuator2; }
  iAttenuator* GetStepAttenuator() override { return stepAttenuator; }
  iVoltSense* GetVoltageMonitor() override { return voltageMonitor; }
  iCGen* GetClockGenerator() override { return clockGenerator; }
  iLO* GetExternalSigGen() override { return externalSigGen; }

  // Named accessors: setters record (name, value), getters answer the last value set.
  void SetExtRefSelect(bool enable) override;
  bool GetExtRefSelect() override;
  void SetTGLockEn(bool enable) override;
  bool GetTGLockEn() override;
  void SetLO2LockEn(bool enable) override;
  bool GetLO2LockEn() override;
  void SetLO1LockEn(bool enable) override;
  bool GetLO1LockEn() override;
  void SetLO1ClockLockEn(bool enable) override;
  bool GetLO1ClockLockEn() override;
  void SetRefClkLockEn(bool enable) override;
  bool GetRefClkLockEn() override;
  // This class declares no getter beside it, so a test checks the setting through AccessorValue or
  // accessorCalls.
  void SetLO1ClockEnable(bool enable) override;
  void SetReferenceCountStart(bool enable) override;
  bool GetReferenceCountStart() override;
  void SetReferenceCountEnable(bool enable) override;
  bool GetReferenceCountEnable() override;
  void Set28VoltOutputEnable(bool enable) override;
  bool Get28VoltOutputEnable() override;
  void Set28VoltPowerEnable(bool enable) override;
  bool Get28VoltPowerEnable() override;
  void SetLFAmpEnable(bool enable) override;
  bool GetLFAmpEnable() override;
  void SetHBAmpEnable(bool enable) override;
  bool GetHBAmpEnable() override;
  void SetMEAmpEnable(bool enable) override;
  bool GetMEAmpEnable() override;
  void SetPreampEnable(bool enable) override;
  bool GetPreampEnable() override;
  void SetInputEnable(bool enable) override;
  bool GetInputEnable() override;
  void SetPreampSelect(bool enable) override;
  bool GetPreampSelect() override;
  void SetNrmSourceSelect(bool enable) override;
  bool GetNrmSourceSelect() override;
  void SetNrmSourceEnable(bool enable) override;
  bool GetNrmSourceEnable() override;
  void Set20dBAttenSelect(bool enable) override;
  bool Get20dBAttenSelect() override;
  void Set20dBAttenEnable(bool enable) override;
  bool Get20dBAttenEnable() override;
  void Set5VEn(bool enable) override;
  bool Get5VEn() override;
  void Set3_3VEn(bool enable) override;
  bool Get3_3VEn() override;
  void SetLFPathPowerUp(bool enable) override;
  bool GetLFPathPowerUp() override;
  void SetLFPathEnable(bool enable) override;
  bool GetLFPathEnable() override;
  void ClearMFCBandActive() override;
  void SetFreqBandSelect(std::int32_t band) override;
  // Overload choice follows the argument's type: a plain int literal takes the signed form and a
  // std::uint8_t variable takes this one. An unsigned int argument converts equally well to both
  // and does not compile without a cast.
  void SetFreqBandSelect(std::uint8_t band) override;
  unsigned GetFreqBandSelect() override;
  // Inverted sense despite the parameter's name: passing true sets the disable, so a recorded 1
  // means the reference is requested off. SetPRBSOutputDisable and SetLO1Clock2Disable read the
  // same way.
  void SetDisableRefToLO1(bool enable) override;
  bool GetDisableRefToLO1() override;
  void SetFirstMixerEnable(bool enable) override;
  bool GetFirstMixerEnable() override;
  void SetFirstIFSelect(bool enable) override;
  bool GetFirstIFSelect() override;
  void SetLO1OutEnable(bool enable) override;
  bool GetLO1OutEnable() override;
  void SetLO1Power(bool enable) override;
  bool GetLO1Power() override;
  void SetIFPowerMode(bool enable) override;
  bool GetIFPowerMode() override;
  void SetIFPathEnable(bool enable) override;
  bool GetIFPathEnable() override;
  void SetLO2Enable(bool enable) override;
  bool GetLO2Enable() override;
  void SetSecondMixerEnable(bool enable) override;
  bool GetSecondMixerEnable() override;
  void SetIFPathSelect(bool enable) override;
  bool GetIFPathSelect() override;
  void SetHighIFEnable(bool enable) override;
  bool GetHighIFEnable() override;
  void SetLowIFEnable(bool enable) override;
  bool GetLowIFEnable() override;
  void SetLO1SynthEnable(bool enable) override;
  bool GetLO1SynthEnable() override;
  bool GetLO2LowFreqPowerEnable() override;
  void SetLO2LowFreqPowerEnable(bool enable) override;
  bool GetIFAmp3Enable() override;
  void SetIFAmp3Enable(bool enable) override;
  bool GetLO2HighFreqPowerEnable() override;
  void SetLO2HighFreqPowerEnable(bool enable) override;
  void SetIFAmpEnable(bool enable) override;
  bool GetIFAmpEnable() override;
  void SetIFAmpLowPowerMode(bool enable) override;
  bool GetIFAmpLowPowerMode() override;
  bool GetNarrowIFFilterInputSelectNarrow() override;
  void SetNarrowIFFilterInputSelectNarrow(bool enable) override;
  // By their names, the input and output switches have opposite polarity: true selects narrow at
  // the input but wide here. A path that is narrow at both ends is therefore input true, output
  // false.
  bool GetNarrowIFFilterOutputSelectWide() override;
  void SetNarrowIFFilterOutputSelectWide(bool enable) override;
  bool GetMFCIFSW2SelectMFC() override;
  void SetMFCIFSW2SelectMFC(bool enable) override;
  bool GetTGBandHighbandSelect() override;
  void SetTGBandHighbandSelect(bool enable) override;
  bool GetTGMBHBSourceHighbandSelect() override;
  // The argument is an int but the getter answers a bool, so the getter cannot tell 1 from 2.
  // AccessorValue has room for the number itself.
  void SetTGMBHBSourceHighbandSelect(int select) override;
  unsigned GetTGBridgeSelect() override;
  void SetTGBridgeSelect(unsigned bridge) override;
  bool GetTGBridgeEnable() override;
  // Takes an unsigned although the getter answers a bool. Any non-zero argument reads as enabled
  // once converted.
  void SetTGBridgeEnable(unsigned enable) override;
  bool GetNarrowTGLoopBWFilterEnable() override;
  void SetNarrowTGLoopBWFilterEnable(bool enable) override;
  bool GetTGCrossover() override;
  void SetTGCrossover(bool enable) override;
  bool GetTGEnable() override;
  void SetTGEnable(bool enable) override;
  void SetTGVNASelect(bool enable) override;
  bool GetTGVNASelect() override;
  bool GetLO1ClockBypass() override;
  void SetLO1ClockBypass(bool enable) override;
  bool GetIF2LowSelect() override;
  void SetIF2LowSelect(bool enable) override;
  bool GetFilterSelect2_4() override;
  void SetFilterSelect2_4(bool enable) override;
  // By their names, true picks filter 4 at the output but filter 2 at the input. Both ends
  // therefore agree when the two flags differ: output false with input true is filter 2
  // throughout. The 1_3 pair below is crossed in the same way.
  bool GetFilter2_4OutSelect4() override;
  void SetFilter2_4OutSelect4(bool enable) override;
  bool GetFilter2_4InSelect2() override;
  void SetFilter2_4InSelect2(bool enable) override;
  bool GetFilter1_3OutSelect1() override;
  void SetFilter1_3OutSelect1(bool enable) override;
  bool GetFilter1_3InSelect3() override;
  void SetFilter1_3InSelect3(bool enable) override;
  bool GetLO2RFHighbandSelect() override;
  void SetLO2RFHighbandSelect(bool enable) override;
  unsigned GetLO1RfOutput() override;
  // The setter takes a signed int while the getter answers unsigned, so only non-negative values
  // can come back unchanged.
  void SetLO1RfOutput(int output) override;
  bool GetLO1RFLowbandSelect() override;
  void SetLO1RFLowbandSelect(bool enable) override;
  bool GetRFLowPathSelect() override;
  void SetRFLowPathSelect(bool enable) override;
  bool GetMEAmpSelect() override;
  void SetMEAmpSelect(bool enable) override;
  bool GetBridgeSwitchSelect() override;
  void SetBridgeSwitchSelect(bool enable) override;
  bool GetInputSwitchSelect() override;
  void SetInputSwitchSelect(bool enable) override;
  bool GetPRBSOutputDisable() override;
  void SetPRBSOutputDisable(bool enable) override;
  bool GetPRBSHiResEnable() override;
  void SetPRBSHiResEnable(bool enable) override;
  bool GetPRBSEnable() override;
  void SetPRBSEnable(bool enable) override;
  bool GetNorm125MHzSelect() override;
  void SetNorm125MHzSelect(bool enable) override;
  bool GetNorm10MHzEnable() override;
  void SetNorm10MHzEnable(bool enable) override;
  bool GetInternalReferenceOut() override;
  void SetInternalReferenceOut(bool enable) override;
  bool GetNormPRBSReset() override;
  void SetNormPRBSReset(bool enable) override;
  // Has no getter in this class. A test reads the last timeout with AccessorValue("SetSPITimeout",
  // fallback), where the fallback shows that it was never set.
  void SetSPITimeout(std::uint16_t timeout) override;
  bool GetSelGps1PpsMode() override;
  void SetSelGps1PpsMode(bool enable) override;
  unsigned GetTriggerMode() override;
  void SetTriggerMode(unsigned mode) override;
  void SetIFPowerComputation(bool enable) override;
  bool GetIFPowerComputation() override;
  void SetTriggerTransition(unsigned transition) override;
  unsigned GetTriggerTransition() override;
  void SetTriggerSource(unsigned source) override;
  unsigned GetTriggerSource() override;
  void Set1PPsEnable(bool enable) override;
  bool Get1PPsEnable() override;
  void SetDataInv(bool enable) override;
  bool GetDataInv() override;
  void SetLO2Band(bool high) override;
  bool GetLO2Band() override;
  void SetLO1Clock2Disable(bool enable) override;
  bool GetLO1Clock2Disable() override;
  void SetLO1ClockInHighFreqPathSelect(bool enable) override;
  bool GetLO1ClockInHighFreqPathSelect() override;
  void SetLO1OutFilteredPathSelect(bool enable) override;
  bool GetLO1OutFilteredPathSelect() override;
  void SetLO1OutMFCPathSelect(bool enable) override;
  bool GetLO1OutMFCPathSelect() override;
  void SetMFCHighBandPath(bool enable) override;
  bool GetMFCHighBandPath() override;
  void SetMFCPowerSuppliesEnable(bool enable) override;
  bool GetMFCPowerSuppliesEnable() override;
  // A forced write is also recorded as "SetMFC10dBEnable(force)".
  void SetMFC10dBEnable(bool enable, bool force) override;
  bool GetMFC10dBEnable() override;
  void SetMFC10dBAttenuator(bool enable) override;
  bool GetMFC10dBAttenuator() override;
  void SetMFC10dBAttenuatorAlt(bool enable) override;
  bool GetMFC10dBAttenuatorAlt() override;
  void SetMFCHighBandSelect(bool enable) override;
  bool GetMFCHighBandSelect() override;
  void SetMFCPreampEnable(bool enable) override;
  bool GetMFCPreampEnable() override;
  void SetMFCMEAmpEnable(bool enable) override;
  bool GetMFCMEAmpEnable() override;
  void SetMFCLOAmpEnable(bool enable) override;
  bool GetMFCLOAmpEnable() override;
  void SetMFC20dBSwitchEnable(bool enable) override;
  bool GetMFC20dBSwitchEnable() override;
  void SetMFCPreampSwitchEnable(bool enable) override;
  bool GetMFCPreampSwitchEnable() override;
  void SetMFC20dBThruPreampSwitchOut(int path) override;
  int GetMFC20dBThruPreampSwitchOut() override;
  void SetMFC20dBThruPreampPath(int path) override;
  int GetMFC20dBThruPreampPath() override;
  // The one named setter that takes a fractional quantity. Because accessor values are stored as
  // double, a level such as 10.5 dB is not rounded.
  void SetMFCRFAttenuatorLevel(double attenuationDb) override;
  double GetMFCRFAttenuatorLevel() override;
  void SetMfcPreselectorPath(int path) override;
  int GetMfcPreselectorPath() override;
  void SetMFCMidEngineAmpFilterBandSelect(int band) override;
  int GetMFCMidEngineAmpFilterBandSelect() override;
  void SetMfcLO1InputBandPath(int inputPath) override;
  int GetMfcLO1InputBandPath() override;
  void SetMfcLO1X2BandPath(int x2Path) override;
  int GetMfcLO1X2BandPath() override;
  // Another setter without a getter here. Every 16-bit code, 0 to 65535, is exact as a double, so
  // recorded codes can be compared for equality.
  void SetMFCLOControlDAC(std::uint16_t code) override;

 private:
  // The name is both the record's label and the map key, so it must match the setter's spelling
  // exactly. PresetAccessor("SetLO2Enable", 1) is what makes GetLO2Enable answer true; using the
  // getter's name would quietly create an entry that no getter looks up.
  void RecordAccessor(const char* name, double value);
  void Send(std::uint32_t address, std::uint32_t value);
  // Accepts 1000 to 1070 inclusive except 1003, which makes 70 line numbers: 1000 and 1070 pass,
  // while 999, 1003 and 1071 fail.
  static bool IsControlLine(unsigned line) { return line >= 1000 && line <= 1070 && line != 1003; }

  bool m_transactionOpen = false;
  // Writes still waiting in the open transaction. They stay out of sentWrites, which lists only
  // those that have left.
  std::vector<RegisterWrite> m_pending;
  // Integer and double entries share one queue, so their relative order is kept.
  std::vector<ScratchPadWrite> m_scratchQueue;
  // Entries hold 16 bits although the write methods take an unsigned. Conversion to this type
  // keeps the value modulo 65536, so 65537 becomes 1.
  std::map<unsigned, std::uint16_t> m_scratchU16;
  // Separate from the integer store, so one id can have an entry in both, with unrelated values.
  std::map<unsigned, double> m_scratchDouble;
  // A name has no entry until its setter runs or a test presets it, which is why AccessorValue
  // asks for a fallback.
  std::map<std::string, double> m_accessors;
  std::uint32_t m_testRegister = 0;
};

}  // namespace VYX_API::test
