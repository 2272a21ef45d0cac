/*
 * Keeps one instrument's name and serial number in a small text file, one per line. Read() gathers
 * the text in memory and lets NextLine() cut it up; Write() replaces the whole content.
 */
#include "api/usb/UsbRecentInstrumentFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/os/EngineeringDir.h"

namespace VYX_API {

namespace {

// The file is read whole up to this size; the two lines fit many times over.
constexpr std::size_t kMaxFileBytes = 4096;

// The next line of text starting at pos (without its line break).
bool NextLine(const std::string& text, std::size_t& pos, std::string& line) {
  if (pos >= text.size()) return false;
  std::size_t end = text.find('\n', pos);
  if (end == std::string::npos) end = text.size();
  line.clear();
  for (std::size_t i = pos; i < end; ++i) {
    // Past kMaxLine the characters are dropped but the scan goes on to the line break, so the rest
    // of a long line is not taken for the next one.
    if (text[i] != '\r' && line.size() < UsbRecentInstrumentFile::kMaxLine) line += text[i];
  }
  // Without a final line break this is one past the size, which the test at the top takes as the
  // end.
  pos = end + 1;
  return true;
}

}  // namespace

bool UsbRecentInstrumentFile::Read(std::string& nomenclature, std::string& serial) {
  int fd = -1;
  if (vyx::os::openEngineeringFile(kPath, O_RDONLY | O_CLOEXEC, false, fd) != 0) return false;
  std::string text;
  std::vector<char> chunk(kMaxFileBytes);
  while (text.size() < kMaxFileBytes) {
    const ssize_t got = ::read(fd, chunk.data(), kMaxFileBytes - text.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(chunk.data(), static_cast<std::size_t>(got));
  }
  ::close(fd);
  std::size_t pos = 0;
  std::string first, second;
  // The outputs are set after both lines are found, so a failed read leaves them as they were.
  if (!NextLine(text, pos, first) || !NextLine(text, pos, second)) return false;
  nomenclature = first;
  serial = second;
  return true;
}

bool UsbRecentInstrumentFile::Write(const std::string& nomenclature, const std::string& serial) {
  int fd = -1;
  if (vyx::os::openEngineeringFile(kPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, true, fd) != 0) return false;
  const std::string text = nomenclature + "\n" + serial + "\n";
  std::size_t done = 0;
  bool ok = true;
  while (done < text.size()) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  // A write error can surface as late as the close.
  if (::close(fd) != 0) ok = false;
  return ok;
}

std::string UsbRecentInstrumentFile::DisplayPath() { return vyx::os::engineeringFilePath(kPath); }

}  // namespace VYX_API
