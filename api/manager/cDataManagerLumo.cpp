// The device manager's side of the Lumo persistence display: its engine and
// the lock around it, the Lumo switch (the consumer's start and stop), the
// configuration with its re-tune, the frame-buffer query and wait, the copy
// of a frame into the client's record, and the Lumo steps of the tune, the
// run preparation and the disconnect.
//
// The engine takes no lock of its own.  The Lumo consumer's worker holds
// m_lumoLock around every use of the engine (LumoProcessingEngine); every
// manager operation that configures or reads the engine holds it as well, so
// the client's calls never overlap an Apply.  The frame buffer's free/filled
// flag alone decides when a frame is handed out (lock-free).
#include <cmath>
#include <mutex>

#include "api/consumers/LUMOConsumer.h"
#include "api/manager/cDataManager.h"
#include "api/usb/UsbLog.h"
#include "api/usb/cUSBController.h"
#include "devices/common/CalibrationBase.h"
#include "devices/common/ChannelCorrectionBase.h"
#include "devices/common/cHW.h"
#include "meascore/LumoFrameBuffer.h"
#include "meascore/LumoProcessing.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/VecReal64.h"

// The engine is built once by MakeLumoEngine and lent, with its lock, to the consumer that feeds
// it. Ahead of a run, PrepareLumoForRun works out the flatness for the current tuning and marks a
// buffer reset, which ResetLumoAfterPreparation then carries out once. Flatness vectors are
// fetched from the channel correction before the lock is taken and handed to the engine under it.
// Finished frames leave through GetFrameBuffer, mostly as pointers into the engine's own memory.
#define DM_LOG VYX_USB_LOG

namespace VYX_API {

namespace {

// A vector of n ones: the flatness without a correction.
DSPL::VecReal64 Ones(int n) {
  // A zero or negative n gives an empty vector.
  DSPL::VecReal64 ones;
  ones.Set(1.0, n > 0 ? n : 0);
  return ones;
}

}  // namespace

// Defined where LumoProcessing.h is included: delete needs the complete type to run the
// destructor.
void cDataManager::LumoEngineDeleter::operator()(DSPL::LumoProcessing* engine) const { delete engine; }

// The caller takes ownership of the returned pointer. The tick rate is set before anyone else can
// see the engine, so no lock is needed.
DSPL::LumoProcessing* cDataManager::MakeLumoEngine() {
  auto* engine = new DSPL::LumoProcessing();
  engine->InitTimeStampTicksPerSecond(kTicksPerSecond);
  return engine;
}

// Null when the slot is empty or holds another consumer type. Callers treat both as a device
// without Lumo.
LUMOConsumer* cDataManager::GetLumoConsumer() {
  return dynamic_cast<LUMOConsumer*>(m_consumers[DeviceLayerFactory::CONSUMER_LUMO].get());
}

// Without a Lumo consumer this succeeds even for enable, and GetLUMOEnabled goes on reporting
// false.
ReturnStatus cDataManager::SetLUMOEnabled(bool enable) {
  DM_LOG(LOG_TRACE, "-cDataManager::SetLUMOEnabled(%d)", enable ? 1 : 0);
  LUMOConsumer* consumer = GetLumoConsumer();
  if (consumer == nullptr) return noError;
  if (enable) {
    // The consumer receives bare pointers to the engine and the lock, so both have to outlive its
    // run. The lock is not held here, since the worker takes it for itself.
    consumer->Start(m_lumo.get(), &m_lumoLock);
  } else if (consumer->IsRunning()) {
    consumer->Stop();
  }
  return noError;
}

ReturnStatus cDataManager::GetLUMOEnabled(bool* enabled) {
  if (enabled == nullptr) return errorParameter;
  LUMOConsumer* consumer = GetLumoConsumer();
  *enabled = consumer != nullptr && consumer->IsRunning();
  DM_LOG(LOG_TRACE, "-cDataManager::GetLUMOEnabled()=%d", *enabled ? 1 : 0);
  return noError;
}

ReturnStatus cDataManager::LumoConfigure(bool spectrum, bool spectrogram) {
  DM_LOG(LOG_TRACE, "-cDataManager::LumoConfigure(%d, %d)", spectrum ? 1 : 0, spectrogram ? 1 : 0);
  if (spectrum || spectrogram) {
    // The engine's centre follows the tune (SetLumoCenter); the results are not the configuration's.
    double cf = 0.0;
    // The current centre frequency is read and set again unchanged, just to run the tune's Lumo
    // step. With both displays off there is nothing to centre, and the re-tune is skipped.
    GetCenterFreq(&cf);
    SetCenterFreq(cf, false, _simMode ? m_recordingIF : -1.0);
  }
  {
    // Locked only after the re-tune: SetLumoCenter takes this same mutex, which is not recursive,
    // so holding it across the tune would deadlock.
    std::lock_guard<std::mutex> lock(m_lumoLock);
    try {
      m_lumo->Configure(spectrum, spectrogram);
    } catch (const DSPL::DSPLException& e) {
      DM_LOG(LOG_ERROR, "ERROR: cDataManager::LumoConfigure: %s", e.GetMessage());
      return errorParameter;
    }
  }
  // Stored only after the engine accepted the configuration. A refused one keeps the earlier
  // flags, by which PrepareLumoForRun decides whether there is work to do.
  m_lumoSpectrum = spectrum;
  m_lumoSpectrogram = spectrogram;
  return noError;
}

void cDataManager::UpdateLumoGain(double scaling) {
  ChannelCorrectionBase* correction = m_calibration ? m_calibration->GetChannelCorrection() : nullptr;
  DSPL::VecReal64 flatness;
  // The flatness counts only if a correction exists, is enabled and delivers; otherwise ones are
  // used. No measurement parameters are set here, so the correction answers for those it already
  // has.
  const bool corrected = correction != nullptr && correction->GetCorrectionEnable() &&
                         correction->GetLumoTraceCorrection(flatness) == noError;
  std::lock_guard<std::mutex> lock(m_lumoLock);
  // The length comes from the engine, hence inside the lock.
  if (!corrected) flatness = Ones(m_lumo->numFdPts);
  try {
    m_lumo->UpdateSignalPathGainFlatness(scaling, flatness);
  } catch (const DSPL::DSPLException& e) {
    DM_LOG(LOG_ERROR, "ERROR: cDataManager: Lumo gain %g not applied: %s", scaling, e.GetMessage());
  }
}

ReturnStatus cDataManager::IsLumoFrameBufferAvailable(bool* available) {
  if (available == nullptr) return errorParameter;
  if (_simMode && _usb) {
    const double scaling = _usb->GetSampleScaling();
    // Only a changed scaling costs an update: going from 1.0 to 0.5 updates once, and further
    // polls at 0.5 do not. The new value is remembered first, so an update the engine refuses is
    // logged once and not repeated at every poll.
    if (scaling != m_lumoSampleScaling) {
      m_lumoSampleScaling = scaling;
      UpdateLumoGain(scaling);
    }
  }
  *available = m_lumo->IsFrameBufferAvailable();
  return noError;
}

ReturnStatus cDataManager::WaitForLUMODataReady(std::int32_t timeoutMs, bool* ready) {
  if (ready == nullptr) return errorParameter;
  LUMOConsumer* consumer = GetLumoConsumer();
  // Answered at once, without using up the time-out.
  if (consumer == nullptr) {
    *ready = false;
    return noError;
  }
  // Waits without m_lumoLock, which the worker needs to finish a frame.
  return consumer->WaitForDataReady(timeoutMs, ready);
}

// Counters and sizes are copied, but bitmaps, traces and timestamp arrays are pointers into the
// engine's frame buffer. They are still in use after the lock is released, so the client must be
// done with them before the frame is given back for refilling.
ReturnStatus cDataManager::GetFrameBuffer(LumoFrameRecord* record) {
  if (record == nullptr) return errorParameter;
  std::lock_guard<std::mutex> lock(m_lumoLock);
  DSPL::LumoFrameBuffer& frame = *m_lumo->GetFrameBuffer();
  record->fftPerFrame = frame.FFtPerFrame;
  record->fftCount = frame.FFtCount;
  record->frameCount = frame.FrameCount;
  record->timestamp = frame.TimeStamp;
  record->acqDataStatus = frame.AcqDataStatus;
  record->minSignalDuration = frame.MinSignalDuration;
  record->minSignalDurationOutOfRange = frame.MinSignalDurationOutOfRange;
  record->spectrumBitmapWidth = frame.SpectrumBitmapWidth;
  record->spectrumBitmapHeight = frame.SpectrumBitmapHeight;
  record->spectrumBitmapSize = frame.SpectrumBitmapSize;
  record->spectrumTraceLength = frame.SpectrumTraceLength;
  record->numSpectrumTraces = frame.NumSpectrumTraces;
  record->spectrumEnabled = frame.EnableSpectrum;
  record->spectrogramEnabled = frame.EnableSpectrogram;
  record->spectrumBitmap = frame.SpectrumBitmap.GetPtr(0);
  // The pointer table is a member because the record keeps its address after the return. Each call
  // rewrites it, so earlier records see the new table.
  for (int i = 0; i < DSPL::LumoFrameBuffer::NumTraces; ++i) m_lumoTraces[i] = frame.SpectrumTraces[i].GetPtr(0);
  record->spectrumTraces = m_lumoTraces;
  // With the spectrogram off these record fields keep their former contents; check
  // spectrogramEnabled before reading them.
  if (frame.EnableSpectrogram) {
    record->sogramBitmapWidth = frame.SogramBitmapWidth;
    record->sogramBitmapHeight = frame.SogramBitmapHeight;
    record->sogramBitmapSize = frame.SogramBitmapSize;
    record->sogramBitmapNumValidLines = frame.SogramBitmapNumValidLines;
    record->sogramBitmap = frame.SogramBitmap;
    record->sogramBitmapTimestampArray = frame.SogramBitmapTimestamps.GetPtr(0);
    record->sogramBitmapContainTriggerArray = frame.SogramBitmapContainTrigger.GetPtr(0);
  }
  return noError;
}

void cDataManager::SetupLumoBeforeRun() {
  DM_LOG(LOG_TRACE, "-cDataManager::SetupLumoBeforeRun");
  const FreqSettings* settings = m_hw ? m_hw->GetHWSettings() : nullptr;
  const bool inverted = settings != nullptr && settings->SwapIQ;
  const std::uint8_t selector = settings != nullptr && settings->LFPath ? 1 : 0;
  const double ifOffset = settings != nullptr ? settings->TuningOffset : 0.0;

  int n = 0;
  double f1 = 0.0, f2 = 0.0, binWidth = 0.0;
  {
    // Held just for the copy of the frequency settings; the correction below is worked out without
    // blocking the worker.
    std::lock_guard<std::mutex> lock(m_lumoLock);
    m_lumo->GetFreqSettings(n, f1, f2, binWidth);
  }
  const double a = f1 + ifOffset;
  const double b = f2 + ifOffset;
  // With f1 = 20, f2 = 60 and an offset of 1, a is 21 and b is 61. Not inverted, the centre is 41
  // and start is -20, so the offset cancels out. Inverted, the centre is 0 and start stays 21,
  // offset included.
  const double centre = inverted ? 0.0 : (a + b) / 2.0;
  const double start = a - centre;

  ChannelCorrectionBase* correction = m_calibration ? m_calibration->GetChannelCorrection() : nullptr;
  DSPL::VecReal64 flatness;
  bool corrected = false;
  if (correction != nullptr && correction->GetCorrectionEnable()) {
    // Must precede the fetch, which passes no range of its own. The parameters also serve later
    // UpdateLumoGain calls. m_calibration is not null here, as correction came from it.
    correction->SetMeasurementParams(start, binWidth, n, selector, m_calibration->GetPreampSetting());
    corrected = correction->GetLumoTraceCorrection(flatness) == noError;
  }
  if (!corrected) flatness = Ones(n);
  std::lock_guard<std::mutex> lock(m_lumoLock);
  try {
    m_lumo->UpdateSignalPathGainFlatness(m_gainScaling, flatness);
  } catch (const DSPL::DSPLException& e) {
    DM_LOG(LOG_ERROR, "ERROR: cDataManager::SetupLumoBeforeRun: %s", e.GetMessage());
  }
}

// Without hardware the engine keeps its previous centre.
void cDataManager::SetLumoCenter() {
  if (!m_hw) return;
  const double digitalIF = m_hw->GetDigitalIFFreq();
  std::lock_guard<std::mutex> lock(m_lumoLock);
  m_lumo->SetFcenter(digitalIF);
}

void cDataManager::PrepareLumoForRun() {
  if (!m_lumoSpectrum && !m_lumoSpectrogram) return;
  SetupLumoBeforeRun();
  // The reset is only noted here and left to ResetLumoAfterPreparation, which has to be called
  // later in the run preparation.
  m_lumoResetPending = true;
}

void cDataManager::ResetLumoAfterPreparation() {
  if (!m_lumoResetPending) return;
  // Cleared even if there is no consumer, so one preparation leads to at most one reset.
  m_lumoResetPending = false;
  if (LUMOConsumer* consumer = GetLumoConsumer()) consumer->ResetBuffers(false);
}

void cDataManager::StopLumoConsumer() {
  LUMOConsumer* consumer = GetLumoConsumer();
  if (consumer != nullptr && consumer->IsRunning()) consumer->Stop();
}

}  // namespace VYX_API
