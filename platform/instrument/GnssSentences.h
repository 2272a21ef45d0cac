#pragma once
// The emulated GNSS receiver's NMEA text: one fixed position, the time of day taken from
// the instrument's second count (second 0 is 12:00:00 UTC), each sentence with its
// checksum and line end.  The auxiliary data carries GGA sentences, the frame stream RMC.
#include <cstdint>
#include <string>

#include "platform/instrument/EmulatorExport.h"

namespace VYX_API {

class EMULATOR_EXPORT GnssSentences {
 public:
  static std::string Gga(std::uint64_t second);
  static std::string Rmc(std::uint64_t second);

 private:
  // "$" body "*" checksum "\r\n"; the body's "%02u%02u%02u" takes the time of day.
  static std::string Sentence(const char* bodyFormat, std::uint64_t second);
};

}  // namespace VYX_API
