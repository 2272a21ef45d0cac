#pragma once
// One block of an engineering dump of a calibration engine's normalisation
// (the IF VGA, IF attenuator and RF path gain sweeps of cCalibrationBexel):
// a text file in the engineering folder that every run appends a block to.
// The file is appended to while it is at most a given size and started
// afresh beyond it, so that years of alignments cannot fill a disk.  Writing
// is best effort, as an engineering aid must be: a file that cannot be opened
// or written leaves the dump short and the alignment step unaffected.
#include <cstdint>
#include <cstdio>
#include <string>

namespace VYX_API {

class NormalizationDump {
 public:
  // The serial number as the dumps print it: at most this many bytes.
  static constexpr std::size_t kSerialBytes = 100;

  // path: a c:\temp\... engineering path (its folders are made when
  // missing); maxBytes: the longest file that is appended to.  An existing
  // file is never followed through a link.
  NormalizationDump(const char* path, std::int64_t maxBytes);
  ~NormalizationDump();
  NormalizationDump(const NormalizationDump&) = delete;
  NormalizationDump& operator=(const NormalizationDump&) = delete;

  bool IsOpen() const { return m_file != nullptr; }
  // printf-formatted text; nothing while the file is not open.
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The opening lines of a block: an empty line, the local time of
  // `seconds` (since 1970) in the C library's calendar form, the serial.
  void Begin(std::int64_t seconds, const std::u16string& serial);

  // The serial number's characters as one byte each, at most kSerialBytes
  // of them; a character beyond ASCII, which no serial number carries,
  // becomes '?'.
  static std::string SerialText(const std::u16string& serial);

 private:
  std::FILE* m_file = nullptr;
};

}  // namespace VYX_API
