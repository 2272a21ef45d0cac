#pragma once
// The version of the recording format and of every item of the recording
// header block: major, minor, build, compared in that order.  Four bytes in
// the block (uint8 major, uint8 minor, uint16 build, little-endian).
#include <cstdint>
#include <string>

#include "devices/common/DeviceExport.h"

namespace VYX_API {

struct DEVICE_EXPORT VersionTriple {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  std::uint16_t build = 0;

  // The triple of a version text ("3.23.0022.0" gives 3.23.22, "V1.2.3" gives
  // 1.2.3): only its digits and points count; the first number gives the
  // major, the second the minor (each its low 8 bits), the third the build
  // (low 16 bits); further numbers are ignored.  A text with fewer than three
  // numbers gets the build that recordings of firmware texts ("V1.5") have
  // always carried: low byte the major, high byte the minor.
  // Throws std::invalid_argument ("<text> is not in proper dotted triple
  // notation") when the triple comes out as 0.0.0.
  static VersionTriple FromText(const std::string& text);

  std::uint32_t Packed() const { return std::uint32_t(major) << 24 | std::uint32_t(minor) << 16 | build; }
  friend bool operator==(const VersionTriple& a, const VersionTriple& b) { return a.Packed() == b.Packed(); }
  friend bool operator<(const VersionTriple& a, const VersionTriple& b) { return a.Packed() < b.Packed(); }
  friend bool operator<=(const VersionTriple& a, const VersionTriple& b) { return a.Packed() <= b.Packed(); }
};
static_assert(sizeof(VersionTriple) == 4);

}  // namespace VYX_API
