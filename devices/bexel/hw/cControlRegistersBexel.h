#pragma once
// The Bexel/Cazmir register map: the register numbers, field descriptors,
// chip selects and value words of this series, stored at the positions every
// reader of cControlRegisters knows (the Orlin map uses the same positions
// with its own values; api/hardware/RegisterMapWords.h names the ones RF
// control reads).
//
// Words 2 to 96 hold register numbers, from word 97 on the descriptors
// {lsb, width, flag} and a few single value words: the module start-up words
// (325, 326), the module identity pattern (793), switch codes and masks of the
// high-band module (from 851 on). A descriptor of width 0 is a field this
// series lacks.
//
// Two names share one bit: LO1ClockInHighFreqPathSelect (489) and
// LO1ClockBypass (492) are both bit 14 of register 0x36, so whichever of the
// two is written last decides that bit.

#include <cstdint>

#include "devices/common/DeviceExport.h"
#include "devices/common/cControlRegisters.h"

namespace VYXBexel_API {

class cControlRegistersBexel : public VYX_API::cControlRegisters {
 public:
  // Register words and field descriptors the Bexel/Cazmir product object reads
  // that RF control's shared positions do not name.
  static constexpr int kMfcInterfaceControl = 30;   // 0x28
  static constexpr int kFrontEndRegister = 33;      // 0x30
  static constexpr int kLFPathRegister = 35;        // 0x31
  static constexpr int kConverterRegister = 37;     // 0x32
  static constexpr int kPathSwitchRegister = 41;    // 0x36
  static constexpr int kDigitalPathRegister = 51;   // 0x44
  static constexpr int kMfcPowerControl = 81;       // 0x280A
  static constexpr int kMfcPowerControlAlt = 82;    // 0x2810
  static constexpr int kMEAmpEnableField = 333;
  static constexpr int kPreampEnableField = 339;
  static constexpr int kNrmSourceEnableField = 348;  // active low
  static constexpr int kLFAmpEnableField = 357;
  static constexpr int kConverterBit5Field = 402;
  static constexpr int kLO2EnableField = 408;
  static constexpr int kMEAmpSelectField = 528;
  static constexpr int kDigitalPathDelaySamplesField = 615;
  static constexpr int kMFCPreampEnableField = 830;
  // Value words: written to MfcInterfaceControl after the module is powered.
  static constexpr int kMfcStartupWord1 = 325;
  static constexpr int kMfcStartupWord2 = 326;
  // What register 0x00 (the project code) of a Bexel/Cazmir instrument reads:
  // the value by which the host knows the register path answers this series.
  static constexpr std::uint16_t kModelIdentity = 0x4258;

  DEVICE_EXPORT cControlRegistersBexel();
};

}  // namespace VYXBexel_API
