#pragma once
// GNSS receiver interface. The device manager's GNSS operations and the GNSS_
// exports reach the receiver only through it. The bodies here answer false
// (a null text for RetrieveDataMessage) and setters do nothing.

#include <cstdint>

namespace VYX_API {

class iGPS {
 public:
  virtual ~iGPS() = default;
  virtual void Initialize() {}
  virtual bool GetEnable() { return false; }
  virtual void SetEnable(bool on) {}
  virtual bool GetAntennaPower() { return false; }
  virtual void SetAntennaPower(bool on) {}
  // sentence: zero-terminated NMEA text; timeoutUs: microseconds.
  virtual bool SendControlMessage(const char* sentence, std::uint32_t timeoutUs) { return false; }
  // Fills buffer (bufferLength bytes) and returns it.
  virtual char* RetrieveDataMessage(char* buffer, std::int32_t bufferLength, std::uint32_t timeoutUs) {
    return nullptr;
  }
  virtual void ResetIO(bool asserted) {}
  virtual bool SetSatSystem(std::int32_t selection) { return false; }
  virtual bool GetSatSystem(std::int32_t* selection) { return false; }
  virtual bool SetEnableOutputNavMessages(std::uint32_t sentenceMask) { return false; }
  virtual bool GetEnableOutputNavMessages(std::int32_t* sentenceMask) { return false; }
  virtual bool SetEnableAllNavMessagesInDataStream(bool on) { return false; }
  virtual bool GetEnableAllNavMessagesInDataStream(bool* on) { return false; }
  virtual bool QueryRxFirmwareVersion() { return false; }
  virtual bool SetSyncPPSNMEA(bool on) { return false; }
};

}  // namespace VYX_API
