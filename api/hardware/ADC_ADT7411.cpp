/*
 * Reads a monitor chip's channels and turns them into temperatures, volts or the monitored
 * quantity. ReadVoltage takes the 10-bit result from ReadRaw and then picks the scaling by channel
 * and by base address. For module chips, Initialize must have run with the module present: it
 * stores the module kind and board variant that choose the factor table, and its register writes
 * are dropped otherwise. Presence is asked again on every register access, whereas the stored kind
 * and variant stay until the next Initialize.
 */
#include "api/hardware/ADC_ADT7411.h"

#include "api/hardware/MfcBoardRevision.h"
#include "api/hardware/RFControl.h"
#include "api/hardware/RFControlLog.h"

namespace VYX_API {

namespace {

// Where a channel's result sits: the low two bits in a shared register at a
// bit position, the high eight bits in a register of their own.
struct ChannelRegisters {
  std::uint8_t low;
  unsigned lowShift;
  std::uint8_t high;
};

// Indexed by channel number. Channel 6, for example, has its low bits at bits 2 and 3 of 0x05 and
// its high byte in 0x0D.
constexpr ChannelRegisters kChannels[ADC_ADT7411::kChannelCount] = {
    {0x03, 0, 0x07}, {0x04, 0, 0x08}, {0x04, 2, 0x09}, {0x04, 4, 0x0A}, {0x04, 6, 0x0B},
    {0x05, 0, 0x0C}, {0x05, 2, 0x0D}, {0x05, 4, 0x0E}, {0x05, 6, 0x0F}, {0x03, 2, 0x06},
};

constexpr std::uint16_t kMainBoard1 = 0x2200;
constexpr std::uint16_t kMainBoard2 = 0x2100;
constexpr std::uint16_t kModule1 = 0x2A00;
constexpr std::uint16_t kModule2 = 0x2B00;
constexpr std::uint16_t kModule3 = 0x2D00;

// Factors of channels 1 to 8 of the module chips.
using Factors = double[8];
constexpr Factors kAdc1At18GHz = {0.111328, 0.222656, 0.222656, 0.111328, 0.222656, 0.111328, 0.222656, 0.222656};
constexpr Factors kAdc1At32GHzVariant = {0.222656, 0.222656, 0, 0.111328, 0.386849, 0.222656, 0.222656, 0.222656};
constexpr Factors kAdc1At32GHz = {0.222656, 0.222656, 0.222656, 0.222656, 0.386849, 0.222656, 0.222656, 0.222656};
// A factor of 0 makes the channel read 0 whatever the raw value, as for channel 1 here.
constexpr Factors kAdc2Variant = {0,           0.00133594,  0.00445313,  0.00445313,
                                     0.00445313,  -0.00373802, -0.00373802, -0.00551963};
// Channel 3 here is the difference of channels 5 and 3 (ModuleScaled).
constexpr Factors kAdc2 = {0.00222656, 0.00222656, 0, 0.00445313, 0.00445313, -0.00373802, -0.00373802, -0.00551963};
constexpr Factors kAdc3Variant = {0.333984, 0.222656, -0.222656, -0.222656, 0.00557144, 0.00557144, 0.00445313, 0};
constexpr Factors kAdc3 = {0.222656, 0.222656, -0.222656, -0.222656, 0.00557144, 0.00557144, 0.00445313, 1};

}  // namespace

ADC_ADT7411::ADC_ADT7411(RFControl* rf, std::uint16_t base, bool moduleChip)
    : m_rf(rf), m_base(base), m_moduleChip(moduleChip) {}

bool ADC_ADT7411::ModuleAbsent() { return m_moduleChip && !m_rf->IsMFCPresent(); }

void ADC_ADT7411::Initialize() {
  if (m_moduleChip) {
    m_module18GHz = m_rf->IsMFC18GHzModule();
    m_moduleKind = m_module18GHz ? 18 : 32;
    const MfcBoardRevision revision = m_rf->GetMFCBoardRevision();
    // The revision that counts as the variant depends on the module kind, so the kind has to be
    // settled first.
    m_boardVariant = m_module18GHz ? revision == Mfc18BoardRevision_RevB : revision == Mfc32BoardRevision_RevC;
  }
  WriteRegister(0x18, 0x09);
  if (m_base == kMainBoard2 || m_base == kMainBoard1) WriteRegister(0x1A, 0x18);
}

void ADC_ADT7411::WriteRegister(std::uint8_t reg, std::uint8_t value) {
  if (ModuleAbsent()) return;
  m_rf->writeRegister(m_base | reg, value);
}

unsigned ADC_ADT7411::ReadRaw(unsigned channel) {
  if (channel >= kChannelCount || ModuleAbsent()) return 0;
  const ChannelRegisters& c = kChannels[channel];
  // The decoding below relies on this order, low register first. For channel 3, a low register of
  // 0x30 and a high one of 0x80 give 0x80 << 2 | 3 = 515.
  RegisterEntry entries[2] = {{static_cast<std::uint32_t>(m_base | c.low), 0},
                              {static_cast<std::uint32_t>(m_base | c.high), 0}};
  // The 0 for a failed read looks the same to callers as a conversion result of 0.
  if (!m_rf->readRegisters(entries, 2, true)) return 0;
  return ((entries[1].value & 0xFFu) << 2) | ((entries[0].value >> c.lowShift) & 3u);
}

double ADC_ADT7411::ReadVoltage(int channel) {
  // Negative numbers are turned away before the cast, which would make them huge. Channels from 10
  // up pass on with a raw value of 0 and end as 0.0 in either scaling method.
  if (channel < 0) return 0.0;
  const auto ch = static_cast<unsigned>(channel);
  const unsigned raw = ReadRaw(ch);
  if (ch == kTemperatureChannel) {
    // Bit 9 is the sign: raw 0x3FC leaves 508, less 512 is -4, so -1.0 °C; raw 100 gives 25.0 °C.
    return (raw & 0x200u) != 0 ? (static_cast<int>(raw & 0x1FFu) - 512) * 0.25 : raw * 0.25;
  }
  if (ch == kSupplyChannel) return raw * kSupplyLsbV;
  if (m_base == kMainBoard1 || m_base == kMainBoard2) return MainBoardScaled(ch, raw);
  return ModuleScaled(ch, raw);
}

double ADC_ADT7411::MainBoardScaled(unsigned channel, unsigned raw) {
  if (channel < 1 || channel > 8) return 0.0;
  // The inputs are converted as a fraction of the supply, so this costs a second chip read per
  // call. A supply raw value of 512 is 3.5 V, and a full-scale input of 1023 then gives r = 3.5.
  const double vdd = ReadRaw(kSupplyChannel) * kSupplyLsbV;
  const double r = raw * vdd * kRatioScale;
  if (m_base == kMainBoard1) {
    constexpr double k[8] = {100, 100, 200, 100, 79.95, 100, 40, 60.58};
    return k[channel - 1] * r;
  }
  switch (channel) {
    case 1: return 100 * r;
    case 2: return r;
    case 3: return 2 * r;
    case 4: return 40 * r;
    // This one falls as the input rises: r = 0 gives 13 and r = 0.1 about 3.91.
    case 5: return 13 - 90.9091 * r;
    case 6: return 20 * r;
    case 7: return 20 * r;
    default: return 5.75 * r;
  }
}

double ADC_ADT7411::ModuleScaled(unsigned channel, unsigned raw) {
  const Factors* factors = nullptr;
  // Any other base leaves here with 0.0, before the pointer is used and without a log entry.
  switch (m_base) {
    case kModule1:
      factors = m_module18GHz ? &kAdc1At18GHz : (m_boardVariant ? &kAdc1At32GHzVariant : &kAdc1At32GHz);
      break;
    case kModule2: factors = m_boardVariant ? &kAdc2Variant : &kAdc2; break;
    case kModule3: factors = m_boardVariant ? &kAdc3Variant : &kAdc3; break;
    default: return 0.0;
  }
  // The table holds 0 for this channel because its value needs two conversions with different
  // weights, chosen by module kind. On a 32 GHz module, raw5 = 100 and raw = 50 give 665.13 -
  // 335.33 = 329.80. Channel 5 is read after channel 3, so the two are not from the same moment.
  if (m_base == kModule2 && !m_boardVariant && channel == 3) {
    const unsigned raw5 = ReadRaw(5);
    const double result = m_module18GHz ? raw5 * 13.413 - raw * 13.3017 : raw5 * 6.6513 - raw * 6.70651;
    RFC_LOG(LOG_BATT_ADC, "[MFC%d ADC2] chan3:%5d, scaled:%7.3f, chan5:%5d", m_moduleKind, static_cast<int>(raw), result,
            static_cast<int>(raw5));
    return result;
  }
  // The range check keeps channel - 1 inside the eight factors. With the 18 GHz table of the first
  // chip, raw 100 on channel 2 gives 22.2656.
  const double result = channel >= 1 && channel <= 8 ? raw * (*factors)[channel - 1] : 0.0;
  if (m_base == kModule1) {
    RFC_LOG(LOG_BATT_ADC, "[MFC%d ADC1] chan%d:%5d, scaled:%7.3f", m_moduleKind, static_cast<int>(channel),
            static_cast<int>(raw), result);
  } else if (m_base == kModule2) {
    RFC_LOG(LOG_BATT_ADC, "[MFC%d ADC2] chan%d:%5d, scaled:%7.3f", m_moduleKind, static_cast<int>(channel),
            static_cast<int>(raw), result);
  } else {
    RFC_LOG(LOG_BATT_ADC, "[MFC ADC3] chan%d:%5d, scaled:%7.3f", static_cast<int>(channel), static_cast<int>(raw),
            result);
  }
  return result;
}

}  // namespace VYX_API
