/*
 * Prints byte counts with thousands separators and a truncated KB figure.
 */
#include "tools/fpgadspbench/bench/CountReport.h"

namespace vyx::fpgabench {

void PrintCount(std::FILE* out, std::uint64_t count) {
    if (count < 1000) {
        std::fprintf(out, "%llu", static_cast<unsigned long long>(count));
        return;
    }
    // The leading groups go out first: 1234567 recurses to 1234, then 1, and prints "1", ",234",
    // ",567".
    PrintCount(out, count / 1000);
    std::fprintf(out, ",%03llu", static_cast<unsigned long long>(count % 1000));
}

void ReportByteCount(std::FILE* out, const char* label, std::uint64_t count) {
    std::fputs(label, out);
    PrintCount(out, count);
    // Integer division rounds down, so 1023 bytes show as 0 KB.
    std::fprintf(out, " (%llu KB)\n", static_cast<unsigned long long>(count / 1024));
}

}  // namespace vyx::fpgabench
