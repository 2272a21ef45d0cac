#pragma once
// What the small-chip drivers read of the series register map on every call:
// the positions of their chip-select descriptors and of the registers they
// read, and the helpers that turn them into a mask or a register number. A
// family whose map lacks an entry reads 0 there (no chip selected).

#include <cstdint>

#include "devices/common/DeviceExport.h"

namespace VYX_API {

class RFControl;

struct DEVICE_EXPORT SmallChipMap {
  // Chip-select descriptors {lsb, width} of the SPI control word.
  static constexpr int kIFADCSelect = 238;
  static constexpr int kVoltageMonitorSelect = 241;  // Orlin only
  static constexpr int kTempSensorSelect = 244;      // Orlin only
  static constexpr int kAuxDAC1Select = 250;
  static constexpr int kRFAttenuator2Select = 253;
  static constexpr int kClockGeneratorSelect = 268;
  static constexpr int kIFAttenuatorSelect = 277;
  static constexpr int kRFAttenuatorSelect = 280;
  static constexpr int kRefOscDACSelect = 283;
  static constexpr int kLFGainSelect = 286;
  static constexpr int kIFGainSelect = 289;
  // Register words.
  static constexpr int kReferenceCountValue = 19;  // 0x19: the reference counter's result
  static constexpr int kAuxDAC2Register = 93;      // 0x2900: the module's AD5322

  // The all-ones value of the descriptor's width at its lsb; 0 without a map.
  static unsigned Select(RFControl& rf, int position);
  // The register number at a register word; 0 without a map.
  static unsigned Register(RFControl& rf, int position);
  // One SPI transfer of word to the chip whose descriptor sits at position.
  static void Spi(RFControl& rf, int position, std::uint32_t word);
  // The FPGA's shadow of the last word sent to that chip for subaddress.
  static std::uint32_t Shadow(RFControl& rf, int position, unsigned subaddress);
};

// Codes shared by several attenuator and gain drivers.
struct SmallChipCodes {
  // Decibel requests from outside: a value that is not a number counts as 0 dB
  // (clamping and truncating it would be undefined).
  static double FiniteDb(double db) { return db == db ? db : 0.0; }
  // A request clamped to 0 .. maxDb, negative requests giving 0.
  static double ClampPositive(double db, double maxDb) {
    const double a = FiniteDb(db);
    return a < 0.0 ? 0.0 : (a < maxDb ? a : maxDb);
  }
  // The inverted step code of the negative-logic attenuators: trunc(-steps*a - 1)
  // as a signed byte (a within 0 .. 31.75 / 31.5 keeps it in range).
  static std::int8_t InvertedCode(double a, double stepsPerDb) {
    return static_cast<std::int8_t>(static_cast<int>(-stepsPerDb * a - 1.0));
  }
  // The SPI word of such a code: the byte sign-extended to 32 bits.
  static std::uint32_t SignExtended(std::int8_t code) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(code)); }
  // The hundredths the sequencer mailboxes take: trunc(100 v + 0.5).
  static unsigned Hundredths(double v) { return static_cast<unsigned>(static_cast<int>(100.0 * v + 0.5)); }
};

}  // namespace VYX_API
