/*
 * Follows the register writes through an armed and a sending state, and works out the bus errors
 * only when the result register is read. ControlWritten must arm the model before TriggerWritten,
 * because an unarmed trigger is dropped, not remembered.
 */
#include "platform/fpgamodule/DacTestPatternModel.h"

namespace vyx::fpga {

namespace {
constexpr std::uint32_t kTpRunWord = 0x011001A5;
constexpr std::uint32_t kTpPatternBit = 0x400;
constexpr std::uint16_t kTpCheckerBit = 0x8000;
constexpr std::uint32_t kTpDacCheckerRegister = 1;
constexpr std::uint32_t kTpDacFirstPatternRegister = 0x25;
}  // namespace

void DacTestPatternModel::ControlWritten(std::uint32_t word) {
    m_armed = word == kTpRunWord;
    if (!m_armed) m_sending = false;
}

void DacTestPatternModel::TriggerWritten(std::uint32_t value, std::uint32_t dacCtrl,
                                         const std::uint32_t (&patternRegs)[4]) {
    if (value != 1 || !m_armed || (dacCtrl & kTpPatternBit) == 0) return;
    for (int i = 0; i < 4; ++i) {
        // Copied at the trigger, so later register writes leave the sent words alone.
        m_sent[2 * i] = static_cast<std::uint16_t>(patternRegs[i] & 0xFFFF);
        m_sent[2 * i + 1] = static_cast<std::uint16_t>(patternRegs[i] >> 16);
    }
    m_sending = true;
}

std::uint16_t DacTestPatternModel::ResultRead(const std::uint16_t* dac) const {
    std::uint16_t value = dac[kResultRegister];
    if (!m_sending || (dac[kTpDacCheckerRegister] & kTpCheckerBit) == 0) return value;
    for (int i = 0; i < 8; ++i) {
        const auto received = static_cast<std::uint16_t>(m_sent[i] ^ m_faultyLines);
        value = static_cast<std::uint16_t>(value | (received ^ dac[kTpDacFirstPatternRegister + i]));
    }
    return value;
}

}  // namespace vyx::fpga
