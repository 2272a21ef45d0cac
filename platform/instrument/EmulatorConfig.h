#pragma once
// Reads the VYX_EMULATOR description of the emulated bus:
//
//   description := "" | "1" | instrument { ";" instrument }
//   instrument  := kind [ ":" serial ] { "," option }
//   kind        := "bexel" | "cazmir" | "orlin" | "fx3" | "bootloader"
//   serial      := 1 to 32 of [A-Za-z0-9._-]
//   module      := "18a" | "18b" | "32a" | "32b" | "32c"  (kind in GHz, board revision)
//   option      := "model=" [1 to 15 of A-Za-z0-9._-]   (empty: block 0 absent)
//                | "board=" text | "options=" text        (block 0 fields, up to 255 of
//                                                          [ -~] except , and ;)
//                | "usb2"                               (USB 2 link)
//                | "fx3=" major "." minor               (USB-controller firmware, 0..255 each)
//                | "fpga=" major "." minor              (FPGA version, 0..255 each)
//                | "large=" ("0" | "1")                 (3,072-byte packets)
//                | "ov=" ("0" | "1")                    (command 30 accepted)
//                | "mfc" [ "=" module ]                 (frequency-converter module and its
//                                                          2 MiB flash; plain "mfc": 32c)
//                | "mfcfpga=" major "." minor           (the module's FPGA version, 0..255 each)
//                | "pcb=" 0..15                         (PCB revision in register 0x01)
//                | "3ghz=" ("0" | "1")                  (front end above 3 GHz, 0x01 bit 8)
//                | "tg=" ("0" | "1")                    (tracking generator, 0x01 bit 9)
//                | "reboot=" milliseconds               (0..600000)
//                | "tone=" hertz ":" counts             (a signal at the RF input: frequency
//                                                          up to 1e11 Hz and peak ADC counts up
//                                                          to 32767, decimals with an optional
//                                                          fraction; up to 16, replacing the
//                                                          IF test tone)
//                | "tone=" hertz ":" ["-"] level "dBm"  (a signal at the RF input in physical
//                                                          units: level -200 to +30 dBm at the
//                                                          input, "dBm" in any case; placed by
//                                                          the decoded LO plan and the nominal
//                                                          gains; counted with the tones above)
//                | "cal=nominal"                          (the nominal calibration set, nominal
//                                                          data of this emulator's model, nothing
//                                                          measured: Bexel/Cazmir, the flash file
//                                                          system starts with it; Orlin,
//                                                          calibration blocks 1 to 8 start with
//                                                          the set of the board's PCB revision)
//                | "load=" ("open" | "short" | "load" | "dut")
//                                                         (the load at the RF port behind the
//                                                          reflection bridge; "load" matched,
//                                                          "dut" the known device; matched
//                                                          unless given)
//                | "extref=" milliseconds               (0..60000: an external reference is
//                                                          connected and locks that long after
//                                                          the reference select is set; without
//                                                          the option none is connected)
//                | "refosc=" error [":" slope]          (the reference oscillator: fractional
//                                                          error at the DAC's mid-scale, |error|
//                                                          up to 1e-3, and the pull per DAC code,
//                                                          above 0 up to 1e-5)
//                | "unlock=" lo ":" milliseconds        (lo: "ref" | "lo1" | "lo2" | "tg" |
//                                                          "lo1clock", which loses lock)
//                | "remove=" milliseconds               (the instrument leaves the bus)
//                | "stall=" milliseconds                (the data endpoint delivers nothing)
//                | "datafail=" milliseconds             (a data read is refused)
//                | "short=" milliseconds                (command replies are cut short)
//                | "corrupt=" milliseconds              (command replies carry another sequence)
//                                                         (the faults: 0..3600000 ms of frames
//                                                          after the instrument is opened, up
//                                                          to 16; see InstrumentSpec::faults)
//
// Kinds and option names are case-insensitive; blanks around tokens are ignored.  "" and
// "1" mean one Bexel instrument with defaults.  At most 16 instruments.
// Example: "bexel:B021234,model=VYXB03A;orlin:O000777".
#include <string>
#include <vector>

#include "platform/instrument/EmulatorExport.h"
#include "platform/instrument/InstrumentSpec.h"

namespace VYX_API {

class EMULATOR_EXPORT EmulatorConfig {
 public:
  // True when `description` follows the grammar; `error` then stays empty.  On false,
  // `error` names the entry and the token that is wrong and `out` is left empty.
  static bool Parse(const std::string& description, std::vector<InstrumentSpec>& out,
                    std::string& error);
  // The names of every option an instrument entry takes, in lower case, from the table the
  // parser dispatches on (the documentation of the grammar is checked against it).
  static std::vector<std::string> OptionNames();
};

}  // namespace VYX_API
