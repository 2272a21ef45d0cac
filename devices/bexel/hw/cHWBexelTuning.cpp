// Centre-frequency tuning of the Bexel/Cazmir hardware model: the band and
// path plan of a tune, LO1 with its reference clock, LO2 and the module DAC,
// the cached switches (through the change-only writers), the lock checks, the path
// delays and the small tuning slots.  Every tune runs inside the caller's
// register transaction, so its writes leave as one command.
#include <chrono>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "api/hardware/RFControlBase.h"
#include "api/hardware/RegisterMapWords.h"
#include "api/hardware/iLO.h"
#include "api/manager/DataManagerBase.h"
#include "devices/bexel/hw/cHWBexel.h"
#include "devices/common/cControlRegisters.h"
#include "api/usb/UsbLog.h"
#include "devices/common/FrequencyUnits.h"

namespace VYXBexel_API {

using VYX_API::kMHz;

using VYX_API::FreqSettings;
using VYX_API::ReturnStatus;

namespace {

constexpr double kOneGHz = 1e9;

// Path delays (s) of the signal paths: LF, low first IF, high first IF, each
// RF one with the narrow IF filter out and in.
constexpr double kLFPathDelay = 5.5e-8;
constexpr double kLowIFDelayWide = 5.93e-7;
constexpr double kLowIFDelayNarrow = 2.6332e-6;
constexpr double kHighIFDelayWide = 6.06e-7;
constexpr double kHighIFDelayNarrow = 2.6382e-6;
// 5.5 periods of the 112 MHz sample clock.
constexpr double kPathDelayOffset = 5.5 / 112e6;
constexpr double kTriggerPathDelayOffset = 1.7e-7;

// Pauses of the path change (us) and the lock-wait pause on architecture 1.
constexpr unsigned kHighIFSettleUs = 500;
constexpr unsigned kLowIFSettleUs = 1000;
constexpr unsigned kLockPauseUs = 100;

std::int64_t SteadyMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// ------------------------------------------------------------ small slots

double cHWBexel::SecondLOFreq(std::int32_t secondLOSetting, int loArchitecture) {
  switch (secondLOSetting) {
    case 0: return 1.12e9;
    case 1: return 4.48e9;
    case 2: return loArchitecture == 1 ? 1.4e9 : 0.0;
    case 3: return loArchitecture == 1 ? 4.76e9 : 0.0;
    default: return 0.0;
  }
}

void cHWBexel::SetFrameDescriptor(std::uint16_t descriptor) { m_rfControl->SetFrameDescriptor(descriptor); }
void cHWBexel::SetSweepTuningMode(bool on) { m_sweepTuningMode = on; }
bool cHWBexel::GetSweepTuningMode() { return m_sweepTuningMode; }
void cHWBexel::SetForceSettingsUpdate(bool force) { m_forceSettingsUpdate = force; }

double cHWBexel::GetPathDelay(const FreqSettings* settings) {
  const FreqSettings& fs = settings != nullptr ? *settings : m_freqSettings;
  if (fs.LFPath) return kLFPathDelay;
  // The narrow filter is the object's current selection, not a field of the record.
  if (fs.RFPathSelected == VYX_API::FirstIFPath_Low) return m_narrowFilterSelect ? kLowIFDelayNarrow : kLowIFDelayWide;
  return m_narrowFilterSelect ? kHighIFDelayNarrow : kHighIFDelayWide;
}

double cHWBexel::GetPathDelayWithOffset(const FreqSettings* settings) {
  return GetPathDelay(settings) + kPathDelayOffset;
}

double cHWBexel::GetPathDelayCorrected(const FreqSettings* settings) {
  return GetPathDelay(settings) + m_pathDelayCorrection;
}

double cHWBexel::GetTriggerPathDelay(const FreqSettings* settings) {
  return GetPathDelayCorrected(settings) - kTriggerPathDelayOffset;
}

// ------------------------------------------------------------ LO override offsets

double cHWBexel::LoOffsetForCenterFreq(double cf, bool lo1) const {
  const char* own = lo1 ? "OffsetLO1" : "OffsetLO2";
  const std::vector<VYX_API::LoOverrideLine>& lines = m_loOverrideFile.Lines();
  // The last matching line in file order wins.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (it->mode != VYX_API::OverrideLOSettingsFile::kModeCF) continue;
    if (!(it->cfLowerHz < cf && cf <= it->cfUpperHz)) continue;
    if (::strcasecmp(it->name, own) != 0 && ::strcasecmp(it->name, "OffsetLOs") != 0) continue;
    VYX_USB_LOG(VYX_API::LOG_INFO_ALL,
        lo1 ? "Applying CF override %1.6f MHz --> Offset LO1 by %1.1f MHz"
            : "Applying CF override %1.6f MHz --> Offset LO2 by %1.1f MHz",
        cf / kMHz, it->cfStepHz / kMHz);
    return it->cfStepHz;
  }
  return 0.0;
}

// ------------------------------------------------------------ the tune

ReturnStatus cHWBexel::SetCenterFreq(double requestedCf, bool donotSwapIQ, double digitalIF) {
  VYX_API::RFControlBase& rf = *m_rfControl;
  VYX_USB_LOG(VYX_API::LOG_TRACE, "-cHWBexel::SetCenterFreq(%1.6f MHz, swapIQ=%d, DigitalIF = %1.6f)", requestedCf / kMHz,
      donotSwapIQ ? 0 : 1, digitalIF);
  // A NaN would pass every range check below and tune the LF path to nothing.
  if (std::isnan(requestedCf)) {
    VYX_USB_LOG(VYX_API::LOG_ERROR, "ERROR: cHWBexel::SetCenterFreq: the centre frequency is not a number");
    return VYX_API::errorParameter;
  }
  double cf = requestedCf;
  if (cf > m_hwInfo.MaxCenterFreq) cf = m_hwInfo.MaxCenterFreq;
  if (cf < m_hwInfo.MinCenterFreq) cf = m_hwInfo.MinCenterFreq;

  const bool ifOverrides = VYX_USB_OPTION(VYX_API::OPT_USE_IF_OVERRIDES);
  const bool loOverrides = VYX_USB_OPTION(VYX_API::OPT_USE_LO_OVERRIDES);
  if ((ifOverrides || loOverrides) && (cf == kOneGHz || cf < m_freqSettings.CenterFreq)) {
    if (ifOverrides) m_ifOverrideFile.Reload();
    if (loOverrides) m_loOverrideFile.Load();
  }

  const double rcf = std::max(std::floor(cf / kMHz + 0.5) * kMHz, kMHz);
  const int architecture = rf.GetLOArchitecture();
  rf.ClearScratchPadQueue();

  const ReturnStatus lookup = GetCenterFreqSettings(rcf, &m_freqSettings);
  if (lookup != VYX_API::noError) {
    const char* text = m_manager->GetErrorString(lookup);
    VYX_USB_LOG(VYX_API::LOG_ERROR, "ERROR: cHWBexel::SetCenterFreq:GetCenterFreqSettings(%1.6f MHz) failed %s (%d)",
        rcf / kMHz, text != nullptr ? text : "", static_cast<int>(lookup));
    return lookup;
  }
  FreqSettings& fs = m_freqSettings;
  VYX_USB_LOG(VYX_API::LOG_CF, "-cHWBexel::SetCenterFreq(%1.6f MHz) LO1 == %1.6f MHz, IF1 == %1.6f MHz, Swap IQ == %d",
      cf / kMHz, fs.LO1Freq / kMHz, fs.IF1Freq / kMHz, fs.SwapIQ ? 1 : 0);

  if (!VYX_USB_OPTION(VYX_API::OPT_BYPASS_TUNING)) {
    ProgramLO1(fs.LO1Freq, rcf, fs.SecondLOSetting, false, architecture);
    if (m_tgSettings.Enabled) SetTgFreq(cf);
  }

  SwitchSignalPath(architecture);

  if (donotSwapIQ) fs.SwapIQ = false;
  WriteIfChanged(fs.SwapIQ, m_cacheSwapIQ, [&rf](bool on) { rf.SetDataInv(on); });

  if (fs.LFPath) {
    fs.LO1Freq = ReadBackLO1Freq(fs.LO1Freq, architecture);
    fs.CenterFreq = cf;
    fs.TunedCenterFreq = cf;
    fs.TuningOffset = 0.0;
    fs.DigitalIFFreq = cf;
  } else {
    const double offset1 = loOverrides ? LoOffsetForCenterFreq(rcf, true) : 0.0;
    const double lo = ReadBackLO1Freq(fs.LO1Freq, architecture);
    double tuned = 0.0;
    if (IsHighBand(fs.FilterBand)) {
      // The module doubles LO1 but on band 22.
      const double multiple = fs.FilterBand == 22 ? 1.0 : 2.0;
      const double sign = fs.SwapIQ ? 1.0 : -1.0;
      tuned = std::fabs(sign * fs.IF1Freq - multiple * (lo - offset1));
    } else {
      tuned = std::fabs(lo - offset1 - fs.IF1Freq);
    }
    fs.LO1Freq = lo;
    fs.CenterFreq = cf;
    fs.TunedCenterFreq = tuned;
    fs.TuningOffset = tuned - cf;
    fs.DigitalIFFreq = kDigitalIFHz - fs.TuningOffset;
  }
  if (digitalIF > 0.0) fs.DigitalIFFreq = digitalIF;

  // The instrument places its signal model (and its own bookkeeping) on the
  // tuned centre: the unrounded one on the LF path.
  rf.WriteScratchPadDoubleQueue(kCenterFreqDouble, fs.LFPath ? cf : rcf);
  rf.SetDisableRefToLO1(true);
  rf.CommitScratchPadQueue();

  if (!VYX_USB_OPTION(VYX_API::OPT_DISABLE_INTERNAL_LO1) && m_sweepTuningMode) {
    if (architecture == 1) rf.WriteScratchPadU16(kRefClockPauseWord, kLockPauseUs);
    rf.WriteScratchPadU16(kLockMaskWord, TuneLockMask(architecture));
  }

  if (VYX_API::ConfigFileBase* file = GetConfigFile()) {
    file->Reload();
    VYX_API::HwConfigSettings settings;  // the whole record is copied in: nothing to clear
    file->GetSettings(&settings);
    if (settings.DumpSettings) DumpSettings();
  }
  return VYX_API::noError;
}

void cHWBexel::SwitchSignalPath(int architecture) {
  VYX_API::RFControlBase& rf = *m_rfControl;
  FreqSettings& fs = m_freqSettings;
  const bool oldRevision = m_hwInfo.PcbRevision < 6;
  VYX_API::GainSettings& g = m_gainSettings;

  const bool highOld = IsHighBand(m_cacheFilterBand);
  const bool highNew = IsHighBand(fs.FilterBand);
  const bool pathChanged = m_forceSettingsUpdate || m_cacheRFPathSelected != fs.RFPathSelected ||
                           m_cacheLFPath != fs.LFPath || highOld != highNew;

  WriteIfChanged(fs.LFPath, m_cacheLFPath, [&rf](bool lf) {
    rf.SetLFPathEnable(lf);
    rf.SetLFPathPowerUp(lf);
    rf.SetLFAmpEnable(lf);
    rf.SetIFAmp3Enable(!lf);
  });

  if (pathChanged) {
    if (fs.LFPath) {
      rf.ClearMFCBandActive();
      rf.SetMFCHighBandPath(false);
      rf.SetHighIFEnable(false);
      rf.SetLowIFEnable(false);
      rf.SetRFLowPathSelect(false);
      rf.SetLO1RFLowbandSelect(true);
      rf.SetLO2HighFreqPowerEnable(false);
      rf.SetLO2LowFreqPowerEnable(false);
      rf.SetNarrowIFFilterInputSelectNarrow(false);
      rf.SetNarrowIFFilterOutputSelectWide(false);
      if (oldRevision) {
        g.MEAmpSelect = true;
        g.MEAmpEnable = false;
      }
    } else {
      rf.SetNarrowIFFilterInputSelectNarrow(m_narrowFilterSelect);
      rf.SetNarrowIFFilterOutputSelectWide(!m_narrowFilterSelect);
      if (fs.RFPathSelected == VYX_API::FirstIFPath_High) {
        rf.SetRFLowPathSelect(true);
        rf.SetLO1RFLowbandSelect(!highNew);
        rf.SetLO2RFHighbandSelect(false);
        rf.SetLO2HighFreqPowerEnable(true);
        rf.SetLO2LowFreqPowerEnable(false);
        rf.SetIF2LowSelect(true);
        if (oldRevision) {
          g.MEAmpSelect = true;
          g.MEAmpEnable = false;
        }
        rf.SetHighIFEnable(true);
        rf.SetLowIFEnable(false);
        rf.PauseMicroseconds(kHighIFSettleUs);
      } else {
        rf.SetRFLowPathSelect(false);
        rf.SetLO1RFLowbandSelect(false);
        rf.SetLO2RFHighbandSelect(true);
        rf.SetLO2HighFreqPowerEnable(false);
        rf.SetLO2LowFreqPowerEnable(true);
        rf.SetIF2LowSelect(false);
        if (oldRevision) {
          g.MEAmpEnable = g.PreampEnable;
          g.MEAmpSelect = g.PreampEnable;
        }
        rf.SetHighIFEnable(false);
        rf.SetLowIFEnable(true);
        rf.PauseMicroseconds(kLowIFSettleUs);
      }
    }
    m_cacheRFPathSelected = fs.RFPathSelected;
  }

  WriteIfChanged(fs.Lo1RfOuputSelected, m_cacheLo1RfOutput, [&rf, architecture](std::int32_t output) {
    if (architecture == 0 || architecture == 1) rf.SetLO1RfOutput(output);
  });
  if (oldRevision) {
    WriteIfChanged(g.MEAmpSelect, m_prevGainSettings.MEAmpSelect, [&rf](bool on) { rf.SetMEAmpSelect(on); });
    WriteIfChanged(g.MEAmpEnable, m_prevGainSettings.MEAmpEnable, [&rf](bool on) { rf.SetMEAmpEnable(on); });
  }

  if (!fs.LFPath && (pathChanged || fs.FilterBand != m_cacheFilterBand)) {
    rf.SetFreqBandSelect(static_cast<std::int32_t>(fs.FilterBand));
    m_cacheFilterBand = fs.FilterBand;
  }
}

std::uint16_t cHWBexel::TuneLockMask(int architecture) const {
  using VYX_API::RegisterMapWords;
  VYX_API::RFControlBase& rf = *m_rfControl;
  const VYX_API::cControlRegisters* map = rf.GetControlRegisters();
  if (map == nullptr) return 0;
  // The mask names the sticky loss-of-lock positions of register 0x16 (bits
  // 5 LO1, 6 LO2, 7 TG and 11 LO1 clock: 0x20, 0x40, 0x80 and 0x800), though
  // the instrument's lock wait calls them lock fields: the instrument
  // requires these positions to stay clear for the wait to succeed.
  std::uint32_t mask = map->BitFieldMask(RegisterMapWords::kLO1LockedStickyField) |
                       map->BitFieldMask(RegisterMapWords::kLO2LockedStickyField);
  if (m_tgSettings.Enabled) mask |= map->BitFieldMask(RegisterMapWords::kTGLockedStickyField);
  if (architecture == 1) mask |= map->BitFieldMask(RegisterMapWords::kLO1ClockLockedStickyField);
  return static_cast<std::uint16_t>(mask);
}

double cHWBexel::ReadBackLO1Freq(double fallback, int architecture) const {
  VYX_API::RFControlBase& rf = *m_rfControl;
  const bool pll = architecture == 1;
  // Without the LO1 PLL, a tune whose VCO setting was cached leaves the LO1
  // synthesizer's registers in their pre-selection form (an integer N, the
  // frequency carried in scratch-pad double 0): read back, they give that
  // N's frequency, not LO1's.  The frequency given to it is the one tuned.
  if (!pll && m_lo1Preselected) return m_programmedLO1Freq;
  VYX_API::iLO* lo = pll ? rf.GetLO1Pll() : rf.GetLO1();
  return lo != nullptr ? lo->GetLOFreq() : fallback;
}

// ------------------------------------------------------------ LO1 programming

ReturnStatus cHWBexel::SetLO1Freq(double lo1) {
  ProgramLO1(lo1, 0.0, VYX_API::SecondLO_4480MHz, false, m_rfControl->GetLOArchitecture());
  return VYX_API::noError;
}

ReturnStatus cHWBexel::SetLO1Freq(double lo1, double cf, bool flag) {
  ProgramLO1(lo1, cf, VYX_API::SecondLO_4480MHz, flag, m_rfControl->GetLOArchitecture());
  return VYX_API::noError;
}

void cHWBexel::ProgramLO1(double lo1, double cf, std::int32_t secondLOSetting, bool flag, int architecture) {
  VYX_API::RFControlBase& rf = *m_rfControl;
  VYX_USB_LOG(VYX_API::LOG_TRACE, "cHWBexel::SetLO1Freq(%1.6f MHz)", lo1 / kMHz);
  const bool loOverrides = VYX_USB_OPTION(VYX_API::OPT_USE_LO_OVERRIDES);
  if (loOverrides) {
    lo1 += LoOffsetForCenterFreq(cf, true);
    m_freqSettings.LO1Freq = lo1;
  }
  VYX_API::iLO* lo1Synth = rf.GetLO1();
  // Asked once: nothing before LO1's own tune below changes its VCO cache.
  const bool vcoCached = lo1Synth != nullptr && (architecture == 1 || cf > 0.0) && lo1Synth->IsVcoCached(lo1);
  if (architecture == 1) {
    if (!VYX_USB_OPTION(VYX_API::OPT_LO1REF_MANUAL_CTRL)) rf.SetDisableRefToLO1(false);
    // An uncached VCO setting recalibrates: the PLL's charge pump is parked
    // (its power-down slot) until the new word arrives.
    if (lo1Synth != nullptr && !vcoCached) {
      if (VYX_API::iLO* pll = rf.GetLO1Pll()) pll->SetChargePumpThreeState(true);
    }
  }

  double ref = FindReferenceFrequency(lo1, cf);
  // (Only architecture 1 has the clock synthesizer: the call would return at once.)
  if (architecture == 1) ApplyReferenceClock(&ref, flag);

  double lo2 = SecondLOFreq(secondLOSetting, architecture);
  if (loOverrides) lo2 += LoOffsetForCenterFreq(cf, false);
  WriteIfChanged(lo2, m_freqSettings.LO2Freq, [&rf, cf](double hz) {
    if (VYX_API::iLO* lo2Synth = rf.GetLO2()) lo2Synth->SetLOFreq(hz);
    VYX_USB_LOG(VYX_API::LOG_LO2, "CF: %1.6f MHz, LO2: %1.6f MHz", cf / kMHz, hz / kMHz);
  });

  if (IsHighBand(m_freqSettings.FilterBand)) rf.SetMFCLOControlDAC(MfcLo1DacCode(lo1 / kMHz));

  // (A cached VCO setting and a centre above 0 make the synthesizer write its pre-selection form.)
  m_lo1Preselected = lo1Synth != nullptr && cf > 0.0 && vcoCached;
  m_programmedLO1Freq = lo1;
  if (lo1Synth != nullptr) lo1Synth->SetLOFreq(lo1, cf, flag, ref);

  if (VYX_USB_OPTION(VYX_API::OPT_USE_EXTERNAL_LO1)) {
    if (VYX_API::iLO* generator = rf.GetExternalSigGen()) {
      generator->SetLOFreq(lo1);
      m_externalLO1Reading = generator->GetRefFrequency();
    }
  }

  if (architecture == 1) {
    if (VYX_API::iLO* pll = rf.GetLO1Pll()) pll->SetLOFreq(lo1, cf, flag, ref);
  }
}

// ------------------------------------------------------------ lock checks

ReturnStatus cHWBexel::CheckLo1LockStatus(bool* locked, std::int32_t timeoutUsec) {
  VYX_API::RFControlBase& rf = *m_rfControl;
  VYX_USB_LOG(VYX_API::LOG_LO_DETAIL, "Entered cHWBexel::CheckLo1LockStatus() - timeoutUsec = %d us", timeoutUsec);
  bool ok = true;
  if (!VYX_USB_OPTION(VYX_API::OPT_DISABLE_INTERNAL_LO1)) {
    // The instrument answered the tune's lock wait with the write command.
    ok = rf.GetLastLockWaitResult();
    VYX_API::iLO* lo1 = rf.GetLO1();
    VYX_API::iLO* tg = m_tgSettings.Enabled ? rf.GetTGLO() : nullptr;
    if (ok) {
      if (lo1 != nullptr) lo1->CacheVcoSettings();
      if (tg != nullptr) tg->CacheVcoSettings();
    } else {
      // Drop the VCO setting of the frequency so that the next tune recalibrates it.
      const double freq = ReadBackLO1Freq(m_freqSettings.LO1Freq, rf.GetLOArchitecture());
      std::int32_t coreBand = 0, bias = 0;
      if (lo1 != nullptr) {
        lo1->RemoveVcoCacheEntry(freq);
        lo1->ReadbackVcoSettings(&coreBand, &bias);
      }
      if (tg != nullptr) {
        tg->RemoveVcoCacheEntry(tg->GetLOFreq());
        tg->ReadbackVcoSettings(&coreBand, &bias);
      }
      VYX_USB_LOG(VYX_API::LOG_LOLOCK | VYX_API::LOG_LO_DETAIL, "VYXBexelHw::CheckLo1LockStatus lock failure (%1.6f MHz)",
          freq / kMHz);
    }
  }
  if (locked != nullptr) *locked = ok;
  return VYX_API::noError;
}

bool cHWBexel::PollLock(bool (VYX_API::RFControlBase::*isLocked)(), std::int32_t timeoutUsec, const char* what) {
  VYX_API::RFControlBase& rf = *m_rfControl;
  const MicrosecondClock& clock = m_lockPollClock;
  const std::int64_t start = clock ? clock() : SteadyMicroseconds();
  for (;;) {
    if ((rf.*isLocked)()) return true;
    const std::int64_t elapsed = (clock ? clock() : SteadyMicroseconds()) - start;
    VYX_USB_LOG(VYX_API::LOG_LO_DETAIL, "Waiting for %s lock... %d us elapsed", what, static_cast<int>(elapsed));
    if (elapsed >= timeoutUsec) return false;
  }
}

ReturnStatus cHWBexel::CheckLo2LockStatus(bool* locked, std::int32_t timeoutUsec) {
  VYX_USB_LOG(VYX_API::LOG_LO_DETAIL, "Entered cHWBexel::CheckLo2LockStatus() - timeoutUsec = %d us", timeoutUsec);
  const bool ok = PollLock(&VYX_API::RFControlBase::LO2Locked, timeoutUsec, "LO2");
  if (!ok) {
    VYX_USB_LOG(VYX_API::LOG_LOLOCK | VYX_API::LOG_LO_DETAIL, "VYXBexelHw::CheckLo2LockStatus lock failure (%1.6f MHz)",
        m_freqSettings.LO2Freq / kMHz);
  }
  if (locked != nullptr) *locked = ok;
  return VYX_API::noError;
}

ReturnStatus cHWBexel::CheckLo1ClockLockStatus(bool* locked, std::int32_t timeoutUsec) {
  VYX_API::RFControlBase& rf = *m_rfControl;
  bool ok = true;
  if (rf.GetLOArchitecture() == 1) {
    VYX_USB_LOG(VYX_API::LOG_LO_DETAIL, "Entered cHWBexel::CheckLo1ClockLockStatus() - timeoutUsec = %d us", timeoutUsec);
    ok = PollLock(&VYX_API::RFControlBase::LO1ClockLocked, timeoutUsec, "LO1 clock");
    if (!ok) {
      VYX_API::iLO* clock = rf.GetLO1ClockSynth();
      VYX_USB_LOG(VYX_API::LOG_LOLOCK | VYX_API::LOG_LO_DETAIL, "VYXBexelHw::CheckLo1ClockLockStatus lock failure (%1.6f MHz)",
          (clock != nullptr ? clock->GetLOFreq() : m_freqSettings.LO1ClockFreq) / kMHz);
    }
  }
  if (locked != nullptr) *locked = ok;
  return VYX_API::noError;
}

}  // namespace VYXBexel_API
