/*
 * Emulates a serial GNSS receiver that the host reaches through three register hooks. No timer
 * runs: a read of the control or receive register first catches up on the seconds that have passed
 * on the clock and queues their lines. Written words gather into one sentence until the zero word,
 * which records it and may trigger an answer. Answers and periodic lines share one output queue
 * and its capacity.
 */
#include "platform/instrument/EmulatedGnssReceiver.h"

#include <cstdlib>

#include "platform/instrument/GnssSentences.h"

namespace VYX_API {

namespace {

constexpr std::uint64_t US_PER_SECOND = 1000000;

// True when sentence ends in "*HH\r\n" with HH the checksum of what lies between '$' and '*'.
bool ChecksumValid(const std::string& sentence) {
  const std::size_t star = sentence.find('*');
  if (sentence.size() < 1 || sentence[0] != '$' || star == std::string::npos) return false;
  // The star must be followed by two digits, CR and LF and nothing else, so a star at index 10
  // needs 15 characters. This also keeps the digit reads below inside the string.
  if (sentence.size() != star + 5 || sentence.compare(star + 3, 2, "\r\n") != 0) return false;
  char digits[3] = {sentence[star + 1], sentence[star + 2], '\0'};
  char* end = nullptr;
  const unsigned long given = std::strtoul(digits, &end, 16);
  // strtoul stops at the first character that is not hexadecimal, so "4G" is refused here.
  if (end != digits + 2) return false;
  return given == GnssSentences::Checksum(sentence.data() + 1, star - 1);
}

}  // namespace

EmulatedGnssReceiver::EmulatedGnssReceiver(EmulatorClock& clock) : m_clock(clock) {}

void EmulatedGnssReceiver::Attach(RegisterFile& registers) {
  registers.OnRead(REG_CONTROL, [this](std::uint16_t, std::uint16_t) { return ReadControl(); });
  registers.OnWrite(REG_CONTROL, [this](std::uint16_t, std::uint16_t value) { WriteControl(value); });
  registers.OnWrite(REG_TX_DATA, [this](std::uint16_t, std::uint16_t word) { WriteTx(word); });
  registers.OnRead(REG_RX_DATA, [this](std::uint16_t, std::uint16_t) { return ReadRx(); });
}

void EmulatedGnssReceiver::PowerOn() {
  m_control = 0;
  m_txFull = false;
  m_lostTxWords = 0;
  m_sentence.clear();
  m_received.clear();
  m_rx.clear();
  m_nextSecond = 0;
}

std::uint16_t EmulatedGnssReceiver::ReadControl() {
  Refill();
  std::uint16_t value = static_cast<std::uint16_t>(m_control & ~(RX_EMPTY | TX_FULL));
  if (m_rx.empty()) value |= RX_EMPTY;
  if (m_txFull) value |= TX_FULL;
  return value;
}

void EmulatedGnssReceiver::WriteControl(std::uint16_t value) {
  const bool wasEnabled = Enabled();
  m_control = static_cast<std::uint16_t>(value & ~(RX_EMPTY | TX_FULL));
  // Set only on the change from off to on; a rewrite with the bit still set must not repeat
  // seconds already output. Enabling at 5.7 s gives second 5, whose lines come with the next read.
  if (Enabled() && !wasEnabled) m_nextSecond = m_clock.NowUs() / US_PER_SECOND;
  if (!Enabled()) m_rx.clear();
}

void EmulatedGnssReceiver::WriteTx(std::uint16_t word) {
  if (m_txFull) {
    ++m_lostTxWords;
    return;
  }
  if (word == 0) {
    if (!m_sentence.empty()) {
      // Recorded even while the receiver is disabled; only the answer depends on the enable bit.
      m_received.push_back(m_sentence);
      Answer(m_sentence);
    }
    m_sentence.clear();
    return;
  }
  for (const char c : {static_cast<char>(word >> 8), static_cast<char>(word & 0xFF)}) {
    if (c != '\0') m_sentence.push_back(c);
  }
}

std::uint16_t EmulatedGnssReceiver::ReadRx() {
  Refill();
  if (m_rx.empty()) return 0;
  const auto high = static_cast<std::uint8_t>(m_rx.front());
  m_rx.pop_front();
  std::uint8_t low = 0;
  if (!m_rx.empty()) {
    low = static_cast<std::uint8_t>(m_rx.front());
    m_rx.pop_front();
  }
  return static_cast<std::uint16_t>((high << 8) | low);
}

void EmulatedGnssReceiver::Refill() {
  if (!Enabled()) return;
  const std::uint64_t now = m_clock.NowUs() / US_PER_SECOND;
  if (now < m_nextSecond) return;
  // With m_nextSecond at 10 and now at 100 this jumps to 97, so seconds 97 to 100 are output.
  if (now - m_nextSecond >= MAX_BACKLOG_SECONDS) m_nextSecond = now - (MAX_BACKLOG_SECONDS - 1);
  for (; m_nextSecond <= now; ++m_nextSecond) {
    Output(GnssSentences::Rmc(m_nextSecond));
    Output(GnssSentences::Gga(m_nextSecond));
  }
}

void EmulatedGnssReceiver::Output(const std::string& line) {
  // A line that does not fit is dropped whole, so the queue never gets part of a line.
  if (m_rx.size() + line.size() > RX_FIFO_CHARS) return;
  m_rx.insert(m_rx.end(), line.begin(), line.end());
}

void EmulatedGnssReceiver::Answer(const std::string& sentence) {
  if (!Enabled() || sentence.compare(0, 5, "$PMTK") != 0) return;
  std::size_t end = 5;
  while (end < sentence.size() && sentence[end] >= '0' && sentence[end] <= '9') ++end;
  const std::string command = sentence.substr(5, end - 5);
  if (command.empty()) return;
  Refill();  // the answer follows what the receiver output before it
  const bool valid = ChecksumValid(sentence);
  if (command == "605" && valid) {
    Output(GnssSentences::Complete(FIRMWARE_BODY));
  } else {
    Output(GnssSentences::Complete("PMTK001," + command + (valid ? ",3" : ",1")));
  }
}

}  // namespace VYX_API
