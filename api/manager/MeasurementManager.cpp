/*
 * Runs acquisitions in two ways. With the spectrum off, Run starts the device directly, after
 * putting back client settings that a trace may have replaced. With it on, Run prepares a trace
 * and wakes a thread that measures it step by step, while WaitForTraceReady waits for the result.
 * The client's settings are cached here because the steps can overwrite those in the device.
 * m_runSignalLock guards the start request, m_completionLock the result, and m_traceLock keeps
 * planning and measuring apart; where the last two are held together, the trace lock is taken
 * first.
 */
#include "api/manager/MeasurementManager.h"

#include <chrono>
#include <exception>

#include "api/manager/IQHeader.h"
#include "api/manager/MeasurementException.h"
#include "api/manager/cDataManager.h"
#include "api/usb/UsbLog.h"
#include "sigcore/infra/VecCplx32.h"

namespace VYX_API {

namespace {

// Marks a setting as changed only when its value differs, so reading the same value back leaves
// the mark alone.
template <class T>
void Take(CachedValue<T>& setting, T value) {
  if (setting.value == value) return;
  setting.value = value;
  setting.SetChanged();
}

// The wake-up slice of the idle thread, and the poll of Stop while a trace ends.
constexpr auto kIdleSlice = std::chrono::milliseconds(100);
constexpr auto kStopPoll = std::chrono::milliseconds(1);
// One wait for a step's IQ data (ms); repeated until the data, a stop or an error.
constexpr std::int32_t kStepWaitMs = 1000;

}  // namespace

MeasurementManager::MeasurementManager(cDataManager& manager) : m_manager(&manager) {}

// The thread uses this object's members, and destroying a std::thread that is still joinable ends
// the process, so it is joined first.
MeasurementManager::~MeasurementManager() { StopThread(); }

void MeasurementManager::Init(cDataManager& manager) {
  m_manager = &manager;
  m_stop.store(true);
  {
    std::lock_guard<std::mutex> lock(m_runSignalLock);
    m_runSignalSet = false;
  }
  m_threadIdle.store(true);
  m_exit.store(false);
  {
    std::lock_guard<std::mutex> lock(m_completionLock);
    m_traceComplete = false;
  }
  m_clientSettingsHeld.store(false);
  // Filled before the spectrum's Init, which is given the address of the cached centre frequency
  // and may read through it.
  UpdateClientSettings();
  m_spectrum.Init(&manager, manager.Limits(), &m_clientCenterFreq.value);
}

void MeasurementManager::UpdateClientSettings() {
  TakeCenterFreq();
  TakeIQBandwidth();
  TakeIQRecordLength();
}

void MeasurementManager::Preset() {
  UpdateClientSettings();
  m_spectrum.SetDefaults();
}

// The cache is read back from the manager instead of being set to cf, so it holds what the manager
// really has, even when it refused or adjusted the request. The other setters work the same way.
ReturnStatus MeasurementManager::SetCenterFreq(double cf) {
  const ReturnStatus status = m_manager->SetCenterFreq(cf);
  TakeCenterFreq();
  return status;
}

ReturnStatus MeasurementManager::SetCenterFreqInternal(double cf) {
  const ReturnStatus status = m_manager->SetCenterFreqInternal(cf);
  TakeCenterFreq();
  return status;
}

ReturnStatus MeasurementManager::SetIQBandwidth(double hz) {
  const ReturnStatus status = m_manager->SetIQBandwidth(hz);
  TakeIQBandwidth();
  return status;
}

ReturnStatus MeasurementManager::SetIQRecordLength(std::int32_t samples) {
  const ReturnStatus status = m_manager->SetIQRecordLength(samples);
  TakeIQRecordLength();
  return status;
}

void MeasurementManager::TakeCenterFreq() {
  double cf = 0.0;
  // A failed read keeps the earlier cached value.
  if (m_manager->GetCenterFreq(&cf) == noError) Take(m_clientCenterFreq, cf);
}

void MeasurementManager::TakeIQBandwidth() {
  double hz = 0.0;
  if (m_manager->GetIQBandwidth(&hz) == noError) Take(m_clientIQBandwidth, hz);
}

void MeasurementManager::TakeIQRecordLength() {
  const long samples = m_manager->GetIQRecordLength();
  VYX_USB_LOG(LOG_TRACE, "-cDataManager::GetIQRecordLength()=%ld", samples);
  Take(m_clientRecordLength, samples);
}

// ------------------------------------------------------------ run control

ReturnStatus MeasurementManager::Run() {
  // No trace is started on this path, so the completion state is only cleared.
  if (!m_spectrum.IsEnabled()) {
    {
      std::lock_guard<std::mutex> lock(m_completionLock);
      m_traceComplete = false;
      m_status = noError;
    }
    ReturnStatus status = noError;
    // Set by a spectrum run: from then on the device may hold a step's settings, and only the
    // cache still has the client's.
    if (m_clientSettingsHeld.load()) {
      // The client's own settings go back before its acquisition, and the
      // steps of the spectrum's auto-step mode give way to the plain block.
      m_spectrum.EndAutoStep();
      status = m_manager->SetCenterFreq(m_clientCenterFreq.value);
      const ReturnStatus bandwidth = m_manager->SetIQBandwidth(m_clientIQBandwidth.value);
      // All three settings are tried, and the first error is the one kept. If the frequency is
      // refused and the bandwidth accepted, the frequency's error is returned and the device is
      // not started.
      if (status == noError) status = bandwidth;
      const ReturnStatus length = m_manager->SetIQRecordLength(static_cast<std::int32_t>(m_clientRecordLength.value));
      if (status == noError) status = length;
      m_stop.store(false);
      m_clientSettingsHeld.store(false);
    }
    return status == noError ? m_manager->Run(false) : status;
  }

  // Cleared before the thread can start on the trace, or its loop would end after the first step.
  m_stop.store(false);
  m_clientSettingsHeld.store(true);
  {
    // A trace in progress ends first: its plan is not replaced under it.
    std::lock_guard<std::mutex> trace(m_traceLock);
    {
      std::lock_guard<std::mutex> lock(m_completionLock);
      m_traceComplete = false;
      m_status = noError;
    }
    const ReturnStatus status = m_spectrum.PrepareForNewTrace();
    if (status != noError) return status;
  }
  // The thread is made by the first spectrum run and reused by later ones. StopThread leaves an
  // empty thread object and the exit flag set, so the flag is cleared first: the new loop would
  // otherwise end at once.
  if (!m_thread.joinable()) {
    m_exit.store(false);
    m_thread = std::thread(&MeasurementManager::processMeasurement, this);
  }
  // A thread that has taken an earlier signal but not yet the trace lock is not idle; it goes on
  // to measure the plan just prepared and needs no further signal.
  if (m_threadIdle.load()) {
    {
      std::lock_guard<std::mutex> lock(m_runSignalLock);
      m_runSignalSet = true;
    }
    // Signalled after the lock is given back: a thread woken under it would
    // go back to sleep on the lock at once, and each sleep and wake-up costs
    // far more processor time than the trace's own work.
    m_runSignal.notify_all();
  }
  return noError;
}

ReturnStatus MeasurementManager::Stop() {
  m_stop.store(true);
  // Waits only if a spectrum run has taken over the settings and there is a thread to wait for.
  while (m_clientSettingsHeld.load() && m_thread.joinable()) {
    bool pending = false;
    {
      std::lock_guard<std::mutex> lock(m_runSignalLock);
      pending = m_runSignalSet;
    }
    // The idle flag alone is not enough: between Run's signal and the thread's waking it is still
    // true although a trace is about to begin. The thread takes the signal and clears the flag
    // under one hold of the lock, so reading the signal first and the flag second cannot miss that
    // moment.
    if (m_threadIdle.load() && !pending) break;
    std::this_thread::sleep_for(kStopPoll);
  }
  // Done after the wait, so that the stepping is not ended under a trace still being measured.
  if (m_spectrum.IsEnabled()) m_spectrum.EndAutoStep();
  return m_manager->Stop();
}

void MeasurementManager::StopThread() {
  m_exit.store(true);
  {
    std::lock_guard<std::mutex> lock(m_runSignalLock);
    m_runSignal.notify_all();
  }
  // A thread cannot join itself; called from the measuring thread, this only sets the exit flag,
  // and the loop ends by itself.
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
    m_thread.join();
    m_thread = std::thread();
  }
}

ReturnStatus MeasurementManager::WaitForTraceReady(std::int32_t timeoutMs, bool* ready) {
  std::unique_lock<std::mutex> lock(m_completionLock);
  // A timeout of zero or less only polls. An error ends the wait early and is returned, while a
  // plain timeout returns noError with ready false. With 500 ms and a trace that completes after
  // 200, the call returns after about 200. The deadline is fixed once, so early wake-ups do not
  // lengthen the wait.
  if (!m_traceComplete && m_status == noError && timeoutMs > 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    m_completion.wait_until(lock, deadline, [&] { return m_traceComplete || m_status != noError; });
  }
  if (ready != nullptr) *ready = m_traceComplete;
  return m_status;
}

// ------------------------------------------------------------ the thread

void MeasurementManager::processMeasurement() {
  while (!m_exit.load()) {
    m_threadIdle.store(true);
    {
      std::unique_lock<std::mutex> lock(m_runSignalLock);
      while (!m_runSignalSet && !m_exit.load()) m_runSignal.wait_for(lock, kIdleSlice);
      m_runSignalSet = false;
      m_threadIdle.store(false);
    }
    // Woken to exit, or the spectrum was switched off after the signal: there is nothing to
    // measure.
    if (m_exit.load() || !m_spectrum.IsEnabled()) continue;

    {
      // The completion is published under the trace lock, so that a Run
      // waiting for the trace to end resets it only afterwards.
      std::lock_guard<std::mutex> trace(m_traceLock);
      ReturnStatus status = errorFailed;
      try {
        // An exception leaving a thread's function would end the process, so whatever is thrown is
        // logged and becomes errorFailed.
        status = MeasureTrace();
      } catch (...) {
        LogMeasurementException("VYX_API::MeasurementManager::processMeasurement", __FILE__, __LINE__);
        status = errorFailed;
      }
      // Set before the trace lock is given back: a Run waiting for that lock then finds the thread
      // idle and sends its signal.
      m_threadIdle.store(true);
      if (status != noError) {
        VYX_USB_LOG(LOG_ERROR | LOG_MEAS_MNGR, "ERROR MeasurementManager - %s (%d)", VYX_API::GetErrorString(status),
                    status);
      } else {
        VYX_USB_LOG(LOG_MEAS_MNGR, "MeasurementManager - Complete");
      }
      std::lock_guard<std::mutex> lock(m_completionLock);
      // A trace stopped early leaves status at noError, so completeness is asked of the spectrum
      // and not derived from the status.
      m_traceComplete = m_spectrum.IsTraceComplete();
      m_status = status;
    }
    // Signalled with both locks given back: the woken client takes the
    // completion lock, and its next Run the trace lock, without sleeping on
    // them once more.
    m_completion.notify_all();
  }
}

// Measures the prepared trace: for each step it starts an acquisition, waits for the data, hands
// it to the spectrum and moves on. The caller must hold the trace lock. A stop also returns
// noError, so success does not mean that the trace is complete.
ReturnStatus MeasurementManager::MeasureTrace() {
  cDataManager& dm = *m_manager;
  m_spectrum.StartTrace();
  MeasurementAcquisition p;
  m_spectrum.GetAcquisitionParameters(&p);
  const std::int32_t steps = p.numSteps;
  DSPL::VecCplx32 samples;
  bool complete = false;
  do {
    m_spectrum.GetAcquisitionParameters(&p);
    // Only a single-step trace is tuned here; with more steps the loop just starts the
    // acquisitions.
    if (steps <= 1) {
      double cf = 0.0, bandwidth = 0.0;
      dm.GetCenterFreq(&cf);
      dm.GetIQBandwidth(&bandwidth);
      // Compared with what the device has now, so repeated traces with the same settings skip the
      // stop and the tuning. One difference is enough to set all three: a new record length alone
      // also sets frequency and bandwidth again.
      if (cf != p.frequency || bandwidth != p.span || dm.GetIQRecordLength() != p.samples) {
        ReturnStatus status = dm.Stop();
        if (status == noError) status = dm.SetCenterFreq(p.frequency);
        if (status == noError) status = dm.SetIQBandwidth(p.span);
        if (status == noError) status = dm.SetIQRecordLength(p.samples);
        if (status != noError) return status;
      }
    }
    VYX_USB_LOG(LOG_MEAS_MNGR, "MeasurementManager - Start acquisition");
    ReturnStatus status = dm.Run(false);
    if (status != noError) return status;

    bool ready = false;
    for (;;) {
      status = dm.WaitForIQDataReady(kStepWaitMs, &ready);
      const bool stop = m_stop.load(), exit = m_exit.load();
      VYX_USB_LOG(LOG_MEAS_MNGR, "MeasurementManager - wait data ready --> stop=%d exit=%d err=%d ready=%d",
                  stop ? 1 : 0, exit ? 1 : 0, status, ready ? 1 : 0);
      if (status != noError) return status;
      // Looked at before the stop, so data that has already arrived is still applied. Without
      // data, a stop or exit takes effect when the current wait returns, which asks for at most
      // 1,000 ms.
      if (ready) break;
      if (stop || exit) return noError;
    }

    VYX_USB_LOG(LOG_MEAS_MNGR, "MeasurementManager - Acq data available");
    IQHeader header;
    status = dm.GetIQHeader(&header);
    if (status == noError) status = dm.GetIQData(samples, p.samples);
    if (status != noError) return status;
    VYX_USB_LOG(LOG_MEAS_MNGR, "MeasurementManager - Got IQ data len=%d", samples.GetSize());
    status = m_spectrum.Apply(header, samples);
    VYX_USB_LOG(LOG_MEAS_MNGR, "MeasurementManager - Apply finished");
    if (status != noError) return status;
    status = dm.FinishedIQData();
    if (status != noError) return status;

    // Asked after the data is applied and before the step moves. If the third step completes the
    // trace, NextStep has been called twice.
    complete = m_spectrum.IsTraceComplete();
    if (!complete) {
      m_spectrum.NextStep();
      VYX_USB_LOG(LOG_MEAS_MNGR, "MeasurementManager - Set for next acquisiton");
    }
  } while (!complete && !m_stop.load());
  return noError;
}

}  // namespace VYX_API
