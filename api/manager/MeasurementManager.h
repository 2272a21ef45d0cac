#pragma once
// The measurement manager: runs spectrum traces on a thread of its own and
// holds the client's IQ settings.  Each trace is one or more IQ acquisitions
// through the device manager (the same run, wait, header, data and finish a
// client uses), each handed to SpectrumMeas.  A spectrum measurement re-tunes
// the instrument to its own steps; the client's centre frequency, IQ
// bandwidth and record length are kept here so that the exports report them
// and the next plain IQ run restores them first.  The exported run, stop and
// settings functions come through here.
//
// Embedded in the device manager.  The thread starts at the first spectrum
// run and lives until StopThread (Disconnect and destruction).  Client
// threads call Run, Stop, WaitForTraceReady and the settings wrappers; the
// client settings are read and written by client threads only.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "api/manager/CachedValue.h"
#include "api/manager/ReturnStatus.h"
#include "api/manager/SpectrumMeas.h"

namespace VYX_API {

class cDataManager;

class DEVICE_EXPORT MeasurementManager {
 public:
  // manager: the device manager that embeds this one (borrowed).
  explicit MeasurementManager(cDataManager& manager);
  MeasurementManager(const MeasurementManager&) = delete;
  MeasurementManager& operator=(const MeasurementManager&) = delete;
  ~MeasurementManager();

  // Called by the post-connect set-up: keeps the manager, clears the flags,
  // takes the manager's settings as the client's and gives the spectrum
  // measurement the instrument's limits.
  void Init(cDataManager& manager);
  // The manager's centre frequency, IQ bandwidth and record length into the
  // client settings (each marked changed when it differs).
  void UpdateClientSettings();
  // Called by the manager's preset: the client settings, then the spectrum defaults.
  void Preset();

  // The device manager's operation of the same name, then its value read
  // back into the client setting; the manager's status.
  ReturnStatus SetCenterFreq(double cf);
  ReturnStatus SetCenterFreqInternal(double cf);
  ReturnStatus SetIQBandwidth(double hz);
  ReturnStatus SetIQRecordLength(std::int32_t samples);

  // Spectrum disabled: restores the client's IQ settings when a spectrum run
  // replaced them, then the device manager's run.  Enabled: plans the trace
  // (its status when that fails), starts the thread when it does not run and
  // signals it when idle; 0.
  ReturnStatus Run();
  // Ends a trace in progress (waiting for the thread to go idle), ends
  // auto-stepping, then the device manager's stop.
  ReturnStatus Stop();
  // Ends the thread and joins it (not from the thread itself).
  void StopThread();
  // Waits up to timeoutMs (0 or less: not at all) for the trace; ready: the
  // trace is complete.  The status of the last trace.
  ReturnStatus WaitForTraceReady(std::int32_t timeoutMs, bool* ready);

  SpectrumMeas& Spectrum() { return m_spectrum; }

  // Set while a spectrum measurement has replaced the client's IQ settings
  // in the device manager.
  bool ClientSettingsHeld() const { return m_clientSettingsHeld.load(); }
  double ClientCenterFreq() const { return m_clientCenterFreq.value; }
  double ClientIQBandwidth() const { return m_clientIQBandwidth.value; }
  long ClientIQRecordLength() const { return m_clientRecordLength.value; }
  // The thread exists (started by a spectrum run, not yet stopped).
  bool ThreadRunning() const { return m_thread.joinable(); }

 private:
  void TakeCenterFreq();
  void TakeIQBandwidth();
  void TakeIQRecordLength();
  void processMeasurement();
  // One trace on the thread; its status.
  ReturnStatus MeasureTrace();

  std::mutex m_completionLock;
  std::condition_variable m_completion;
  std::mutex m_runSignalLock;
  std::condition_variable m_runSignal;
  cDataManager* m_manager;
  SpectrumMeas m_spectrum;
  CachedValue<double> m_clientCenterFreq;   // Hz
  CachedValue<double> m_clientIQBandwidth;  // Hz
  CachedValue<long> m_clientRecordLength;   // IQ samples
  std::thread m_thread;
  // Held by the thread for a whole trace and by Run while it re-plans, so a
  // new plan never lands under a running trace.
  std::mutex m_traceLock;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_clientSettingsHeld{false};
  bool m_runSignalSet = false;  // under m_runSignalLock
  std::atomic<bool> m_threadIdle{true};
  std::atomic<bool> m_exit{false};
  ReturnStatus m_status = noError;  // under m_completionLock
  bool m_traceComplete = false;     // under m_completionLock
};

}  // namespace VYX_API
