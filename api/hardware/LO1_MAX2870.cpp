#include "api/hardware/LO1_MAX2870.h"

#include <cmath>

#include "api/hardware/LoMath.h"
#include "api/hardware/LoSelectWords.h"
#include "api/hardware/RFControl.h"
#include "api/usb/UsbLog.h"
#include "devices/common/cControlRegisters.h"

namespace VYX_API {

namespace {

// The first field of each register and one past the last.
constexpr int kRegisterFields[LO1_MAX2870::kRegisterCount + 1] = {
    LO1_MAX2870::kIntMode,  LO1_MAX2870::kR1Bit31,   LO1_MAX2870::kR2Bit31,   LO1_MAX2870::kR3Bits26,
    LO1_MAX2870::kR4Bits26, LO1_MAX2870::kR5Bits25, LO1_MAX2870::kFieldCount,
};

// Field values at Initialize (the address field is each register's number).
constexpr std::uint32_t kPowerOnValues[LO1_MAX2870::kFieldCount] = {
    0,                                                // address
    0,  142, 2400,                                    // register 0: integer mode off, N, FRAC
    0,  1,   0,    1, 2800,                           // register 1: ..., phase 1, MOD
    0,  2,   0,    0, 0, 4, 1, 14, 1, 1, 1, 0, 0, 0,  // register 2: R 4, charge pump 14, bit 6 on
    0,  0,   0,    0, 0, 1,                           // register 3
    24, 2,   1,    1, 48, 0, 1, 1, 2, 0, 0,           // register 4: bits 29-30 = 3, divider code 1, flag 1
    0,  1,   1,    0, 0, 0,                           // register 5
};

struct OutputRange {
  double lowHz;  // from here up to the previous row's lower end
  std::uint32_t divider, dividerCode, mod, fundamental;
};

constexpr OutputRange kOutputRanges[] = {
    {3e9, 1, 0, 56, 1},
    {1.5e9, 2, 1, 28, 0},
    {750e6, 4, 2, 14, 0},
    {0.0, 8, 3, 7, 0},
};

// Charge-pump code of the VCO band whose upper end is at or above the VCO
// (bands (3, 3.375] ... (5.625, 6] GHz; 3 GHz itself is the lowest band's).
std::uint32_t ChargePumpCode(double vcoHz) {
  constexpr double kBandUpperHz[] = {3.375e9, 3.75e9, 4.125e9, 4.5e9, 4.875e9, 5.25e9, 5.625e9};
  std::uint32_t code = 7;
  for (double upper : kBandUpperHz) {
    if (vcoHz <= upper) return code;
    ++code;
  }
  return code;  // 14
}

}  // namespace

LO1_MAX2870::LO1_MAX2870(RFControl* rf) : m_rf(rf) {}

LO1_MAX2870::~LO1_MAX2870() = default;

int LO1_MAX2870::RegisterOf(Field field) {
  for (int r = 0; r < kRegisterCount; ++r) {
    if (field >= kRegisterFields[r] && field < kRegisterFields[r + 1]) return r;
  }
  return -1;  // the address field belongs to every register
}

bool LO1_MAX2870::Set(Field field, std::uint32_t value) {
  const bool changed = m_values[field] != value;
  m_values[field] = value;
  return changed;
}

void LO1_MAX2870::WriteRegister(int reg) {
  cControlRegisters* map = m_rf != nullptr ? m_rf->GetControlRegisters() : nullptr;
  if (map == nullptr) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: LO1_MAX2870 - no register map, register %d not written", reg);
    return;
  }
  // 64 bits: a descriptor may reach past bit 31 (register 4's 7-bit entry at bit 26).
  const auto bits = [map](int field, std::uint32_t value) {
    const FieldDescriptor d = map->Field(kMapFirstWord + 3 * field);
    if (d.width <= 0 || d.width > 32 || d.lsb < 0 || d.lsb > 31) return std::uint64_t{0};
    const std::uint64_t mask = (std::uint64_t{1} << d.width) - 1;
    return (value & mask) << d.lsb;
  };
  std::uint64_t word = bits(kAddress, static_cast<std::uint32_t>(reg));
  for (int f = kRegisterFields[reg]; f < kRegisterFields[reg + 1]; ++f) word |= bits(f, m_values[f]);
  m_words[reg] = static_cast<std::uint32_t>(word);
  VYX_USB_LOG(LOG_LO_DETAIL, "Write MAX2870 reg %d, 0x%08x", reg, m_words[reg]);
  m_rf->spiWriteRegister(ChipSelectMaskOf(m_rf, LoSelectWords::kLO1SelectField), m_words[reg]);
}

void LO1_MAX2870::Initialize(CalibrationBase* calibration) {
  m_calibration = calibration;
  VYX_USB_LOG(LOG_HW | LOG_LO_DETAIL, "Entered LO1_MAX2870::Initialize()");
  for (int f = 0; f < kFieldCount; ++f) m_values[f] = kPowerOnValues[f];
  for (int r = kRegisterCount - 1; r >= 0; --r) WriteRegister(r);
}

void LO1_MAX2870::SetLOFreq(double freqHz) {
  VYX_USB_LOG(LOG_HW | LOG_LO_DETAIL, "Entered LO1_MAX2870::SetLOFreq(freq=%1.6f MHz)", freqHz / 1e6);
  if (std::isnan(freqHz)) {
    VYX_USB_LOG(LOG_ERROR, "LO1_MAX2870::SetLOFreq - no frequency given, LO1 unchanged");
    return;
  }
  Program(freqHz);
  if (freqHz >= kDoubleProgramLowHz && freqHz <= kDoubleProgramHighHz) {
    if (m_rf) m_rf->SynchronizedSleep(kDoubleProgramSleepMs);
    Program(freqHz);
  }
}

void LO1_MAX2870::Program(double freqHz) {
  const double d = std::fmin(std::fmax(freqHz, kMinOutputHz), kMaxOutputHz);
  const OutputRange* range = &kOutputRanges[0];
  for (const OutputRange& r : kOutputRanges) {
    range = &r;
    if (d >= r.lowHz) break;
  }
  const double vcoHz = range->divider * d;
  const double ratio = vcoHz / kPfdHz;
  std::uint32_t n = static_cast<std::uint32_t>(lomath::TruncU64(std::floor(ratio)));
  std::uint32_t frac =
      static_cast<std::uint32_t>(lomath::TruncU64(std::floor(range->mod * (ratio - std::floor(ratio)) + 0.5)));
  // The chip takes FRAC below MOD only: a fraction that rounds up to a whole step is N + 1.
  if (frac >= range->mod) {
    frac -= range->mod;
    ++n;
  }

  bool changed = Set(kDividerCode, range->dividerCode);
  changed = Set(kFundamental, range->fundamental) || changed;
  if (changed) WriteRegister(4);
  changed = Set(kChargePump, ChargePumpCode(vcoHz));
  changed = Set(kR2Bit6, 1) || changed;
  if (changed) WriteRegister(2);
  if (Set(kMod, range->mod)) WriteRegister(1);
  Set(kIntMode, 0);
  Set(kN, n);
  Set(kFrac, frac);
  WriteRegister(0);
}

double LO1_MAX2870::GetLOFreq() {
  const double mod = m_values[kMod];
  if (mod == 0.0) return 0.0;  // nothing programmed yet
  return (m_values[kFrac] / mod + m_values[kN]) * kPfdHz / std::exp2(m_values[kDividerCode]);
}

}  // namespace VYX_API
