// Single keys from a terminal: raw mode only while a key is awaited, and the
// terminal's mode put back after the key and when a signal ends the process.
#include "tools/fpgadspbench/bench/TerminalKeys.h"

#include "platform/os/tests/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

class PseudoTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        termios mode{};
        ASSERT_EQ(::tcgetattr(slave, &mode), 0);
        mode.c_lflag |= ICANON | ECHO;
        ASSERT_EQ(::tcsetattr(slave, TCSANOW, &mode), 0);
    }
    void TearDown() override {
        ::close(slave);
        ::close(master);
    }
    tcflag_t Flags() const {
        termios mode{};
        ::tcgetattr(slave, &mode);
        return mode.c_lflag & (ICANON | ECHO);
    }
    // Waits (bounded) until the child has put the terminal into raw mode.
    bool WaitForRawMode() const {
        for (int i = 0; i < 3000; ++i) {
            if (Flags() == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // A child that reads one key from the terminal and exits 0 when it got
    // `expected` and the mode was back afterwards.
    pid_t StartKeyReader(int expected) const {
        const pid_t child = ::fork();
        if (child == 0) {
            std::FILE* in = ::fdopen(::dup(slave), "r");
            const int key = vyx::fpgabench::TerminalKeys::ReadKey(in);
            _exit(key == expected && Flags() == (ICANON | ECHO) ? 0 : 1);
        }
        return child;
    }
    int master = -1;
    int slave = -1;
};

TEST_F(PseudoTerminal, AKeyIsReadRawAndTheModeRestoredAfterIt) {
    const pid_t child = StartKeyReader('k');
    ASSERT_GT(child, 0);
    ASSERT_TRUE(WaitForRawMode());
    ASSERT_EQ(::write(master, "k", 1), 1);
    EXPECT_EQ(vyx::test::waitChild(child), 0);
    EXPECT_EQ(Flags(), static_cast<tcflag_t>(ICANON | ECHO));
}

TEST_F(PseudoTerminal, ASignalWhileAKeyIsAwaitedRestoresTheMode) {
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer's runtime holds an asynchronous signal back until
    // the thread next passes through one of its wrapped calls; the C library's
    // getc reads through its own unwrapped read, so the signal only interrupts
    // that read (EINTR: getc returns EOF) and the child exits 1 with its
    // handler never run.  The handler is the sanitizer's to delay, not ours.
    GTEST_SKIP() << "the thread sanitizer defers the signal past the read it interrupts";
#endif
    const pid_t child = StartKeyReader('k');
    ASSERT_GT(child, 0);
    ASSERT_TRUE(WaitForRawMode());
    ::kill(child, SIGTERM);
    EXPECT_EQ(vyx::test::waitChild(child), 128 + SIGTERM);
    EXPECT_EQ(Flags(), static_cast<tcflag_t>(ICANON | ECHO));
}

}  // namespace
