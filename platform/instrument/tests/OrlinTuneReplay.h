#pragma once
// The host's write packets of an Orlin instrument's set-up and tunes, for the tests of
// the emulator's Orlin synthesizer decoding and front end: RF control's component
// initialisation, the hardware model's Initialize, then tunes at 10 MHz, 1 GHz, 2.2 GHz,
// 5 GHz, 3.2 GHz and 1,000.2 MHz in that order, each followed by the reference level
// 0 dBm, on a board of PCB revision 3 (band table C) and of revision 2 (band table A).
// One packet a line: the command (decimal), then the request words after it (hex) up
// to the 0xFFFF terminator, as the host's golden lists write them.  Each tune writes
// only what changed since the one before, so the lists are replayed in order.
#include <cstdint>
#include <string>

#include "platform/instrument/tests/TuneReplay.h"

namespace VYX_API::tune {

// The product's power-up: one packet a field (the same on every revision).
inline const char* const kOrlinPowerUp =
    "5 0001 8012 0001 FFFF\n"
    "5 0001 8035 0010 FFFF\n"
    "5 0001 4030 0001 FFFF\n"
    "5 0001 8030 0010 FFFF\n"
    "5 0001 8030 0040 FFFF\n"
    "5 0001 4033 0007 FFFF\n"
    "5 0001 8033 0001 FFFF\n"
    "5 0001 8034 0001 FFFF\n"
    "5 0001 8034 0002 FFFF\n"
    "5 0001 8034 0008 FFFF\n"
    "5 0001 8035 0002 FFFF\n"
    "5 0001 8035 0001 FFFF\n"
    "5 0001 8035 0004 FFFF\n"
    "5 0001 8015 0004 FFFF\n"
    "5 0001 8015 0002 FFFF\n"
    "5 0001 8015 0001 FFFF\n";

// The component initialisation's transaction: the DS1722 configuration, the reference
// DAC, the clock generator, the ADF4360's R counter, control (by revision) and N latches
// (2.3 GHz), the MAX2870's registers 5 to 0 (VCO 4 GHz), the IF and LF gain blocks, the
// RF attenuator and the trigger defaults.
inline std::string OrlinComponents(std::uint8_t pcbRevision) {
  // The ADF4360 control latch: 0x0D5128 above revision 2, else 0x0B5120.
  const std::string control = pcbRevision > 2 ? "0022 5128 0023 000D" : "0022 5120 0023 000B";
  return "5 0040 0022 80F8 0023 0000 0020 0100 0022 F800 0023 0000 0020 0020 0022 8196 0023 0016 0020 0040 "
         "0022 0014 0023 0010 0020 0040 0022 3801 0023 0000 0020 0040 8015 0002 0022 0071 0023 0024 0020 "
         "0008 " + control + " 0020 0008 0022 471E 0023 0000 0020 0008 0022 0005 0023 0140 0020 0004 "
         "0022 0384 0023 6293 0020 0004 0022 000B 0023 0000 0020 0004 0022 3DC2 0023 4001 0020 0004 0022 "
         "D781 0023 2000 0020 0004 0022 4B00 0023 0047 0020 0004 0022 0028 0023 0000 0020 0010 0022 0006 "
         "0023 0000 0020 0010 0022 0014 0023 0000 0020 0001 0022 FFFF 0023 FFFF 0020 0002 4040 0001 4040 "
         "0002 4040 0004 4040 0018 8040 0008 4040 0020 4040 0040 0047 0000 4040 0080 FFFF\n";
}

// The hardware model's Initialize: the path in its initial state with LO2 at its low
// setting (1.05 GHz above revision 2, 1.11 GHz below), then the amplifiers out and the
// 20 dB attenuator in.
inline std::string OrlinHwInitialize(std::uint8_t pcbRevision) {
  const std::string lo2Low = pcbRevision > 2 ? "0022 4116" : "0022 450E";
  return "5 0009 4032 0001 8035 0010 4033 0007 8033 0001 4034 0004 " + lo2Low +
         " 0023 0040 0020 0008 4040 0001 FFFF\n"
         "5 0003 4030 0008 4030 0020 4030 0001 FFFF\n";
}

// The whole set-up of a board.
inline std::string OrlinSetUp(std::uint8_t pcbRevision) {
  return std::string(kOrlinPowerUp) + OrlinComponents(pcbRevision) + OrlinHwInitialize(pcbRevision);
}

// One tune and its reference level.
struct OrlinTunePackets {
  const char* name;
  double cfHz;
  const char* packets;
};

// PCB revision 3, band table C.
inline const OrlinTunePackets kOrlinTunesRevision3[] = {
    {"10 MHz", 10 * kMHz,
     "5 0005 8032 0001 4035 0010 0022 0039 0023 0000 0020 0001 FFFF\n"},
    {"1 GHz", 1 * kGHz,
     "5 001C 4032 0001 8035 0010 4033 0007 8033 0002 0022 0384 0023 6283 0020 0004 0022 31C2 0023 4001 "
     "0020 0004 0022 81C1 0023 2000 0020 0004 0022 0180 0023 003D 0020 0004 8034 0004 0022 471E 0023 "
     "0000 0020 0008 8040 0001 0022 FFEB 0023 FFFF 0020 0002 0022 000A 0023 0000 0020 0010 8030 0001 "
     "FFFF\n"},
    {"2.2 GHz", 2.2 * kGHz,
     "5 000C 4033 0007 8033 0003 0022 8020 0023 003C 0020 0004 4034 0004 0022 4116 0023 0040 0020 0008 "
     "0022 0014 0023 0000 0020 0010 FFFF\n"},
    {"5 GHz", 5 * kGHz,
     "5 0009 4033 0007 8033 0006 0022 33C2 0023 4001 0020 0004 0022 0020 0023 0044 0020 0004 4040 0001 "
     "FFFF\n"},
    {"3.2 GHz", 3.2 * kGHz,
     "5 0009 4033 0007 8033 0004 0022 35C2 0023 4001 0020 0004 0022 0160 0023 004E 0020 0004 8040 0001 "
     "FFFF\n"},
    {"1,000.2 MHz", 1000.2 * kMHz,
     "5 000F 4033 0007 8033 0002 0022 31C2 0023 4001 0020 0004 0022 0180 0023 003D 0020 0004 8034 0004 "
     "0022 471E 0023 0000 0020 0008 0022 000A 0023 0000 0020 0010 FFFF\n"},
};

// PCB revision 2, band table A.
inline const OrlinTunePackets kOrlinTunesRevision2[] = {
    {"10 MHz", 10 * kMHz,
     "5 0005 8032 0001 4035 0010 0022 0028 0023 0000 0020 0001 FFFF\n"},
    {"1 GHz", 1 * kGHz,
     "5 001C 4032 0001 8035 0010 4033 0007 8033 0002 0022 0384 0023 6283 0020 0004 0022 31C2 0023 4001 "
     "0020 0004 0022 81C1 0023 2000 0020 0004 0022 0180 0023 003D 0020 0004 8034 0004 0022 471E 0023 "
     "0000 0020 0008 8040 0001 0022 FFEB 0023 FFFF 0020 0002 0022 0004 0023 0000 0020 0010 8030 0001 "
     "FFFF\n"},
    {"2.2 GHz", 2.2 * kGHz,
     "5 0008 4033 0007 8033 0003 0022 37C2 0023 4001 0020 0004 0022 8140 0023 0052 0020 0004 FFFF\n"},
    {"5 GHz", 5 * kGHz,
     "5 000F 4033 0007 8033 0006 0022 0184 0023 6293 0020 0004 0022 39C2 0023 4001 0020 0004 0022 80E1 "
     "0023 2000 0020 0004 0022 00C0 0023 005B 0020 0004 4040 0001 FFFF\n"},
    {"3.2 GHz", 3.2 * kGHz,
     "5 0016 4033 0007 8033 0004 0022 0384 0023 6283 0020 0004 0022 35C2 0023 4001 0020 0004 0022 81C1 "
     "0023 2000 0020 0004 0022 01A0 0023 004F 0020 0004 4034 0004 0022 450E 0023 0040 0020 0008 8040 "
     "0001 0022 0002 0023 0000 0020 0010 FFFF\n"},
    {"1,000.2 MHz", 1000.2 * kMHz,
     "5 000F 4033 0007 8033 0002 0022 31C2 0023 4001 0020 0004 0022 0180 0023 003D 0020 0004 8034 0004 "
     "0022 471E 0023 0000 0020 0008 0022 0004 0023 0000 0020 0010 FFFF\n"},
};

}  // namespace VYX_API::tune
