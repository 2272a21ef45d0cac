// The alignment run of the Bexel/Cazmir engine (slot 26): with the internal
// alignment sources it measures the ADC headroom and the IF, RF gain, PRBS
// and HDR normalisations again, writes them to the host's normalisation
// cache when every step succeeded, and leaves the instrument as it found it:
// tuning, reference level, reference source, IF filter path, MFC switches
// and the two forced-path engineering options.  The device manager calls it
// with swept acquisitions stopped and keeps the alignment state.
#include <bit>
#include <cstdint>

#include "api/hardware/RFControlBase.h"
#include "api/manager/DataManagerBase.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "devices/common/cHW.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYXBexel_API {

using VYX_API::noError;

namespace {

// The reference sources of the device manager: internal, and the value it
// answers when it cannot tell which one is in use.
constexpr std::int32_t kAlignmentInternalReference = 0;
constexpr std::int32_t kAlignmentReferenceUndetermined = 999;

// The logger's mapped bit number of an option mask bit.
constexpr std::uint32_t MappedOptionBit(std::uint64_t option) {
  return VYX_API::MAPPED_OPTION_BASE + static_cast<std::uint32_t>(std::countr_zero(option));
}

// The alignment's steps, in order, each reached through the engine's own
// table so that a series class can replace it.
struct AlignmentStep {
  const char* name;
  ReturnStatus (VYX_API::CalibrationBase::*slot)();
};
constexpr AlignmentStep kAlignmentSteps[] = {
    {"MeasureADCHeadroom", &VYX_API::CalibrationBase::MeasureADCHeadroom},
    {"CalRFSPIFVgaNorm_Normalize", &VYX_API::CalibrationBase::CalRFSPIFVgaNorm_Normalize},
    {"CalRFSPIFAttenNorm_Normalize", &VYX_API::CalibrationBase::CalRFSPIFAttenNorm_Normalize},
    {"CalRFSPGainNormBexel_Normalize", &VYX_API::CalibrationBase::CalRFSPGainNormBexel_Normalize},
    {"CalPRBSNormBexel_Normalize", &VYX_API::CalibrationBase::CalPRBSNormBexel_Normalize},
    {"NormHDR_PRBSBexel_Run", &VYX_API::CalibrationBase::NormHDR_PRBSBexel_Run},
};

// What the run changes on the instrument besides its tuning, put back when
// the run ends by any way: the forced-path options live in the option mask
// that every process of the log block shares, so a step that throws must not
// leave them cleared for all of them.
class AlignmentStateRestore {
 public:
  AlignmentStateRestore(VYX_API::RFControlBase& rf, VYX_API::cHW& hw)
      : m_rf(rf),
        m_hw(hw),
        m_ifSwitch2Mfc(rf.GetMFCIFSW2SelectMFC()),
        m_lo1OutMfc(rf.GetLO1OutMFCPathSelect()) {
    VYX_API::GlobalLogger& logger = VYX_API::GLOGGER();
    m_forcedLo1Mfc = logger.isSetCurrentOptionMask(VYX_API::OPT_FORCE_LO1_MFC_EN);
    m_forcedIfSwitch2 = logger.isSetCurrentOptionMask(VYX_API::OPT_FORCE_MFC_IF_SW2);
    if (m_forcedLo1Mfc) logger.clearMappedLogBit(MappedOptionBit(VYX_API::OPT_FORCE_LO1_MFC_EN));
    if (m_forcedIfSwitch2) logger.clearMappedLogBit(MappedOptionBit(VYX_API::OPT_FORCE_MFC_IF_SW2));
  }
  ~AlignmentStateRestore() {
    if (m_restored) return;
    try {
      Restore();
    } catch (...) {
      // Unwinding already: the step's exception is the one that counts.
    }
  }
  AlignmentStateRestore(const AlignmentStateRestore&) = delete;
  AlignmentStateRestore& operator=(const AlignmentStateRestore&) = delete;

  // The narrow IF filter selection from before the run (saved once the
  // tuning has been read).
  void SaveNarrowFilter() {
    m_narrowFilter = m_hw.GetNarrowFilterSelect();
    m_narrowFilterSaved = true;
  }
  void Restore() {
    m_restored = true;
    if (m_narrowFilterSaved) m_hw.SetNarrowFilterSelect(m_narrowFilter);
    VYX_API::GlobalLogger& logger = VYX_API::GLOGGER();
    if (m_forcedLo1Mfc) logger.setMappedLogBit(MappedOptionBit(VYX_API::OPT_FORCE_LO1_MFC_EN));
    if (m_forcedIfSwitch2) logger.setMappedLogBit(MappedOptionBit(VYX_API::OPT_FORCE_MFC_IF_SW2));
    m_rf.SetMFCIFSW2SelectMFC(m_ifSwitch2Mfc);
    m_rf.SetLO1OutMFCPathSelect(m_lo1OutMfc);
  }

 private:
  VYX_API::RFControlBase& m_rf;
  VYX_API::cHW& m_hw;
  const bool m_ifSwitch2Mfc;
  const bool m_lo1OutMfc;
  bool m_forcedLo1Mfc = false;
  bool m_forcedIfSwitch2 = false;
  bool m_narrowFilter = false;
  bool m_narrowFilterSaved = false;
  bool m_restored = false;
};

}  // namespace

ReturnStatus cCalibrationBexel::RunAlignment() {
  constexpr std::uint64_t kTrace = VYX_API::LOG_INFO_ALL;
  constexpr std::uint64_t kError = VYX_API::LOG_ERROR;
  Log(kTrace, "%s", "cCalibrationBexel::RunAlignment()");
  // Engineering set-ups with the first LO from outside: the internal sources
  // cannot be measured through it, and the run counts as done.
  if (VYX_API::GLOGGER().isSetCurrentOptionMask(VYX_API::OPT_USE_EXTERNAL_LO1 | VYX_API::OPT_DISABLE_INTERNAL_LO1))
    return noError;

  AlignmentStateRestore restore(*m_rfControl, *m_hw);
  m_rfControl->SetMFCIFSW2SelectMFC(false);
  m_rfControl->SetLO1OutMFCPathSelect(false);

  double centreHz = 0.0;
  double refLevelDbm = 0.0;
  m_manager->GetCenterFreq(&centreHz);
  ReturnStatus result = m_manager->GetReferenceLevel(&refLevelDbm);
  const auto record = [&result](ReturnStatus status) {
    if (result == noError) result = status;
  };

  restore.SaveNarrowFilter();
  m_hw->SetNarrowFilterSelect(false);

  // The alignment sources are locked to the internal reference.
  std::int32_t source = kAlignmentReferenceUndetermined;
  if (const ReturnStatus status = m_manager->GetFrequencyReferenceSource(&source)) {
    Log(kError, "   cCalibrationBexel::RunAlignment() Error retrieving freq ref status %s (%d)", ErrorText(status),
        status);
    record(status);
  } else if (source != kAlignmentInternalReference) {
    Log(kTrace, "%s", "   cCalibrationBexel::RunAlignment() Switching to internal refererence");
    if (const ReturnStatus set = m_manager->SetFrequencyReferenceSource(kAlignmentInternalReference)) {
      Log(kError, "   cCalibrationBexel::RunAlignment() Error setting internal reference %s (%d)", ErrorText(set), set);
      record(set);
    }
  }

  for (const AlignmentStep& step : kAlignmentSteps) {
    Log(kTrace, "   cCalibrationBexel::RunAlignment() %s", step.name);
    if (const ReturnStatus status = (this->*step.slot)()) {
      Log(kError, "   cCalibrationBexel::RunAlignment() %s returned error %s (%d)", step.name, ErrorText(status),
          status);
      record(status);
    }
  }

  // A source that could not be told (999) is put back too: the manager
  // refuses it, and the run reports that the reference is not restored.
  if (source != kAlignmentInternalReference) {
    Log(kTrace, "   cCalibrationBexel::RunAlignment() Restoring frequency reference after alignment (%d)", source);
    if (const ReturnStatus status = m_manager->SetFrequencyReferenceSource(source)) {
      Log(kError, "   cCalibrationBexel::RunAlignment() Error restoring external reference %s (%d)", ErrorText(status),
          status);
      record(kStatusReferenceNotRestored);
    }
  }

  const double temperature = SensorTemperature();
  Log(kTrace, "   cCalibrationBexel::RunAlignment() System temperature: %1.1f degC", temperature);

  // A failed alignment never replaces the cached data of an earlier good one.
  if (result == noError) {
    result = m_normalizationCache.WriteCache(*m_constants, m_ifNormCorrections[0], m_hdrNormCorrections[0],
                                             *m_manager, temperature);
    if (result != noError) {
      Log(kError, "   cCalibrationBexel::RunAlignment() - Error persisting alignment data, %s (%d)", ErrorText(result),
          result);
    }
  }

  // The steps tuned and levelled the instrument behind the manager's cached
  // settings: it sets them up again from scratch.
  m_manager->ResetCachedValues(centreHz, refLevelDbm);
  restore.Restore();
  Log(kTrace, "cCalibrationBexel::RunAlignment() finished, status: %s (%d)", ErrorText(result), result);
  return result;
}

}  // namespace VYXBexel_API
