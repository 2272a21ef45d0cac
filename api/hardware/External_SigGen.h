#pragma once
// An external bench signal generator standing in for LO1 (option
// OPT_USE_EXTERNAL_LO1): SCPI text lines ending in CR LF over TCP to the
// address of the settings file "c:\temp\_pelterra\qz_external_lo1.txt" in
// the engineering folder.  RF control creates it at family set-up; the
// device library tunes it right after LO1 (SetLOFreq) and keeps
// GetRefFrequency, the file's level offset in dB, as the external LO1 level
// offset.
//
// Settings file: lines "key value" (further tokens ignored), keys compared
// without regard to case: ipaddr (dotted IPv4, at most kAddressChars
// characters), power (output level, dBm), offset (level offset, dB).  Lines
// starting with '#' and empty lines are comments; a line without two tokens,
// or with a token longer than kTokenChars, or an address longer than
// kAddressChars, is logged and refused.  At least three recognised lines
// (repeats count) are needed, else the generator stays not connected.
//
// The constructor connects and switches the output on at the file's power;
// nothing reconnects later.  Every command is followed by "*OPC?": the
// caller waits for the generator's reply (at most the reply time-out; a
// silent generator is logged, not waited for forever, since the caller
// holds RF control's register lock) and then kSettleMs more (the settle
// pause the constructor is given).  The
// destructor switches the output off.  Failures never reach the caller:
// they are logged under LOG_ERROR and leave it not connected.
#include <cstdint>
#include <string>

#include "api/hardware/iLO.h"
#include "devices/common/DeviceExport.h"
#include "platform/os/TcpClient.h"

namespace VYX_API {

class DEVICE_EXPORT External_SigGen : public iLO {
 public:
  static constexpr const char* kSettingsPath = "c:\\temp\\_pelterra\\qz_external_lo1.txt";
  static constexpr std::uint16_t kScpiPort = 5025;
  static constexpr const char* kDefaultAddress = "127.0.0.1";
  static constexpr int kLineChars = 1023;
  static constexpr int kTokenChars = 255;
  static constexpr int kAddressChars = 99;
  static constexpr int kRecognisedLinesNeeded = 3;
  // Longest command sent (the text before CR LF).
  static constexpr int kMaxCommandChars = 19998;
  // Bytes taken of the "*OPC?" reply.
  static constexpr int kReplyBytes = 63;
  static constexpr int kSettleMs = 100;
  static constexpr int kDefaultReplyTimeoutMs = 5000;
  static constexpr int kConnectTimeoutMs = 5000;

  // port: the generator's SCPI port; replyTimeoutMs: longest wait for the
  // reply to "*OPC?" (and for a command to leave); settleMs: the pause after
  // each reply (a stand-in generator that settles at once needs none).
  explicit External_SigGen(std::uint16_t port = kScpiPort, int replyTimeoutMs = kDefaultReplyTimeoutMs,
                           int settleMs = kSettleMs);
  ~External_SigGen() override;
  External_SigGen(const External_SigGen&) = delete;
  External_SigGen& operator=(const External_SigGen&) = delete;

  using iLO::SetLOFreq;
  // Tunes the generator (hertz) when connected; nothing otherwise.
  void SetLOFreq(double freqHz) override;
  // The level offset of the settings file (dB; 0 without an "offset" line),
  // connected or not.
  double GetRefFrequency() override { return m_offsetDb; }

  bool IsConnected() const { return m_connected; }
  const std::string& Address() const { return m_address; }
  double PowerDbm() const { return m_powerDbm; }

 private:
  // False when the file is missing or has too few recognised lines.
  bool ReadSettings();
  // Sends text + CR LF; false when refused or the send failed (logged).
  bool SendCommand(const std::string& text);
  // "*OPC?", then the reply (time-out logged) and the settle pause.
  void WaitForCompletion();

  std::uint16_t m_port;
  int m_replyTimeoutMs;
  int m_settleMs;
  vyx::os::TcpClient m_socket;
  bool m_connected = false;
  std::string m_address = kDefaultAddress;
  double m_powerDbm = 0.0;
  double m_offsetDb = 0.0;
};

}  // namespace VYX_API
