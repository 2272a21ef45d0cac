#pragma once
// Byte counts as the bench tools print them: with thousands separators, and
// the report line of a command's byte count with its size in KB.
#include <cstdint>
#include <cstdio>

namespace vyx::fpgabench {

// 1234567 -> "1,234,567".
void PrintCount(std::FILE* out, std::uint64_t count);

// The label, the count with separators, then " (<count / 1024> KB)\n".
void ReportByteCount(std::FILE* out, const char* label, std::uint64_t count);

}  // namespace vyx::fpgabench
