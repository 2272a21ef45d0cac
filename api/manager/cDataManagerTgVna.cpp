// The device manager's tracking generator (TG) and the hardware side of the
// one-port VNA: the TG settings forwarded to the hardware model while the
// generator is on, its tuning with the instrument's own lock wait, the TG
// sweep thread, and the operations the VNA measurement engine and the VNA
// swept controller drive (the point tune, the captures of a point, the data
// wait and the result queue).
//
// Threads: the settings come from the client's thread; the VNA point steps
// from the VNA swept controller's acquire thread; the TG sweep from the
// manager's own sweep thread, which the manager joins before it disconnects
// or goes.  All of them change the instrument through the frame-descriptor
// sequencer inside an RF-control register transaction.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "api/hardware/RFControlBase.h"
#include "api/hardware/RegisterMapWords.h"
#include "api/hardware/iLO.h"
#include "api/manager/cDataManager.h"
#include "api/swept/SweptConsumer.h"
#include "api/swept/VNAAcquisitionList.h"
#include "api/swept/VNAControllerAcquisitionConfig.h"
#include "api/swept/VNARequest.h"
#include "api/swept/VNAResult.h"
#include "api/usb/UsbLog.h"
#include "devices/common/cControlRegisters.h"
#include "devices/common/cHW.h"

namespace VYX_API {

namespace {

// Scratch-pad words of the instrument's lock wait: the register it polls
// (here the synthesizer's lock-wait time), the time-out (us) and the mask
// whose write starts the wait.
constexpr unsigned kTgLockWaitWord = 204;
constexpr unsigned kTgLockTimeoutWord = 205;
constexpr unsigned kTgLockMaskWord = 206;
constexpr std::uint16_t kTgLockTimeoutUs = 20000;
// Scratch-pad word of an instrument-side pause (us).
constexpr unsigned kVnaPauseWord = 195;
// The last capture's pause is shortened by this much before the sync-timer reset (us).
constexpr std::int32_t kVnaLastPauseTrimUs = 100;
constexpr int kTgLockRetries = 5;

std::uint16_t TgPauseWord(std::int32_t us) { return static_cast<std::uint16_t>(std::clamp(us, 0, 0xFFFF)); }

}  // namespace

std::atomic<TgEnableChangeCallback> cDataManager::s_tgEnableCallback{nullptr};

bool cDataManager::TgEnabled() { return m_hw && m_hw->GetTgEnable(); }

// ------------------------------------------------------------ settings

ReturnStatus cDataManager::SetTgOption(bool on) {
  if (!TgEnabled()) return noError;
  m_hw->SetTgLevelCorrectionEnable(on);
  return noError;
}

ReturnStatus cDataManager::GetTgOption(bool* on) {
  if (on == nullptr) return errorParameter;
  *on = TgEnabled() && m_hw->GetTgLevelCorrectionEnable();
  return noError;
}

ReturnStatus cDataManager::GetTgBridgeEnable(bool* on) {
  if (!TgEnabled()) return errorFailed;
  return m_hw->GetTgBridgeEnable(on);
}

ReturnStatus cDataManager::SetTgBridgeEnable(bool on) {
  if (!TgEnabled()) return errorFailed;
  return m_hw->SetTgBridgeEnable(on);
}

ReturnStatus cDataManager::GetTgAttenuator(double* dB) {
  if (!TgEnabled()) return errorFailed;
  m_hw->GetTgAttenuator(dB);
  return noError;
}

ReturnStatus cDataManager::SetTgAttenuator(double dB) {
  if (!TgEnabled()) return errorFailed;
  m_hw->SetTgAttenuator(dB);
  return noError;
}

ReturnStatus cDataManager::GetTgEnable(bool* on) {
  if (on == nullptr) return errorParameter;
  *on = TgEnabled();
  return noError;
}

ReturnStatus cDataManager::SetTgEnable(bool on) {
  if (!m_hw || !m_hw->GetTgInstalled()) return errorNotSupported;
  if (m_hw->GetTgEnable() == on) return noError;
  const ReturnStatus status = m_hw->SetTgEnable(on);
  if (TgEnableChangeCallback callback = s_tgEnableCallback.load()) callback();
  return status;
}

ReturnStatus cDataManager::SetTgEnableChangeCallback(TgEnableChangeCallback callback) {
  s_tgEnableCallback.store(callback);
  return noError;
}

ReturnStatus cDataManager::GetTgOutputLevel(double* dBm) {
  if (!TgEnabled()) return errorFailed;
  return m_hw->GetTgOutputLevel(dBm);
}

ReturnStatus cDataManager::SetTgOutputLevel(double dBm) {
  if (!TgEnabled()) return errorFailed;
  return m_hw->SetTgOutputLevel(dBm);
}

ReturnStatus cDataManager::SetTgOutputLevelInternal(double dBm) {
  if (!TgEnabled()) return errorFailed;
  return m_hw->SetTgOutputLevelInternal(dBm);
}

ReturnStatus cDataManager::GetTgBridgeSelect(std::int32_t* path) {
  if (!TgEnabled()) return errorFailed;
  TgBridgePath selected = TgBridgePath_None;
  const ReturnStatus status = m_hw->GetTgBridgeSelect(&selected);
  if (path != nullptr) *path = selected;
  return status;
}

ReturnStatus cDataManager::SetTgBridgeSelect(std::int32_t path) {
  if (!TgEnabled()) return errorFailed;
  return m_hw->SetTgBridgeSelect(static_cast<TgBridgePath>(path));
}

// ------------------------------------------------------------ tuning

ReturnStatus cDataManager::GetTgFreq(double* hz) {
  if (!TgEnabled()) return errorFailed;
  const ReturnStatus status = m_hw->GetTgFreq(hz);
  if (status != noError) {
    VYX_USB_LOG(LOG_ERROR, "-cDataManager::GetTgFreq() returned error %s (%d)", GetErrorString(status), status);
  } else if (hz != nullptr) {
    VYX_USB_LOG(LOG_TRACE, "-cDataManager::GetTgFreq()=%1.6f MHz", *hz / 1e6);
  }
  return status;
}

ReturnStatus cDataManager::TuneTg(double hz) {
  RFControlBase& rf = *m_rfControl;
  rf.openTransaction();
  rf.ClearScratchPadQueue();
  const ReturnStatus status = m_hw->SetTgFreq(hz);
  rf.CommitScratchPadQueue();
  // The instrument waits for the generator's lock itself: the time-out, the
  // register it polls and, last (its write starts the wait), the lock field.
  rf.WriteScratchPadU16(kTgLockTimeoutWord, kTgLockTimeoutUs);
  iLO* synthesizer = rf.GetTGLO();
  rf.WriteScratchPadU16(kTgLockWaitWord, synthesizer != nullptr ? synthesizer->GetLockWaitTime() : 0);
  const cControlRegisters* map = rf.GetControlRegisters();
  rf.WriteScratchPadU16(kTgLockMaskWord,
                        map != nullptr ? static_cast<std::uint16_t>(map->BitFieldMask(RegisterMapWords::kTGLockedField))
                                       : 0);
  rf.closeTransaction();
  return status;
}

ReturnStatus cDataManager::SetTgFreq(double hz) {
  VYX_USB_LOG(LOG_TRACE | LOG_LO_DETAIL, "-cDataManager::SetTgFreq(%1.6f MHz)", hz / 1e6);
  if (!TgEnabled() || !m_rfControl) return errorFailed;
  const ReturnStatus status = TuneTg(hz);
  bool locked = false;
  WaitForTgLock(&locked, hz);
  if (!locked) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: DataManager::SetTgFreq(%1.6f MHz) failed to achieve LO lock.", hz / 1e6);
    return kLo1NotLocked;
  }
  return status;
}

void cDataManager::WaitForTgLock(bool* locked, double hz) {
  *locked = false;
  if (!TgEnabled()) return;
  m_hw->CheckTgLockStatus(locked, kLo1LockTimeoutUs);
  int retries = 0;
  while (!*locked && retries < kTgLockRetries) {
    ++retries;
    TuneTg(hz);
    *locked = false;
    m_hw->CheckTgLockStatus(locked, kLo1LockTimeoutUs);
  }
  if (!*locked) {
    AppendTuneFailure(" ERROR: cDataManager::WaitForTgLock timed out after " + std::to_string(kTgLockRetries) +
                      " retries.");
    VYX_USB_LOG(LOG_ERROR, "ERROR: cDataManager::WaitForTgLock(%1.6f MHz) timed out after %d retries.", hz / 1e6,
                kTgLockRetries);
  } else if (retries > 0) {
    VYX_USB_LOG(LOG_LOLOCK | LOG_LO_DETAIL, "-cDataManager::WaitForTgLock - freq = %1.6f MHz, locked @retries=%d",
                hz / 1e6, retries);
  } else {
    VYX_USB_LOG(LOG_LO_DETAIL, "-cDataManager::WaitForTgLock - freq = %1.6f MHz, locked first try", hz / 1e6);
  }
}

// ------------------------------------------------------------ TG sweep

ReturnStatus cDataManager::SetTgSweepParams(double start, double stop, std::int32_t points, std::int32_t dwellMs) {
  std::lock_guard<std::mutex> lock(m_tgSweepLock);
  m_tgSweep = TgSweepParameters{start, stop, points, dwellMs};
  return noError;
}

ReturnStatus cDataManager::TgSweepRun() {
  std::lock_guard<std::mutex> lock(m_tgSweepLock);
  if (m_tgSweepRunning.load()) return noError;
  const TgSweepParameters p = m_tgSweep;
  // One point has no step, and a step that does not advance never ends a sweep.
  const double step = p.points >= 2 ? (p.stop - p.start) / (p.points - 1) : 0.0;
  if (p.points < 2 || !(step > 0.0)) return errorParameter;
  // A thread that ended by itself (a lock failure) is collected first.
  if (m_tgSweepThread.joinable()) m_tgSweepThread.join();
  m_tgSweepRunning.store(1);
  m_tgSweepThread = std::thread([this, p, step] { TgSweepThread(p.start, p.stop, step, p.dwellMs); });
  return noError;
}

ReturnStatus cDataManager::TgSweepStop() {
  JoinTgSweep();
  return noError;
}

void cDataManager::JoinTgSweep() {
  std::lock_guard<std::mutex> lock(m_tgSweepLock);
  m_tgSweepRunning.store(0);
  if (m_tgSweepThread.joinable()) m_tgSweepThread.join();
}

ReturnStatus cDataManager::TgSweepThread(double start, double stop, double step, std::int32_t dwellMs) {
  while (m_tgSweepRunning.load()) {
    for (double f = start; f <= stop && m_tgSweepRunning.load(); f += step) {
      if (m_hw && m_rfControl) ApplySetting([&] { return m_hw->SetCenterFreq(f, false, -1.0); });
      if (!WaitForLo1Lock(f)) {
        VYX_USB_LOG(LOG_ERROR, "ERROR: DataManager::TgSweepThread LO1 lock failed, freq=%1.6f MHz.", f / 1e6);
        // The sweep is over: a new run may start one.
        m_tgSweepRunning.store(0);
        return kLo1NotLocked;
      }
      if (dwellMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(dwellMs));
    }
  }
  return noError;
}

// ------------------------------------------------------------ VNA

ReturnStatus cDataManager::SetEnableVnaMode(bool on) {
  if (m_hw) m_hw->SetLoRfOutput(on ? 1 : 0);
  return noError;
}

ReturnStatus cDataManager::GetEnableVnaMode(bool* on) {
  if (on == nullptr) return errorParameter;
  *on = m_hw && m_hw->GetLoRfOutput() != 0;
  return noError;
}

ReturnStatus cDataManager::TuneVNAPoint(double hz, std::int32_t value) {
  if (!m_hw || !m_rfControl) return errorNotSupported;
  m_rfControl->openTransaction();
  SetupBeforeRun();
  const ReturnStatus status = ApplySetting([&] { return m_hw->SetTgSweepPoint(hz, static_cast<TgBridgePath>(value)); });
  m_refLevelRefresh = true;
  return status;
}

ReturnStatus cDataManager::AcquireVNAData(VNAAcquisitionList& acquisitions, std::uint16_t firstPauseUs,
                                          std::int32_t pauseUs, std::int32_t acquisitionId) {
  const int count = static_cast<int>(acquisitions.acquisitions.size());
  VYX_USB_LOG(LOG_VNA_DETAIL, "cDataManager::AcquireVNAData() : Preparing Acquisition for %d acquisition configs.",
              count);
  if (count == 0) return errorParameter;
  if (!m_hw || !m_rfControl) return errorNotSupported;
  RFControlBase& rf = *m_rfControl;
  // Everything below leaves as one command: the captures' bridge steps and
  // the pauses between them run on the instrument's time.
  rf.openTransaction();
  SetupBeforeRun();
  rf.openTransaction();
  if (firstPauseUs != 0) rf.WriteScratchPadU16(kVnaPauseWord, firstPauseUs);
  ReturnStatus status = noError;
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<SweptAcquisitionConfig>& acquisition = acquisitions.acquisitions[static_cast<std::size_t>(i)];
    const std::uint16_t bridge = acquisition ? acquisition->channelKey : SweptAcquisitionConfig::kNoChannel;
    const TgBridgePath sequence = bridge == 0 ? TgBridgePath_0 : (bridge == 1 ? TgBridgePath_2 : TgBridgePath_None);
    status = m_sequencer.Apply(m_hw.get(), [&] { return m_hw->SetTgBridgeSequence(sequence); });
    if (m_sweptConsumer != nullptr && acquisition) {
      m_sweptConsumer->SetCurrentFrameInfo(acquisitionId, std::move(acquisition));
    }
    const bool last = i == count - 1;
    if (last && pauseUs > kVnaLastPauseTrimUs) {
      rf.WriteScratchPadU16(kVnaPauseWord, TgPauseWord(pauseUs - kVnaLastPauseTrimUs));
      rf.ResetSyncTimer();
    } else {
      rf.WriteScratchPadU16(kVnaPauseWord, TgPauseWord(pauseUs));
    }
  }
  VYX_USB_LOG(LOG_VNA_DETAIL, "cDataManager::AcquireVNAData() : Closing transaction.");
  rf.closeTransaction();
  VYX_USB_LOG(LOG_VNA_DETAIL, "cDataManager::AcquireVNAData() : Finished Acquisition for %d acquisition configs.",
              count);
  return status;
}

ReturnStatus cDataManager::WaitForVNADataReady(std::int32_t timeoutMs, bool* ready) {
  if (m_busy.load(std::memory_order_acquire) != 0) return errorDataNotReady;
  std::unique_lock<std::timed_mutex> gate(m_iqGate, std::try_to_lock);
  if (!gate.owns_lock()) return errorDataNotReady;
  if (ready == nullptr) return errorParameter;
  VYX_USB_LOG(LOG_TRACE, "-cDataManager::WaitForVNADataReady");
  SweptConsumer* consumer = m_sweptConsumer;
  bool paused = false;
  std::int32_t code = noError;
  if (consumer != nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    while (!consumer->IsPaused() && consumer->GetStatusCode() == noError &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    paused = consumer->IsPaused();
    code = consumer->GetStatusCode();
  }
  gate.unlock();
  if (code != noError) {
    VYX_USB_LOG(LOG_ERROR, "-cDataManager::WaitForVNADataReady  consumerErrorDetected %d", code);
    return code;
  }
  if (paused) {
    VYX_USB_LOG(LOG_TRACE, "-cDataManager::WaitForVNADataReady: data is ready");
  } else {
    VYX_USB_LOG(LOG_TRACE, "-cDataManager::WaitForVNADataReady  returned DATA NOT READY, timeout was %d msec",
                timeoutMs);
  }
  *ready = paused;
  return noError;
}

void cDataManager::EndSweptIQForVna() {
  // A swept-IQ run still going holds the swept consumer and reads the hardware
  // settings that the VNA measurement changes: it ends first.  Its
  // configuration stays, and the client's next run starts it afresh: a
  // continuous sweep would otherwise only resume, with nothing to resume.
  if (m_iqSwept.IsAcquiring()) {
    SweptIQStop();
    if (m_swept) m_sweptNewConfig = true;
  }
}

ReturnStatus cDataManager::VNAStartAcquisitions(const VNARequest& request, std::int32_t a, std::int32_t b,
                                                std::int32_t c) {
  EndSweptIQForVna();
  return m_vnaSwept.StartAcquisitions(VNAControllerAcquisitionConfig::FromRequest(request, a, b, c));
}

ReturnStatus cDataManager::VNAStopAcquisitions() {
  // The measurement's stop restores the hardware next.
  EndSweptIQForVna();
  m_vnaSwept.StopAcquisitions();
  m_vnaSwept.ResetAcquisitionCache();
  return noError;
}

ReturnStatus cDataManager::GetVNAResult(std::uint16_t* flags, double* requestedFreq, double* tgFreq,
                                        DSPL::Cplx64* reflection) {
  std::unique_ptr<VNAResult> result;
  const ReturnStatus status = m_vnaSwept.GetResult(result);
  // No result: an idle controller (not active) has nothing queued either,
  // and that is 3004 as an empty queue is; a failing pop keeps its status.
  if (!result) return status == noError || status == VNASweptController::kNotActive ? errorFailed : status;
  if (flags != nullptr) *flags = result->statusFlags;
  if (requestedFreq != nullptr) *requestedFreq = result->requestedFrequency;
  if (tgFreq != nullptr) *tgFreq = result->tgFrequency;
  if (reflection != nullptr) *reflection = result->reflection;
  return status;
}

ReturnStatus cDataManager::GetVNAQueueSize(std::int32_t* size) {
  if (size == nullptr) return errorParameter;
  *size = static_cast<std::int32_t>(std::min<std::uint64_t>(m_vnaSwept.GetResultQueueSize(), 0x7FFFFFFF));
  return noError;
}

ReturnStatus cDataManager::GetVNAFreqResolution(double* hz) {
  if (hz == nullptr) return errorParameter;
  *hz = m_hw ? m_hw->GetTgFreqResolution() : 0.0;
  return noError;
}

ReturnStatus cDataManager::GetVNAMinMaxFreq(double* minHz, double* maxHz) {
  if (minHz == nullptr || maxHz == nullptr) return errorParameter;
  *minHz = m_limits.MinVNAFreq;
  *maxHz = m_limits.MaxVNAFreq;
  return noError;
}

}  // namespace VYX_API
