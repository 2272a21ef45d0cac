// 32-bit and 64-bit processes on one machine share the named mutexes and the
// log: this build's test process works beside the peer program of the other
// build (tests/peer/BitnessPeer.cpp), found in the other build's folder
// ("build" <-> "build-i686", "build-address" <-> "build-i686-address").
// Without that build the tests are skipped and say so.
#include "hostutil/GlobalLogger.h"
#include "hostutil/GlobalMutex.h"
#include "hostutil/tests/BitnessPeerSteps.h"
#include "hostutil/tests/LoggerTestSupport.h"
#include "platform/os/IpcName.h"
#include "platform/os/SharedMemory.h"
#include "platform/os/tests/ChildProcess.h"
#include "platform/os/tests/PrivateTestPrefix.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace VYX_API {

namespace {

namespace bitness = vyx::test::bitness;
namespace fs = std::filesystem;

constexpr const char* kPeerProgram = "HostUtilBitnessPeer";

// This build's folder (the test programs live at its top) and the other
// build's, named by the convention of scripts/test.sh.
fs::path ownBuildFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

fs::path otherBuildFolder() {
    const fs::path own = ownBuildFolder();
    std::string name = own.filename().string();
    const std::string tag = "-i686";
    if (const auto at = name.find(tag); at != std::string::npos)
        name.erase(at, tag.size());
    else if (name.rfind("build", 0) == 0)
        name.insert(5, tag);
    return own.parent_path() / name;
}

// 1 for a 32-bit program, 2 for a 64-bit one (the ELF class); 0 if unreadable.
int elfClass(const fs::path& program) {
    std::ifstream in(program, std::ios::binary);
    char ident[5] = {};
    if (!in.read(ident, sizeof ident) || std::memcmp(ident, "\x7f" "ELF", 4) != 0) return 0;
    return ident[4];
}

// A running peer: its standard input and output are pipes to the test.
class PeerRun {
public:
    PeerRun(const fs::path& program, const std::vector<std::string>& args) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        // Built before the fork: the child only calls exec.
        const std::string startEnv = "VYX_IPC_PREFIX=" + vyx::test::PrivateTestPrefix::startPrefix();
        const char* current = std::getenv("VYX_IPC_PREFIX");
        const std::string privateEnv = std::string(bitness::kPrivatePrefixVariable) + "=" + (current ? current : "");
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "VYX_IPC_PREFIX=", 15) != 0) env.emplace_back(*e);
        env.push_back(startEnv);
        env.push_back(privateEnv);
        std::vector<char*> envp, argv;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string path = program.string();
        std::vector<std::string> argStore{path};
        argStore.insert(argStore.end(), args.begin(), args.end());
        for (auto& a : argStore) argv.push_back(a.data());
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::execve(path.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_toPeer = in[1];
        m_fromPeer = out[0];
    }
    ~PeerRun() {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            vyx::test::waitChild(m_pid);
        }
        if (m_toPeer >= 0) ::close(m_toPeer);
        if (m_fromPeer >= 0) ::close(m_fromPeer);
    }
    PeerRun(const PeerRun&) = delete;
    PeerRun& operator=(const PeerRun&) = delete;

    pid_t pid() const { return m_pid; }
    // The next byte the peer writes; 0 when it ended without one.
    char next() {
        char c = 0;
        return ::read(m_fromPeer, &c, 1) == 1 ? c : 0;
    }
    bool send(char c) { return ::write(m_toPeer, &c, 1) == 1; }
    void kill() { ::kill(m_pid, SIGKILL); }
    // How it ended (exit code or 128 + signal); -1 when it did not end
    // within the limit (it is killed then).  The limit only stops a hung
    // test: a run that works ends far sooner.
    int wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        m_ended = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Waits (a bounded time) until the peer's main thread sleeps, as it does
    // in the mutex; the test does not depend on it, it only makes the
    // hand-over to a sleeping waiter the likely case.
    void waitUntilAsleep() {
        const std::string stat = "/proc/" + std::to_string(m_pid) + "/stat";
        for (int i = 0; i < 1000; ++i) {
            std::ifstream in(stat);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const auto close = text.rfind(')');
            if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S') return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_toPeer = -1, m_fromPeer = -1;
};

class MixedBitnessTest : public vyx::test::LoggerTest {
protected:
    void SetUp() override {
        LoggerTest::SetUp();
        m_own = ownBuildFolder() / kPeerProgram;
        m_other = otherBuildFolder() / kPeerProgram;
        const int ownClass = sizeof(void*) == 8 ? 2 : 1;
        ASSERT_EQ(elfClass(m_own), ownClass) << m_own << ": this build's peer program is missing";
        if (elfClass(m_other) != 3 - ownClass)
            GTEST_SKIP() << "no peer program of the other bitness at " << m_other
                         << " (build both: ./scripts/test.sh and ./scripts/test.sh --arch=i686)";
    }

    // The lines of the private log block, oldest first (read after the peers ended).
    std::vector<std::string> logLines() {
        auto log = makeLogger();
        return lines(ring(*log));
    }

    fs::path m_own, m_other;
};

TEST_F(MixedBitnessTest, BothCountUnderTheBusMutexWithoutALostUpdateAndShareOneLog) {
    constexpr int kRounds = 3000;
    PeerRun peer(m_other, {"count", std::to_string(kRounds)});
    ASSERT_EQ(peer.next(), 'r');
    auto log = makeLogger();
    GlobalMutex bus(bitness::kBusMutex);
    ASSERT_TRUE(peer.send('g'));
    EXPECT_EQ(bitness::countUnderBusMutex(bus, *log, kRounds), 0);
    ASSERT_EQ(peer.wait(), 0);

    std::string counterName;
    ASSERT_EQ(vyx::os::ipcObjectName(bitness::kCounterName, counterName), 0);
    vyx::os::SharedMemory counter;
    ASSERT_EQ(counter.createOrOpen(counterName, 4096), 0);
    std::uint32_t total = 0;
    std::memcpy(&total, counter.data(), sizeof total);
    EXPECT_EQ(total, 2u * kRounds);

    // Every line whole, and each side's every line there, under its own id.
    const std::regex shape(R"(\[\d{4}-[A-Z][a-z]{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{6}\]\{(\d+)\}\[[- .\d]+(ms|s )\]bitness line (32|64) (\d+))");
    std::set<std::string> seen;
    for (const std::string& line : logLines()) {
        if (line.find("bitness line") == std::string::npos) continue;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
        EXPECT_TRUE(seen.insert(m[1].str() + "/" + m[3].str() + "/" + m[4].str()).second) << line;
    }
    const std::string ours = std::to_string(::getpid()) + "/" + std::to_string(bitness::kBits) + "/";
    const std::string theirs = std::to_string(peer.pid()) + "/" + std::to_string(96 - bitness::kBits) + "/";
    for (int i = 0; i < kRounds; i += bitness::kLineEvery) {
        EXPECT_TRUE(seen.count(ours + std::to_string(i))) << "our line " << i;
        EXPECT_TRUE(seen.count(theirs + std::to_string(i))) << "the peer's line " << i;
    }
}

// The holder, killed while it holds the bus mutex (twice), hands it over to
// a waiter of the other bitness, which logs the take-over.
TEST_F(MixedBitnessTest, HolderKilledHandsTheBusMutexOverToTheOtherBitness) {
    const struct {
        const char* what;
        bool otherHolds;
    } cases[] = {{"the other build's peer holds, ours takes", true}, {"ours holds, the other build's peer takes", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vyx::test::PrivateTestPrefix::fresh();
        PeerRun holder(c.otherHolds ? m_other : m_own, {"hold"});
        ASSERT_EQ(holder.next(), 'r');
        PeerRun taker(c.otherHolds ? m_own : m_other, {"take"});
        ASSERT_EQ(taker.next(), 'w');
        taker.waitUntilAsleep();
        holder.kill();
        EXPECT_EQ(holder.wait(), 128 + SIGKILL);
        ASSERT_EQ(taker.wait(), 0);
        bool logged = false;
        const std::string from = "{" + std::to_string(taker.pid()) + "}[";
        for (const std::string& line : logLines())
            logged = logged || (line.find(from) != std::string::npos &&
                                line.find("ERROR: GlobalMutex::Lock QVN_USB_CAPTURE: the previous owner ended holding it") !=
                                    std::string::npos);
        EXPECT_TRUE(logged);
    }
}

// An object of the earlier layout (its magic "NVYXMTX2", ready) is refused by
// the peers of both builds.
TEST_F(MixedBitnessTest, BothBuildsRefuseAMutexOfTheEarlierLayout) {
    std::string name;
    ASSERT_EQ(vyx::os::ipcObjectName("VYX_EARLIER_MUTEX", name), 0);
    vyx::os::SharedMemory earlier;
    ASSERT_EQ(earlier.createOrOpen(name, 64), 0);
    const std::uint64_t magic = 0x3258544D5859564Eull;  // "NVYXMTX2"
    const std::uint32_t ready = 2;
    std::memcpy(earlier.data(), &magic, sizeof magic);
    std::memcpy(static_cast<unsigned char*>(earlier.data()) + 8, &ready, sizeof ready);
    for (const fs::path& program : {m_own, m_other}) {
        PeerRun probe(program, {"probe", "VYX_EARLIER_MUTEX"});
        EXPECT_EQ(probe.wait(), EINVAL) << program;
    }
}

}  // namespace

}  // namespace VYX_API
