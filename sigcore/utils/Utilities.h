#pragma once
// Path and time helpers of the signal-processing library.
//
// Paths follow Linux rules: '/' begins an absolute path; backslashes of
// Windows-form texts are taken as separators and become '/'.  A relative
// path is taken from the folder above the running program's folder, each
// leading "../" climbing one folder more (never above "/").
//
// Two library-wide buffers (a 260-character path and a 26-character time
// text) serve callers that pass no buffer; they are shared without a lock,
// so concurrent callers pass their own.
#include "sigcore/SigCoreExport.h"

#include <cstdint>
#include <cstdio>

namespace DSPL {

class SIGCORE_EXPORT Utilities {
public:
    // Size of the path buffers, NUL included.
    static constexpr int PATH_BUFFER_CHARS = 260;
    // Size of the time-text buffers, NUL included.
    static constexpr int TIME_BUFFER_CHARS = 26;

    // The absolute form of path in a heap block the caller frees with
    // free(); null for a null path or when the block cannot be had.
    static char* GetAbsolutePath(const char* path);
    // The absolute form of path copied into out (PATH_BUFFER_CHARS), or into
    // the library-wide path buffer when out is null; returns the buffer used.
    // A result longer than 259 characters, or none, gives an empty text.
    static char* GetAbsolutePathExt(const char* path, char* out);
    // Writes the local time text and "\n" to file (nothing for a null file).
    static void TimeStamp(FILE* file);
    // Writes the local time text ("Wed Dec 16 20:07:07 2026", 24 characters)
    // into out (TIME_BUFFER_CHARS), or into the library-wide time buffer when
    // out is null; empty when the local time is unknown.  Returns the buffer used.
    static char* TimeStamp(char* out);
    // The same text of the local time of `seconds` since 1970-01-01 00:00 UTC
    // (for callers that keep their own clock).
    static char* TimeStampAt(std::int64_t seconds, char* out);
    // Debug output hook; does nothing.
    static void PrintToOutputDebugWindow(const char* format, ...);
};

}  // namespace DSPL
