#pragma once
// Synthesizer driver interface (LO1, LO1 clock synthesizer, LO1 PLL, LO2,
// tracking-generator LO and the external LO1 generator). Both device libraries
// call the drivers that RFControlBase hands out through these 51 slots, so the
// order is part of the binary contract. Frequencies are double hertz, powers
// dBm, lock waits unsigned 16-bit microseconds; register numbers and field
// indices are bytes. A driver that does not override a slot keeps the body
// here: setters do nothing, queries answer 0, 0.0 or false.

#include <cstdint>

#include "api/hardware/LoRfOutput.h"

namespace VYX_API {

class CalibrationBase;
class CalibrationBaseConstants;

class iLO {
 public:
  static constexpr double kDefaultRefFrequencyHz = 112000000.0;

  virtual ~iLO() = default;
  // Stores the calibration object (LO1 output levels); not owned.
  virtual void Initialize(CalibrationBase* calibration) { m_calibration = calibration; }
  virtual void SetLOFreq(double freqHz, double centerFreqHz, bool writeAll, double refFreqHz) {}
  virtual void SetLOFreq(double freqHz, double centerFreqHz, bool writeAll) {}
  virtual void ReservedSlot4() {}
  virtual void SetLOFreq(double freqHz, bool writeAll) {}
  virtual void SetLOFreq(double freqHz) {}
  virtual void RetuneFromScratchPad(std::uint32_t id) {}
  virtual void SetToLowFreq() {}
  virtual void SetToHighFreq() {}
  virtual double GetLOFreq() { return 0.0; }
  virtual double GetRefFrequency() { return m_refFrequencyHz; }
  virtual void SetRefFrequency(double freqHz) {}
  virtual void SetChargePumpThreeState(bool threeState) {}
  virtual bool SetFreqOffsetDisable(bool disable) { return false; }
  virtual bool GetFreqOffsetDisable() { return false; }
  virtual void SetOutputMute(bool mute) {}
  virtual void SetLoRfOutput(LoRfOutput output) {}
  virtual LoRfOutput GetLoRfOutput() { return LoRfOutput_0; }
  virtual void SetOutputPower(double dBm) {}
  virtual double GetOutputPower() { return 0.0; }
  // Copies up to count entries into values; returns the number copied.
  virtual int GetFrequencyTable(std::uint64_t* values, int count) { return 0; }
  virtual int GetPfdTable(std::uint16_t* keys, std::uint64_t* values, int count) { return 0; }
  virtual void ReadbackVcoSettings(std::int32_t* coreBand, std::int32_t* bias) {}
  virtual void CacheVcoSettings() {}
  virtual void GetVcoSettings(std::uint8_t* core, std::uint8_t* band, std::uint8_t* bias) {}
  virtual void RemoveVcoCacheEntry(double freqHz) {}
  virtual bool IsVcoCached(double freqHz) { return false; }
  virtual void ClearVcoTable() {}
  virtual std::uint16_t GetLockWaitTime() { return 0; }
  virtual void ApplyRegisterOverrideFile(double freqHz) {}
  virtual bool SetupFalseLockTest() { return false; }
  virtual void EndFalseLockTest() {}
  virtual void LoadVcoTable(CalibrationBaseConstants* constants) {}
  virtual double GetPfdFreq() { return 0.0; }
  virtual double GetIntegerBoundaryOffset() { return 0.0; }
  virtual void SetRegister(std::uint32_t data, std::uint8_t reg) {}
  virtual void WriteRegisterWord(std::uint32_t word) {}
  virtual std::uint32_t ReadRegister(std::uint8_t reg) { return 0; }
  virtual std::uint32_t GetLastRegisterWord() { return 0; }
  virtual void WriteAllRegisters(bool writeAll, bool vcoCached) {}
  virtual std::uint32_t WriteRegister(std::uint8_t reg) { return 0; }
  virtual std::uint32_t BulkWriteRegister(std::uint8_t reg) { return 0; }
  virtual void CommitBulkWrite() {}
  virtual void SetShadowRegister(std::uint8_t reg, std::uint32_t value) {}
  virtual std::uint32_t ReadShadowRegister(std::uint8_t reg) { return 0; }
  virtual bool ReadRegisters(const std::uint8_t* regs, std::uint32_t* values, int count) { return false; }
  virtual void SetField(std::uint8_t field, std::uint32_t value) {}
  virtual std::uint32_t GetField(std::uint8_t reg, std::uint8_t length, std::uint8_t shift) { return 0; }
  // The chip's power, where it can be powered down on its own (the LO1
  // PLL): the VNA set-up powers it down while LO1 takes an offset.  The
  // body keeps the state and touches no chip.
  virtual void SetEnabled(bool enabled) { m_enabled = enabled; }
  virtual bool IsEnabled() { return m_enabled; }
  // The calibration object the last Initialize stored (null before it).
  CalibrationBase* CalibrationContext() const { return m_calibration; }

 protected:
  CalibrationBase* m_calibration = nullptr;
  double m_refFrequencyHz = kDefaultRefFrequencyHz;
  bool m_enabled = true;
};

}  // namespace VYX_API
