#pragma once
// Single key presses from a terminal: while a key is awaited the terminal is
// switched to non-canonical input without echo, and put back as it was right
// after the key, at exit and when the process is ended by a signal (the
// handler puts the mode back, then lets the signal take its course).
#include <cstdio>

namespace vyx::fpgabench {

class TerminalKeys {
public:
    // One byte from `in`; on a terminal without waiting for Enter and without
    // echo.  EOF at the end of input.
    static int ReadKey(std::FILE* in);
};

}  // namespace vyx::fpgabench
