// The self-test acquisition: one IQ block without the channel correction and
// the level of its strongest spectral line.
#include "api/hardware/RFControlBase.h"
#include "api/manager/DataManagerBase.h"
#include "api/manager/IQHeader.h"
#include "devices/bexel/calibration/cDiagnosticsBexel.h"
#include "devices/common/CWSignalAmplitudeEstimator.h"
#include "devices/common/CalibrationBase.h"
#include "devices/common/ChannelCorrectionBase.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "platform/os/MessageBox.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/math/UnitConversion.h"

namespace VYXBexel_API {

namespace {

// Runs one acquisition with the channel correction off and returns the level of its strongest
// spectral line in dBm, or kNoDataPowerDb when no block became ready. A scope object holds the
// correction off and puts its former enable back before the level is returned. Record length and
// start go out in one transaction; then the code waits, reads samples and header, stops the
// manager and estimates the peak. An overrange bit in the header leaves the level as it is and is
// only reported and handed to the caller.
constexpr std::uint16_t kAcqOverrangeBit = 0x0001;
// The searched part of the centred spectrum: from 10 % of the bins, 80 % of them.
constexpr float kAcqPeakStart = 0.1f;
constexpr float kAcqPeakWidth = 0.8f;

// Switches the current channel correction off for the scope's time and puts
// its enable back, whatever way the acquisition ends.
class AcqCorrectionOff {
 public:
  // A null calibration or correction leaves m_correction null, and the destructor then does
  // nothing. The former enable is read before it is cleared, so a correction that was already off
  // stays off.
  explicit AcqCorrectionOff(VYX_API::CalibrationBase* calibration) {
    if (calibration == nullptr) return;
    calibration->SelectChannelCorrection();
    m_correction = calibration->GetChannelCorrection();
    if (m_correction == nullptr) return;
    m_wasEnabled = m_correction->GetCorrectionEnable();
    m_correction->SetCorrectionEnable(false);
  }
  ~AcqCorrectionOff() {
    if (m_correction != nullptr) m_correction->SetCorrectionEnable(m_wasEnabled);
  }
  // A copy would write the enable back a second time, at the end of its own life.
  AcqCorrectionOff(const AcqCorrectionOff&) = delete;
  AcqCorrectionOff& operator=(const AcqCorrectionOff&) = delete;

 private:
  VYX_API::ChannelCorrectionBase* m_correction = nullptr;
  bool m_wasEnabled = false;
};

}  // namespace

// The overrange flag is set to true but never cleared here. The caller starts it at false and may
// pass the same flag to two calls to learn whether either one overran; null is accepted.
double cDiagnosticsBexel::EST_readADCPower(int samples, bool* overrange) {
  VYX_API::GlobalLogger& logger = VYX_API::GLOGGER();
  bool messageShown = false;
  double level = kNoDataPowerDb;
  {
    AcqCorrectionOff correctionOff(m_manager->GetCalibration());

    m_rfControl->openTransaction();
    m_manager->SetIQRecordLength(samples);
    m_manager->Run(false);
    m_rfControl->closeTransaction();

    bool ready = false;
    m_manager->WaitForIQDataReady(kAcquisitionTimeoutMs, &ready);
    if (ready && samples > 0) {
      DSPL::VecCplx32 data;
      data.Resize(samples);
      m_manager->GetIQData(data, samples);
      VYX_API::IQHeader header;
      m_manager->GetIQHeader(&header);
      m_manager->Stop();

      float amplitude = 0.0f;
      m_estimator->EstimateComplex(amplitude, data, kAcqPeakStart, kAcqPeakWidth);
      level = static_cast<double>(DSPL::UnitConversion::PeakVolt2dBm(amplitude));
      if ((header.acqStatus & kAcqOverrangeBit) != 0) {
        if (overrange != nullptr) *overrange = true;
        VYX_API::LogIfSet(VYX_API::LOG_ERROR, "ERROR - ADC overrange during diagnostics, # acq samples: %d", samples);
        if (logger.isSetCurrentOptionMask(VYX_API::OPT_PAUSE_ADC_OVERRANGE)) {
          // In place of the pause: the message never waits for a user.
          VYX_API::LogIfSet(VYX_API::LOG_ERROR, "ADC Overrange detected in diagnostics.");
          vyx::os::showMessage("Error", "ADC Overrange detected in diagnostics.");
          messageShown = true;
        }
      } else {
        VYX_API::LogIfSet(VYX_API::LOG_DIAG, "Self test acquisition, samples: %d, level: %1.3f dB", samples, level);
      }
    } else {
      VYX_API::LogIfSet(VYX_API::LOG_ERROR, "EST_readADCPower(), WaitForIQDataReady not ready, returning power=%1.0f",
                        level);
      m_manager->Stop();
    }
  }
  // The correction is already back when this pause comes, and messageShown keeps an overrange
  // acquisition from raising two messages.
  if (!messageShown && logger.isSetCurrentOptionMask(VYX_API::OPT_PAUSE_DIAGS_ON_EACH_ACQ)) {
    VYX_API::LogIfSet(VYX_API::LOG_DIAG, "Self test acquisition, paused");
    vyx::os::showMessage("Message", "Self test acquisition, paused");
  }
  return level;
}

}  // namespace VYXBexel_API
