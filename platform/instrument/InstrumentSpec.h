#pragma once
// What one emulated instrument is: its USB identity and link, the product-information record
// in calibration block 0 and the capabilities its firmware reports.  Made from one entry of
// the VYX_EMULATOR description (EmulatorConfig) or by a test.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/instrument/EmulatorExport.h"

namespace VYX_API {

enum class InstrumentKind { Orlin, Bexel, Cazmir, BareFx3, BootLoader };

// The frequency-converter module in front of a high-band instrument: its kind
// (18 or 32 GHz) and board revision.
enum class MfcModule { None, Ghz18RevA, Ghz18RevB, Ghz32RevA, Ghz32RevB, Ghz32RevC };

class EMULATOR_EXPORT InstrumentSpec {
 public:
  // Defaults of a kind; `position` (1-based place on the bus) makes the default serial.
  static InstrumentSpec ForKind(InstrumentKind kind, int position = 1);

  InstrumentKind kind = InstrumentKind::Bexel;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::string serial;         // USB serial-number string and product serial of block 0
  std::string product;        // USB product string
  bool superSpeed = true;     // false: a USB 2 link
  std::string model;          // nomenclature in block 0; empty: block 0 absent
  std::string boardSerial;    // block 0 board serial
  std::string options;        // block 0 options field
  std::uint8_t fx3Major = 0;  // USB-controller firmware version (GetRev)
  std::uint8_t fx3Minor = 0;
  std::uint8_t fpgaMajor = 0;  // FPGA version (register 0x02: major << 8 | minor)
  std::uint8_t fpgaMinor = 0;
  bool largePackets = false;   // register 0x10E8 non-zero: 3,072-byte packets
  bool overrideWrite = false;  // register 0x10F8 non-zero: command 30 accepted
  bool mfc = false;            // high-band module fitted: 2 MiB MFC flash
  MfcModule mfcModule = MfcModule::None;  // the module's kind and revision (with mfc)
  std::uint8_t mfcFpgaMajor = 2;          // the module's FPGA version (register 0x2804)
  std::uint8_t mfcFpgaMinor = 3;
  // Board identity, register 0x01.
  std::uint8_t pcbRevision = 3;    // bits 3:0
  bool board3GHz = true;           // bit 8: front end above 3 GHz
  bool trackingGenerator = false;  // bit 9
  std::uint64_t fpgaSerial = 0;  // FPGA serial number, 57 bits (registers 0x04 to 0x07)
  std::uint32_t rebootMs = 1500;  // time the device is off the bus after a reboot request
  // Signals at the RF input: frequency in Hz and peak level in ADC counts.  When any is
  // given they are the whole signal (no IF test tone).
  struct RfTone {
    double frequencyHz = 0.0;
    double amplitude = 0.0;
  };
  std::vector<RfTone> rfTones;
  // Signals at the RF input in physical units: frequency in Hz and level in dBm.  The
  // instrument's front end places them (its synthesizer plan, switches and gains); with
  // any given the IF test tone is gone as with rfTones.
  struct InputTone {
    double frequencyHz = 0.0;
    double levelDbm = 0.0;
  };
  std::vector<InputTone> inputTones;
  // External frequency reference (Bexel/Cazmir): locked this many milliseconds after the
  // reference select (register 0x14 bit 0) is set; -1: none connected, never locked.
  std::int32_t extRefLockMs = -1;
  // The nominal calibration set: Bexel/Cazmir, the system flash starts with it in its
  // file system (SystemFileSystem), otherwise erased; Orlin, calibration blocks 1 to 8
  // start with the set of the board's revision (OrlinNominalBlocks), otherwise absent.
  bool nominalCalibration = false;
  // The load at the RF port behind the reflection bridge (tracking generator fitted):
  // "open", "short", "load" (matched) or "dut" (the known device); matched when empty.
  std::string bridgeLoad;
  // The reference oscillator's model (ReferenceOscillator): with refOsc its
  // fractional frequency error at the DAC's mid-scale code and the change per
  // DAC code (0: the DAC's default); without it the sample clock is exact.
  bool refOsc = false;
  double refOscError = 0.0;
  double refOscSlope = 0.0;
  // Faults the description switches on, for a client's own tests.  Each starts once the
  // instrument has sent afterMs milliseconds of frames (samples at 112 MS/s) since it was
  // last opened, at the open itself for 0, and lasts until it is opened again (a
  // reconnect), when the count starts afresh; a removal lasts until the instrument is
  // back, rebootMs later.  EmulatedInstrument carries them out with its fault injection.
  enum class FaultKind {
    LockLoss,        // the synthesizers of lockBits lose lock
    Removal,         // the instrument leaves the bus
    DataStall,       // the data endpoint delivers no more frames
    DataFailure,     // the data endpoint refuses the next read queued on it
    ShortReplies,    // every command reply loses all but its first SHORT_REPLY_WORDS words
    CorruptReplies,  // every command reply carries another sequence number
  };
  static constexpr std::size_t SHORT_REPLY_WORDS = 3;  // sequence, byte count, command
  struct DescribedFault {
    FaultKind kind = FaultKind::LockLoss;
    std::uint32_t afterMs = 0;
    std::uint16_t lockBits = 0;  // LockLoss: lock bits of register 0x16 (InstrumentFirmware)
  };
  std::vector<DescribedFault> faults;

  // Boot loaders only enumerate; every other kind answers the command protocol.
  bool AnswersCommands() const { return kind != InstrumentKind::BootLoader; }
  // Register 0x01: PCB revision, 3 GHz board bit 8, tracking generator bit 9,
  // and with a module the interface-present bits 10 and 15.
  std::uint16_t BoardIdentity() const;
  // 16 MiB (Bexel/Cazmir and bare FX3) or 4 MiB (Orlin).
  std::uint32_t SystemFlashBytes() const;
};

}  // namespace VYX_API
