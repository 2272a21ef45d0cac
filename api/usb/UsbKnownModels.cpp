/*
 * Decides whether an instrument name is in one of two fixed model lists. Both queries upper-case
 * the name and hand it to Contains(), which compares whole names.
 */
#include "api/usb/UsbKnownModels.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace VYX_API {

namespace {

constexpr std::string_view kKnownModels[] = {
    "VYXO01",  "VYXO01B", "VYXO01B-SMA", "VYXB01A", "VYXB02A", "VYXC01A", "VYXC02A",
    "VYXB01B", "VYXB02B", "VYXC01B",     "VYXC02B", "VYXB03A", "VYXB04A", "VYXB05A",
    "VYXB06A", "VYXC03A", "VYXC04A",     "VYXC05A", "VYXC06A", "VYXB03B", "VYXB04B",
    "VYXB05B", "VYXB06B", "VYXC03B",     "VYXC04B", "VYXC05B", "VYXC06B", "VYXB00P",
};

// Each name here also stands in kKnownModels; the lists are searched separately, so a new
// high-band model has to be added to both.
constexpr std::string_view kHighBandModels[] = {
    "VYXB03A", "VYXB04A", "VYXB05A", "VYXB06A", "VYXC03A", "VYXC04A", "VYXC05A", "VYXC06A",
    "VYXB03B", "VYXB04B", "VYXB05B", "VYXB06B", "VYXC03B", "VYXC04B", "VYXC05B", "VYXC06B",
};

template <std::size_t N>
bool Contains(const std::string_view (&table)[N], const std::string& name) {
  return std::find(std::begin(table), std::end(table), name) != std::end(table);
}

}  // namespace

std::string UsbKnownModels::UpperCase(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    // Tests the ASCII range directly, so the result does not depend on the locale: "vyxb03a"
    // becomes "VYXB03A".
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool UsbKnownModels::IsKnownModel(const std::string& nomenclature) {
  return Contains(kKnownModels, UpperCase(nomenclature));
}

bool UsbKnownModels::IsHighBandModel(const std::string& nomenclature) {
  return Contains(kHighBandModels, UpperCase(nomenclature));
}

}  // namespace VYX_API
