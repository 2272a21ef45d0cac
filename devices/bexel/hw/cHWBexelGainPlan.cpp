// The reference-level gain plan of cHWBexel: from the reference level, the
// centre frequency in use, the preamplifier request, the attenuation mode and
// the calibration tables to preamplifier, ME amplifier, 20 dB pad, module
// 10 dB attenuator, RF step attenuation, IF attenuation and IF gain, aimed at
// a fixed level below the ADC overrange; the settings that changed are
// written to the hardware.  Also the small gain-related slots.
#include <cmath>
#include <cstdint>

#include "api/hardware/ConfigFileBase.h"
#include "api/hardware/LoMath.h"
#include "api/hardware/RFControlBase.h"
#include "api/hardware/iAttenuator.h"
#include "api/hardware/iGain.h"
#include "api/hardware/iLO.h"
#include "api/manager/DataManagerBase.h"
#include "api/usb/UsbLog.h"
#include "devices/bexel/hw/GainPlanCalibration.h"
#include "devices/bexel/hw/GainPlanMath.h"
#include "devices/bexel/hw/cHWBexel.h"
#include "devices/common/FrequencyUnits.h"

namespace VYXBexel_API {

using VYX_API::kMHz;

using VYX_API::FreqSettings;
using VYX_API::GainSettings;
using VYX_API::HwConfigSettings;
using VYX_API::ReturnStatus;

namespace {

// The steps of the plan and of its writes are traced under LOG_REF_CALC.
// The functions that trace are built twice, with kTrace true and false, and
// the caller tests the mask once: the plan that nobody traces, made at every
// sweep step, then tests no trace switch on its way.
#define TRACE(...)                                                                               \
  do {                                                                                           \
    if constexpr (kTrace) ::VYX_API::UsbLogger().logMessage(::VYX_API::LOG_REF_CALC, __VA_ARGS__); \
  } while (0)

// Inline: every reference level asks twice, and a call cost more than the two loads.
[[gnu::always_inline]] inline bool Tracing() { return VYX_API::UsbLogMaskSet(VYX_API::LOG_REF_CALC); }

double Clamp(double x, double lo, double hi) { return GainPlanClamp(x, lo, hi); }
// Settings are brought to whole dB with this before they are limited; halves go away from zero, so
// -2.5 becomes -3.
double Round(double x) { return VYX_API::lomath::RoundHalfAway(x); }

// Reference frequencies of the relative path gains.
constexpr double kReferenceFreqLF = 10 * kMHz;
constexpr double kReferenceFreqRF = 112 * kMHz;
// Level at the first mixer the RF path aims at with auto attenuation, dBm.
constexpr double kTargetMixerLevel = -20.0;
// Gain of the module's preamplifier, dB.
constexpr double kMfcPreampGain = 25.0;
// Front-end gain the ACPR mode adds, dB.
constexpr double kAcprExtraGain = 10.0;
// The plan looks at this mode under auto attenuation; with manual attenuation it has no effect.
constexpr std::int32_t kAcprMode = 1;
// Scratch-pad slots: the reference level (double) and the module band attenuation (word).
constexpr unsigned kRefLevelScratchPad = 8;
// PlanRefLevel writes this slot itself, while the reference level slot is written by
// WriteChangedGainSettings.
constexpr unsigned kMfcBandAttenScratchPad = 30;
// The IF stage on the LF path.
constexpr double kLFIFAtten = 31.5;
constexpr double kLFIFVGA = -11.5;
// Top edges of the low-frequency IF restrictions and of the low IF band.
constexpr double kLowRestrictionTopHz = 23 * kMHz;
constexpr double kMidRestrictionTopHz = 24 * kMHz;
// At or below this edge the plan lowers the IF attenuator's target gain. The two edges above set
// tighter bounds on the attenuator and also hold back the VGA.
constexpr double kLowIFBandTopHz = 40 * kMHz;

int Bit(bool b) { return b ? 1 : 0; }

}  // namespace

// ------------------------------------------------------------ A: apply

ReturnStatus cHWBexel::SetReferenceLevel(double dBm) {
  // Makes a complete plan first and then sends the differences to the hardware. The request
  // setters further down, such as SetPreampEnable and SetRFAttenuator, store their values, and
  // those reach the hardware through a plan made here.
  VYX_USB_LOG(VYX_API::LOG_TRACE | VYX_API::LOG_SETTINGS, "-cHWBexel::SetReferenceLevel(%1.1f)", dBm);
  // One reading of the configuration file serves the whole change: its
  // overrides, its band entry and its dump switch.
  HwConfigSettings config;
  ReadConfigFile(true, &config);

  // The centre is rounded to whole MHz, with 1 MHz as the least: 1234.5 MHz becomes 1235 MHz and
  // 0.3 MHz becomes 1 MHz.
  double hz = std::trunc(m_freqSettings.CenterFreq / kMHz + 0.5) * kMHz;
  if (hz < kMHz) hz = kMHz;
  // Zeroed first because the plan does not fill each field: LFVGASetting is set from the
  // configuration file or stays at its default.
  GainSettings next{};
  GetSettingsWithConfigOverrides(dBm, hz, config, &next, true);
  // WriteChangedGainSettings takes its values from m_gainSettings, so the new plan must be stored
  // before the call.
  m_gainSettings = next;
  Tracing() ? WriteChangedGainSettings<true>() : WriteChangedGainSettings<false>();

  if (config.DumpSettings) DumpSettings();
  return VYX_API::noError;
}

// Compares each setting with the one last written and sends those that differ, then records them
// in m_prevGainSettings. m_forceSettingsUpdate sends them regardless of the comparison; it is read
// here and not cleared. The preamplifier and pad blocks share one path switch and depend on each
// other's values.
template <bool kTrace>
void cHWBexel::WriteChangedGainSettings() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  const GainSettings& cur = m_gainSettings;
  GainSettings& prev = m_prevGainSettings;
  const bool force = m_forceSettingsUpdate;

  TRACE("Current PreampEnable = %d, Prev PreampEnable = %d", Bit(cur.PreampEnable), Bit(prev.PreampEnable));
  if (force || cur.PreampEnable != prev.PreampEnable) {
    // The value 3 is a marker that is not sent: the pad decides the path. Going from preamplifier
    // to pad, this block writes no path and the pad block writes 2.
    const int path = cur.PreampEnable ? 0 : (cur.RF20dBAttenSetting ? 3 : 1);
    if (path != 3) rf.SetMFC20dBThruPreampPath(path);
    rf.SetPreampEnable(cur.PreampEnable);
    rf.SetPreampSelect(cur.PreampEnable);
    prev.PreampEnable = cur.PreampEnable;
  }

  TRACE("Current RF20dBAttenSetting = %d, Prev RF20dBAttenSetting = %d", Bit(cur.RF20dBAttenSetting),
        Bit(prev.RF20dBAttenSetting));
  if (force || cur.RF20dBAttenSetting != prev.RF20dBAttenSetting) {
    // The mirror case: with the pad off and the preamplifier on, 3 leaves the path alone. Going
    // from pad to preamplifier, the block above has already written 0, and a write of 1 here would
    // undo it.
    const int path = cur.RF20dBAttenSetting ? 2 : (cur.PreampEnable ? 3 : 1);
    if (path != 3) rf.SetMFC20dBThruPreampPath(path);
    rf.Set20dBAttenSelect(cur.RF20dBAttenSetting);
    prev.RF20dBAttenSetting = cur.RF20dBAttenSetting;
  }

  TRACE("Current RF1dBAttenSetting = %1.0f, Prev RF1dBAttenSetting = %1.0f", cur.RF1dBAttenSetting,
        prev.RF1dBAttenSetting);
  if (force || cur.RF1dBAttenSetting != prev.RF1dBAttenSetting) {
    // Both attenuators receive the same value, and either may be absent. The setting is recorded
    // as written even then, so an absent stage is not tried again until the value changes or an
    // update is forced.
    if (VYX_API::iAttenuator* step = rf.GetStepAttenuator()) step->SetAttenuation(cur.RF1dBAttenSetting);
    if (VYX_API::iAttenuator* atten = rf.GetRFAttenuator()) atten->SetAttenuation(cur.RF1dBAttenSetting, 0);
    prev.RF1dBAttenSetting = cur.RF1dBAttenSetting;
  }

  // The same revision limit as in PlanRefLevel, which leaves both ME amplifier flags false from
  // revision 6 on. A configuration override of MEAmpEnable is therefore not written on those
  // boards.
  if (m_hwInfo.PcbRevision < 6) {
    TRACE("Current MEAmpEnable = %d, Prev MEAmpEnable = %d", Bit(cur.MEAmpEnable), Bit(prev.MEAmpEnable));
    if (force || cur.MEAmpEnable != prev.MEAmpEnable) {
      rf.SetMEAmpEnable(cur.MEAmpEnable);
      prev.MEAmpEnable = cur.MEAmpEnable;
    }
    TRACE("Current MEAmpSelect = %d, Prev MEAmpSelect = %d", Bit(cur.MEAmpSelect), Bit(prev.MEAmpSelect));
    if (force || cur.MEAmpSelect != prev.MEAmpSelect) {
      rf.SetMEAmpSelect(cur.MEAmpSelect);
      prev.MEAmpSelect = cur.MEAmpSelect;
    }
  }

  // Without the module its 10 dB switch is not driven, even if the configuration file sets the
  // value.
  if (m_hwInfo.MfcPresent) {
    TRACE("Current MFC10dBAttenSetting = %d, Prev MFC10dBAttenSetting = %d", Bit(cur.MFC10dBAttenSetting),
          Bit(prev.MFC10dBAttenSetting));
    if (force || cur.MFC10dBAttenSetting != prev.MFC10dBAttenSetting) {
      rf.SetMFC10dBEnable(cur.MFC10dBAttenSetting, false);
      prev.MFC10dBAttenSetting = cur.MFC10dBAttenSetting;
    }
  }

  TRACE("Current IFAttenSetting = %1.0f, Prev IFAttenSetting = %1.0f", cur.IFAttenSetting, prev.IFAttenSetting);
  if (force || cur.IFAttenSetting != prev.IFAttenSetting) {
    if (VYX_API::iAttenuator* atten = rf.GetIFAttenuator()) atten->SetAttenuation(cur.IFAttenSetting);
    prev.IFAttenSetting = cur.IFAttenSetting;
  }

  TRACE("Current IFVGASetting = %1.0f, Prev IFVGASetting = %1.0f", cur.IFVGASetting, prev.IFVGASetting);
  if (force || cur.IFVGASetting != prev.IFVGASetting) {
    if (VYX_API::iGain* gain = rf.GetIFGain()) gain->SetGain(cur.IFVGASetting);
    prev.IFVGASetting = cur.IFVGASetting;
  }

  TRACE("Current RefLevel = %1.0f, Prev RefLevel = %1.0f", cur.RefLevel, prev.RefLevel);
  if (force || cur.RefLevel != prev.RefLevel) {
    // The requested level itself is stored, not the level that the chosen gains achieve.
    rf.WriteScratchPadDouble(kRefLevelScratchPad, cur.RefLevel);
    prev.RefLevel = cur.RefLevel;
  }
}

// ------------------------------------------------------------ B: with the configuration overrides

inline void cHWBexel::ReadConfigFile(bool reload, HwConfigSettings* out) {
  // With no configuration file the caller gets default settings, so the code after it needs no
  // null test.
  VYX_API::ConfigFileBase* file = GetConfigFile();
  if (file == nullptr) {
    *out = HwConfigSettings{};
    return;
  }
  // SetReferenceLevel asks for a reload to pick up edits; GetRFAttenuator does not, and works with
  // the settings already held.
  if (reload) file->Reload();
  file->GetSettings(out);
}

inline bool cHWBexel::InBandTable(double hz) const {
  // Tests the outer edges of the table, both inclusive, which requires rows in ascending
  // frequency. A missing or empty table gives false, so BandRowAt is reached only when there are
  // rows to search.
  return m_bandTable != nullptr && m_bandCount > 0 &&
         !(hz < m_bandTable[0].StartFreq || hz > m_bandTable[m_bandCount - 1].StopFreq);
}

inline cHWBexel::PlanBand cHWBexel::BandRowAt(double hz, const HwConfigSettings& config) const {
  // GetCenterFreqSettings's rules for these fields: its row, its forced
  // paths, the file's FILTERBAND.
  const VYX_API::BandRecord& row = BandRowWithin(hz);
  // The LF flag goes through LFPathUnderMode rather than straight from the row, so a forced path
  // steers the plan too.
  PlanBand band{hz, LFPathUnderMode(row.LFPath), row.RFPathSelected, row.FilterBand};
  // The forced band is used throughout the plan: it affects the ME amplifier flags and the module
  // band attenuation. The LF and RF path choices still come from the table row.
  if (config.FilterBandSet) band.filterBand = config.FilterBand;
  return band;
}

inline cHWBexel::PlanBand cHWBexel::PlanBandAt(double hz, const HwConfigSettings& config) const {
  if (InBandTable(hz)) return BandRowAt(hz, config);
  return PlanBandOutsideTable(hz, config);
}

cHWBexel::PlanBand cHWBexel::PlanBandOutsideTable(double hz, const HwConfigSettings& config) const {
  // Only before the first tune (tuning clamps to the table) is a centre
  // outside it: the plan is made for the nearest edge.
  if (m_bandTable != nullptr && m_bandCount > 0) {
    // The clamped frequency goes into the returned band, so the calibration look-ups and the
    // low-frequency limits use the edge, not the requested centre.
    const double clamped = Clamp(hz, m_bandTable[0].StartFreq, m_bandTable[m_bandCount - 1].StopFreq);
    VYX_USB_LOG(VYX_API::LOG_REF_CALC | VYX_API::LOG_SETTINGS,
                "cHWBexel gain plan: %1.6f MHz is outside the band table, using %1.6f MHz", hz / kMHz, clamped / kMHz);
    if (InBandTable(clamped)) return BandRowAt(clamped, config);
  }
  VYX_USB_LOG(VYX_API::LOG_ERROR, "ERROR: cHWBexel gain plan: no band settings for %1.6f MHz, using the RF path",
              hz / kMHz);
  // The fallback keeps the requested frequency, with the RF path and filter band 0, so that a plan
  // can still be made.
  return PlanBand{hz, false, 0, 0};
}

// Runs the plan and then lays the configuration file's values over it. The overrides must come
// second, because the plan would overwrite them, and they do not feed back: a forced RF
// attenuation leaves the IF gain as calculated for the planned one. writeHardware governs just the
// module band word written inside the plan; the other settings are not written here.
void cHWBexel::GetSettingsWithConfigOverrides(double rl, double hz, const HwConfigSettings& config,
                                              GainSettings* out, bool writeHardware) {
  out->RefLevel = rl;
  const PlanBand band = PlanBandAt(hz, config);
  Tracing() ? PlanRefLevel<true>(rl, band, out, writeHardware) : PlanRefLevel<false>(rl, band, out, writeHardware);

  if (config.TwentyDbAttenSet) out->RF20dBAttenSetting = config.TwentyDbAtten;
  if (config.PreampSelectSet) out->PreampEnable = config.PreampSelect;
  if (config.MEAmpSelectSet) out->MEAmpEnable = config.MEAmpSelect;
  if (config.RFAttenSet) out->RF1dBAttenSetting = config.RFAtten;
  if (config.MFC10dBAttenSet) out->MFC10dBAttenSetting = config.MFC10dBAtten;
  if (config.IFVGASet) out->IFVGASetting = config.IFVGA;
  // The file's numeric LF gain becomes an on/off setting: values above zero switch it on.
  if (config.LFVGASet) out->LFVGASetting = config.LFVGA > 0;
}

// ------------------------------------------------------------ C: the plan

ReturnStatus cHWBexel::GetRefLevelSettings(double rl, const FreqSettings& fs, GainSettings* out, bool writeHardware) {
  // The band data comes from the caller's frequency settings, so no table look-up is made and no
  // configuration override applies. RefLevel and LFVGASetting in *out are left as they were.
  const PlanBand band{fs.CenterFreq, fs.LFPath, fs.RFPathSelected, fs.FilterBand};
  Tracing() ? PlanRefLevel<true>(rl, band, out, writeHardware) : PlanRefLevel<false>(rl, band, out, writeHardware);
  return VYX_API::noError;
}

// Calculates in gain form, where attenuation is negative, and changes sign at the outputs. The RF
// gain is chosen first and split over the 10 dB attenuator, the 20 dB pad and the step attenuator.
// The level then expected at the mixer tells how much gain the IF attenuator and VGA must supply
// to reach the ADC target. The sections must keep their order, since later ones use what earlier
// ones have left of rfGain.
template <bool kTrace>
void cHWBexel::PlanRefLevel(double rl, const PlanBand& band, GainSettings* out, bool writeHardware) {
  const GainPlanCalibration cal(m_calibrationConstants);
  const double cf = band.cf;
  const bool lf = band.lf;
  const bool mfc = m_hwInfo.MfcPresent;
  const std::int32_t pcb = m_hwInfo.PcbRevision;
  // The engineering switches, read once per plan.
  const bool extra4 = VYX_USB_OPTION(VYX_API::OPT_EXTRA_4DB_TO_ADC_OVERRANGE);
  const bool vga16 = VYX_USB_OPTION(VYX_API::OPT_PROTOTYPE_IF2_SETTINGS_VGA16);
  const bool vga18 = VYX_USB_OPTION(VYX_API::OPT_PROTOTYPE_IF2_SETTINGS_VGA18);
  // Boards from revision 10 on use the 20 dB VGA settings without the option.
  const bool vga20 = VYX_USB_OPTION(VYX_API::OPT_PROTOTYPE_IF2_SETTINGS_VGA20) || pcb >= 10;
  const bool ifOverrides = VYX_USB_OPTION(VYX_API::OPT_USE_IF_OVERRIDES);
  TRACE("GetRefLevelSettings - rl:%1.0f dBm, cf:%1.6f MHz", rl, cf / kMHz);

  // 1. Amplifier flags.
  const bool preamp = m_preampRequest;
  bool meAmpEnable = false, meAmpSelect = false;
  if (pcb < 6) {
    // Filter bands below 1 select the ME amplifier path without enabling the amplifier, whatever
    // the preamplifier request. Other bands tie both flags to that request.
    if (band.filterBand < 1) {
      meAmpSelect = true;
    } else {
      meAmpEnable = meAmpSelect = preamp;
    }
  }
  TRACE("PreampEnable(%d) = preamp request", Bit(preamp));
  TRACE("MEAmpEnable(%d), MEAmpSelect(%d): PCB revision %d, FilterBand %d", Bit(meAmpEnable), Bit(meAmpSelect),
        static_cast<int>(pcb), static_cast<int>(band.filterBand));

  // 2. Where the signal should sit at the ADC.
  const double alignLevel = cal.InternalAlignmentLevel(lf, preamp);
  const double headroom = cal.PathHeadroom(lf);
  const double adcOverrange = alignLevel + headroom;
  TRACE("ADCOverrange(%1.3f) = GetInternalAlignmentAbsoluteLevel_dBm(LF=%d, preamp=%d)(%1.3f) + GetPathHeadroom(LF=%d)(%1.3f)",
        adcOverrange, Bit(lf), Bit(preamp), alignLevel, Bit(lf), headroom);
  const std::int32_t ifPath = band.rfPath != 0 ? 1 : 0;
  const double baseMargin = lf ? 6.0 : cal.IFResponseMargin(ifPath);
  // On the LF path this is 4 + 6 = 10 dB below overrange, or 14 dB with the extra option. On the
  // RF path the calibrated response margin takes the place of the 6.
  const double targetSignalBelowADCO = 4.0 + baseMargin + (extra4 ? 4.0 : 0.0);
  TRACE("targetSignalBelowADCO(%1.3f) = 4 + baseMargin(%1.3f, %s) + extra(%1.0f)", targetSignalBelowADCO, baseMargin,
        lf ? "LF" : "GetIFChRespCalDiffMaxToCenter", extra4 ? 4.0 : 0.0);
  const double targetPowerAtADC = adcOverrange - targetSignalBelowADCO;
  TRACE("targetPowerAtADC(%1.3f) = ADCOverrange(%1.3f) - targetSignalBelowADCO(%1.3f)", targetPowerAtADC,
        adcOverrange, targetSignalBelowADCO);

  // 3. Path gains relative to the reference frequency of the path.
  double referenceGain = 0.0, gainRFPath = 0.0, gainPreamp = 0.0;
  if (lf) {
    const double atRef = cal.LFPathGain(false, kReferenceFreqLF);
    const double atCf = cal.LFPathGain(false, cf);
    // The tables are functions of their arguments: without the preamplifier
    // the third look-up would be the second again.
    const double atCfPreamp = preamp ? cal.LFPathGain(true, cf) : atCf;
    referenceGain = -atRef;
    // The look-ups are negated, so this is atRef - atCf. With 3 dB at the reference and 5 dB at
    // the centre, referenceGain is -3 and gainRFPath is -5 + 3 = -2. The other two branches use
    // the same sign.
    gainRFPath = -atCf - referenceGain;
    gainPreamp = atCfPreamp - atCf;
    TRACE("referenceGain(%1.3f) = -LFPathCal(preamp=0, %1.3f MHz)(%1.3f)", referenceGain, kReferenceFreqLF / kMHz, atRef);
    TRACE("gainRFPath(%1.3f) = -LFPathCal(preamp=0, cf)(%1.3f) - referenceGain(%1.3f)", gainRFPath, atCf, referenceGain);
    TRACE("gainPreamp(%1.3f) = LFPathCal(preamp=%d, cf)(%1.3f) - LFPathCal(preamp=0, cf)(%1.3f)", gainPreamp,
          Bit(preamp), atCfPreamp, atCf);
  } else if (mfc) {
    const double atRef = cal.RF10dBPathGain(false, false, kReferenceFreqRF);
    const double atCf = cal.RF10dBPathGain(false, false, cf);
    referenceGain = -atRef;
    gainRFPath = -atCf - referenceGain;
    // With the module the preamplifier counts as a fixed gain; the table is read with the
    // preamplifier off in both look-ups.
    gainPreamp = preamp ? kMfcPreampGain : 0.0;
    TRACE("referenceGain(%1.3f) = -mfc10dBPathCal(preamp=0, in=0, %1.3f MHz)(%1.3f)", referenceGain,
          kReferenceFreqRF / kMHz, atRef);
    TRACE("gainRFPath(%1.3f) = -mfc10dBPathCal(preamp=0, in=0, cf)(%1.3f) - referenceGain(%1.3f)", gainRFPath, atCf,
          referenceGain);
    TRACE("gainPreamp(%1.3f) = MFC preamp(%d) x %1.0f", gainPreamp, Bit(preamp), kMfcPreampGain);
  } else {
    const double atRef = cal.RF1dBPathGain(false, 0.0, kReferenceFreqRF);
    const double atCf = cal.RF1dBPathGain(false, 0.0, cf);
    // Reusing atCf makes gainPreamp exactly 0 when the preamplifier is off.
    const double atCfPreamp = preamp ? cal.RF1dBPathGain(true, 0.0, cf) : atCf;  // as on the LF path
    referenceGain = -atRef;
    gainRFPath = -atCf - referenceGain;
    gainPreamp = atCfPreamp - atCf;
    TRACE("referenceGain(%1.3f) = -RFPathCal(preamp=0, 0 dB, %1.3f MHz)(%1.3f)", referenceGain, kReferenceFreqRF / kMHz,
          atRef);
    TRACE("gainRFPath(%1.3f) = -RFPathCal(preamp=0, 0 dB, cf)(%1.3f) - referenceGain(%1.3f)", gainRFPath, atCf,
          referenceGain);
    TRACE("gainPreamp(%1.3f) = RFPathCal(preamp=%d, 0 dB, cf)(%1.3f) - RFPathCal(preamp=0, 0 dB, cf)(%1.3f)",
          gainPreamp, Bit(preamp), atCfPreamp, atCf);
  }

  // 4. The RF gain asked for (negative: attenuation).
  double upper = GainLimit(kMaxRFAttenSetting);
  double targetRfGain = 0.0;
  if (m_autoAttenuation) {
    upper = GainLimit(kMaxRFAttenSettingAuto);
    if (lf) {
      // The LF path aims straight at the ADC target, because its IF stage is fixed and cannot make
      // up a difference later.
      targetRfGain = targetPowerAtADC - (rl + gainPreamp);
      TRACE("targetRfGain(%1.3f) = targetPowerAtADC(%1.3f) - (rl(%1.3f) + gainPreamp(%1.3f))", targetRfGain,
            targetPowerAtADC, rl, gainPreamp);
    } else {
      // At a reference level of 0 dBm with 25 dB of preamplifier gain this asks for -20 - 25 = -45
      // dB.
      targetRfGain = kTargetMixerLevel - (rl + gainPreamp);
      TRACE("targetRfGain(%1.3f) = targetMixerLevel(%1.3f) - (rl(%1.3f) + gainPreamp(%1.3f))", targetRfGain,
            kTargetMixerLevel, rl, gainPreamp);
    }
    if (m_signalPathOptimizationMode == kAcprMode) {
      // The extra gain may reduce attenuation but not turn into real gain, hence the limit of 0.
      // At 0 dBm without the preamplifier, -20 becomes -10 dB.
      upper = 0.0;
      targetRfGain += kAcprExtraGain;
      TRACE("ACPR mode, increasing front end gain by %1.0f dB, new targetRfGain(%1.0f)", kAcprExtraGain, targetRfGain);
    }
  } else {
    // The user's value is already in gain form, with attenuation negative, so it is used without a
    // sign change.
    targetRfGain = m_userRFAttenuation;
    TRACE("targetRfGain(%1.3f) = user RF attenuation", targetRfGain);
  }
  double rfGain = Clamp(Round(targetRfGain), GainLimit(kMinRFAttenSetting), upper);
  TRACE("rfGain(%1.3f) = min(max(round(targetRfGain(%1.3f)), MinRFAttenSetting(%1.0f)), %1.0f)", rfGain, targetRfGain,
        GainLimit(kMinRFAttenSetting), upper);
  // Taken before the split below, so the gain rules are matched against the whole planned
  // attenuation and not the step attenuator's share.
  const double totalRfAtten = -rfGain;
  // Uses the undivided rfGain, so moving attenuation between the stages below does not alter it.
  // At 0 dBm with rfGain -20, gainRFPath -2 and no preamplifier, the level is -20 + 0 + 2 = -18
  // dBm.
  double refAtMixer = rfGain + rl - gainRFPath + gainPreamp;
  TRACE("refAtMixer(%1.3f) = rfGain(%1.3f) + rl(%1.3f) - gainRFPath(%1.3f) + gainPreamp(%1.3f)", refAtMixer, rfGain, rl,
        gainRFPath, gainPreamp);

  // 5. The module's 10 dB attenuator.
  bool mfc10 = false;
  if (mfc) {
    // In VNA mode the attenuator is switched in whatever the gain asked for, and its 10 dB are not
    // taken off rfGain.
    if (m_vnaMode != 0) {
      mfc10 = true;
      TRACE("VNA mode - newSetting.MFC10dBAttenSetting = true;");
    } else if (rfGain <= -10.0) {
      mfc10 = true;
      // What this stage takes is given back, leaving the remainder for the next. For -35 dB the 10
      // dB attenuator leaves -25, the pad leaves -5, and the step attenuator gets 5 dB.
      rfGain += 10.0;
      TRACE("MFC10dBAttenSetting(1): rfGain(%1.3f) after the 10 dB attenuator", rfGain);
    }
  }

  // 6. The 20 dB pad (never in front of the module's preamplifier).
  bool pad = false;
  // With the module and its preamplifier on, the pad's share stays in rfGain and falls to the step
  // attenuator.
  if (!(mfc && preamp) && rfGain <= -20.0) {
    pad = true;
    rfGain += 20.0;
    TRACE("RF20dBAttenSetting(1): rfGain(%1.3f) after the 20 dB pad", rfGain);
  }

  // 7. The module band attenuation.
  if (IsHighBand(band.filterBand)) {
    std::int32_t moduleBand = 0;
    std::uint8_t nominal = 0;
    // If the module reports no data for this filter band, neither the scratch pad nor the levels
    // are touched.
    if (m_rfControl->GetMfcBandInfo(band.filterBand, &moduleBand, &nominal)) {
      // Preloaded with the nominal value, which stays when no override row matches.
      std::int32_t atten = nominal;
      if (MfcBandAttenuationOverride(moduleBand, &atten)) {
        TRACE("MFC band index: %d, using %d dB atten override", static_cast<int>(moduleBand), static_cast<int>(atten));
      } else {
        TRACE("MFC band index: %d, using %d dB atten", static_cast<int>(moduleBand), static_cast<int>(atten));
      }
      const std::uint8_t word = static_cast<std::uint8_t>(atten);
      // The word is cached so that repeated plans in one band do not write it again. A plan made
      // for a query leaves both the hardware and the cache alone, so the next real plan still sees
      // the difference.
      if (writeHardware && word != m_lastMfcBandAttenuation) {
        m_rfControl->WriteScratchPadU16(kMfcBandAttenScratchPad, word);
        m_lastMfcBandAttenuation = word;
      }
      if (atten != 0) {
        // Both figures drop together: the step attenuator adds this many dB, and the lower mixer
        // level makes the IF stage ask for as much more gain. With rfGain -5 and 3 dB, the step
        // value becomes 8.
        rfGain -= atten;
        refAtMixer -= atten;
        TRACE("refAtMixer(%1.0f) lowered by %d dB", refAtMixer, static_cast<int>(atten));
      }
    }
  }

  // 8. The step attenuator takes the rest.
  if (rfGain < GainLimit(kMinRF1dBAttenSetting)) {
    TRACE("Remaining RF gain exceeds max attenuator setting, %1.0f", rfGain);
    // The remainder is held to the step attenuator's own range, which applies in addition to the
    // overall limit used earlier.
    rfGain = GainLimit(kMinRF1dBAttenSetting);
  }
  const double rf1dB = 0.0 - rfGain;  // never -0
  TRACE("RF1dBAttenSetting(%1.3f) = -rfGain(%1.3f)", rf1dB, rfGain);

  out->PreampEnable = preamp;
  out->MEAmpEnable = meAmpEnable;
  out->MEAmpSelect = meAmpSelect;
  out->RF1dBAttenSetting = rf1dB;
  out->RF20dBAttenSetting = pad;
  out->MFC10dBAttenSetting = mfc10;

  // 9. The IF stage.
  if (lf) {
    // The LF path has a fixed IF stage and leaves the plan here, so the gain rules and IF override
    // file below do not apply to it.
    out->IFAttenSetting = kLFIFAtten;
    out->IFVGASetting = kLFIFVGA;
    TRACE("LF path: IFAttenSetting(%1.1f), IFVGASetting(%1.1f)", kLFIFAtten, kLFIFVGA);
    return;
  }

  // 9.1 Defaults.
  double defaultGainIFAtten = -17.0, defaultGainIFVGA = 12.0;
  if (vga16) defaultGainIFAtten = -21.0, defaultGainIFVGA = 16.0;
  if (vga18) defaultGainIFAtten = -23.0, defaultGainIFVGA = 18.0;
  // Later lines win when several options are set, so the 20 dB pair overrides the others. The VGA
  // bounds below follow the same order and must match it.
  if (vga20) defaultGainIFAtten = -25.0, defaultGainIFVGA = 20.0;
  TRACE("defaultGainIFAtten(%1.0f), defaultGainIFVGA(%1.0f)", defaultGainIFAtten, defaultGainIFVGA);

  // 9.2 The gain the IF stage must give.
  const double totalGainNeeded = targetPowerAtADC - refAtMixer;
  TRACE("totalGainNeeded(%1.3f) = targetPowerAtADC(%1.3f) - refAtMixer(%1.3f)", totalGainNeeded, targetPowerAtADC,
        refAtMixer);
  // The whole correction goes to the attenuator first; the VGA moves off its default only for what
  // the attenuator cannot deliver.
  double targetGainIFAtten = defaultGainIFAtten + totalGainNeeded;
  TRACE("targetGainIFAtten(%1.3f) = defaultGainIFAtten(%1.0f) + totalGainNeeded(%1.3f)", targetGainIFAtten,
        defaultGainIFAtten, totalGainNeeded);

  // 9.3 Low centre frequencies.
  if (cf <= kLowIFBandTopHz) {
    if (GetTgEnable()) {
      // With the tracking generator on, the target is capped instead of lowered: -15 becomes -18,
      // while -25 stays.
      targetGainIFAtten = std::fmin(targetGainIFAtten, -18.0);
      TRACE("targetGainIFAtten(%1.3f) = min(targetGainIFAtten, -18), tracking generator on", targetGainIFAtten);
    } else {
      // This comes off the target itself, so the VGA does not win it back later: -17 becomes -27.
      targetGainIFAtten -= 10.0;
      TRACE("targetGainIFAtten(%1.3f) = targetGainIFAtten - 10, cf <= 40 MHz", targetGainIFAtten);
    }
  }

  // 9.4 Upper IF attenuator bounds (gain form).
  double a1 = (vga16 || vga18 || vga20) ? 0.0 : -3.0;
  double a2 = 0.0;
  const bool lowRestriction = cf > 0.0 && cf <= kMidRestrictionTopHz;
  if (cf > 0.0 && cf <= kLowRestrictionTopHz) {
    // Up to 23 MHz at least 27 dB of IF attenuation stays in, and above that up to 24 MHz at least
    // 15 dB. Both passes get the same bound, so the second cannot loosen it.
    a1 = a2 = -27.0;
  } else if (lowRestriction) {
    a1 = a2 = -15.0;
  }
  TRACE("IF attenuator upper bounds A1(%1.0f), A2(%1.0f) (MaxIFAttenSetting %1.0f)", a1, a2,
        GainLimit(kMaxIFAttenSetting));

  // 9.5 VGA upper bounds.
  double v1 = 17.0, v2 = 20.0;
  if (vga16) v1 = v2 = 16.0;
  if (vga18) v1 = v2 = 18.0;
  if (vga20) v1 = v2 = 20.0;
  // Revision 9 in VNA mode loses 5 dB on both bounds, so 17 and 20 become 12 and 15.
  if (pcb == 9 && m_vnaMode != 0) {
    v1 -= 5.0;
    v2 -= 5.0;
  }
  TRACE("IF VGA upper bounds V1(%1.0f), V2(%1.0f)", v1, v2);

  // 9.6 First pass.
  const double minIFAtten = GainLimit(kMinIFAttenSetting);
  const double minIFVGA = GainLimit(kMinIFVGASetting);
  // Example with the default settings above 40 MHz and 25 dB needed: the target is -17 + 25 = 8,
  // which A1 cuts to -3 and leaves 11 dB over.
  double gainIFAtten = Clamp(Round(targetGainIFAtten), minIFAtten, a1);
  TRACE("gainIFAtten(%1.3f) = min(max(round(targetGainIFAtten(%1.3f)), MinIFAttenSetting(%1.0f)), A1(%1.0f))",
        gainIFAtten, targetGainIFAtten, minIFAtten, a1);
  double remainingGainIFAtten = targetGainIFAtten - gainIFAtten;
  TRACE("remainingGainIFAtten(%1.3f) = targetGainIFAtten(%1.3f) - gainIFAtten(%1.3f)", remainingGainIFAtten,
        targetGainIFAtten, gainIFAtten);
  // The leftover carries both the rounding error and what the bounds cut off; a negative one
  // lowers the VGA. In the example the target is 12 + 11 = 23, limited to 17, with 6 dB remaining.
  double targetGainIFVGA = defaultGainIFVGA + remainingGainIFAtten;
  TRACE("targetGainIFVGA(%1.3f) = defaultGainIFVGA(%1.0f) + remainingGainIFAtten(%1.3f)", targetGainIFVGA,
        defaultGainIFVGA, remainingGainIFAtten);
  double gainIFVGA = Clamp(Round(targetGainIFVGA), minIFVGA, v1);
  TRACE("gainIFVGA(%1.3f) = min(max(round(targetGainIFVGA(%1.3f)), MinIFVGASetting(%1.0f)), V1(%1.0f))", gainIFVGA,
        targetGainIFVGA, minIFVGA, v1);
  const double gainRemaining = targetGainIFVGA - gainIFVGA;
  TRACE("gainRemaining(%1.3f) = targetGainIFVGA(%1.3f) - gainIFVGA(%1.3f)", gainRemaining, targetGainIFVGA, gainIFVGA);

  // 9.7 Second pass, for gain the VGA could not give.
  if (gainRemaining > 0.0) {
    targetGainIFAtten = gainIFAtten + gainRemaining;
    TRACE("targetGainIFAtten(%1.3f) = gainIFAtten(%1.3f) + gainRemaining(%1.3f)", targetGainIFAtten, gainIFAtten,
          gainRemaining);
    gainIFAtten = Clamp(Round(targetGainIFAtten), minIFAtten, a2);
    TRACE("gainIFAtten(%1.3f) = min(max(round(targetGainIFAtten(%1.3f)), MinIFAttenSetting(%1.0f)), A2(%1.0f))",
          gainIFAtten, targetGainIFAtten, minIFAtten, a2);
    remainingGainIFAtten = targetGainIFAtten - gainIFAtten;
    TRACE("remainingGainIFAtten(%1.3f) = targetGainIFAtten(%1.3f) - gainIFAtten(%1.3f)", remainingGainIFAtten,
          targetGainIFAtten, gainIFAtten);
    targetGainIFVGA = gainIFVGA + remainingGainIFAtten;
    TRACE("targetGainIFVGA(%1.3f) = gainIFVGA(%1.3f) + remainingGainIFAtten(%1.3f)", targetGainIFVGA, gainIFVGA,
          remainingGainIFAtten);
    gainIFVGA = Clamp(Round(targetGainIFVGA), minIFVGA, v2);
    TRACE("gainIFVGA(%1.3f) = min(max(round(targetGainIFVGA(%1.3f)), MinIFVGASetting(%1.0f)), V2(%1.0f))", gainIFVGA,
          targetGainIFVGA, minIFVGA, v2);
  }

  // 9.8 Low-frequency restriction of the VGA.
  if (lowRestriction && gainIFVGA > defaultGainIFVGA) {
    gainIFVGA = defaultGainIFVGA;
    TRACE("VGA restricted to %1.0f at cf: %1.0f MHz", gainIFVGA, cf / kMHz);
  }

  // 9.9 Outputs, then the engineering rules and overrides.
  out->IFAttenSetting = 0.0 - gainIFAtten;
  out->IFVGASetting = gainIFVGA;
  TRACE("IFAttenSetting(%1.3f) = -gainIFAtten, IFVGASetting(%1.3f) = gainIFVGA", out->IFAttenSetting, out->IFVGASetting);
  // Most instruments have no rules file: no call to find that out.
  if (m_ifGainRulesLoaded) ApplyIFGainRules(cf, rl, totalRfAtten, preamp, &out->IFAttenSetting, &out->IFVGASetting);
  // The IF override file is applied after the rules, so a value it writes replaces theirs. A VGA
  // value in the configuration file comes later still, in GetSettingsWithConfigOverrides.
  if (ifOverrides) {
    m_ifOverrideFile.Apply("atten", cf, &out->IFAttenSetting);
    m_ifOverrideFile.Apply("vga", cf, &out->IFVGASetting);
  }
}

// ------------------------------------------------------------ D: the query

double cHWBexel::GetRFAttenuator() {
  double rl = 0.0, cf = 0.0;
  m_manager->GetReferenceLevel(&rl);
  m_manager->GetCenterFreq(&cf);
  HwConfigSettings config;
  ReadConfigFile(false, &config);
  GainSettings scratch{};
  GetSettingsWithConfigOverrides(rl, cf, config, &scratch, false);
  // Returned in gain form: a 5 dB step with the pad and the 10 dB attenuator in gives -35. The
  // module band attenuation is already part of the step value.
  return -(scratch.RF1dBAttenSetting + 20.0 * Bit(scratch.RF20dBAttenSetting) + 10.0 * Bit(scratch.MFC10dBAttenSetting));
}

// ------------------------------------------------------------ small slots

void cHWBexel::SetLoRfOutput(std::uint8_t value) {
  // The stored value also steers the gain plan, where a value other than 0 forces the 10 dB
  // attenuator. The gains follow at the next plan, not here.
  m_vnaMode = value;
  const auto output = static_cast<VYX_API::LoRfOutput>(value);
  if (VYX_API::iLO* lo1 = m_rfControl->GetLO1()) lo1->SetLoRfOutput(output);
  // With this LO architecture the PLL needs the same output setting as LO1; either object may be
  // absent.
  if (m_rfControl->GetLOArchitecture() == 1) {
    if (VYX_API::iLO* pll = m_rfControl->GetLO1Pll()) pll->SetLoRfOutput(output);
  }
}

std::uint8_t cHWBexel::GetLoRfOutput() { return m_vnaMode; }

bool cHWBexel::GetPreampEnable() { return m_preampRequest; }
// Stores the request; the amplifier is switched when SetReferenceLevel next writes a plan.
void cHWBexel::SetPreampEnable(bool on) { m_preampRequest = on; }
bool cHWBexel::GetNarrowFilterSelect() { return m_narrowFilterSelect; }

void cHWBexel::SetNarrowFilterSelect(bool on) {
  // Repeating the present choice writes nothing to the switches.
  if (on == m_narrowFilterSelect) return;
  m_narrowFilterSelect = on;
  VYX_API::RFControlBase& rf = *m_rfControl;
  // On the LF path both selects are cleared whatever was asked, though the request is remembered.
  // On the RF path they are set opposite to each other.
  if (m_freqSettings.LFPath) {
    rf.SetNarrowIFFilterInputSelectNarrow(false);
    rf.SetNarrowIFFilterOutputSelectWide(false);
  } else {
    rf.SetNarrowIFFilterInputSelectNarrow(on);
    rf.SetNarrowIFFilterOutputSelectWide(!on);
  }
}

// Gives the user's stored request, also while auto attenuation is on; GetRFAttenuator gives the
// planned total.
double cHWBexel::GetRFAttenuatorSetting() { return m_userRFAttenuation; }

void cHWBexel::SetRFAttenuator(double dB) {
  // Kept in gain form and in whole dB, within the limits the plan uses for manual attenuation, so
  // -12.4 is stored as -12 if the limits allow it.
  m_userRFAttenuation = Clamp(Round(dB), GainLimit(kMinRFAttenSetting), GainLimit(kMaxRFAttenSetting));
}

bool cHWBexel::GetAutoAttenuationMode() { return m_autoAttenuation; }
// Turning this off makes the next plan use the stored user attenuation, which was kept meanwhile.
void cHWBexel::SetAutoAttenuationMode(bool on) { m_autoAttenuation = on; }
std::int32_t cHWBexel::GetSignalPathOptimizationMode() { return m_signalPathOptimizationMode; }
void cHWBexel::SetSignalPathOptimizationMode(std::int32_t mode) { m_signalPathOptimizationMode = mode; }

}  // namespace VYXBexel_API
