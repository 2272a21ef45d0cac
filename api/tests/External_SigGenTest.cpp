// The external LO1 signal generator: its settings file, and the SCPI bytes
// it exchanges with a loopback test server standing in for the generator.

#include "api/hardware/External_SigGen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "api/tests/USBTestBench.h"
#include "platform/os/EngineeringDir.h"
#include "platform/os/tests/LoopbackServer.h"

namespace VYX_API::test {
namespace {

using vyx::test::LoopbackServer;

// Answers every complete "*OPC?" line with "1\n", as a generator does once
// the commands before it are done.
LoopbackServer::Responder AnswersOpc() {
  // Held by shared pointers so that every copy of the returned lambda works on the same text and
  // the same count.
  auto seen = std::make_shared<std::string>();
  auto answered = std::make_shared<std::size_t>(0);
  return [seen, answered](std::string_view piece) {
    // TCP may split a command anywhere. "*OP" followed by "C?\r\n" is recognised only because the
    // pieces are joined before the search.
    seen->append(piece);
    std::size_t count = 0;
    for (std::size_t at = seen->find("*OPC?\r\n"); at != std::string::npos; at = seen->find("*OPC?\r\n", at + 1))
      ++count;
    std::string reply;
    // count covers all text so far and *answered the replies already given, so only new queries
    // are answered: two in the first piece give "1\n1\n", a third one later gives a single "1\n".
    // With no new query the reply is empty.
    for (; *answered < count; ++*answered) reply += "1\n";
    return reply;
  };
}

// A port where nothing listens (the server that had it is gone).
std::uint16_t UnusedPort() {
  // The port number is read before probe is destroyed at the return. Nothing reserves the port
  // afterwards.
  LoopbackServer probe;
  return probe.Port();
}

class External_SigGenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The generator reads its settings from this fixed path. A file left by an earlier run is
    // removed, so a test that writes none starts without one.
    m_path = vyx::os::engineeringFilePath(External_SigGen::kSettingsPath);
    std::filesystem::create_directories(std::filesystem::path(m_path).parent_path());
    std::filesystem::remove(m_path);
    StartLog(LOG_INFO_ALL | LOG_ERROR);
  }
  void TearDown() override {
    std::filesystem::remove(m_path);
    // The logger is shared by the whole process, so a mask left in place would carry over into
    // later tests.
    GLOGGER().setDefaultLogMask();
  }
  // The temporary stream is destroyed at the end of the statement, so the file is flushed and
  // closed before a generator reads it. Binary mode keeps the "\r\n" endings as written.
  void WriteSettings(const std::string& text) { std::ofstream(m_path, std::ios::binary | std::ios::trunc) << text; }

  std::string m_path;
};

TEST_F(External_SigGenTest, SettingsFileNeedsThreeRecognisedLines) {
  struct Case {
    const char* name;
    std::string text;
    bool connects;
    double powerDbm;
    double offsetDb;
  };
  // Recognised lines are counted, not distinct keys: three ipaddr lines are enough, while ipaddr
  // with power makes two and is refused. "level 3" is not counted, so that file also stays at two.
  // Power and offset are taken over even when the file is refused.
  const Case cases[] = {
      {"ipaddr and power only", "ipaddr 127.0.0.1\npower -10\n", false, -10.0, 0.0},
      {"ipaddr three times", "IPADDR 127.0.0.1\nipaddr 127.0.0.1\nIpAddr 127.0.0.1\n", true, 0.0, 0.0},
      {"comments, empty lines, extra tokens",
       "# generator\n\nipaddr 127.0.0.1 # bench\r\n\r\npower 3.5 dBm\noffset -1.25\n", true, 3.5, -1.25},
      {"power and offset only", "power 2\noffset 4.5\n", false, 2.0, 4.5},
      {"unknown keys do not count", "ipaddr 127.0.0.1\npower 1\nlevel 3\n", false, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server(AnswersOpc());
    WriteSettings(c.text);
    // Restarted for each case, since one case expects the absence of a line that the case before
    // it logs.
    StartLog(LOG_INFO_ALL | LOG_ERROR);
    {
      // The inner scope destroys the generator, and with it the connection, before WaitForClose is
      // called.
      External_SigGen gen(server.Port(), 2000);
      EXPECT_EQ(gen.IsConnected(), c.connects);
      EXPECT_DOUBLE_EQ(gen.PowerDbm(), c.powerDbm);
      EXPECT_DOUBLE_EQ(gen.GetRefFrequency(), c.offsetDb) << "the offset, connected or not";
      EXPECT_EQ(LogHas("Unable to locate external signal generator IP ADDRESS"), !c.connects);
      EXPECT_FALSE(LogHas("Unable to parse"));
    }
    if (c.connects) {
      EXPECT_TRUE(server.WaitForClose(5000));
    } else {
      EXPECT_EQ(server.Transcript(), "") << "a refused file connects to nothing";
    }
  }
}

TEST_F(External_SigGenTest, UnparsableLinesAreLoggedAndRefused) {
  // One character over the limit and made of digits only, so the length alone is what makes this
  // power value unusable.
  const std::string longToken(External_SigGen::kTokenChars + 1, '7');
  const std::string longAddress = "127.0.0.1" + std::string(External_SigGen::kAddressChars, '0');
  WriteSettings("ipaddr\n"                             // line 1: one token
                "   \n"                                // line 2: no token
                "power " + longToken + "\n"            // line 3: a token longer than 255
                "ipaddr " + longAddress + "\n"         // line 4: an address longer than 99
                "offset 2\n");
  // Only the offset line is recognised, one of the three needed. Power and address therefore keep
  // their defaults.
  External_SigGen gen(UnusedPort(), 200);
  EXPECT_FALSE(gen.IsConnected());
  EXPECT_DOUBLE_EQ(gen.GetRefFrequency(), 2.0);
  EXPECT_DOUBLE_EQ(gen.PowerDbm(), 0.0);
  EXPECT_EQ(gen.Address(), External_SigGen::kDefaultAddress);
  EXPECT_TRUE(LogHas("Unable to parse " + m_path + ", line 1: [ipaddr]"));
  // A line of blanks is reported, unlike the completely empty lines in the test above. The message
  // quotes the line unchanged.
  EXPECT_TRUE(LogHas("Unable to parse " + m_path + ", line 2: [   ]"));
  EXPECT_TRUE(LogHas("Unable to parse " + m_path + ", line 3: [power " + longToken + "]"));
  EXPECT_TRUE(LogHas("Unable to parse " + m_path + ", line 4: [ipaddr " + longAddress + "]"));
  EXPECT_TRUE(LogHas("Unable to locate external signal generator IP ADDRESS"));
}

TEST_F(External_SigGenTest, MissingFileOrNoGeneratorLeavesItNotConnected) {
  {
    External_SigGen gen(UnusedPort(), 200);
    EXPECT_FALSE(gen.IsConnected());
    EXPECT_DOUBLE_EQ(gen.GetRefFrequency(), 0.0);
    EXPECT_TRUE(LogHas("Unable to locate external signal generator IP ADDRESS"));
  }
  WriteSettings("ipaddr 127.0.0.1\npower -3\noffset 0.75\n");
  // Kept in a variable because the expected messages contain the same port number.
  const std::uint16_t port = UnusedPort();
  StartLog(LOG_INFO_ALL | LOG_ERROR);
  External_SigGen gen(port, 200);
  EXPECT_FALSE(gen.IsConnected());
  EXPECT_TRUE(LogHas("Unable to connect to external sig gen at 127.0.0.1, port " + std::to_string(port)));
  EXPECT_DOUBLE_EQ(gen.GetRefFrequency(), 0.75);
  // The log is restarted so that the check below sees only what SetLOFreq writes.
  StartLog(LOG_INFO_ALL | LOG_ERROR);
  gen.SetLOFreq(1e9);
  EXPECT_FALSE(LogHas("External SigGen set to")) << "nothing is sent when not connected";

  // 300 is not a valid IPv4 octet. An unusable address ends in the same message as a refused
  // connection.
  WriteSettings("ipaddr 10.0.0.300\npower -3\noffset 0.75\n");
  StartLog(LOG_ERROR);
  External_SigGen bad(port, 200);
  EXPECT_FALSE(bad.IsConnected());
  EXPECT_TRUE(LogHas("Unable to connect to external sig gen at 10.0.0.300, port " + std::to_string(port)));
}

TEST_F(External_SigGenTest, ScpiBytesOfConnectPowerFrequencyAndDestruction) {
  LoopbackServer server(AnswersOpc());
  WriteSettings("ipaddr 127.0.0.1\npower -10\noffset 1.5\n");
  const std::string port = std::to_string(server.Port());
  {
    External_SigGen gen(server.Port(), 5000);
    ASSERT_TRUE(gen.IsConnected());
    // Can be compared at once: the constructor waits for the reply to each *OPC?, and the server
    // replies only after it has received the whole query.
    EXPECT_EQ(server.Transcript(),
              ":OUTPut:STATe 1\r\n*OPC?\r\n"
              ":SOURce:POWer:LEVel:IMMediate:AMPLitude -10.000000\r\n*OPC?\r\n");
    EXPECT_TRUE(LogHas("LO1 signal generator ipaddr = 127.0.0.1"));
    EXPECT_TRUE(LogHas("LO1 signal level = -10.00 dBm"));
    EXPECT_TRUE(LogHas("LO1 signal calibration offset = 1.50 dBm"));
    EXPECT_TRUE(LogHas("Connected to external sig gen at 127.0.0.1, port " + port + ", -10.0 dBm"));

    // The fraction .125 is exact in binary, so the six decimals sent are exactly 125000. The log
    // line shows MHz with two decimals, 2500.00.
    gen.SetLOFreq(2500000000.125);
    EXPECT_TRUE(LogHas("External SigGen set to 2500.00 MHz"));
    EXPECT_DOUBLE_EQ(gen.GetRefFrequency(), 1.5);
  }
  // Waiting for the close first makes sure the transcript includes the output-off command sent by
  // the destructor.
  ASSERT_TRUE(server.WaitForClose(5000)) << "the socket is closed at destruction";
  EXPECT_EQ(server.Transcript(),
            ":OUTPut:STATe 1\r\n*OPC?\r\n"
            ":SOURce:POWer:LEVel:IMMediate:AMPLitude -10.000000\r\n*OPC?\r\n"
            ":SOURce:FREQuency:CW 2500000000.125000\r\n*OPC?\r\n"
            ":OUTPut:STATe 0\r\n*OPC?\r\n");
}

TEST_F(External_SigGenTest, SilentGeneratorEndsEachWaitAfterTheTimeOut) {
  LoopbackServer server;  // reads everything, answers nothing
  WriteSettings("ipaddr 127.0.0.1\npower 0\noffset 0\n");
  {
    // Four queries go unanswered in this test: two in the constructor, one in SetLOFreq and one in
    // the destructor. Each wait ends after 50 ms, and the next command is still sent.
    External_SigGen gen(server.Port(), 50);
    EXPECT_TRUE(gen.IsConnected()) << "the connection stands; only the replies are missing";
    EXPECT_TRUE(LogHas("External SigGen: no reply to *OPC? within 50 ms"));
    gen.SetLOFreq(1e9);
  }
  ASSERT_TRUE(server.WaitForClose(5000));
  EXPECT_EQ(server.Transcript(),
            ":OUTPut:STATe 1\r\n*OPC?\r\n"
            ":SOURce:POWer:LEVel:IMMediate:AMPLitude 0.000000\r\n*OPC?\r\n"
            ":SOURce:FREQuency:CW 1000000000.000000\r\n*OPC?\r\n"
            ":OUTPut:STATe 0\r\n*OPC?\r\n");
}

TEST_F(External_SigGenTest, SendFailuresAreLogged) {
  WriteSettings("ipaddr 127.0.0.1\npower 0\noffset 0\n");
  // Held by pointer so that the server can be destroyed while gen is still alive.
  auto server = std::make_unique<LoopbackServer>(AnswersOpc());
  External_SigGen gen(server->Port(), 200);
  ASSERT_TRUE(gen.IsConnected());
  server.reset();  // the generator goes away
  StartLog(LOG_ERROR);
  // The first send after the peer's close may still be taken by the socket;
  // the ones after it fail.
  for (int i = 0; i < 3; ++i) gen.SetLOFreq(1e9);
  // Either half of a command and query pair may be the first to fail, depending on when the closed
  // connection is noticed, so both messages are accepted.
  EXPECT_TRUE(LogHas("External SigGen: sending ':SOURce:FREQuency:CW 1000000000.000000' failed") ||
              LogHas("External SigGen: sending '*OPC?' failed"));
}

TEST(External_SigGenSlots, OnlyTheFrequencyAndOffsetSlotsAreItsOwn) {
  External_SigGen gen(UnusedPort(), 100);
  // Called through the interface because a class that overrides one form of SetLOFreq hides the
  // other overloads of that name.
  iLO& lo = gen;
  lo.SetLOFreq(1e9, 2e9, true, 112e6);  // the other forms keep the interface's default
  // Still 0.0 after the call with 1e9: the default four-argument form leaves nothing for GetLOFreq
  // to return.
  EXPECT_DOUBLE_EQ(lo.GetLOFreq(), 0.0);
  EXPECT_EQ(lo.GetLockWaitTime(), 0);
}

}  // namespace
}  // namespace VYX_API::test
