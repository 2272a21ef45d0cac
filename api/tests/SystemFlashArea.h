#pragma once
// Where the emulated instrument's system flash keeps its file system, and the
// time stamp the tests give the files they lay there.
#include <cstddef>
#include <cstdint>

#include "platform/instrument/FlashImageBuilder.h"

namespace VYX_API::test {

inline constexpr std::uint32_t kStartKiB = 1600;
inline constexpr std::size_t kAreaOffset = std::size_t{kStartKiB} * 1024;
inline constexpr std::uint32_t kSizeKiB = 960;
// 2026-12-17 00:00:00 UTC in microseconds since Julian day 0.
inline constexpr std::uint64_t kT0 = FlashImageBuilder::UNIX_EPOCH_US + 1797465600ull * 1000000ull;

}  // namespace VYX_API::test
