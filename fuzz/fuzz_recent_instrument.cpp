// The most-recently-used instrument file: what Read accepts writes and reads
// back the same, and no line is longer than the reader's limit.
#include <filesystem>
#include <fstream>
#include <system_error>

#include "api/usb/UsbRecentInstrumentFile.h"
#include "fuzz/FuzzSupport.h"
#include "platform/os/EngineeringDir.h"

// Puts the raw input where the instrument file lives, lets Read parse it, then passes the two
// strings through Write and a second Read, the file being the only link between the steps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using VYX_API::UsbRecentInstrumentFile;
  const std::filesystem::path path = vyx::os::engineeringFilePath(UsbRecentInstrumentFile::kPath);
  FUZZ_CHECK(!path.empty());
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  // With ec passed, a file that is not there yet raises no exception.
  std::filesystem::remove(path, ec);
  {
    // The inner scope closes the stream, so the bytes are flushed before Read opens the file.
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::string nomenclature, serial;
  if (!UsbRecentInstrumentFile::Read(nomenclature, serial)) return 0;
  FUZZ_CHECK(nomenclature.size() <= UsbRecentInstrumentFile::kMaxLine);
  FUZZ_CHECK(serial.size() <= UsbRecentInstrumentFile::kMaxLine);
  FUZZ_CHECK(nomenclature.find('\n') == std::string::npos && serial.find('\n') == std::string::npos);
  FUZZ_CHECK(UsbRecentInstrumentFile::Write(nomenclature, serial));
  // Fresh strings, so values left from the first Read cannot satisfy the comparison.
  std::string n2, s2;
  FUZZ_CHECK(UsbRecentInstrumentFile::Read(n2, s2));
  FUZZ_CHECK(n2 == nomenclature && s2 == serial);
  return 0;
}
