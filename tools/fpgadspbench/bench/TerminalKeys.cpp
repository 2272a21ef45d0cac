/*
 * Reads one key by putting the terminal into raw mode around a single getc. The saved mode and
 * descriptor are shared with the exit and signal handlers, so an interrupted read still restores
 * the terminal. Input that is not a terminal is read as plain bytes.
 */
#include "tools/fpgadspbench/bench/TerminalKeys.h"

#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <termios.h>
#include <unistd.h>

namespace vyx::fpgabench {

namespace {

// The mode to put back; written before raw mode is entered, read by the
// signal handler and the exit handler (both only call tcsetattr).
struct termios g_keysSavedMode;
// -1 means there is nothing to restore. The type is one a signal handler may read.
volatile sig_atomic_t g_keysRawFd = -1;
bool g_keysHandlersInstalled = false;

void keysRestoreMode() {
    const int fd = g_keysRawFd;
    if (fd >= 0) ::tcsetattr(fd, TCSANOW, &g_keysSavedMode);
}

// With the default action back in place, raising the signal again ends the process with that
// signal's status.
void keysOnSignal(int sig) {
    keysRestoreMode();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void keysInstallHandlers() {
    if (g_keysHandlersInstalled) return;
    g_keysHandlersInstalled = true;
    std::atexit(keysRestoreMode);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction action {};
        struct sigaction old {};
        // A signal that was already ignored, such as SIGHUP under nohup, stays ignored.
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        action.sa_handler = keysOnSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, nullptr);
    }
}

}  // namespace

int TerminalKeys::ReadKey(std::FILE* in) {
    const int fd = ::fileno(in);
    struct termios mode {};
    if (fd < 0 || !::isatty(fd) || ::tcgetattr(fd, &mode) != 0) return std::getc(in);
    keysInstallHandlers();
    // The mode is saved before the descriptor is set, because a valid descriptor is what lets the
    // handlers use it.
    g_keysSavedMode = mode;
    g_keysRawFd = fd;
    struct termios raw = mode;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // Makes a read wait for one byte with no timeout.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &raw);
    const int key = std::getc(in);
    ::tcsetattr(fd, TCSANOW, &mode);
    // Cleared only after the mode is back, so a signal in between still restores it.
    g_keysRawFd = -1;
    return key;
}

}  // namespace vyx::fpgabench
