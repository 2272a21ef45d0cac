#pragma once
// The Bexel/Cazmir half of RF control: the power-on defaults of the front end,
// the high-band module's power-on, the RF safe state, the synthesizer lock
// questions answered from the lock-status register (with the sticky
// loss-of-lock flags checked after the synthesizer's lock wait time), and the
// amplifier, input and noise-source switches of this series. Every access goes
// through the RFControlBase it was given, with the fields of the series map
// that RF control holds.

#include <cstdint>

#include "devices/common/DeviceExport.h"
#include "devices/common/RFControlProduct.h"

namespace VYX_API {
class iLO;
}

namespace VYXBexel_API {

class RFControlBexel : public VYX_API::RFControlProduct {
 public:
  // Oldest FX3 firmware and, where scratch-pad word 246 asks for the check,
  // the oldest FPGA (major.minor) this series runs properly with.
  static constexpr int kMinFX3Version = 12;
  static constexpr unsigned kMinFPGAMajor = 3;
  static constexpr unsigned kMinFPGAMinor = 120;
  static constexpr unsigned kFpgaCheckWord = 246;
  // Set once the high-band module has been powered since the instrument
  // started: the 10 dB attenuator goes in only on the first power-up.
  static constexpr unsigned kModulePoweredWord = 230;
  // A pause the instrument executes (microseconds) before LO2 is programmed again.
  static constexpr unsigned kInstrumentPauseWord = 195;
  static constexpr unsigned kLO2EnablePauseUs = 20000;
  // Control lines of the 18 GHz module's supplies and its -3.3 V fault statuses.
  static constexpr unsigned kLoSupplyFaultLine = 1055;
  static constexpr unsigned kRfSupplyFaultLine = 1056;

  DEVICE_EXPORT explicit RFControlBexel(VYX_API::RFControlBase& rfControl);
  /*  0 */ DEVICE_EXPORT ~RFControlBexel() override;
  /*  1 */ void InitializeProduct() override;
  /*  2 */ void SetRFSafeState() override;
  // The sensor's reading in degC, or 0.0 while RF control has no sensor.
  /*  3 */ double ReadTemp() override;
  /*  4 */ bool LO1Locked(bool checkTg, bool checkLo1Clock) override;
  /*  5 */ bool LO1ClockLocked() override;
  /*  6 */ bool LO2Locked() override;
  /*  7 */ bool LO1VcoLocked() override;
  /*  8 */ bool GetLO2Enable() override;
  /*  9 */ void SetLO2Enable(bool on) override;
  /* 10 */ bool GetMEAmpEnable() override;
  // From board revision 6 on the amplifier stays on whatever is asked.
  /* 11 */ void SetMEAmpEnable(bool on) override;
  /* 12 */ bool GetMEAmpSelect() override;
  /* 13 */ void SetMEAmpSelect(bool on) override;
  /* 14 */ bool GetLFAmpEnable() override;
  /* 15 */ void SetLFAmpEnable(bool on) override;
  // The field is active low.
  /* 16 */ bool GetNrmSourceEnable() override;
  /* 17 */ void SetNrmSourceEnable(bool on) override;
  /* 18 */ std::uint32_t GetDigitalPathDelaySamples() override;
  /* 19 */ void SetPreampEnable(bool on) override;
  /* 20 */ void SetInputEnable(bool on) override;
  /* 21 */ bool GetInputEnable() override;
  /* 22 */ bool ReservedFalse() override;

  // The PCB revision InitializeProduct read (0 before it ran).
  std::uint8_t BoardRevision() const { return m_boardRevision; }

 private:
  // The 18 GHz module's power-on; false when a -3.3 V supply reports a fault.
  bool PowerOn18GHzModule();
  // The power-on of the other module types; always true.
  bool PowerOnModule();
  // One lock check: every bit of required set in the lock-status register,
  // then, after the synthesizer's lock wait time, none of sticky.
  bool LockedWithSticky(std::uint32_t required, std::uint32_t sticky, VYX_API::iLO* synth, const char* synthName);
  // A field of the installed map by its register word and descriptor position.
  // Without a map, or for a field of width 0, a read answers 0 and a write
  // does nothing, without register traffic.
  std::uint32_t ReadField(int registerWord, int fieldPosition);
  void WriteField(int registerWord, int fieldPosition, std::uint32_t value);
  std::uint32_t Mask(int fieldPosition);
  unsigned Register(int registerWord);

  std::uint8_t m_boardRevision = 0;
};

}  // namespace VYXBexel_API
