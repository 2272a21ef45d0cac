/*
 * Keeps a record of register packets in place of a real USB device, and gives tests a process log
 * of their own. Writes are recorded, then applied to an in-memory register file that later reads
 * answer from, unless a test has set failures or a read hook. One mutex guards the packets,
 * registers and failure switches, while the plain public fields are read without it. The log
 * helpers work as a pair: the parent run starts the same test in a child process, and the child
 * reports its result through its exit code. Comparison and printing of register pairs for test
 * messages close the file.
 */
#include "api/tests/RFControlTestBench.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "hostutil/GlobalLogger.h"
#include "hostutil/LogBlockLayout.h"

namespace VYX_API::test {

namespace {

constexpr std::uint32_t kBulkSpiHeader = 0x10F5;
constexpr std::uint32_t kSetAlias = 0x8000;
constexpr std::uint32_t kClearAlias = 0x4000;

}  // namespace

// Applies the pairs in order, as the device would. The packet is recorded before the checks, so
// tests also see refused packets; a refused one changes neither registers nor SPI words.
bool RecordingUSBController::WriteRegisters(RegisterEntry* pairs, std::int32_t count) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_packets.push_back(Packet{Kind::Write, std::vector<RegisterEntry>(pairs, pairs + count)});
  if (count > m_limit) return false;  // the controller refuses a packet it cannot build
  if (m_failAllWrites) return false;
  // Counts the pairs still to be taken as raw SPI words. It is local, so a bulk run never carries
  // over into the next packet.
  std::uint32_t raw = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint32_t address = pairs[i].address & 0xFFFFu;
    const std::uint32_t value = pairs[i].value & 0xFFFFu;
    // Must be tested first, since raw data can look like an alias or a header. After the pair
    // (0x10F5, 2), a pair (0x8035, 0x0002) becomes the SPI word 0x80350002 and leaves register
    // 0x35 alone.
    if (raw > 0) {
      m_spiWords.push_back((address << 16) | value);
      --raw;
    } else if (address == kBulkSpiHeader) {
      // The low byte of the header's value is the number of pairs that follow as raw words.
      raw = value & 0xFFu;
      m_registerFile[address] = static_cast<std::uint16_t>(value);
    } else if ((address & kSetAlias) != 0) {
      // The mask 0x3FFF removes both alias bits: 0x8030 with value 0x0040 sets that bit in
      // register 0x30. An address carrying both alias bits is treated as a set, because this test
      // comes first.
      m_registerFile[address & 0x3FFFu] |= static_cast<std::uint16_t>(value);
    } else if ((address & kClearAlias) != 0) {
      // Clears just the bits given: value 0x0002 becomes the mask 0xFFFD, so the rest of the
      // register stays.
      m_registerFile[address & 0x3FFFu] &= static_cast<std::uint16_t>(~value);
    } else {
      m_registerFile[address] = static_cast<std::uint16_t>(value);
    }
  }
  return true;
}

bool RecordingUSBController::ReadRegisters(RegisterEntry* entries, std::int32_t count) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Records the entries as the caller passed them, before the answers overwrite their values.
  m_packets.push_back(Packet{Kind::Read, std::vector<RegisterEntry>(entries, entries + count)});
  bool fail = m_failAllReads;
  // One failing address fails the whole packet, so the other entries get no value either.
  for (std::int32_t i = 0; i < count; ++i) fail = fail || m_failingReads.count(entries[i].address & 0xFFFFu) != 0;
  if (fail) return false;  // entries keep what the caller put there
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint32_t address = entries[i].address & 0xFFFFu;
    // A hook takes precedence over the register file. It runs with the mutex held, so it must not
    // call methods of this controller that lock, such as Register or SetRegister; the mutex isn't
    // recursive.
    if (m_readHook) {
      entries[i].value = m_readHook(address);
    } else {
      const auto it = m_registerFile.find(address);
      entries[i].value = it == m_registerFile.end() ? 0u : it->second;
    }
  }
  return true;
}

std::int64_t RecordingUSBController::RegistersPerPacket() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_limit;
}

bool RecordingUSBController::IsConnected() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_connected;
}

bool RecordingUSBController::GetVersion(std::uint8_t* major, std::uint8_t* minor) {
  // On failure the two outputs keep what the caller had in them.
  if (!versionKnown) return false;
  *major = fx3Major;
  *minor = fx3Minor;
  return true;
}

bool RecordingUSBController::IsHighBandModel() { return highBandModel; }

bool RecordingUSBController::Set3_3VEn(bool on) {
  // The request is noted even when the answer is set to refuse it.
  switched3_3V.push_back(on);
  return accept3_3V;
}

bool RecordingUSBController::GetLastLockWaitResult() { return lastLockWaitResult; }

std::uint16_t RecordingUSBController::GetLastLockWaitMask() { return lastLockWaitMask; }

void RecordingUSBController::FailAllWrites(bool fail) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_failAllWrites = fail;
}

std::vector<RecordingUSBController::Packet> RecordingUSBController::Packets() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Returns a copy made under the lock, so the caller can go through it while further packets
  // arrive.
  return m_packets;
}

std::vector<RecordingUSBController::Packet> RecordingUSBController::WritePackets() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<Packet> writes;
  for (const Packet& p : m_packets) {
    if (p.kind == Kind::Write) writes.push_back(p);
  }
  return writes;
}

std::size_t RecordingUSBController::PacketCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_packets.size();
}

// Forgets traffic only. Register contents, failure switches, the packet limit and the read hook
// stay as they were.
void RecordingUSBController::ClearPackets() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_packets.clear();
  m_spiWords.clear();
}

void RecordingUSBController::SetRegister(std::uint32_t address, std::uint16_t value) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Stores under the address as given, without decoding aliases, and leaves no packet in the
  // record.
  m_registerFile[address] = value;
}

std::uint16_t RecordingUSBController::Register(std::uint32_t address) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_registerFile.find(address);
  return it == m_registerFile.end() ? 0 : it->second;
}

std::vector<std::uint32_t> RecordingUSBController::SpiWords() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_spiWords;
}

void RecordingUSBController::SetRegistersPerPacket(std::int64_t limit) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_limit = limit;
}

void RecordingUSBController::SetConnected(bool connected) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_connected = connected;
}

void RecordingUSBController::FailReadsOf(std::set<std::uint32_t> addresses) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Replaces the earlier set instead of adding to it; an empty set ends these failures.
  m_failingReads = std::move(addresses);
}

void RecordingUSBController::FailAllReads(bool fail) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_failAllReads = fail;
}

void RecordingUSBController::SetReadHook(std::function<std::uint16_t(std::uint32_t)> hook) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_readHook = std::move(hook);
}

RegisterEntry Pair(std::uint32_t address, std::uint32_t value) { return RegisterEntry{address, value}; }

std::string ProcessLog() {
  std::vector<char> buffer(LogBlock::kBlockSize);
  GlobalLogger::use().dumpLogData(buffer.data(), static_cast<int>(buffer.size()));
  // The text is taken up to the first null byte, not for the full length of the block.
  return std::string(buffer.data());
}

namespace {
constexpr const char* kPrivateLogVariable = "VYX_RFCONTROL_PRIVATE_LOG";
}

void StartPrivateLog(std::uint64_t mask, std::uint64_t options) {
  GLOGGER().setCurrentLogMask(mask);
  GLOGGER().setCurrentOptionMask(options);
  GLOGGER().resetLog();
}

// Tests for presence alone; the value of the variable doesn't matter.
bool HasPrivateLog() { return std::getenv(kPrivateLogVariable) != nullptr; }

void EndPrivateRun() {
  // _exit skips the usual flushing of stdio, so the failure messages have to be pushed out first.
  // It also skips static destructors and the rest of the test runner.
  std::fflush(stdout);
  ::_exit(::testing::Test::HasFailure() ? 1 : kPrivateRunPassed);
}

// Returns the child's exit code, 128 plus the signal number if a signal ended it (signal 11 gives
// 139), or -1 if the fork or the wait failed. Must be called from within a running test, whose
// suite and name form the filter.
int RerunWithPrivateLog() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  // Holds the parent's process id, so test processes running at the same time use different names.
  const std::string prefix = "vyxrfctl." + std::to_string(::getpid());
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("VYX_IPC_PREFIX", ("/" + prefix).c_str(), 1);
    ::setenv(kPrivateLogVariable, "1", 1);
    // The first argument is only a label; the program started is the running binary itself,
    // through /proc/self/exe. If that start fails, the child leaves with 127 and doesn't continue
    // as a second copy of the parent.
    char* const args[] = {const_cast<char*>("VYX_API_tests"), const_cast<char*>(filter.c_str()), nullptr};
    ::execv("/proc/self/exe", args);
    ::_exit(127);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  // Only the child used objects under its prefix.
  if (DIR* d = ::opendir("/dev/shm")) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      // Matches names that begin with the prefix and a dot; the dot keeps process 123 from
      // removing objects of process 1234. The directory entry needs a leading slash to become a
      // shared-memory name.
      if (name.rfind(prefix + ".", 0) == 0) ::shm_unlink(("/" + name).c_str());
    }
    ::closedir(d);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace VYX_API::test

namespace VYX_API {

// Lives in the namespace of RegisterEntry, outside the test namespace, so that argument-dependent
// lookup finds it when vectors of pairs are compared.
bool operator==(const RegisterEntry& a, const RegisterEntry& b) { return a.address == b.address && a.value == b.value; }

// GoogleTest picks this up by the same lookup and prints a pair as (0x8035, 0x2) instead of raw
// bytes. Two full 32-bit values take 24 characters, so the buffer is large enough.
void PrintTo(const RegisterEntry& e, std::ostream* os) {
  char text[32];
  std::snprintf(text, sizeof text, "(0x%04X, 0x%X)", e.address, e.value);
  *os << text;
}

}  // namespace VYX_API
