#pragma once
// The GNSS receiver of an emulated Bexel/Cazmir instrument behind the FPGA's UART
// registers:
//   0x60 control and status: bit 0 enable, 1 antenna power, 2 reset, 4 all receiver output
//        into the data stream (stored as written); bit 8 receive FIFO empty and bit 11
//        transmit FIFO full (read-only, computed at every read);
//   0x61 transmit data: each word written carries two characters, high byte first; a zero
//        byte adds nothing, and the zero word ends the sentence;
//   0x62 receive data: each read takes the next two characters of the receiver's output,
//        high byte first (a lone last character comes with a zero low byte); 0 when empty.
// While enabled the receiver outputs an RMC and a GGA line (GnssSentences) for every
// second of the instrument's clock from the second it was enabled in, and answers each
// PMTK sentence it receives: "$PMTK001,<command>,3" (1 when the checksum is wrong), or
// for the firmware query "$PMTK605" its version sentence "$PMTK705,...".  Disabling it
// empties its output.  A test switch keeps the transmit FIFO full; words written then
// are lost, as a real FIFO would lose them.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/instrument/EmulatorClock.h"
#include "platform/instrument/EmulatorExport.h"
#include "platform/instrument/RegisterFile.h"

namespace VYX_API {

class EMULATOR_EXPORT EmulatedGnssReceiver {
 public:
  static constexpr std::uint16_t REG_CONTROL = 0x60;
  static constexpr std::uint16_t REG_TX_DATA = 0x61;
  static constexpr std::uint16_t REG_RX_DATA = 0x62;
  static constexpr std::uint16_t ENABLE = 0x0001;
  static constexpr std::uint16_t ANTENNA_POWER = 0x0002;
  static constexpr std::uint16_t RESET = 0x0004;
  static constexpr std::uint16_t ALL_NAV_TO_STREAM = 0x0010;
  static constexpr std::uint16_t RX_EMPTY = 0x0100;
  static constexpr std::uint16_t TX_FULL = 0x0800;
  // Characters the receive FIFO holds; output beyond is lost.
  static constexpr std::size_t RX_FIFO_CHARS = 8192;
  // Seconds of output a long pause between reads leaves queued at most.
  static constexpr std::uint64_t MAX_BACKLOG_SECONDS = 4;
  // The body of the firmware-version answer.
  static constexpr const char* FIRMWARE_BODY = "PMTK705,VYXGN_2.1.0,0004,VYX-GNSS,1.0";

  explicit EmulatedGnssReceiver(EmulatorClock& clock);

  // Installs the hooks of the three registers.
  void Attach(RegisterFile& registers);
  // Power-on state: disabled, both FIFOs empty, nothing received, the switch off.
  void PowerOn();

  // Sentences the host sent, each up to its zero word, oldest first.
  const std::vector<std::string>& ReceivedSentences() const { return m_received; }
  void ClearReceivedSentences() { m_received.clear(); }
  // The test switch: the transmit FIFO reads full and loses every word written.
  void SetTxFull(bool on) { m_txFull = on; }
  std::size_t LostTxWords() const { return m_lostTxWords; }
  bool Enabled() const { return (m_control & ENABLE) != 0; }

 private:
  std::uint16_t ReadControl();
  void WriteControl(std::uint16_t value);
  void WriteTx(std::uint16_t word);
  std::uint16_t ReadRx();
  // The output of every second up to now, while enabled.
  void Refill();
  void Output(const std::string& line);
  void Answer(const std::string& sentence);

  EmulatorClock& m_clock;
  std::uint16_t m_control = 0;
  bool m_txFull = false;
  std::size_t m_lostTxWords = 0;
  std::string m_sentence;  // characters of the sentence being received
  std::vector<std::string> m_received;
  std::deque<char> m_rx;
  std::uint64_t m_nextSecond = 0;  // the next second whose lines are output
};

}  // namespace VYX_API
