/*
 * Plays the device side of the GNSS handler in tests. A test pushes texts, time stamps and latches
 * at the back of three queues, and the handler's Take calls remove them from the front, so order
 * holds within a queue but not between queues. What the handler sets is appended to record
 * vectors, which the test reads back as copies. One mutex guards the queues, records and scripted
 * state; it is not recursive, so a method holding it must not call another that locks.
 */
#include "api/tests/support/FakeGNSSHandlerHost.h"

#include <algorithm>
#include <cstring>

namespace VYX_API::test {

void FakeGNSSHandlerHost::PushText(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_texts.push_back(text);
}

void FakeGNSSHandlerHost::PushTimestamp(std::int64_t timestamp, bool valid) {
  std::lock_guard<std::mutex> lock(m_lock);
  AUX_DATA_GNSSTimeStamp stamp{};
  stamp.valid = valid;
  stamp.timestamp = timestamp;
  m_stamps.push_back(stamp);
}

// Zero can be queued, but TakePpsLatch removes it and answers false, so it uses up an entry
// without giving a latch.
void FakeGNSSHandlerHost::PushLatch(std::uint64_t timestamp) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_latches.push_back(timestamp);
}

void FakeGNSSHandlerHost::SetGnssEnabled(bool on) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_gnssEnabled = on;
}

void FakeGNSSHandlerHost::SetMonitor(bool present) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_monitor = present;
}

// Changes only what is reported: nothing goes into m_settings, so RefTimeSettings lists just the
// settings made through SetReferenceTime.
void FakeGNSSHandlerHost::SetReferenceTimeSource(std::int32_t source, double secondsSinceSet) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_source = source;
  m_secondsSinceSet = secondsSinceSet;
}

void FakeGNSSHandlerHost::SetSecondsSinceSet(double seconds) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_secondsSinceSet = seconds;
}

void FakeGNSSHandlerHost::SetDACCode(std::uint32_t code) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_dacCode = code;
}

std::vector<FakeGNSSHandlerHost::RefTimeSetting> FakeGNSSHandlerHost::RefTimeSettings() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_settings;
}

std::vector<std::uint32_t> FakeGNSSHandlerHost::DACWrites() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_dacWrites;
}

std::uint32_t FakeGNSSHandlerHost::DACCode() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_dacCode;
}

std::vector<bool> FakeGNSSHandlerHost::PpsEnables() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_ppsEnables;
}

int FakeGNSSHandlerHost::TextClears() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_textClears;
}

std::size_t FakeGNSSHandlerHost::QueuedTexts() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_texts.size();
}

// The public members family, hardwareVersion and rate are read without the lock, so they must not
// change while the handler's thread runs.
std::int32_t FakeGNSSHandlerHost::DeviceFamily() { return family; }
std::uint8_t FakeGNSSHandlerHost::HardwareVersion() { return hardwareVersion; }

bool FakeGNSSHandlerHost::GnssEnabled() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_gnssEnabled;
}

bool FakeGNSSHandlerHost::HasMonitor() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_monitor;
}

bool FakeGNSSHandlerHost::TakeGnssText(AUX_DATA_GNSSMessage& out) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Cleared before the empty check, so a false return leaves an empty string and not the text of
  // an earlier cycle.
  out.text[0] = '\0';
  if (m_texts.empty()) return false;
  const std::string text = m_texts.front();
  m_texts.pop_front();
  // A text as long as the array or longer is cut to fill it and gets no terminator, so a reader
  // must also stop at the array's size.
  const std::size_t n = std::min(text.size(), sizeof out.text);
  std::memcpy(out.text, text.data(), n);
  if (n < sizeof out.text) out.text[n] = '\0';
  return true;
}

bool FakeGNSSHandlerHost::TakeGnssTimestamp(AUX_DATA_GNSSTimeStamp& out) {
  std::lock_guard<std::mutex> lock(m_lock);
  out = AUX_DATA_GNSSTimeStamp{};
  if (m_stamps.empty()) return false;
  out = m_stamps.front();
  m_stamps.pop_front();
  return true;
}

void FakeGNSSHandlerHost::ClearGnssText() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_texts.clear();
  // Counted even when no text was waiting; stamps and latches stay queued.
  ++m_textClears;
}

bool FakeGNSSHandlerHost::TakePpsLatch(std::uint64_t& timestamp) {
  std::lock_guard<std::mutex> lock(m_lock);
  timestamp = 0;
  if (m_latches.empty()) return false;
  timestamp = m_latches.front();
  m_latches.pop_front();
  return timestamp != 0;
}

std::int64_t FakeGNSSHandlerHost::TimestampRate() { return rate; }

std::int32_t FakeGNSSHandlerHost::ReferenceTimeSource() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_source;
}

double FakeGNSSHandlerHost::SecondsSinceReferenceTimeSet() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_secondsSinceSet;
}

void FakeGNSSHandlerHost::SetReferenceTime(std::int64_t seconds, std::uint64_t nanoseconds, std::uint64_t timestamp,
                                           std::int32_t source) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_settings.push_back({seconds, nanoseconds, timestamp, source});
  m_source = source;
  // No clock runs here: the age stays at zero until the test moves it with SetSecondsSinceSet or
  // SetReferenceTimeSource.
  m_secondsSinceSet = 0.0;
}

std::uint32_t FakeGNSSHandlerHost::RefOscDACCode() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_dacCode;
}

void FakeGNSSHandlerHost::WriteRefOscDAC(std::uint32_t code) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_dacWrites.push_back(code);
  // RefOscDACCode then reads this code back; SetDACCode changes the same value without recording a
  // write.
  m_dacCode = code;
}

void FakeGNSSHandlerHost::Set1PPsEnable(bool on) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_ppsEnables.push_back(on);
}

}  // namespace VYX_API::test
