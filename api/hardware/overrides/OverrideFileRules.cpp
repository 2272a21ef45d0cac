/*
 * Holds the parsing and reload steps that the override files share. ReloadOverrideFile asks the
 * file watch for its state and, on a change, empties the caller's entries through clear and sends
 * the new text through ForEachOverrideLine to processLine. The entries and the loaded flag belong
 * to the caller, whose line handler can use the operator and name helpers here.
 */
#include "api/hardware/overrides/OverrideFileRules.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "api/usb/UsbLog.h"
#include "platform/os/EngineeringDir.h"
#include "platform/os/ErrorText.h"
#include "platform/os/TextLines.h"

namespace VYX_API {

// Later characters are ignored, so "<=" is taken as less; op stays untouched on failure.
bool ParseOverrideOperator(const char* field, std::int32_t* op) {
  if (field == nullptr) return false;
  switch (field[0]) {
    case '<':
      *op = kOverrideLess;
      return true;
    case '=':
      *op = kOverrideEqual;
      return true;
    case '>':
      *op = kOverrideGreater;
      return true;
    default:
      return false;
  }
}

bool OverrideConditionHolds(std::int32_t op, double x, double at, double tolerance) {
  switch (op) {
    case kOverrideEqual:
      return std::fabs(x - at) < tolerance;
    case kOverrideGreater:
      return x > at;
    case kOverrideLess:
      return x < at;
    default:
      return false;
  }
}

bool CopyOverrideName(char* target, std::size_t size, const char* text) {
  if (size == 0) return false;
  // strnlen stops at size, so a text that leaves no room for the zero counts as cut: a field of 80
  // bytes keeps 79 characters of an 80-character text. A null text gives an empty name.
  const std::size_t length = text != nullptr ? strnlen(text, size) : 0;
  const bool cut = length >= size;
  const std::size_t kept = cut ? size - 1 : length;
  if (kept > 0) std::memcpy(target, text, kept);
  target[kept] = '\0';
  return cut;
}

void ForEachOverrideLine(std::string_view text, OverrideLongLines longLines,
                         const std::function<void(const std::string&)>& line) {
  if (longLines == OverrideLongLines::Skip) {
    vyx::os::TextLines lines(text);
    std::string kept;
    while (lines.Next(kept, kOverrideLineChars)) line(kept);
    return;
  }
  // A long line gives as many pieces as its length asks for, each bounded.
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view whole = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!whole.empty() && whole.back() == '\r') whole.remove_suffix(1);
    // Runs at least once so that an empty line is handed on too; a line of 1000 characters goes
    // out as 499, 499 and 2.
    do {
      const std::string_view piece = whole.substr(0, kOverrideLineChars);
      line(std::string(piece));
      whole.remove_prefix(piece.size());
    } while (!whole.empty());
  }
}

bool ReloadOverrideFile(vyx::os::EngineeringFileWatch& file, const char* owner, OverrideLongLines longLines,
                        bool& loaded, const std::function<void()>& clear,
                        const std::function<void(const char*)>& processLine) {
  switch (file.Refresh()) {
    case vyx::os::EngineeringFileWatch::State::Missing:
      // The flag makes clear run once per disappearance, not at each poll of a file that stays
      // away.
      if (loaded) {
        loaded = false;
        clear();
      }
      return false;
    case vyx::os::EngineeringFileWatch::State::Unreadable:
      VYX_USB_LOG(LOG_ERROR, "%s unable to read '%s': %s", owner,
                  vyx::os::engineeringFilePath(file.WindowsPath()).c_str(),
                  vyx::os::errorText(file.LastError()).c_str());
      return false;
    case vyx::os::EngineeringFileWatch::State::Unchanged:
      return false;
    case vyx::os::EngineeringFileWatch::State::Changed:
      break;
  }
  loaded = true;
  // The old entries go before the first new line is processed, so lines deleted from the file do
  // not survive.
  clear();
  ForEachOverrideLine(file.Content(), longLines, [&](const std::string& line) {
    if (line.empty() || line[0] == '#') return;
    processLine(line.c_str());
  });
  return true;
}

}  // namespace VYX_API
