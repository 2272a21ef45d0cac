#include "api/consumers/VersionTriple.h"

#include <stdexcept>
#include <vector>

namespace VYX_API {

VersionTriple VersionTriple::FromText(const std::string& text) {
  // Numbers are accumulated modulo 2^32 (only their low bits are kept), so a
  // long run of digits cannot overflow.
  std::vector<std::uint32_t> numbers;
  bool inNumber = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (!inNumber) {
        numbers.push_back(0);
        inNumber = true;
      }
      numbers.back() = numbers.back() * 10u + std::uint32_t(c - '0');
    } else if (c == '.') {
      if (!inNumber) numbers.push_back(0);  // an empty field counts as 0
      inNumber = false;
      if (numbers.size() > 3) break;
    }
  }
  VersionTriple v;
  if (numbers.size() > 0) v.major = std::uint8_t(numbers[0]);
  if (numbers.size() > 1) v.minor = std::uint8_t(numbers[1]);
  if (numbers.size() > 2) {
    v.build = std::uint16_t(numbers[2]);
  } else {
    v.build = std::uint16_t(v.major | v.minor << 8);
  }
  if (v.major == 0 && v.minor == 0 && v.build == 0) {
    throw std::invalid_argument(text + " is not in proper dotted triple notation");
  }
  return v;
}

}  // namespace VYX_API
