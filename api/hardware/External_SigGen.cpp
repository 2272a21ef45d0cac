/*
 * Drives a bench signal generator over one TCP connection that lasts as long as the object. The
 * constructor reads the settings, connects, switches the output on and sets the level; SetLOFreq
 * then tunes, and the destructor switches the output off. After each of these commands
 * WaitForCompletion blocks the calling thread until the generator answers or the time-out passes.
 * m_connected gates all of this: it becomes true once the connect has succeeded, and without it
 * tuning does nothing while the level offset read from the file can still be asked for.
 */
#include "api/hardware/External_SigGen.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "api/usb/UsbLog.h"
#include "platform/os/EngineeringDir.h"
#include "platform/os/ErrorText.h"
#include "platform/os/SafeFs.h"
#include "platform/os/TextLines.h"

namespace VYX_API {

namespace {

// Longest settings file read; the file holds a few short lines.
constexpr std::size_t kMaxSettingsBytes = 1 << 20;

// The first two white-space separated tokens of line; false when there are
// fewer than two.
bool FirstTwoTokens(const std::string& line, std::string& key, std::string& value) {
  // A key with nothing after it fails at k1 or v0, and further tokens are cut off: "power 10 dBm"
  // gives "power" and "10".
  const char* ws = " \t\r\n\v\f";
  const std::size_t k0 = line.find_first_not_of(ws);
  if (k0 == std::string::npos) return false;
  const std::size_t k1 = line.find_first_of(ws, k0);
  if (k1 == std::string::npos) return false;
  const std::size_t v0 = line.find_first_not_of(ws, k1);
  if (v0 == std::string::npos) return false;
  const std::size_t v1 = line.find_first_of(ws, v0);
  key = line.substr(k0, k1 - k0);
  value = line.substr(v0, v1 == std::string::npos ? std::string::npos : v1 - v0);
  return true;
}

}  // namespace

External_SigGen::External_SigGen(std::uint16_t port, int replyTimeoutMs, int settleMs)
    : m_port(port), m_replyTimeoutMs(replyTimeoutMs), m_settleMs(settleMs) {
  // Set ahead of the early returns below, so that a generator that stays not connected has it too.
  m_refFrequencyHz = kDefaultRefFrequencyHz;
  if (!ReadSettings()) {
    VYX_USB_LOG(LOG_ERROR, "Unable to locate external signal generator IP ADDRESS");
    return;
  }
  if (const int rc = m_socket.Open()) VYX_USB_LOG(LOG_ERROR, "Could not create socket : %d", rc);
  if (m_socket.Connect(m_address, m_port, kConnectTimeoutMs) != 0) {
    VYX_USB_LOG(LOG_ERROR, "Unable to connect to external sig gen at %s, port %d", m_address.c_str(),
                static_cast<int>(m_port));
    m_socket.Close();
    return;
  }
  // Has to come before the first WaitForCompletion, which returns at once while this is false.
  m_connected = true;
  SendCommand(":OUTPut:STATe 1");
  WaitForCompletion();
  char command[512];  // room for any double printed with six decimals
  std::snprintf(command, sizeof command, ":SOURce:POWer:LEVel:IMMediate:AMPLitude %lf", m_powerDbm);
  SendCommand(command);
  WaitForCompletion();
  VYX_USB_LOG(LOG_INFO_ALL, "Connected to external sig gen at %s, port %d, %1.1f dBm", m_address.c_str(),
              static_cast<int>(m_port), m_powerDbm);
}

External_SigGen::~External_SigGen() {
  // The wait keeps the socket open until the generator has answered the switch-off or the time-out
  // has passed; closing comes after it.
  if (m_connected) {
    SendCommand(":OUTPut:STATe 0");
    WaitForCompletion();
  }
  m_socket.Close();
}

bool External_SigGen::ReadSettings() {
  int fd = -1;
  if (vyx::os::openEngineeringFile(kSettingsPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK, false, fd) != 0) return false;
  std::string text;
  const int rc = vyx::os::readUpTo(fd, kMaxSettingsBytes, text);
  ::close(fd);
  if (rc != 0) return false;

  const std::string fileName = vyx::os::engineeringFilePath(kSettingsPath);
  vyx::os::TextLines lines(text);
  std::string line, key, value;
  int recognised = 0;
  // Captures by reference, so it reports the line the loop is at when it is called.
  const auto refuse = [&] {
    VYX_USB_LOG(LOG_ERROR, "Unable to parse %s, line %d: [%s]", fileName.c_str(), lines.LineNumber(), line.c_str());
  };
  while (lines.Next(line, kLineChars)) {
    if (line.empty() || line[0] == '#') continue;
    if (!FirstTwoTokens(line, key, value) || key.size() > kTokenChars || value.size() > kTokenChars) {
      refuse();
      continue;
    }
    if (::strcasecmp(key.c_str(), "ipaddr") == 0) {
      if (value.size() > kAddressChars) {
        refuse();
        continue;
      }
      m_address = value;
      VYX_USB_LOG(LOG_INFO_ALL, "LO1 signal generator ipaddr = %s", m_address.c_str());
    } else if (::strcasecmp(key.c_str(), "power") == 0) {
      m_powerDbm = std::strtod(value.c_str(), nullptr);
      VYX_USB_LOG(LOG_INFO_ALL, "LO1 signal level = %1.2f dBm", m_powerDbm);
    } else if (::strcasecmp(key.c_str(), "offset") == 0) {
      m_offsetDb = std::strtod(value.c_str(), nullptr);
      VYX_USB_LOG(LOG_INFO_ALL, "LO1 signal calibration offset = %1.2f dBm", m_offsetDb);
    } else {
      continue;
    }
    ++recognised;
  }
  // Unknown keys do not count: ipaddr, power and a misspelt third key give 2, hence false. Values
  // already taken stay in the members even then.
  return recognised >= kRecognisedLinesNeeded;
}

bool External_SigGen::SendCommand(const std::string& text) {
  if (text.size() > static_cast<std::size_t>(kMaxCommandChars)) {
    VYX_USB_LOG(LOG_ERROR, "External SigGen: command of %d characters not sent", static_cast<int>(text.size()));
    return false;
  }
  // Joined first, so that the command and its line ending go out in one Send.
  const std::string line = text + "\r\n";
  if (const int rc = m_socket.Send(line.data(), line.size(), m_replyTimeoutMs)) {
    VYX_USB_LOG(LOG_ERROR, "External SigGen: sending '%s' failed: %s", text.c_str(), vyx::os::errorText(rc).c_str());
    return false;
  }
  return true;
}

void External_SigGen::WaitForCompletion() {
  if (!m_connected) return;
  if (!SendCommand("*OPC?")) return;  // no reply can come to a query that did not leave
  char reply[kReplyBytes];
  std::size_t received = 0;
  // What the reply says is not examined; its arrival is the signal. A failed receive returns
  // without the settle pause.
  if (const int rc = m_socket.Receive(reply, sizeof reply, m_replyTimeoutMs, received)) {
    VYX_USB_LOG(LOG_ERROR, "External SigGen: no reply to *OPC? within %d ms: %s", m_replyTimeoutMs,
                vyx::os::errorText(rc).c_str());
    return;
  }
  // The generator settles after it reports completion.
  if (m_settleMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_settleMs));
}

// For 1.5e9 the log shows 1500.00 MHz and the command carries 1500000000.000000, in hertz.
void External_SigGen::SetLOFreq(double freqHz) {
  if (!m_connected) return;
  VYX_USB_LOG(LOG_INFO_ALL, "External SigGen set to %1.2f MHz", freqHz / 1e6);
  char command[512];  // room for any double printed with six decimals
  std::snprintf(command, sizeof command, ":SOURce:FREQuency:CW %lf", freqHz);
  SendCommand(command);
  WaitForCompletion();
}

}  // namespace VYX_API
