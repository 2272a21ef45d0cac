/*
 * Appends text blocks to an engineering file through one stdio stream, opened by the constructor
 * and closed by the destructor. When opening fails the stream stays null and Print does nothing,
 * so Begin, which writes through Print, needs no check.
 */
#include "devices/common/NormalizationDump.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>

#include "platform/os/EngineeringDir.h"
#include "sigcore/utils/Utilities.h"

namespace VYX_API {

NormalizationDump::NormalizationDump(const char* path, std::int64_t maxBytes) {
  int fd = -1;
  // Opened once without truncation: the size decides on the open file, so
  // that nothing can be swapped in between looking and writing.
  if (vyx::os::openEngineeringFile(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, true, fd) != 0) return;
  struct stat st {};
  // With maxBytes 1000, a file of 1000 bytes is kept and one of 1001 is emptied. The size is
  // tested only here, so the text printed afterwards may exceed the limit.
  if (::fstat(fd, &st) != 0 || (st.st_size > maxBytes && ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return;
  }
  m_file = ::fdopen(fd, "a");
  // The stream owns the descriptor only once fdopen succeeds; otherwise it must be closed here.
  if (m_file == nullptr) ::close(fd);
}

NormalizationDump::~NormalizationDump() {
  if (m_file != nullptr) std::fclose(m_file);
}

void NormalizationDump::Print(const char* format, ...) {
  if (m_file == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(m_file, format, args);
  va_end(args);
}

void NormalizationDump::Begin(std::int64_t seconds, const std::u16string& serial) {
  char time[DSPL::Utilities::TIME_BUFFER_CHARS];
  DSPL::Utilities::TimeStampAt(seconds, time);
  Print("\n%s\n%s\n", time, SerialText(serial).c_str());
}

std::string NormalizationDump::SerialText(const std::u16string& serial) {
  std::string text;
  for (char16_t c : serial) {
    if (c == u'\0' || text.size() == kSerialBytes) break;
    text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  return text;
}

}  // namespace VYX_API
