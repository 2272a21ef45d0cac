/*
 * Talks to a GNSS receiver through register fields and two FIFOs reached over RF control. The
 * configuration calls build a PMTK sentence and pass it to SendConfiguration, which refuses while
 * the receiver is off, adds the checksum and hands the text to SendControlMessage. Sending and
 * retrieving both stamp m_startCount first, and every FIFO wait measures from that stamp, so one
 * time budget covers a whole call and message calls on one object must not overlap. The selection
 * and mask getters report what was last sent, not what the receiver answers.
 */
#include "api/hardware/GPS_SL869v2.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "api/hardware/RFControl.h"
#include "api/hardware/RFControlLog.h"
#include "devices/common/cControlRegisters.h"
#include "platform/os/Clock.h"

namespace VYX_API {

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr std::uint32_t kReadFailed = RFControl::kRegisterReadFailed;

// The five constellation flags of "$PMTK353" (GPS, GLONASS, Galileo,
// Galileo full mode, BeiDou) of a satellite-system selection.
struct SatFlags {
  int gps, glonass, galileo, galileoFull, beidou;
};

// An unknown selection yields all zeros, which SetSatSystem still sends as a sentence with every
// constellation off.
SatFlags FlagsOf(std::int32_t selection) {
  switch (selection) {
    case 1: return {1, 1, 0, 0, 0};
    case 2: return {1, 0, 0, 0, 1};
    case 3: return {1, 0, 0, 0, 0};
    case 4: return {0, 1, 0, 0, 0};
    case 5: return {0, 0, 0, 0, 1};
    default: return {0, 0, 0, 0, 0};
  }
}

}  // namespace

GPS_SL869v2::Timing GPS_SL869v2::SteadyTiming() {
  Timing timing;
  timing.count = [] { return static_cast<std::int64_t>(vyx::os::steadyNowNs()); };
  timing.frequency = 1000000000;
  timing.sleepMs = [](unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  return timing;
}

// m_usPerTick is declared before m_timing, so the frequency is read before timing is moved from;
// keep that member order. A 1 GHz counter gives 0.001 microseconds per tick.
GPS_SL869v2::GPS_SL869v2(RFControlBase& rf, Timing timing)
    : m_rf(rf),
      m_usPerTick(timing.frequency > 0 ? 1.0 / (static_cast<double>(timing.frequency) * 1e-6) : 0.0),
      m_timing(std::move(timing)) {}

// ---- register map ----

unsigned GPS_SL869v2::RegisterAt(int word) const {
  const cControlRegisters* map = m_rf.GetControlRegisters();
  return map != nullptr ? static_cast<unsigned>(map->Word(word)) : 0u;
}

// Without a register map reg and field stay untouched, so callers must check the result before
// using them.
bool GPS_SL869v2::Field(int fieldWord, unsigned& reg, FieldDescriptor& field) const {
  const cControlRegisters* map = m_rf.GetControlRegisters();
  if (map == nullptr) return false;
  reg = static_cast<unsigned>(map->Word(kControlRegisterWord));
  field = map->Field(fieldWord);
  return true;
}

// A missing map gives the same value as a failed bus read, so callers need only one check.
std::uint32_t GPS_SL869v2::ReadField(int fieldWord) {
  unsigned reg = 0;
  FieldDescriptor field{};
  if (!Field(fieldWord, reg, field)) return kReadFailed;
  return m_rf.readRegisterField(reg, &field);
}

bool GPS_SL869v2::FieldSet(int fieldWord) {
  const std::uint32_t value = ReadField(fieldWord);
  return value != kReadFailed && value != 0;
}

void GPS_SL869v2::WriteField(int fieldWord, unsigned value) {
  unsigned reg = 0;
  FieldDescriptor field{};
  if (Field(fieldWord, reg, field)) m_rf.writeRegisterField(reg, &field, value);
}

// ---- timing ----

double GPS_SL869v2::ElapsedUs() const {
  return static_cast<double>(m_timing.count() - m_startCount) * m_usPerTick;
}

// The time is checked again after the loop, so a flag found clear only after the limit still
// counts as a time-out. With timeoutUs 0 the result is false at once, whatever the flag says.
bool GPS_SL869v2::WaitForFieldClear(int fieldWord, std::uint32_t timeoutUs) {
  const double limit = static_cast<double>(timeoutUs);
  // A failed read leaves the flag looking set: nothing moves until the time-out.
  std::uint32_t value = ReadField(fieldWord);
  while (value != 0 && ElapsedUs() < limit) {
    m_timing.sleepMs(kPollMs);
    value = ReadField(fieldWord);
  }
  return ElapsedUs() < limit;
}

// ---- switches ----

bool GPS_SL869v2::GetEnable() {
  const std::int32_t cached = m_enableCache.load();
  if (cached == 0 || cached == 1) return cached == 1;
  const std::uint32_t value = ReadField(kEnableField);
  if (value == kReadFailed) return false;  // asked again next time
  // The read only fills a cache nothing has set yet: a SetEnable on another
  // thread that lands after the bus answered (the handler reads while a
  // client switches the receiver) is newer than the answer and stays.
  std::int32_t expected = -1;
  // The strong form matters: a weak exchange may fail spuriously, leave expected at -1 and report
  // an enabled receiver as off.
  if (m_enableCache.compare_exchange_strong(expected, value != 0 ? 1 : 0)) return value != 0;
  // The failed exchange has loaded the newer cache value into expected, so the answer is the one
  // SetEnable stored.
  return expected == 1;
}

void GPS_SL869v2::SetEnable(bool on) {
  WriteField(kEnableField, on ? 1u : 0u);
  m_enableCache.store(on ? 1 : 0);
  // Switching off leaves both 1PPS settings as they are.
  if (on) {
    m_rf.Set1PPsEnable(true);
    m_rf.SetSelGps1PpsMode(true);
  }
}

bool GPS_SL869v2::GetAntennaPower() { return FieldSet(kAntennaPowerField); }
void GPS_SL869v2::SetAntennaPower(bool on) { WriteField(kAntennaPowerField, on ? 1u : 0u); }
void GPS_SL869v2::ResetIO(bool asserted) { WriteField(kResetField, asserted ? 1u : 0u); }

bool GPS_SL869v2::SetEnableAllNavMessagesInDataStream(bool on) {
  WriteField(kAllNavToStreamField, on ? 1u : 0u);
  return true;
}

bool GPS_SL869v2::GetEnableAllNavMessagesInDataStream(bool* on) {
  const bool set = FieldSet(kAllNavToStreamField);
  if (on != nullptr) *on = set;
  return true;
}

// ---- sentences ----

std::string GPS_SL869v2::CompleteChecksum(std::string sentence) {
  // The star is added first because it ends the XOR loop below. For "$PMTK605*" the XOR over
  // PMTK605 is 0x31, so the result is "$PMTK605*31" plus CR LF.
  if (sentence.empty() || sentence.back() != '*') sentence.push_back('*');
  const std::size_t first = !sentence.empty() && sentence[0] == '$' ? 1 : 0;
  unsigned sum = 0;
  for (std::size_t i = first; i < sentence.size() && sentence[i] != '*'; ++i) {
    sum ^= static_cast<unsigned char>(sentence[i]);
  }
  // Two hexadecimal digits, CR, LF and the terminator fill the five bytes exactly.
  char tail[5];
  std::snprintf(tail, sizeof tail, "%02X%c%c", sum & 0xFFu, kCR, kLF);
  return sentence + tail;
}

bool GPS_SL869v2::SendControlMessage(const char* sentence, std::uint32_t timeoutUs) {
  m_startCount = m_timing.count();
  if (sentence == nullptr) return false;
  const std::size_t n = std::strlen(sentence);
  if (n > kMaxSentenceLength) {
    RFC_LOG(LOG_ERROR, "ERROR: GPS_SL869v2::SendControlMessage - a sentence of %zu characters is longer than %zu", n,
            kMaxSentenceLength);
    return false;
  }
  const unsigned txData = RegisterAt(kTxDataRegisterWord);
  const auto* bytes = reinterpret_cast<const unsigned char*>(sentence);
  // "ABC" goes out as 0x4142 and 0x4300, then the closing zero word. The full flag is polled
  // before each pair, so a wait that times out leaves the earlier pairs already sent.
  for (std::size_t i = 0; i < n; i += 2) {
    if (timeoutUs != 0 && !WaitForFieldClear(kTxFullField, timeoutUs)) {
      m_rf.writeRegister(txData, 0);  // closes the cut message
      return false;
    }
    // An odd length leaves the terminating zero in the last word's low byte.
    m_rf.writeRegister(txData, (static_cast<unsigned>(bytes[i]) << 8) | bytes[i + 1]);
  }
  m_rf.writeRegister(txData, 0);
  return true;
}

char* GPS_SL869v2::RetrieveDataMessage(char* buffer, std::int32_t bufferLength, std::uint32_t timeoutUs) {
  m_startCount = m_timing.count();
  if (buffer == nullptr) return nullptr;
  // This return comes before the carried character is used, so a buffer without room for text does
  // not lose it.
  if (bufferLength <= 1) {
    if (bufferLength == 1) buffer[0] = '\0';
    return buffer;
  }
  const std::size_t room = static_cast<std::size_t>(bufferLength) - 1;
  std::size_t length = 0;
  const auto append = [&](char c) {
    if (length < room) buffer[length++] = c;  // the rest of an over-long line is dropped
  };
  if (m_carriedChar > 0) append(static_cast<char>(m_carriedChar));
  m_carriedChar = 0;

  const unsigned rxData = RegisterAt(kRxDataRegisterWord);
  unsigned previousLow = 0;
  // A time-out also ends the loop, and the text gathered so far is returned as if it were a line;
  // the caller cannot tell the two apart from the pointer.
  while (WaitForFieldClear(kRxEmptyField, timeoutUs)) {
    const std::uint32_t word = m_rf.readRegister(rxData);
    const unsigned high = (word >> 8) & 0xFFu;
    const unsigned low = word & 0xFFu;
    // The words for "ABC", CR, LF, "$" are 0x4142, 0x430D and 0x0A24: the text becomes "ABC" plus
    // CR, and "$" waits in m_carriedChar for the next call.
    if (high == static_cast<unsigned>(kLF) && previousLow == static_cast<unsigned>(kCR)) {
      // The line ended between two words; its CR is already in the text.
      m_carriedChar = static_cast<std::int8_t>(static_cast<std::uint8_t>(low));
      break;
    }
    // With an even number of characters before it, the line end fills one word and neither CR nor
    // LF is stored: 0x4142, 0x0D0A gives "AB".
    if (high == static_cast<unsigned>(kCR) && low == static_cast<unsigned>(kLF)) break;
    // A zero high byte marks a word without text, and its low byte is ignored too.
    if (high != 0) {
      append(static_cast<char>(high));
      if (low != 0) append(static_cast<char>(low));
    }
    previousLow = low;
  }
  buffer[length] = '\0';
  return buffer;
}

// True means that the sentence was written to the transmit FIFO; no reply of the receiver is read
// here.
bool GPS_SL869v2::SendConfiguration(const std::string& sentence) {
  if (!GetEnable()) return false;
  return SendControlMessage(CompleteChecksum(sentence).c_str(), kConfigTimeoutUs);
}

bool GPS_SL869v2::SetSatSystem(std::int32_t selection) {
  const SatFlags f = FlagsOf(selection);
  char sentence[64];
  std::snprintf(sentence, sizeof sentence, "$PMTK353,%i,%i,%i,%i,%i*", f.gps, f.glonass, f.galileo, f.galileoFull,
                f.beidou);
  if (!SendConfiguration(sentence)) return false;
  // Stored only after a complete send, so a refused or cut sentence leaves the previous selection
  // in place. Selection 2 sends "$PMTK353,1,0,0,0,1*" plus checksum.
  m_satSystem = selection;
  return true;
}

bool GPS_SL869v2::GetSatSystem(std::int32_t* selection) {
  const bool enabled = GetEnable();
  if (selection != nullptr) *selection = enabled ? m_satSystem : 0;
  return enabled;
}

bool GPS_SL869v2::SetEnableOutputNavMessages(std::uint32_t sentenceMask) {
  if (!GetEnable()) return false;
  std::string sentence = "$PMTK314,-1*";
  // Mask 0 or exactly 0x4000 keeps the "-1" sentence. Any other mask needs at least one of bits 0
  // to 6: 0x80 is refused with nothing sent, while 0x0A sets only the second and fourth fields to
  // 1.
  if ((sentenceMask & ~kDefaultNavMask) != 0) {
    if ((sentenceMask & 0x7Fu) == 0) return false;
    const auto bit = [sentenceMask](int n) { return static_cast<int>((sentenceMask >> n) & 1u); };
    char text[96];
    std::snprintf(text, sizeof text, "$PMTK314,%i,%i,%i,%i,%i,%i,0,0,0,0,0,0,0,0,0,0,0,%i,0*", bit(0), bit(1), bit(2),
                  bit(3), bit(4), bit(5), bit(6));
    sentence = text;
  }
  if (!SendConfiguration(sentence)) return false;
  // The mask is kept as the caller gave it, including bits that have no field in the sentence.
  m_navMask = static_cast<std::int32_t>(sentenceMask);
  return true;
}

bool GPS_SL869v2::GetEnableOutputNavMessages(std::int32_t* sentenceMask) {
  const bool enabled = GetEnable();
  if (sentenceMask != nullptr) *sentenceMask = enabled ? m_navMask : kNoNavMask;
  return enabled;
}

bool GPS_SL869v2::QueryRxFirmwareVersion() { return SendConfiguration("$PMTK605*"); }

bool GPS_SL869v2::SetSyncPPSNMEA(bool on) { return SendConfiguration(on ? "$PMTK255,1*" : "$PMTK255,0*"); }

}  // namespace VYX_API
