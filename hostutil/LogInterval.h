#pragma once
// The interval field of a log line: the time since the previous line, in a
// unit chosen by its size ("[  0.042ms]", "[  1.500s ]", "[+interval]").
#include "hostutil/HostUtilExport.h"

#include <cstddef>
#include <cstdint>

namespace VYX_API {

class HOSTUTIL_EXPORT LogInterval {
public:
    // lineUs, lastLineUs: microseconds since 1970 (lastLineUs 0: no line yet).
    // Writes the field, NUL-terminated and bounded by size, into out.
    static void format(std::uint64_t lineUs, std::uint64_t lastLineUs, char* out, std::size_t size);
};

}  // namespace VYX_API
