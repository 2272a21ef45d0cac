#include "platform/instrument/GnssSentences.h"

#include <cstdio>

namespace VYX_API {

std::string GnssSentences::Sentence(const char* bodyFormat, std::uint64_t second) {
  const unsigned t = static_cast<unsigned>((second + 12 * 3600) % 86400);
  char body[96];
  std::snprintf(body, sizeof body, bodyFormat, t / 3600, (t / 60) % 60, t % 60);
  unsigned sum = 0;
  for (const char* c = body; *c != '\0'; ++c) sum ^= static_cast<unsigned char>(*c);
  char sentence[128];
  std::snprintf(sentence, sizeof sentence, "$%s*%02X\r\n", body, sum);
  return sentence;
}

std::string GnssSentences::Gga(std::uint64_t second) {
  return Sentence("GPGGA,%02u%02u%02u.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", second);
}

std::string GnssSentences::Rmc(std::uint64_t second) {
  return Sentence("GPRMC,%02u%02u%02u.00,A,4807.038,N,01131.000,E,0.0,0.0,010126,,,A", second);
}

}  // namespace VYX_API
