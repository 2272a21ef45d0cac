#pragma once
// The GNSS receiver of the Bexel/Cazmir family, behind iGPS. The instrument's
// FPGA exposes the receiver's UART as three registers of the series register
// map (control and status, transmit data, receive data); this driver moves
// text through them two characters per 16-bit word, the first character in
// the high byte, and configures the receiver with PMTK sentences completed
// with the NMEA checksum and CR LF. The family set-up creates it and RF
// control owns it; the device manager's GNSS operations and the GNSS_
// exports call it.
//
// The driver has no lock of its own: RF control's register lock serialises
// each register access, not a whole message. GetEnable answers from a cache
// after its first read (the GNSS handler asks every 50 ms); only SetEnable
// changes the cache afterwards, and a SetEnable that lands while that first
// read is under way is what the cache keeps.
//
// Register reads that fail answer all ones: the getters then answer false
// (and GetEnable does not cache), while the FIFO waits see the FIFO full or
// empty and wait for their time-out.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "api/hardware/FieldDescriptor.h"
#include "api/hardware/iGPS.h"

#include "devices/common/DeviceExport.h"

namespace VYX_API {

class RFControlBase;

class DEVICE_EXPORT GPS_SL869v2 : public iGPS {
 public:
  // The high-resolution counter the time-outs run on, and the sleep between
  // two polls of a FIFO flag; a test hands in a fake pair.
  struct Timing {
    std::function<std::int64_t()> count;  // counter ticks
    std::int64_t frequency = 0;           // ticks per second
    std::function<void(unsigned milliseconds)> sleepMs;
  };
  // The steady clock in nanoseconds and a real sleep.
  static Timing SteadyTiming();

  // Time-out of every configuration sentence, microseconds.
  static constexpr std::uint32_t kConfigTimeoutUs = 1000000;
  // Sleep between two polls of a FIFO flag.
  static constexpr unsigned kPollMs = 1;
  // The longest sentence the send takes (its length is a 16-bit count).
  static constexpr std::size_t kMaxSentenceLength = 0xFFFF;
  // What GetEnableOutputNavMessages reports while disabled or before a mask was sent.
  static constexpr std::int32_t kNoNavMask = 0x8000;
  // The mask bit that alone (or an empty mask) asks for the receiver's default output.
  static constexpr std::uint32_t kDefaultNavMask = 0x4000;

  // Positions in the series register map (cControlRegisters) of the
  // receiver's registers and control-register fields.
  static constexpr int kControlRegisterWord = 65;   // 0x60: control and status
  static constexpr int kTxDataRegisterWord = 66;    // 0x61: one word into the transmit FIFO
  static constexpr int kRxDataRegisterWord = 67;    // 0x62: one word out of the receive FIFO
  static constexpr int kEnableField = 618;          // bit 0
  static constexpr int kAntennaPowerField = 621;    // bit 1
  static constexpr int kResetField = 624;           // bit 2
  static constexpr int kAllNavToStreamField = 630;  // bit 4
  static constexpr int kRxEmptyField = 636;         // bit 8, read-only
  static constexpr int kTxFullField = 645;          // bit 11, read-only

  // rf: not owned; it outlives the driver.
  explicit GPS_SL869v2(RFControlBase& rf, Timing timing = SteadyTiming());

  void Initialize() override {}
  bool GetEnable() override;
  // Switching on also arms the instrument's 1PPS input fed from the receiver.
  void SetEnable(bool on) override;
  bool GetAntennaPower() override;
  void SetAntennaPower(bool on) override;
  // sentence: zero-terminated, sent as it is (nothing appended); timeoutUs
  // covers the whole message, 0 writes without looking at the FIFO. False
  // when the time-out cut the message off (closed with a zero word), or for
  // a null or over-long sentence (nothing sent).
  bool SendControlMessage(const char* sentence, std::uint32_t timeoutUs) override;
  // At most one line of the receiver's output into buffer (bufferLength
  // bytes, at most bufferLength - 1 characters and the terminator), without
  // its LF; the rest of a longer line is dropped. A line whose CR ends one
  // word and whose LF starts the next ends in CR, and that word's second
  // character starts the next call's text. Returns buffer (null for a null buffer).
  char* RetrieveDataMessage(char* buffer, std::int32_t bufferLength, std::uint32_t timeoutUs) override;
  void ResetIO(bool asserted) override;
  // selection: 1 GPS+GLONASS, 2 GPS+BeiDou, 3 GPS, 4 GLONASS, 5 BeiDou, other none.
  bool SetSatSystem(std::int32_t selection) override;
  bool GetSatSystem(std::int32_t* selection) override;
  // sentenceMask bits 0 GLL, 1 RMC, 2 VTG, 3 GGA, 4 GSA, 5 GSV, 6 ZDA; 0 or
  // exactly 0x4000 for the receiver's default output.
  bool SetEnableOutputNavMessages(std::uint32_t sentenceMask) override;
  bool GetEnableOutputNavMessages(std::int32_t* sentenceMask) override;
  bool SetEnableAllNavMessagesInDataStream(bool on) override;
  bool GetEnableAllNavMessagesInDataStream(bool* on) override;
  bool QueryRxFirmwareVersion() override;
  bool SetSyncPPSNMEA(bool on) override;

  // sentence with '*' appended unless it ends in one, then the XOR of the
  // characters between the leading '$' and the first '*' in two upper-case
  // hexadecimal digits, then CR LF.
  static std::string CompleteChecksum(std::string sentence);

 private:
  // Register number and field of the map; false without a map.
  bool Field(int fieldWord, unsigned& reg, FieldDescriptor& field) const;
  unsigned RegisterAt(int word) const;
  // The field's value; RFControl's failure value when the read failed.
  std::uint32_t ReadField(int fieldWord);
  bool FieldSet(int fieldWord);  // a failed read counts as clear
  void WriteField(int fieldWord, unsigned value);
  // Reads the field and, while it is set and the operation's time is below
  // timeoutUs, sleeps kPollMs and reads again; true when the time is still
  // below timeoutUs afterwards.
  bool WaitForFieldClear(int fieldWord, std::uint32_t timeoutUs);
  double ElapsedUs() const;
  // Completes and sends a configuration sentence when the receiver is enabled.
  bool SendConfiguration(const std::string& sentence);

  RFControlBase& m_rf;
  // -1 not read yet, 0 off, 1 on; the GNSS handler's thread reads it too.
  std::atomic<std::int32_t> m_enableCache{-1};
  std::int8_t m_carriedChar = 0;    // 0: none
  std::int64_t m_startCount = 0;
  double m_usPerTick;
  std::int32_t m_satSystem = 0;
  std::int32_t m_navMask = kNoNavMask;
  Timing m_timing;
};

}  // namespace VYX_API
