#pragma once
// The internal CW alignment sources of the emulated Bexel/Cazmir instrument: 10 MHz at
// -10.8 dBm and 112 MHz at -11.2 dBm, the levels the nominal calibration set records for
// them.  The calibration routing puts one of them on the front end's input in place of
// the RF input, where it goes through the same path, gains and placement as an input
// tone.
//
// Routing (the fields the host's calibration source routing writes): a source is on the
// input while register 0x30 has the normalisation source enabled (bit 1, active low: clear)
// and selected (bit 2), and register 0x37 has the 10 MHz enable (bit 2) set; the 112 MHz
// select (0x37 bit 3) then picks the 112 MHz source, else the 10 MHz one.  Every other
// setting, the PRBS routes and the power-on state among them, leaves the RF input.
#include <cstdint>
#include <optional>

#include "platform/instrument/EmulatorExport.h"
#include "platform/instrument/InstrumentSpec.h"
#include "platform/instrument/RegisterFile.h"

namespace VYX_API {

class EMULATOR_EXPORT AlignmentSources {
 public:
  static constexpr std::uint16_t REG_FRONT_END = 0x30;
  static constexpr std::uint16_t REG_REFERENCE_CONTROL = 0x37;
  static constexpr std::uint16_t SOURCE_DISABLE_BIT = 1;  // 0x30, active low enable
  static constexpr std::uint16_t SOURCE_SELECT_BIT = 2;   // 0x30
  static constexpr std::uint16_t ENABLE_10MHZ_BIT = 2;    // 0x37
  static constexpr std::uint16_t SELECT_112MHZ_BIT = 3;   // 0x37
  static constexpr double SOURCE_10MHZ_HZ = 10e6;
  static constexpr double SOURCE_10MHZ_DBM = -10.8;
  static constexpr double SOURCE_112MHZ_HZ = 112e6;
  static constexpr double SOURCE_112MHZ_DBM = -11.2;

  // The source the registers put on the input (its frequency and level); none while the
  // RF input is connected.
  static std::optional<InstrumentSpec::InputTone> Routed(const RegisterFile& registers);
};

}  // namespace VYX_API
