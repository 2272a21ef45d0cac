// Centre-frequency tuning of the Orlin hardware model: the band settings of a
// centre frequency, the change-only writes of the path settings with LO1,
// the LO1 lock poll and the path delays.  Every tune runs inside the caller's
// register transaction, so a re-tune within one band leaves as one command
// carrying only the LO1 words.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "api/hardware/ConfigFileBase.h"
#include "api/hardware/RFControlBase.h"
#include "api/hardware/iLO.h"
#include "api/usb/UsbLog.h"
#include "devices/orlin/cHWOrlin.h"

namespace VYXOrlin_API {

using VYX_API::FreqSettings;
using VYX_API::ReturnStatus;

namespace {

// Path delays (s): the LF path and the RF path on either first IF.
constexpr double kOrlinLFPathDelay = 4.22e-8;
constexpr double kOrlinHighIFPathDelay = 5.708e-7;
constexpr double kOrlinLowIFPathDelay = 5.668e-7;
// The trigger path is this much shorter than the corrected signal path.
constexpr double kOrlinTriggerPathAdvance = 1.9e-7;
// ADC samples the offset form of the path delay leaves out of the digital path.
constexpr double kOrlinPathDelayOffsetSamples = 11.0;

}  // namespace

// ------------------------------------------------------------ band settings

ReturnStatus cHWOrlin::GetCenterFreqSettings(double cf, FreqSettings* out) {
  if (out == nullptr) return VYX_API::errorParameter;
  VYX_API::HwConfigSettings config;  // the whole record is copied in
  const VYX_API::HwConfigSettings* overrides = nullptr;
  if (VYX_API::ConfigFileBase* file = GetConfigFile()) overrides = file->GetSettings(&config);
  return BandSettings(cf, overrides, out);
}

const VYX_API::HwConfigSettings* cHWOrlin::ReadConfigFile(VYX_API::HwConfigSettings* copy) const {
  VYX_API::ConfigFileBase* file = GetConfigFile();
  if (file == nullptr) return nullptr;
  file->Reload();
  return file->GetSettings(copy);
}

ReturnStatus cHWOrlin::BandSettings(double cf, const VYX_API::HwConfigSettings* config, FreqSettings* out) const {
  if (m_bandTable == nullptr || m_bandCount < 1) return VYX_API::errorParameter;
  // Written so that a centre that is not a number is outside as well.
  if (!(cf >= m_bandTable[0].StartFreq) || !(cf <= m_bandTable[m_bandCount - 1].StopFreq)) {
    return VYX_API::errorParameter;
  }
  // The last row that starts at or below cf: a boundary belongs to the upper band.
  std::int32_t i = 1;
  while (i < m_bandCount && m_bandTable[i].StartFreq <= cf) ++i;
  const VYX_API::BandRecord& row = m_bandTable[i - 1];

  out->CenterFreq = cf;
  out->LFPath = row.LFPath;
  out->FilterBand = row.FilterBand;
  out->Reserved = row.Reserved;  // the first-IF path
  out->LO1HighSide = row.LO1HighSide;
  out->SecondLOSetting = row.SecondLOSetting;
  out->SwapIQ = row.SwapIQ;
  const double if1 = row.Reserved != 0 ? m_hwInfo.HighFirstIF : m_hwInfo.LowFirstIF;
  out->IF1Freq = if1;
  out->LO1Freq = row.LO1HighSide ? std::fabs(if1 + cf) : std::fabs(if1 - cf);
  if (m_signalPathMode == VYX_API::SignalPathMode_ForceLF) out->LFPath = true;
  if (m_signalPathMode == VYX_API::SignalPathMode_ForceRF) out->LFPath = false;
  if (config != nullptr && config->FilterBandSet) out->FilterBand = config->FilterBand;
  return VYX_API::noError;
}

// ------------------------------------------------------------ the tune

ReturnStatus cHWOrlin::SetCenterFreq(double cf, bool donotSwapIQ, double digitalIF) {
  VYX_USB_LOG(VYX_API::LOG_TRACE | VYX_API::LOG_SETTINGS,
              "cHWOrlin::SetCenterFreq(cf = %f MHz, donotSwapIQ = %d, DigitalIFFreq = %f)", cf / 1e6,
              donotSwapIQ ? 1 : 0, digitalIF);
  // One copy of the file's record serves the band look-up and the dump switch.
  VYX_API::HwConfigSettings config;
  const VYX_API::HwConfigSettings* overrides = ReadConfigFile(&config);
  const ReturnStatus status = BandSettings(cf, overrides, &m_freqSettings);
  if (status != VYX_API::noError) {
    if (status != VYX_API::errorParameter) {
      VYX_USB_LOG(VYX_API::LOG_ERROR, "ERROR: cHWOrlin::SetCenterFreq(%f) GetCenterFreqSettings failed: %d", cf,
                  static_cast<int>(status));
    }
    return status;
  }

  VYX_API::RFControlBase& rf = *m_rfControl;
  FreqSettings& fs = m_freqSettings;
  if (donotSwapIQ) fs.SwapIQ = false;

  WriteIfChanged(fs.LFPath, m_cacheLFPath, [this, &rf](bool lf) {
    // The ME amplifier is not in the LF path.
    if (lf && m_cacheMEAmpEnable) {
      m_cacheMEAmpEnable = false;
      rf.SetMEAmpSelect(false);
    }
    rf.SetLFPathPowerUp(lf);
    rf.SetIFPathSelect(!lf);
  });
  VYX_API::iLO* lo1 = rf.GetLO1();
  if (!fs.LFPath) {
    WriteIfChanged(fs.FilterBand, m_cacheFilterBand,
                   [&rf](std::int32_t band) { rf.SetFreqBandSelect(static_cast<std::uint8_t>(band)); });
    if (lo1 != nullptr) lo1->SetLOFreq(fs.LO1Freq);
    WriteIfChanged(fs.Reserved, m_cacheFirstIFPath, [&rf](std::int32_t path) { rf.SetFirstIFSelect(path == 1); });
    WriteIfChanged(fs.SecondLOSetting, m_cacheSecondLOSetting, [&rf](std::int32_t setting) {
      VYX_API::iLO* lo2 = rf.GetLO2();
      if (lo2 == nullptr) return;
      if (setting != 0) {
        lo2->SetToHighFreq();
      } else {
        lo2->SetToLowFreq();
      }
    });
  }
  WriteIfChanged(fs.SwapIQ, m_cacheSwapIQ, [&rf](bool swap) { rf.SetDataInv(swap); });

  if (fs.LFPath) {
    fs.CenterFreq = cf;
    fs.TunedCenterFreq = cf;
    fs.TuningOffset = 0.0;
    fs.DigitalIFFreq = cf;
  } else {
    // The frequency the synthesizer really produces.
    const double f = lo1 != nullptr ? lo1->GetLOFreq() : fs.LO1Freq;
    const double tuned = fs.LO1HighSide ? std::fabs(f - fs.IF1Freq) : std::fabs(f + fs.IF1Freq);
    fs.LO1Freq = f;
    fs.CenterFreq = cf;
    fs.TunedCenterFreq = tuned;
    fs.TuningOffset = tuned - cf;
    fs.DigitalIFFreq = kDigitalIFHz - fs.TuningOffset;
  }
  if (digitalIF > 0.0) fs.DigitalIFFreq = digitalIF;

  if (overrides != nullptr && overrides->DumpSettings) DumpSettings();
  return VYX_API::noError;
}

// ------------------------------------------------------------ LO1 lock

std::int64_t cHWOrlin::LockPollMicroseconds() const {
  if (m_lockPollClock) return m_lockPollClock();
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

ReturnStatus cHWOrlin::CheckLo1LockStatus(bool* locked, std::int32_t timeoutUsec) {
  if (m_freqSettings.LFPath) {
    if (locked != nullptr) *locked = true;
    return VYX_API::noError;
  }
  VYX_API::RFControlBase& rf = *m_rfControl;
  // Whole milliseconds, as the lock wait has always counted them.
  const std::int64_t limitMs = timeoutUsec / 1000;
  const std::int64_t start = LockPollMicroseconds();
  bool ok = false;
  // Back to back, no sleep: a re-tune waits for nothing else.  A register
  // read takes well over a microsecond, so counting each as at least one
  // keeps a clock that stands still (a test's or an emulator's manual
  // clock) from holding the poll for ever.
  for (std::int64_t reads = 1;; ++reads) {
    if (rf.LO1Locked()) {
      ok = true;
      break;
    }
    const std::int64_t elapsedUs = std::max(LockPollMicroseconds() - start, reads);
    if (elapsedUs / 1000 >= limitMs) break;
  }
  if (locked != nullptr) *locked = ok;
  if (ok) return VYX_API::noError;
  VYX_USB_LOG(VYX_API::LOG_LOLOCK, "ERROR: cHWOrlin::CheckLo1LockStatus LO lock failure.");
  return kLo1NotLocked;
}

// ------------------------------------------------------------ path delays

double cHWOrlin::GetPathDelay(const FreqSettings* settings) {
  const FreqSettings& fs = settings != nullptr ? *settings : m_freqSettings;
  if (fs.LFPath) return kOrlinLFPathDelay;
  return fs.Reserved == 1 ? kOrlinHighIFPathDelay : kOrlinLowIFPathDelay;
}

double cHWOrlin::GetPathDelayWithOffset(const FreqSettings* settings) {
  return GetPathDelay(settings) + (m_digitalPathDelay - kOrlinPathDelayOffsetSamples) / kADCSampleRateHz;
}

double cHWOrlin::GetPathDelayCorrected(const FreqSettings* settings) {
  return GetPathDelay(settings) + m_digitalPathDelay / kADCSampleRateHz;
}

double cHWOrlin::GetTriggerPathDelay(const FreqSettings* settings) {
  return GetPathDelayCorrected(settings) - kOrlinTriggerPathAdvance;
}

}  // namespace VYXOrlin_API
