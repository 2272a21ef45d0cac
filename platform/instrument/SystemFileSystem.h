#pragma once
// The system flash file system an emulated Bexel/Cazmir instrument starts with: files laid
// as a freshly formatted file system at 1,600 KiB of the system flash (960 KiB long, 8,192
// KiB with the high-band module's interface), as the instrument's own formats define it
// (FlashImageBuilder).  The emulator only stores the bytes.
//
// The nominal calibration set (VYX_EMULATOR option cal=nominal) comes from the folder
// "VyxEmulatorNominalCal" beside this library, which the build fills: its part "standard"
// or, with the module, "module", and "tg" when the tracking generator is fitted.  It is
// nominal data describing the emulator's model, nothing measured.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/instrument/EmulatorExport.h"
#include "platform/instrument/FlashImageBuilder.h"
#include "platform/instrument/FlashMemory.h"
#include "platform/instrument/InstrumentSpec.h"

namespace VYX_API {

class EMULATOR_EXPORT SystemFileSystem {
 public:
  static constexpr std::uint32_t START_KIB = 1600;
  static constexpr std::uint32_t SIZE_KIB = 960;
  static constexpr std::uint32_t SIZE_WITH_MODULE_KIB = 8192;
  // Time stamp of the laid files and of the directory: 2026-01-01 00:00:00 UTC.
  static constexpr std::uint64_t FILES_ADDED_US = FlashImageBuilder::UNIX_EPOCH_US + 1767225600ull * 1000000ull;
  static constexpr const char* NOMINAL_FOLDER = "VyxEmulatorNominalCal";

  // The file system's size on this instrument.
  static std::uint32_t SizeKiB(const InstrumentSpec& spec);
  // Lays `files` (names at most 31 characters, at most 68 of them) as a formatted file
  // system whose generation follows from the files' names and contents; false, with the
  // flash untouched, when they do not fit.
  static bool Lay(FlashMemory& flash, const InstrumentSpec& spec, const std::vector<FlashImageBuilder::File>& files);

  // The folder of the nominal calibration set beside this library.
  static std::string NominalFolder();
  // The nominal calibration files of this instrument, by name; false with `error` when a
  // part of the set is missing or unreadable.
  static bool NominalFiles(const InstrumentSpec& spec, std::vector<FlashImageBuilder::File>& files,
                           std::string& error);
};

}  // namespace VYX_API
