/*
 * Prints the time of day into a fixed sentence body, XORs the finished body into its checksum, and
 * frames both with "$", "*" and CR LF; the string and buffer forms share that one path.
 */
#include "platform/instrument/GnssSentences.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace VYX_API {

namespace {

constexpr const char* GGA_BODY = "GPGGA,%02u%02u%02u.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
constexpr const char* RMC_BODY = "GPRMC,%02u%02u%02u.00,A,4807.038,N,01131.000,E,0.0,0.0,010126,,,A";

}  // namespace

std::size_t GnssSentences::Sentence(const char* bodyFormat, std::uint64_t second, char* out,
                                    std::size_t capacity) {
  if (capacity == 0) return 0;
  // Second 0 falls at noon, hence the 43200 s offset: second 43200 gives (43200 + 43200) % 86400 =
  // 0, printed as 000000.
  const unsigned t = static_cast<unsigned>((second + 12 * 3600) % 86400);
  char body[96];
  std::snprintf(body, sizeof body, bodyFormat, t / 3600, (t / 60) % 60, t % 60);
  const unsigned sum = Checksum(body, std::strlen(body));
  const int n = std::snprintf(out, capacity, "$%s*%02X\r\n", body, sum);
  // snprintf returns the length the whole sentence would need, so a cut sentence reports capacity
  // - 1, the characters really in out before its NUL.
  return n < 0 ? 0 : std::min(static_cast<std::size_t>(n), capacity - 1);
}

std::string GnssSentences::Gga(std::uint64_t second) {
  char sentence[MAX_SENTENCE_BYTES];
  return std::string(sentence, Sentence(GGA_BODY, second, sentence, sizeof sentence));
}

std::string GnssSentences::Rmc(std::uint64_t second) {
  char sentence[MAX_SENTENCE_BYTES];
  return std::string(sentence, Rmc(second, sentence, sizeof sentence));
}

std::size_t GnssSentences::Rmc(std::uint64_t second, char* out, std::size_t capacity) {
  return Sentence(RMC_BODY, second, out, capacity);
}

unsigned GnssSentences::Checksum(const char* body, std::size_t length) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < length; ++i) sum ^= static_cast<unsigned char>(body[i]);
  return sum;
}

std::string GnssSentences::Complete(const std::string& body) {
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", Checksum(body.data(), body.size()));
  return "$" + body + tail;
}

}  // namespace VYX_API
