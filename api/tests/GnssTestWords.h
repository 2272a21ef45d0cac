#pragma once
// Helpers of the GNSS receiver, auxiliary-data and GNSS handler tests: text
// packed the way the instrument carries it (two characters a 16-bit word, the
// first in the high byte, a lone last character with a zero low byte), an
// item taken out of the monitor as the kind a key should hold, NMEA
// sentences with their checksum, and a UTC calendar time in seconds since 1970.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "api/hardware/AuxMonitor.h"

namespace VYX_API::test {

inline std::vector<std::uint16_t> PackTwoPerWord(const std::string& text) {
  std::vector<std::uint16_t> words;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const auto high = static_cast<std::uint8_t>(text[i]);
    const auto low = i + 1 < text.size() ? static_cast<std::uint8_t>(text[i + 1]) : 0;
    words.push_back(static_cast<std::uint16_t>((high << 8) | low));
  }
  return words;
}

// The oldest item of key when it is an Item; null when none is queued or it is of
// another kind (then deleted, as the manager's readers do).
template <class Item>
std::unique_ptr<Item> TakeItem(AuxMonitor& monitor, int key) {
  std::unique_ptr<AuxDataMessage> message = monitor.GetAuxData(key);
  auto* item = dynamic_cast<Item*>(message.get());
  if (item != nullptr) message.release();
  return std::unique_ptr<Item>(item);
}

// "$" body "*HH" CR LF with the body's NMEA checksum (HH in lower case when asked).
inline std::string Nmea(const std::string& body, bool lowerCaseChecksum = false) {
  unsigned sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, lowerCaseChecksum ? "*%02x\r\n" : "*%02X\r\n", sum);
  return "$" + body + tail;
}

// A GGA sentence of the time of day (hhmmss.ss) with the fix quality.
inline std::string Gga(const std::string& time, char quality = '1') {
  return Nmea("GPGGA," + time + ",4807.038,N,01131.000,E," + quality + ",08,0.9,545.4,M,46.9,M,,");
}

inline std::int64_t UtcSeconds(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return static_cast<std::int64_t>(timegm(&tm));
}

// Time-stamp ticks per second (the sample clock).
inline constexpr std::int64_t kTicksPerSecond = 112000000;
// The host's calendar day of the emulated receiver's time of day: the
// receiver's time of day is 12:00:00 plus the bus's seconds, and the handlers'
// calendar is that day's (15 June 2024), so that a GGA is dated.
inline const std::int64_t kNoonUtc = UtcSeconds(2024, 6, 15, 12, 0, 0);
// Words of the auxiliary data.
using AuxWords = std::vector<std::uint16_t>;

}  // namespace VYX_API::test
