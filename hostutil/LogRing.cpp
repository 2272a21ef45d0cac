/*
 * Keeps text lines in a fixed ring on memory the caller owns. append and readOut share two pieces
 * of state, the write position and the wrapped flag: append advances them, and readOut derives
 * from them where the oldest byte lies. cutToLineStart works on a flat read-out and drops a broken
 * first line.
 */
#include "hostutil/LogRing.h"

#include <algorithm>
#include <cstring>

namespace VYX_API {

void LogRing::append(char* ring, std::int32_t size, std::int32_t& writePos, bool& wrapped, const char* line,
                     std::int32_t n) {
    if (n <= 0 || size <= 0) return;
    std::int32_t w = writePos;
    if (w < 0 || w >= size) w = 0;  // a damaged position never sends us outside the ring
    if (n <= size - w) {
        std::memcpy(ring + w, line, static_cast<std::size_t>(n));
        w += n;
    } else if (n > size) {
        return;
    } else {
        // With size 10, position 8 and n 5, two bytes go to 8..9, three to 0..2, and the position
        // becomes 3.
        const std::int32_t first = size - w;
        std::memcpy(ring + w, line, static_cast<std::size_t>(first));
        wrapped = true;
        std::memcpy(ring, line + first, static_cast<std::size_t>(n - first));
        w = n - first;
    }
    if (w == size) {
        w = 0;
        wrapped = true;
    }
    writePos = w;
}

std::int32_t LogRing::readOut(const char* ring, std::int32_t size, std::int32_t writePos, bool wrapped, char* out,
                              std::int32_t maxCount, std::int32_t& start) {
    std::int32_t w = (writePos < 0 || writePos >= size) ? 0 : writePos;
    start = wrapped ? w : 0;
    // Once wrapped, start equals w and the whole ring is valid; before that, the bytes 0..w-1 are.
    std::int32_t count = start < w ? w - start : (wrapped ? size : 0);
    count = std::clamp(count, 0, std::max(maxCount, 0));
    const std::int32_t first = std::min(count, size - start);
    if (first > 0) std::memcpy(out, ring + start, static_cast<std::size_t>(first));
    if (count > first) std::memcpy(out + first, ring, static_cast<std::size_t>(count - first));
    // The NUL comes on top of maxCount, hence the extra byte in out.
    out[count] = '\0';
    return count;
}

std::int32_t LogRing::cutToLineStart(const char* data, std::int32_t n, std::int32_t room) {
    if (n < room) return 0;
    std::int32_t start = n - room;
    const std::int32_t end = std::min(start + 200, n);
    const void* nl = std::memchr(data + start, '\n', static_cast<std::size_t>(end - start));
    return nl ? static_cast<std::int32_t>(static_cast<const char*>(nl) - data) + 1 : end;
}

}  // namespace VYX_API
