#pragma once
// What the engineering override files (the LO override file of the
// synthesizer drivers, the IF override file of the Bexel/Cazmir hardware
// model) have in common: the relational operator column and its condition,
// the bounded name column, and the reload that parses the file again only
// when its modification time or content changed.  Built once into a small
// static library that the interface library and the device library link.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "devices/common/DeviceExport.h"
#include "platform/os/EngineeringFileWatch.h"

namespace VYX_API {

enum OverrideOperator : std::int32_t { kOverrideEqual = 0, kOverrideGreater = 1, kOverrideLess = 2 };

// Characters of a line the readers take at once, and of a name they keep.
inline constexpr int kOverrideLineChars = 499;
inline constexpr int kOverrideNameChars = 79;

// The operator named by the first character of field ('<', '=' or '>');
// false for anything else.
DEVICE_EXPORT bool ParseOverrideOperator(const char* field, std::int32_t* op);

// Whether x op at holds; equal means closer than tolerance.
DEVICE_EXPORT bool OverrideConditionHolds(std::int32_t op, double x, double at, double tolerance);

// Copies text into a zero-terminated field of size bytes, cut to fit;
// true when it was cut.
DEVICE_EXPORT bool CopyOverrideName(char* target, std::size_t size, const char* text);

// How a line longer than kOverrideLineChars is taken.
enum class OverrideLongLines {
  Skip,   // its first kOverrideLineChars characters, the rest skipped
  Split,  // in pieces of kOverrideLineChars characters, each a line of its own
};

// Hands every line of text (without its line break) to line, bounded as
// longLines says; empty lines included.
DEVICE_EXPORT void ForEachOverrideLine(std::string_view text, OverrideLongLines longLines,
                                       const std::function<void(const std::string&)>& line);

// Refreshes file and, when it changed, clears the entries, sets loaded and
// hands every line that is neither empty nor a '#' comment to processLine;
// true then.  A missing file clears the entries and loaded (when loaded);
// one that cannot be read is logged under owner's name and keeps them.
DEVICE_EXPORT bool ReloadOverrideFile(vyx::os::EngineeringFileWatch& file, const char* owner, OverrideLongLines longLines,
                                      bool& loaded, const std::function<void()>& clear,
                                      const std::function<void(const char*)>& processLine);

}  // namespace VYX_API
