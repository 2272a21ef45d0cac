// The external signal generator's side of the SCPI exchange: a loopback
// server standing in for the generator (the seam of the generator's own
// tests) answers each piece the host sends with the next reply of the input
// (none, short, split across lines, long, any bytes).  The host side is the
// External_SigGen session (its settings file from the input, then frequency
// changes, then the destruction that switches the output off) and the TCP
// client it reads through, driven directly with buffers of hostile
// capacities.
//
// Input: the settings text (u16 length, bytes), the frequencies (a count and
// eight bytes each), the replies (a count, then a u16 length and bytes each),
// the rest the capacities of the direct reads (u16 each).
//
// What must hold: whatever the generator answers, the host sends exactly the
// commands of its session, each once and whole, in order; every read the TCP
// client reports as successful hands back no more than the buffer holds, and
// exactly the next bytes the generator sent.  The settings file never points
// the host anywhere but at the loopback server: its address lines are
// replaced (the parsing of the file is no part of this target).
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "api/hardware/External_SigGen.h"
#include "fuzz/FuzzSupport.h"
#include "platform/os/EngineeringDir.h"
#include "platform/os/TcpClient.h"
#include "platform/os/tests/LoopbackServer.h"

namespace {

using VYX_API::External_SigGen;
using vyx::test::LoopbackServer;

// Short waits: a silent generator costs each command this much.
constexpr int kReplyTimeoutMs = 5;
constexpr std::size_t kMaxFrequencies = 8;
constexpr std::size_t kMaxReplies = 32;
// Replies stay within what the sockets buffer: a server blocked on a reply
// the host never reads would stop reading the host's commands.
constexpr std::size_t kMaxReplyBytes = 1024;
constexpr std::size_t kMaxReplyTotal = 16384;

// The replies the server hands out, one per piece it receives, then nothing;
// everything it sent, in order.
class ScriptedGenerator {
 public:
  explicit ScriptedGenerator(std::deque<std::string> replies) : m_replies(std::move(replies)) {}
  LoopbackServer::Responder Responder() {
    return [this](std::string_view) {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_replies.empty()) return std::string();
      std::string reply = std::move(m_replies.front());
      m_replies.pop_front();
      m_sent += reply;
      return reply;
    };
  }
  std::string Sent() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sent;
  }

 private:
  std::mutex m_mutex;
  std::deque<std::string> m_replies;
  std::string m_sent;
};

// The settings text without any line that could name an address, between a
// level and offset that the text may override and the loopback address.
std::string Settings(const std::vector<std::uint8_t>& bytes) {
  std::string kept = "power 0\noffset 0\n";
  std::string line;
  const auto flush = [&] {
    std::string lower;
    for (char c : line) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("ipaddr") == std::string::npos) kept += line;
    line.clear();
  };
  for (std::uint8_t b : bytes) {
    line.push_back(static_cast<char>(b));
    if (b == '\n' || b == '\r') flush();
  }
  flush();
  return kept + "\nipaddr 127.0.0.1\n";
}

std::string Command(const char* format, double value) {
  char text[512];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

void GeneratorSession(const std::string& settings, const std::vector<double>& frequencies,
                      const std::deque<std::string>& replies) {
  const std::string path = vyx::os::engineeringFilePath(External_SigGen::kSettingsPath);
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << settings;

  ScriptedGenerator script(replies);
  LoopbackServer server(script.Responder());
  if (server.Port() == 0) return;
  std::string expected;
  {
    External_SigGen generator(server.Port(), kReplyTimeoutMs, 0);
    if (!generator.IsConnected()) return;
    expected = ":OUTPut:STATe 1\r\n*OPC?\r\n" +
               Command(":SOURce:POWer:LEVel:IMMediate:AMPLitude %lf", generator.PowerDbm()) + "\r\n*OPC?\r\n";
    for (double f : frequencies) {
      generator.SetLOFreq(f);
      expected += Command(":SOURce:FREQuency:CW %lf", f) + "\r\n*OPC?\r\n";
    }
    expected += ":OUTPut:STATe 0\r\n*OPC?\r\n";
  }
  FUZZ_CHECK(server.WaitForClose(5000));
  FUZZ_CHECK(server.Transcript() == expected);
}

void DirectReads(const std::deque<std::string>& replies, vyx::fuzz::FuzzInput& in) {
  ScriptedGenerator script(replies);
  LoopbackServer server(script.Responder());
  if (server.Port() == 0) return;
  vyx::os::TcpClient client;
  if (client.Open() != 0 || client.Connect("127.0.0.1", server.Port(), 1000) != 0) return;
  std::string received;
  for (std::size_t k = 0; k < replies.size() && !in.Empty(); ++k) {
    // One piece for the server, which answers it with the next reply.
    if (client.Send("*OPC?\r\n", 7, 1000) != 0) break;
    for (int reads = 0; reads < 4; ++reads) {
      const std::size_t capacity = in.U16() % 200;
      std::unique_ptr<char[]> buffer(new char[capacity]);
      std::size_t got = 12345;
      if (client.Receive(buffer.get(), capacity, kReplyTimeoutMs, got) != 0) break;
      FUZZ_CHECK(got <= capacity);
      received.append(buffer.get(), got);
      if (got == 0) break;
    }
    const std::string sent = script.Sent();
    FUZZ_CHECK(received.size() <= sent.size() && sent.compare(0, received.size(), received) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The settings file goes to this process's own engineering folder.
  ::setenv("VYX_ENGINEERING_DIR", vyx::fuzz::ScratchDir().c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vyx::fuzz::FuzzInput in(data, size);
  const std::string settings = Settings(in.Block());
  std::vector<double> frequencies;
  for (std::size_t k = 0, n = in.U8() % (kMaxFrequencies + 1); k < n; ++k) {
    const std::uint64_t bits = in.U32() | (static_cast<std::uint64_t>(in.U32()) << 32);
    double f = 0.0;
    std::memcpy(&f, &bits, sizeof f);
    frequencies.push_back(f);
  }
  std::deque<std::string> replies;
  std::size_t total = 0;
  for (std::size_t k = 0, n = in.U8() % (kMaxReplies + 1); k < n; ++k) {
    const std::vector<std::uint8_t> r = in.Block();
    const std::size_t length = std::min({r.size(), kMaxReplyBytes, kMaxReplyTotal - total});
    total += length;
    replies.emplace_back(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(length));
  }
  GeneratorSession(settings, frequencies, replies);
  DirectReads(replies, in);
  return 0;
}
