// The reference-level gain plan of the Orlin hardware model: from a reference
// level and the band of the current centre frequency to the amplifier
// combination, the RF attenuation and the IF VGA setting on the RF path or
// the LF VGA setting on the LF path, aimed at a signal at the reference level
// arriving 10 dB below the ADC's full scale with the first mixer at or above
// -25 dBm; the configuration file's overrides replace single results, and the
// settings that changed are written through the tuning's cache.
//
// Two modes.  Calibrated (the default) asks the calibration tables of the
// container SetCalibrationConstants handed over what each setting really
// gains at the centre frequency; nominal (REFLEVELCONFIG 0) computes it from
// the level constants and the LF gain chip.  The calibration engine hands its
// container over when it is built; until then, and for a table the container
// does not hold, the plan uses the nominal formulas, which are what the
// tables answer without data (the IF VGA term then is the setting itself, an
// ideal amplifier), so both modes choose the same settings over default
// tables.
#include <algorithm>
#include <cmath>

#include "api/hardware/ConfigFileBase.h"
#include "api/hardware/LoMath.h"
#include "api/hardware/RFControlBase.h"
#include "api/hardware/iAttenuator.h"
#include "api/hardware/iGain.h"
#include "devices/common/CalibrationBaseConstants.h"
#include "devices/orlin/cHWOrlin.h"
#include "sigcore/math/UnitConversion.h"

namespace VYXOrlin_API {

using VYX_API::GainSettings;
using VYX_API::HwConfigSettings;
using VYX_API::ReturnStatus;

namespace {

// The ADC's full scale, dBm: a 1 V peak sine into 150 ohms plus 4.77 dB
// (10.0 dBm).
double OrlinFullScaleDbm() {
  constexpr double kPeakVolts = 1.0;
  constexpr double kLoadOhms = 150.0;
  static const double fullScale =
      DSPL::UnitConversion::Watt2dBm(kPeakVolts * kPeakVolts / 2.0 / kLoadOhms) + 10.0 * std::log10(3.0);
  return fullScale;
}

}  // namespace

struct cHWOrlin::GainPlanInputs {
  double cf;                // Hz
  bool lowIF;               // the band's first IF is IF1 low
  const double* constants;  // the ten level constants
  // The RF path and the front end from the RF path gain and RF attenuator
  // tables (both present, calibrated mode), else nominal.
  bool rfCalibrated;
  DSPL::iRFPathGainCalibConstant* rfPathTable;  // also decodes the combinations (null: the plan's own rows)
  DSPL::iRFPathRFAttenCalibConstant* rfAttenTable;
  DSPL::iRFPathIFVGACalibConstant* ifVGATable;  // null: the setting itself
  DSPL::iLFPathGainCalibConstant* lfPathTable;  // calibrated mode only (null: the nominal LF path)
  VYX_API::iGain* lfGain;                       // the LF gain chip (null: an ideal one)
};

// ------------------------------------------------------------ the reference level

ReturnStatus cHWOrlin::SetReferenceLevel(double refLevel) {
  // No limit catches a level that is not a number; the interface library
  // never passes one, and the hardware keeps what it has.
  if (std::isnan(refLevel)) return VYX_API::noError;
  // One copy of the file's record serves the mode, the band, the overrides
  // and the dump switch.
  HwConfigSettings config;
  const HwConfigSettings* overrides = ReadConfigFile(&config);
  const bool lfPath = ComputeGainSettings(refLevel, m_freqSettings.CenterFreq, overrides, &m_gainSettings);
  ApplyGainSettings(lfPath);
  if (overrides != nullptr && overrides->DumpSettings) DumpSettings();
  return VYX_API::noError;
}

void cHWOrlin::ApplyGainSettings(bool lfPath) {
  VYX_API::RFControlBase& rf = *m_rfControl;
  const GainSettings& g = m_gainSettings;
  if (lfPath) {
    WriteIfChanged(g.Reserved2, m_cacheLFVGASetting, [&rf](double db) {
      if (VYX_API::iGain* lf = rf.GetLFGain()) lf->SetGain(db);
    });
  } else {
    WriteIfChanged(g.PreampEnable, m_cachePreampEnable, [&rf](bool on) { rf.SetPreampSelect(on); });
    WriteIfChanged(g.MEAmpEnable, m_cacheMEAmpEnable, [&rf](bool on) { rf.SetMEAmpSelect(on); });
    WriteIfChanged(g.RF1dBAttenSetting, m_cacheRFAttenSetting, [&rf](double db) {
      if (VYX_API::iAttenuator* atten = rf.GetRFAttenuator()) atten->SetAttenuation(db);
    });
    WriteIfChanged(g.IFVGASetting, m_cacheIFVGASetting, [&rf](double db) {
      if (VYX_API::iGain* gain = rf.GetIFGain()) gain->SetGain(db);
    });
  }
  WriteIfChanged(g.RF20dBAttenSetting, m_cacheInputAttenEnable, [&rf](bool on) { rf.Set20dBAttenEnable(on); });
}

// ------------------------------------------------------------ the plan

bool cHWOrlin::ComputeGainSettings(double refLevel, double cf, const HwConfigSettings* config,
                                   GainSettings* out) const {
  // The band of cf as GetCenterFreqSettings gives it; outside the table (or
  // before Initialize) the zeroed record stands: the RF path on IF1 low.
  VYX_API::FreqSettings band{};
  (void)BandSettings(cf, config, &band);

  const bool nominal = config != nullptr && config->RefLevelConfigSet && config->RefLevelConfig == 0;
  GainPlanInputs in{};
  in.cf = cf;
  in.lowIF = band.Reserved == 0;
  in.constants = LevelConstantValues();
  in.lfGain = m_rfControl->GetLFGain();
  if (VYX_API::CalibrationBaseConstants* tables = m_calibrationConstants) {
    in.rfPathTable = tables->GetRFPathGainConstant();
    in.ifVGATable = tables->GetRFPathIFVGAConstant();
    if (!nominal) {
      in.rfAttenTable = tables->GetRFPathRFAttenConstant();
      in.rfCalibrated = in.rfPathTable != nullptr && in.rfAttenTable != nullptr;
      in.lfPathTable = tables->GetLFPathGainConstant();
    }
  }

  out->RefLevel = refLevel;
  const double target = OrlinFullScaleDbm() - kADCHeadroomDb - refLevel;

  if (band.LFPath) {
    // The last setting whose path gain stays at or below the target.
    double e = kLFVGAMinDb + 1.0;
    for (; e <= kLFVGAMaxDb; e += 1.0) {
      if (LFPathGainEstimate(in, e) > target) break;
    }
    out->Reserved2 = e - 1.0;
    out->RF20dBAttenSetting = true;
  } else {
    // The lowest-gain combination that keeps the mixer at or above its level.
    int combination = kCombinationPreampMEAmp;
    double frontEnd = 0.0;
    for (int k = 0; k < kCombinationCount; ++k) {
      frontEnd = FrontEndGainEstimate(in, k);
      if (refLevel + frontEnd >= kMixerLevelDbm) {
        combination = k;
        break;
      }
    }
    // Whole dB that bring the mixer down to about its level.
    const double excess = kMixerLevelDbm - refLevel - frontEnd;
    const double atten = excess >= 0.0 ? 0.0 : std::min(VYX_API::lomath::RoundHalfAway(-excess), kRFAttenMaxDb);
    const double remaining = target - (RFPathGainEstimate(in, combination, frontEnd) + RFAttenGainEstimate(in, atten));
    // The last IF VGA setting whose gain stays at or below what remains.
    double v = kIFVGAMinDb + 1.5;
    for (; v <= kIFVGAMaxDb; v += 1.0) {
      if (IFVGAGainEstimate(in, v) > remaining) break;
    }
    const CombinationStates states = kCombinations[combination];
    out->RF20dBAttenSetting = states.inputAttenEnable;
    out->PreampEnable = states.preampEnable;
    out->MEAmpEnable = states.meAmpEnable;
    out->RF1dBAttenSetting = atten;
    out->IFVGASetting = v - 1.0;
  }

  if (config != nullptr) {
    if (config->TwentyDbAttenSet) out->RF20dBAttenSetting = config->TwentyDbAtten;
    if (config->PreampSelectSet) out->PreampEnable = config->PreampSelect;
    if (config->MEAmpSelectSet) out->MEAmpEnable = config->MEAmpSelect;
    if (config->RFAttenSet) out->RF1dBAttenSetting = config->RFAtten;
    if (config->IFVGASet) out->IFVGASetting = config->IFVGA;
    if (config->LFVGASet) out->Reserved2 = config->LFVGA;
  }
  return band.LFPath;
}

// ------------------------------------------------------------ the estimators

double cHWOrlin::LFPathGainEstimate(const GainPlanInputs& in, double lfVGA) const {
  if (in.lfPathTable != nullptr) return in.lfPathTable->GetVGAGain_dB(lfVGA) + in.lfPathTable->InterpolateGain(lfVGA, in.cf);
  // The gain the chip really realises for the request.
  const double chip = in.lfGain != nullptr ? in.lfGain->ComputeGain(lfVGA) : lfVGA;
  return in.constants[kLFPathGain] + chip;
}

cHWOrlin::CombinationStates cHWOrlin::CombinationOf(const GainPlanInputs& in, int combination) const {
  CombinationStates states = kCombinations[combination];
  if (in.rfPathTable != nullptr) {
    CombinationStates decoded{};
    if (in.rfPathTable->GetCombinationSettings(combination, &decoded.inputAttenEnable, &decoded.preampEnable,
                                               &decoded.meAmpEnable) == VYX_API::noError) {
      states = decoded;
    }
  }
  return states;
}

double cHWOrlin::FrontEndGainEstimate(const GainPlanInputs& in, int combination) const {
  const double* c = in.constants;
  if (!in.rfCalibrated) {
    const CombinationStates s = CombinationOf(in, combination);
    return c[kFrontEndGain] + (s.inputAttenEnable ? c[kTwentyDbLoss] : 0.0) + (s.preampEnable ? c[kPreampGain] : 0.0) +
           (s.meAmpEnable ? c[kMEAmpGain] : 0.0);
  }
  // The table's gain relative to the all-off path at the normalisation
  // frequency, on the IF1-high path.
  DSPL::iRFPathGainCalibConstant& t = *in.rfPathTable;
  return t.GetGain_dB(combination, in.cf) - t.GetGain_dB(kCombinationAllOff, c[kNormFreq]) + c[kFrontEndGain] -
         (in.lowIF ? t.GetLowIFPathDelta() : 0.0);
}

double cHWOrlin::RFPathGainEstimate(const GainPlanInputs& in, int combination, double frontEnd) const {
  if (!in.rfCalibrated) {
    return frontEnd + in.constants[kIFSectionGain] + (in.lowIF ? in.constants[kLowIFPathDelta] : 0.0);
  }
  return in.rfPathTable->GetGain_dB(combination, in.cf);
}

double cHWOrlin::RFAttenGainEstimate(const GainPlanInputs& in, double atten) const {
  if (!in.rfCalibrated) return -atten;
  return in.rfAttenTable->GetAttenGain_dB(atten, in.cf);
}

double cHWOrlin::IFVGAGainEstimate(const GainPlanInputs& in, double ifVGA) const {
  return in.ifVGATable != nullptr ? in.ifVGATable->GetGainCorrection_dB(ifVGA) : ifVGA;
}

}  // namespace VYXOrlin_API
