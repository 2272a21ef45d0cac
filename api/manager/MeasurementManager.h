#pragma once
// The measurement manager's hold on the client's IQ settings.  A spectrum
// measurement re-tunes the instrument to its own steps; the client's centre
// frequency, IQ bandwidth and record length are kept here so that the
// exports report them and a later plain IQ run restores them.  The exported
// settings functions come through the wrappers below, which set the device
// manager and read its value back.
//
// Embedded in the device manager; client threads only, no lock (one client
// thread at a time, as for the whole interface).
#include <cstdint>

#include "api/manager/CachedValue.h"
#include "api/manager/ReturnStatus.h"

namespace VYX_API {

class cDataManager;

class MeasurementManager {
 public:
  // manager: the device manager that embeds this one (borrowed).
  explicit MeasurementManager(cDataManager& manager);
  MeasurementManager(const MeasurementManager&) = delete;
  MeasurementManager& operator=(const MeasurementManager&) = delete;

  // Called by the post-connect set-up: keeps the manager, clears the flags and
  // takes the manager's settings as the client's.
  void Init(cDataManager& manager);
  // The manager's centre frequency, IQ bandwidth and record length into the
  // client settings (each marked changed when it differs).
  void UpdateClientSettings();
  // Called by the manager's preset.
  void Preset();

  // The device manager's operation of the same name, then its value read
  // back into the client setting; the manager's status.
  ReturnStatus SetCenterFreq(double cf);
  ReturnStatus SetCenterFreqInternal(double cf);
  ReturnStatus SetIQBandwidth(double hz);
  ReturnStatus SetIQRecordLength(std::int32_t samples);

  // Set while a spectrum measurement has replaced the client's IQ settings
  // in the device manager.
  bool ClientSettingsHeld() const { return m_clientSettingsHeld; }
  double ClientCenterFreq() const { return m_clientCenterFreq.value; }
  double ClientIQBandwidth() const { return m_clientIQBandwidth.value; }
  long ClientIQRecordLength() const { return m_clientRecordLength.value; }

 private:
  void TakeCenterFreq();
  void TakeIQBandwidth();
  void TakeIQRecordLength();

  cDataManager* m_manager;
  CachedValue<double> m_clientCenterFreq;   // Hz
  CachedValue<double> m_clientIQBandwidth;  // Hz
  CachedValue<long> m_clientRecordLength;   // IQ samples
  bool m_clientSettingsHeld = false;
};

}  // namespace VYX_API
