/*
 * Builds the identity one simulated instrument reports: USB ids, serials, product and model text,
 * and firmware and FPGA versions. The kind picks a fixed set and the position on the bus makes the
 * serials differ. Board word and flash size are computed on each call from the spec's current
 * fields.
 */
#include "platform/instrument/InstrumentSpec.h"

#include <cstdio>

namespace VYX_API {

namespace {

// Zero-padded to seven digits: 'O' and 3 give O0000003. Even the longest int fits the 16 bytes.
std::string Serial(char letter, int position) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%07d", letter, position);
  return text;
}

}  // namespace

InstrumentSpec InstrumentSpec::ForKind(InstrumentKind kind, int position) {
  InstrumentSpec s;
  s.kind = kind;
  switch (kind) {
    case InstrumentKind::Orlin:
      s.vendorId = 0x5C3D;
      s.productId = 0x6B0E;
      s.serial = Serial('O', position);
      s.product = "VYX Orlin";
      s.model = "VYXO01";
      s.fx3Major = 1;
      s.fx3Minor = 8;
      s.fpgaMajor = 1;
      s.fpgaMinor = 4;
      break;
    case InstrumentKind::Bexel:
    case InstrumentKind::Cazmir:
      s.vendorId = 0x5C3D;
      s.productId = 0x6B0F;
      s.serial = Serial(kind == InstrumentKind::Bexel ? 'B' : 'C', position);
      s.product = "VYX Bexel/Cazmir";
      s.model = kind == InstrumentKind::Bexel ? "VYXB01A" : "VYXC01A";
      s.fx3Major = 2;
      s.fx3Minor = 4;
      s.fpgaMajor = 3;
      s.fpgaMinor = 125;
      s.largePackets = true;
      s.overrideWrite = true;
      break;
    case InstrumentKind::BareFx3:
      s.vendorId = 0x04B4;
      s.productId = 0x00F1;
      s.serial = Serial('F', position);
      s.product = "FX3";
      // Same model and versions as a Bexel, but largePackets and overrideWrite keep their
      // defaults.
      s.model = "VYXB01A";
      s.fx3Major = 2;
      s.fx3Minor = 4;
      s.fpgaMajor = 3;
      s.fpgaMinor = 125;
      break;
    case InstrumentKind::BootLoader:
      s.vendorId = 0x04B4;
      s.productId = 0x00F3;
      s.serial.clear();
      s.product = "FX3 boot loader";
      s.model.clear();
      break;
  }
  // Must follow the switch, which sets the serial; the boot loader's cleared one leaves this empty
  // too.
  s.boardSerial = s.serial.empty() ? std::string() : "PCB-" + s.serial;
  // A serial that fills all four registers, different per place on the bus.
  s.fpgaSerial = 0x00A5'3C3C'5A5A'0000ull | static_cast<std::uint64_t>(position & 0xFFFF);
  return s;
}

std::uint16_t InstrumentSpec::BoardIdentity() const {
  std::uint16_t word = pcbRevision & 0x000F;
  if (board3GHz) word |= 0x0100;
  if (trackingGenerator) word |= 0x0200;
  // Revision 3 with board3GHz and a module, without trackingGenerator, gives 0x8503.
  if (mfcModule != MfcModule::None) word |= 0x8400;
  return word;
}

std::uint32_t InstrumentSpec::SystemFlashBytes() const {
  return kind == InstrumentKind::Orlin ? 4u << 20 : 16u << 20;
}

}  // namespace VYX_API
