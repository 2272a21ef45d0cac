#pragma once
// The LVDS bus check between the simulated design and its DAC.  The design
// sends the eight 16-bit words of its four pattern registers (0x07, 0x08,
// 0x0B, 0x0C: the odd word in bits 31..16) once the trigger rises while
// the test-pattern job's run word is in the control register and the
// pattern bit (0x400) of the DAC control register is set; it goes on
// sending them until the control word changes.  The DAC compares what
// arrives with its pattern registers 0x25..0x2C while its register 1 has
// the checker bit (0x8000) set, and register 4 then reads the bits that
// differed in any word, on top of what was last written to it.  A faulty
// bus flips the chosen lines of every word on the way.  Used by
// SimulatedBoard under its lock.
#include <cstdint>

namespace vyx::fpga {

class DacTestPatternModel {
public:
    static constexpr std::uint32_t kResultRegister = 4;

    void Reset() { *this = DacTestPatternModel{}; }
    // The bus lines that arrive flipped; 0 on a faultless bus.
    void SetFaultyLines(std::uint16_t lines) { m_faultyLines = lines; }

    void ControlWritten(std::uint32_t word);
    // patternRegs: the design's registers 0x07, 0x08, 0x0B, 0x0C in that order.
    void TriggerWritten(std::uint32_t value, std::uint32_t dacCtrl, const std::uint32_t (&patternRegs)[4]);
    // DAC register 4 as a read shows it; dac: the DAC's register file.
    std::uint16_t ResultRead(const std::uint16_t* dac) const;

private:
    bool m_armed = false;
    bool m_sending = false;
    std::uint16_t m_sent[8] = {};
    std::uint16_t m_faultyLines = 0;
};

}  // namespace vyx::fpga
