#pragma once
// The Orlin register map: the register numbers, field descriptors and chip
// selects of this series, stored at the positions every reader of
// cControlRegisters knows (the Bexel/Cazmir map uses the same positions with
// its own values).
//
// Shared with the Bexel/Cazmir map, with the same values: the aliases (words 0
// and 1), the identity and serial registers 0x00 to 0x07 (words 2 to 8) with
// their fields (97, 100, 118 to 133), registers 0x10 and 0x11 (9, 10), the
// reference and lock registers 0x14 to 0x17 (14 to 17) with the reference
// select, the three lock enables and the three lock bits of this series (160,
// 169 to 175, 199 to 205), the SPI control and data registers 0x20 to 0x23
// (21 to 24), the trigger and capture registers 0x40 to 0x43 (47 to 50) with
// their fields (582 to 606), the trigger delay, frame-id, time-stamp and
// IF-power trigger registers 0x47 and 0x4A to 0x55 (52 to 64) and 0x70 to 0x74
// (68 to 72), and the front-end fields PreampEnable, PreampSelect,
// NrmSourceSelect and NrmSourceEnable (339 to 348) of register 0x30 (33).
//
// The same positions with Orlin values: register 0x24 stands twice, as the
// SPI readback register (26, as on the other map) and as the SPI read data of
// the sensors (25, empty there), and there is no readback-high register (27);
// MEAmpEnable (333) is bit 6; LFPathPowerUp (360) sits in the LF-path
// register, 0x32 here (35); the chip selects (238 to 289) carry this series'
// bit numbers.
//
// Positions only this map fills (zero on the Bexel/Cazmir map): the 5 V enable
// register 0x12 (11) and field (151), the test register 0x13 (13), the
// front-end register 0x26 (32), 0x31 (34), the band register 0x33 (36) with
// FreqBandSelect (366), the first-mixer register 0x34 (37) and the IF register
// 0x35 (38) with their fields (369 to 393), MEAmpSelect (336),
// 20dBAttenEnable (351), the voltage-monitor and temperature-sensor selects
// (241, 244), and the MAX2870 block from word 652: the register-address field
// and the fields of the synthesizer's registers 0 to 5, which only the Orlin
// LO1 driver reads.
//
// Every other position stays 0: a field of width 0 is one this series lacks.

#include <cstdint>

#include "devices/common/DeviceExport.h"
#include "devices/common/cControlRegisters.h"

namespace VYXOrlin_API {

class cControlRegistersOrlin : public VYX_API::cControlRegisters {
 public:
  // Register words and field descriptors the Orlin product object reads.
  static constexpr int kFrontEndRegister = 33;  // 0x30
  static constexpr int kLFPathRegister = 35;    // 0x32
  static constexpr int kIFPathRegister = 38;    // 0x35
  static constexpr int kMEAmpEnableField = 333;
  static constexpr int kMEAmpSelectField = 336;
  static constexpr int kPreampEnableField = 339;
  static constexpr int kNrmSourceEnableField = 348;
  static constexpr int kLFAmpEnableField = 357;  // empty on this series
  static constexpr int kLO2EnableField = 390;
  // The MAX2870 block: the register-address field, then each register's fields.
  static constexpr int kMax2870First = 652;
  static constexpr int kMax2870Descriptors = 46;
  // What register 0x00 (the project code) of an Orlin instrument reads: the
  // value by which the host knows the register path answers this series.
  static constexpr std::uint16_t kModelIdentity = 0x4F52;

  DEVICE_EXPORT cControlRegistersOrlin();
};

}  // namespace VYXOrlin_API
