#pragma once
// LMX2571: the LO1 clock synthesizer of the Bexel/Cazmir boards of PCB
// revision 6 or higher other than 9 (LO architecture 1).  It turns the
// 112 MHz reference into the LO1 synthesizer's reference clock (70 to
// 192 MHz), which the device library chooses and asks it for.
//
// Integer mode from profile F1 only: each request is served by the nearest
// row of the reference-parameter table (N, output dividers, charge pump,
// loop filter and output power), ties going to the higher row; the row's own
// frequency is what the chip then puts out (logged when it differs from the
// request, as is the clamping of a request outside 70 to 192 MHz).  The
// table's built-in 19 rows may be extended or corrected by the engineering
// file "c:\temp\_pelterra\refParamOverrideTable.txt" (under
// OPT_USE_LO_OVERRIDES): lines of ten whole numbers, the frequency in hertz
// and the nine row values; a number too large for its conversion ends the
// reading with a log line naming the line.  The working table, which tuning
// reads, is shared by every instance and rebuilt at every Initialize.
//
// Register words are whole 24-bit SPI words (address << 16 | data).  A tune
// sends, in one bulk SPI block of device 14, the registers from 60 down to 0
// whose image word differs from the last-written one, and always R0 (which
// starts the chip's calibration); the frequency in units of 10 kHz is queued
// for scratch-pad mailbox 22.  The LO override file (device 2571, mode SA)
// may change any field of the table before the write, and "LockWait" gives
// the lock wait.
//
// Nothing reports an error.  No lock of its own (RF control's register lock)
// except around the shared working table.
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

#include "api/hardware/RecentResults.h"
#include "api/hardware/TableDrivenLO.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT LO_LMX2571 : public TableDrivenLO {
 public:
  // Indices of the field table.
  enum Field : std::uint8_t {
    kFCAL_EN, kF1F2_SEL, kF1F2_MODE, kF1F2_CTRL, kF1F2_INIT, kRXTX_POL, kRXTX_CTRL, kPOWERDOWN, kRESET,
    kPLL_NUM_F1_HIGH, kPLL_DEN_F1_HIGH, kPLL_NUM_F1_LOW, kPLL_DEN_F1_LOW, kPLL_N_F1, kFRAC_ORDER_F1,
    kPLL_N_PRE_F1, kPLL_R_PRE_F1, kPLL_R_F1, kMULT_F1, kPFD_DELAY_F1, kCHDIV1_F1, kCHDIV2_F1, kLF_R3_F1,
    kLF_R4_F1, kOUTBUF_RX_EN_F1, kOUTBUF_TX_EN_F1, kOUTBUF_RX_PWR_F1, kOUTBUF_TX_PWR_F1, kPLL_NUM_F2_HIGH,
    kPLL_DEN_F2_HIGH, kPLL_NUM_F2_LOW, kPLL_DEN_F2_LOW, kPLL_N_F2, kFRAC_ORDER_F2, kPLL_N_PRE_F2, kPLL_R_PRE_F2,
    kPLL_R_F2, kMULT_F2, kPFD_DELAY_F2, kCHDIV1_F2, kCHDIV2_F2, kLF_R3_F2, kLF_R4_F2, kOUTBUF_RX_EN_F2,
    kOUTBUF_TX_EN_F2, kOUTBUF_RX_PWR_F2, kOUTBUF_TX_PWR_F2, kOUTBUF_RX_TYPE, kOUTBUF_TX_TYPE, kOUTBUF_AUTO_MUTE,
    kMULT_WAIT, kLD_EN, kSDO_LD_SEL, kCP_GAIN, kCP_IUP, kCP_IDN, kFieldCount
  };

  static constexpr std::int32_t kDeviceNumber = 2571;
  static constexpr std::size_t kRegisterCount = 61;  // R0 .. R60
  static constexpr std::uint8_t kBulkDevice = 14;
  static constexpr double kReferenceHz = 112e6;
  static constexpr double kMinFreqHz = 70e6;
  static constexpr double kMaxFreqHz = 192e6;
  static constexpr double kInitialFreqHz = 112e6;
  static constexpr std::int32_t kDefaultOutputPower = 7;
  static constexpr std::int32_t kMaxOutputPower = 31;
  static constexpr unsigned kFrequencyMailbox = 22;     // frequency in 10 kHz units
  static constexpr unsigned kInitializePauseMs = 20;    // sequencer pause after Initialize (mailbox 214)
  static constexpr const char* kRefParamsFile = "c:\\temp\\_pelterra\\refParamOverrideTable.txt";
  // Longest part of a reference-parameter line that is matched (the rest is skipped).
  static constexpr std::size_t kRefParamsLineChars = 1000;

  // The chip's register layout.
  static const LoFieldTableEntry kFieldTable[kFieldCount];

  // One row of the reference-parameter table; the output frequency is
  // 112 MHz x 2 x N / CHDIV1 / 2^CHDIV2.
  struct RefParamsEntry {
    std::uint8_t n;        // PLL_N_F1
    std::uint8_t chDiv1;   // divider 4 to 7 (written as the field value chDiv1 AND 3)
    std::uint8_t chDiv2;   // field value: division by 2^chDiv2
    std::uint8_t cpIup;
    std::uint8_t cpIdn;
    std::uint8_t cpGain;
    std::uint8_t lfR3;
    std::uint8_t lfR4;
    std::uint8_t power;    // OUTBUF_RX_PWR_F1 code, 0 to 31
    bool operator==(const RefParamsEntry&) const = default;
  };
  using RefParamsTable = std::map<double, RefParamsEntry>;
  static const RefParamsTable& BuiltInRefParams();
  // A copy of the working table (shared by every instance).
  static RefParamsTable WorkingRefParams();

  // rf: not owned.  chipSelectMask: the chip's SPI select bits (0x4000 on the Bexel/Cazmir map).
  LO_LMX2571(RFControl* rf, std::uint16_t chipSelectMask);
  ~LO_LMX2571() override;

  // Rebuilds the working table (with the override file under
  // OPT_USE_LO_OVERRIDES), programs 112 MHz writing every register, then a
  // 20 ms sequencer pause.
  void Initialize(CalibrationBase* calibration) override;
  void SetLOFreq(double freqHz, bool writeAll) override;
  void SetLOFreq(double freqHz) override { SetLOFreq(freqHz, false); }
  // From the last-written words: 112 MHz / R x N x (4 or 2) / (CHDIV1 + 4) / 2^CHDIV2.
  double GetLOFreq() override;
  // Up to 31 (truncated to whole codes); a negative level clears the
  // override, leaving the row's power.  Writes R7 at once.
  void SetOutputPower(double level) override;
  double GetOutputPower() override;
  // The working table's frequencies, ascending, as the bit patterns of the
  // doubles; answers the number copied.
  int GetFrequencyTable(std::uint64_t* values, int count) override;
  std::uint16_t GetLockWaitTime() override;

  // Working table = built-in table plus the override file's rows; false
  // when the file cannot be opened.
  bool ReadRefParamsOverrideFile();
  // Empties the image and stores the default register words.
  void LoadDefaultRegisters();
  // Sends the image: every register with writeAll, else the changed ones
  // and R0, in one bulk block; then queues mailbox 22.
  void WriteRegisterImage(bool writeAll);

  // Read-only views (tests, log dumps).
  double CurrentFrequency() const { return m_currentFreqHz; }
  std::int32_t DefaultOutputPower() const { return m_defaultOutputPower; }
  std::int32_t OutputPowerOverride() const { return m_outputPowerOverride; }

 protected:
  unsigned ReadbackSubaddress(std::uint8_t reg) const override { return static_cast<unsigned>(reg) << 16; }

 private:
  // The base's FieldBits on this chip's own table: for a constant field the
  // compiler folds the entry into a mask and a shift.
  static std::uint32_t FieldBits(Field field, std::uint32_t value) { return EntryBits(kFieldTable[field], value); }
  // The whole SPI word of register reg holding the given fields.
  static std::uint32_t Word(std::uint8_t reg, std::uint32_t fieldBits) {
    return (static_cast<std::uint32_t>(reg) << 16) | fieldBits;
  }

  // The working table's row (frequency and entry) serving a frequency, keyed
  // by the frequency and the table's rebuild count.
  using RowLookups = RecentResults<2, std::pair<double, RefParamsEntry>>;
  RowLookups m_rowLookups;
  double m_currentFreqHz = kInitialFreqHz;
  std::int32_t m_defaultOutputPower = kDefaultOutputPower;
  std::int32_t m_outputPowerOverride = -1;
};

}  // namespace VYX_API
