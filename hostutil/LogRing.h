#pragma once
// The ring of text lines inside the shared log: append with wrap, read-out
// oldest first, and the cut of a read-out to a line start.  Pure functions on
// caller memory, so that the ring rules can be tested on a small ring; the
// logger calls them under the log mutex.
#include "hostutil/HostUtilExport.h"

#include <cstdint>

namespace VYX_API {

class HOSTUTIL_EXPORT LogRing {
public:
    // Appends n bytes of line to ring (size bytes).  writePos: 0 .. size-1,
    // advanced; wrapped: set once the end has been passed.  A line longer than
    // the ring is dropped; one that does not fit before the end continues at 0.
    static void append(char* ring, std::int32_t size, std::int32_t& writePos, bool& wrapped, const char* line,
                       std::int32_t n);

    // Bytes a read-out delivers (start and count, from the ring state) and
    // copies them, oldest first, into out, followed by a NUL; at most
    // maxCount bytes.  out: at least count + 1 bytes.
    static std::int32_t readOut(const char* ring, std::int32_t size, std::int32_t writePos, bool wrapped,
                                char* out, std::int32_t maxCount, std::int32_t& start);

    // Where the newest `room` bytes of data (n bytes) begin when cut to a
    // line start: with n < room, 0; else n - room moved to just after the
    // first newline among the next 200 bytes (or 200 bytes on when there is none).
    static std::int32_t cutToLineStart(const char* data, std::int32_t n, std::int32_t room);
};

}  // namespace VYX_API
