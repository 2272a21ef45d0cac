#include "devices/orlin/cControlRegistersOrlin.h"

#include <cstddef>
#include <cstdint>

namespace VYXOrlin_API {

// Readers reach this table through the exported constructor and a fixed
// allocation size; a change of layout is a change of the contract.
// 4,016 bytes of fields behind the virtual table pointer.
static_assert(sizeof(cControlRegistersOrlin) == (sizeof(void*) == 8 ? 4024 : 4020), "the register map's contract size");

namespace {

// Words 2 to 96: one register number per word.
constexpr std::int32_t kRegisterNumbers[95] = {
    0x00, 0x01, 0x02, 0x04, 0x05, 0x06, 0x07,  // 2-8: identity, FPGA serial
    0x10, 0x11, 0x12, 0,    0x13,              // 9-13: 5 V enable at 11, test register at 13
    0x14, 0x15, 0x16, 0x17,                    // 14-17: reference select, lock enables, lock status
    0,    0,    0,                             // 18-20
    0x20, 0x21, 0x22, 0x23,                    // 21-24: SPI control and data
    0x24, 0x24, 0,                             // 25 SPI read data, 26 readback, 27 none
    0,    0,    0,    0,                       // 28-31
    0x26, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35,  // 32-38: front end, LF path, band, mixers and IF
    0,    0,    0,    0,    0,    0,    0,    0,  // 39-46
    0x40, 0x41, 0x42, 0x43, 0,    0x47,        // 47-52: trigger, capture, descriptor, delay
    0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,        // 53-58: frame id, time stamp
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55,        // 59-64: IF-power trigger levels
    0,    0,    0,                             // 65-67
    0x70, 0x71, 0x72, 0x73, 0x74,              // 68-72
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  // 73-84
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  // 85-96
};

struct FieldEntry {
  int position;
  std::int32_t lsb;
  std::int32_t width;
};

// Field descriptors {lsb, width, flag 0} by position.
constexpr FieldEntry kFields[] = {
    {97, 0, 16},   // project code (0x00)
    {100, 0, 4},   // PCB revision (0x01)
    {118, 8, 8},   // FWMajorRev (0x02)
    {121, 0, 8},   // FWMinorRev
    {124, 0, 16},  // FPGASerial, registers 0x04 to 0x07
    {127, 0, 16},
    {130, 0, 16},
    {133, 0, 9},
    {151, 0, 1},  // 5VEn (0x12)
    {160, 0, 1},  // ExtRefSelect (0x14)
    {169, 2, 1},  // LO2LockEn (0x15)
    {172, 1, 1},  // LO1LockEn
    {175, 0, 1},  // RefClkLockEn
    {199, 2, 1},  // LO2Locked (0x16)
    {202, 1, 1},  // LO1Locked
    {205, 0, 1},  // RefClkLocked
    // SPI chip selects in the control word 0x20.
    {238, 9, 1},  // ADC LT2261
    {241, 7, 1},  // voltage monitor AD7888
    {244, 8, 1},  // temperature sensor DS1722
    {259, 3, 1},  // LO2 ADF4360
    {262, 2, 1},  // LO1 MAX2870
    {268, 6, 1},  // clock generator ADF4001
    {280, 1, 1},  // RF attenuator HMC624
    {283, 5, 1},  // reference-oscillator DAC LTC1661
    {286, 0, 1},  // LF gain AD8370
    {289, 4, 1},  // IF gain ADL5201
    // RF front end 0x30.
    {333, 6, 1},  // MEAmpEnable
    {336, 5, 1},  // MEAmpSelect
    {339, 4, 1},  // PreampEnable
    {342, 3, 1},  // PreampSelect
    {345, 2, 1},  // NrmSourceSelect
    {348, 1, 1},  // NrmSourceEnable
    {351, 0, 1},  // 20dBAttenEnable
    {360, 0, 1},  // LFPathPowerUp (0x32)
    {366, 0, 3},  // FreqBandSelect (0x33)
    // First mixer, first IF and LO1 output 0x34.
    {369, 3, 1},  // FirstMixerEnable
    {372, 2, 1},  // FirstIFSelect
    {375, 1, 1},  // LO1OutEnable
    {378, 0, 1},  // LO1Power
    // IF path, second mixer and LO2 0x35.
    {381, 4, 1},  // IFPathSelect
    {384, 3, 1},  // IFPowerMode
    {387, 2, 1},  // IFPathEnable
    {390, 1, 1},  // LO2Enable
    {393, 0, 1},  // SecondMixerEnable
    // Trigger control 0x40.
    {582, 7, 1},  // SelGps1PpsMode
    {585, 6, 1},  // TriggerMode
    {588, 5, 1},  // IFPowerComputation
    {591, 3, 2},  // TriggerTransition
    {594, 2, 1},  // TriggerSource
    {597, 1, 1},  // 1PPsEnable
    {600, 0, 1},  // DataInv
    // Capture control 0x41.
    {603, 15, 1},  // FPGaTimeStamp latch
    {606, 14, 1},  // FrameID latch
};

// The MAX2870 fields {lsb, width} from word 652 on: the register-address
// field shared by the six registers, then registers 0 to 5, each from its
// highest field down.
constexpr std::int32_t kMax2870Fields[][2] = {
    {0, 3},                                                       // register address
    {31, 1}, {15, 16}, {3, 16},                                   // register 0
    {31, 1}, {29, 2}, {27, 2}, {15, 12}, {3, 12},                 // register 1
    {31, 1}, {29, 2}, {26, 3}, {25, 1}, {24, 1}, {14, 10}, {13, 1},  // register 2
    {9, 4},  {8, 1},  {7, 1},  {6, 1},  {5, 1},  {4, 1},  {3, 1},
    {26, 7}, {25, 1}, {24, 1}, {17, 7}, {15, 2}, {3, 12},         // register 3
    {26, 7}, {24, 2}, {23, 1}, {20, 3}, {12, 7}, {10, 2},         // register 4
    {9, 1},  {8, 1},  {6, 2},  {5, 1},  {3, 2},
    {25, 7}, {24, 1}, {22, 2}, {19, 3}, {18, 1}, {3, 15},         // register 5
};
static_assert(sizeof kMax2870Fields / sizeof kMax2870Fields[0] == cControlRegistersOrlin::kMax2870Descriptors,
              "the LO1 driver reads 46 descriptors");

}  // namespace

cControlRegistersOrlin::cControlRegistersOrlin() {
  m_words[kSetAliasWord] = 0x8000;
  m_words[kClearAliasWord] = 0x4000;
  for (std::size_t i = 0; i < sizeof kRegisterNumbers / sizeof kRegisterNumbers[0]; ++i) {
    m_words[kFirstRegisterWord + i] = kRegisterNumbers[i];
  }
  for (const FieldEntry& f : kFields) {
    m_words[static_cast<std::size_t>(f.position)] = f.lsb;
    m_words[static_cast<std::size_t>(f.position) + 1] = f.width;
  }
  std::size_t position = kMax2870First;
  for (const auto& f : kMax2870Fields) {
    m_words[position] = f[0];
    m_words[position + 1] = f[1];
    position += 3;
  }
}

}  // namespace VYXOrlin_API
