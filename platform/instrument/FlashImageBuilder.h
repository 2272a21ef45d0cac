#pragma once
// Pre-load images for an instrument's flash, written by the emulator's own code from the
// published formats: a formatted flash file system (directory header with magic 0xDADADADA,
// entry table, file data) and the Strongbox region at the top 256 KiB of the system flash
// (blob copies with magic 0x5342F238, time-stamp copies).  Tests load them to give the host
// an instrument whose flash was written by someone else.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/instrument/EmulatorExport.h"
#include "platform/instrument/FlashMemory.h"

namespace VYX_API {

class EMULATOR_EXPORT FlashImageBuilder {
 public:
  struct File {
    std::string name;                // at most 31 characters
    std::vector<std::uint8_t> data;
    std::uint64_t addedUs = 0;       // microseconds since Julian day 0, UTC
  };
  struct Directory {
    std::uint32_t flashKind = 0;     // 0 system flash, 1 MFC flash
    std::array<std::uint8_t, 16> generation{};
    std::uint64_t createdUs = 0;
    std::uint64_t committedUs = 0;
    std::uint32_t commits = 1;
  };
  // 1970-01-01 00:00:00 UTC in the microseconds-since-Julian-day-0 format.
  static constexpr std::uint64_t UNIX_EPOCH_US = 210866803200000000ull;

  // The whole area of a file system of sizeKiB (multiple of 4) holding `files` back to back
  // from data page 0; empty when the files do not fit, a name is too long or there are
  // more than 68.  Load it at the file system's start (start KiB x 1,024).
  static std::vector<std::uint8_t> FileSystem(std::uint32_t sizeKiB, const std::vector<File>& files,
                                              const Directory& directory);

  // Writes Strongbox blob copy `copy` (0 or 1) of `blob` (at most 65,280 bytes) with its
  // counter and time; false when it does not fit.
  static bool StrongboxBlob(FlashMemory& flash, int copy, const std::vector<std::uint8_t>& blob,
                            std::uint32_t counter, std::uint64_t writtenUs);
  // Writes Strongbox time-stamp copy `copy` (0 or 1) with its used slots, in order, each
  // {counter, value}; at most 15.
  static bool StrongboxTimeStamp(FlashMemory& flash, int copy,
                                 const std::vector<std::pair<std::uint32_t, std::uint64_t>>& slots);
  // Reads back Strongbox blob copy `copy` (0 or 1) as the instrument's formats define it:
  // false unless the header's magic, length, first page, page count and CRC-32 and the
  // data's CRC-32 all check out.
  static bool ReadStrongboxBlob(const FlashMemory& flash, int copy, std::vector<std::uint8_t>& blob,
                                std::uint32_t& counter);
  // The used slots of time-stamp copy `copy` whose CRC-32 checks out, in slot order.
  static std::vector<std::pair<std::uint32_t, std::uint64_t>> ReadStrongboxTimeStamps(const FlashMemory& flash,
                                                                                      int copy);
  // First page of the Strongbox on a flash of this size (16 x sub-sector of its start).
  static std::size_t StrongboxFirstPage(const FlashMemory& flash);

  // Reflected CRC-32 (0xEDB88320, preset all ones, result inverted).
  static std::uint32_t Crc32(const std::uint8_t* data, std::size_t length);
};

}  // namespace VYX_API
