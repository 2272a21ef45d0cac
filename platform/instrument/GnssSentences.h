#pragma once
// The emulated GNSS receiver's NMEA text: one fixed position, the time of day taken from
// the instrument's second count (second 0 is 12:00:00 UTC), each sentence with its
// checksum and line end.  The auxiliary data carries GGA sentences, the frame stream RMC.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/instrument/EmulatorExport.h"

namespace VYX_API {

class EMULATOR_EXPORT GnssSentences {
 public:
  // Room for any sentence written here, its terminating NUL included.
  static constexpr std::size_t MAX_SENTENCE_BYTES = 128;

  static std::string Gga(std::uint64_t second);
  static std::string Rmc(std::uint64_t second);
  // The RMC sentence into out (capacity bytes, NUL-terminated, cut to fit); its length.
  // Allocates nothing: the frame stream writes one every second.
  static std::size_t Rmc(std::uint64_t second, char* out, std::size_t capacity);
  // "$" body "*" checksum "\r\n" of any body (the receiver's answers to the host).
  static std::string Complete(const std::string& body);
  // The XOR of the characters of body.
  static unsigned Checksum(const char* body, std::size_t length);

 private:
  // "$" body "*" checksum "\r\n"; the body's "%02u%02u%02u" takes the time of day.
  static std::size_t Sentence(const char* bodyFormat, std::uint64_t second, char* out,
                              std::size_t capacity);
};

}  // namespace VYX_API
