#pragma once
// The stored table of mask-bit names from which the shared log's name table
// is filled: 110 rows of {set, bit, name}.  Set 0 names the log mask, set 1
// the option mask, set 2 a third set that is only published.
#include "hostutil/HostUtilExport.h"

#include <cstddef>
#include <cstdint>

namespace VYX_API {

struct LogBitName {
    std::int32_t set;  // 0 log mask, 1 option mask, 2 third set
    std::int32_t bit;  // 0..63
    const char* name;  // at most 39 characters
};

class HOSTUTIL_EXPORT LogBitTable {
public:
    static constexpr std::size_t kRowCount = 110;
    // The rows in their stored order; kRowCount of them.
    static const LogBitName* rows();
};

}  // namespace VYX_API
