#pragma once
// The one-port VNA measurement engine of the interface library.  The device
// manager owns one for its whole life and links itself in at post-connect
// (only on instruments with the tracking-generator bridge); the VNA_
// functions of the C interface reach it through the manager.  It
//   - hands the instrument over to VNA mode for a source power level
//     (SetHwConfiguration) and back (RestoreHwConfiguration);
//   - calibrates: InitCalibration prepares the client's calibration record,
//     each CalibrateStandard measures the raw reflection of one standard
//     over the calibration list on the worker thread and stores it in the
//     record.
// The raw reflection of each point comes from the manager's VNA swept
// controller (VNAStartAcquisitions, GetVNAResult, VNAStopAcquisitions).
//
// Client calls come from one thread at a time; callbacks run on the worker,
// which the client must not stop from inside a callback (StopMeasurement
// refuses it).  Without the manager link the operations answer 9901.
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "api/manager/ReturnStatus.h"
#include "api/swept/DTFProcessor.h"
#include "api/swept/VNACalibration.h"
#include "api/swept/VNAOnePortCalData.h"
#include "api/swept/VNASweepRequest.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/HardwareRecords.h"
#include "meascore/VnaOnePortCorrection.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/utils/MatlabServerConnector.h"

namespace VYX_API {

class DataManagerBase;

// The client's callbacks; each runs on the engine's worker and its leading
// integer is always 0.  Arrays belong to the engine and live for the call.
// status: the OR of the status bits of the points so far; percent: of the
// calibration list measured.
using VNACalibrationStatusCallback = void (*)(std::int32_t, std::uint16_t status, float percent);
// A standard's sweep was measured and stored.
using VNACalibrationCompleteCallback = void (*)();
// One chunk of count corrected results: frequencies (Hz), real and imaginary parts.
using VNAMeasurementFrequencyCallback = void (*)(std::int32_t, std::uint16_t status, float percent,
                                                 std::int32_t count, double* freqsHz, double* re, double* im);
// The distance-to-fault response of a sweep: count distances (m), magnitudes and a third array.
using VNAMeasurementDistanceCallback = void (*)(std::int32_t, std::int32_t count, double* distancesM,
                                                double* magnitudes, double* third);
// A sweep ended; calTempOk: the device is within the calibration's temperature limit.
using VNAMeasurementCompleteCallback = void (*)(bool calTempOk);

class DEVICE_EXPORT VNAMeas {
 public:
  // Step of a full-range calibration list (Hz).
  static constexpr double kFullRangeStepHz = 2.5e6;
  // IQ bandwidth of every VNA capture (Hz).
  static constexpr double kIQBandwidthHz = 40e6;
  // Largest distance (degrees C) between the device and its calibration.
  static constexpr double kCalDeltaTempLimit = 5.0;
  // Tracking-generator bridge path of the VNA mode.
  static constexpr std::int32_t kVnaBridgePath = 3;
  // Point status: the bit the engine sets when a point has no valid result,
  // and the bits that make a point invalid.
  static constexpr std::uint16_t kNoResultBit = 0x20;
  static constexpr std::uint16_t kInvalidPointMask = 0x0C3F;
  // A second stop from a callback, which would join the worker on itself.
  static constexpr ReturnStatus kStopFromWorker = errorFailed;

  // matlab: the connector of the debug plots (OPT_VNA_MATLAB).
  explicit VNAMeas(DSPL::MatlabServerConnector& matlab = DSPL::MatlabServerConnector::Default());
  VNAMeas(const VNAMeas&) = delete;
  VNAMeas& operator=(const VNAMeas&) = delete;
  // Joins the worker (JoinMeasurementThread).
  ~VNAMeas();

  // The manager's post-connect link (null: unlinked, the engine inert).
  // The calibration data take the manager's hardware model.
  void LinkManager(DataManagerBase* manager);
  DataManagerBase* GetManager() const { return m_manager; }

  // The hardware configuration of req's source power level: NumSamples =
  // truncate(ADC rate / req.IFBandwidth), IQBandwidth 40e6, the rest from
  // the hardware's level limits.  302 for an IF bandwidth that is not a
  // positive number or gives more samples than an int32 holds; the
  // manager's and the hardware's errors unchanged.
  ReturnStatus GetHwConfig(const VNASweepRequest& req, VNAHwConfig& out);
  // Puts the instrument into VNA mode with cfg; its first failing step's
  // status is returned and the later steps are skipped.
  ReturnStatus SetHwConfiguration(const VNAHwConfig& cfg);
  // Leaves VNA mode; every step runs, errors are ignored.
  void RestoreHwConfiguration();

  // Starts a calibration of numStandards (1..3) standards into cal (not
  // owned; it must outlive the calibration) with req's power level and IF
  // bandwidth over the full VNA range (req.CalType 0: 2.5 MHz steps from
  // the VNA minimum) or req's list aligned to the generator grid (other
  // types; req is rewritten in place).  302 for a null record, a standard
  // count outside 1..3 or a custom list without points.
  ReturnStatus InitCalibration(VNACalibration* cal, int numStandards, VNASweepRequest& req, const VNACalKitData& kit);
  // Measures one standard (0 open, 1 short, 2 load) on the worker and
  // returns at once.  A worker that still runs is stopped first.  302
  // without a calibration or for an index outside it.  When the sweep had a
  // result for every point, the standard is stored in the record and the
  // complete callback comes; otherwise the status callback's bits tell the
  // client to measure it again.
  ReturnStatus CalibrateStandard(int standard);
  // StopMeasurement; 0.
  ReturnStatus CancelCalibration();
  // Stops and joins the worker, stops the acquisitions and leaves VNA mode;
  // 0.  Refused (kStopFromWorker, nothing done) from a callback.
  ReturnStatus StopMeasurement();
  // Stops and joins the worker (the manager's disconnect).
  void JoinMeasurementThread();
  // The instrument holds a factory calibration for the level.
  bool FactoryCalibrationExists(int srcPowerLevelId);

  // The calibration list of the calibration in progress (Hz).
  const DSPL::VecReal64& GetCalFreqs() const { return m_calInProgress.body.freqs; }

  void SetCalibrationStatusCallback(VNACalibrationStatusCallback cb) { m_calibrationStatusCallback = cb; }
  void SetCalibrationCompleteCallback(VNACalibrationCompleteCallback cb) { m_calibrationCompleteCallback = cb; }
  void SetMeasurementFrequencyCallback(VNAMeasurementFrequencyCallback cb) { m_measurementFrequencyCallback = cb; }
  void SetMeasurementDistanceCallback(VNAMeasurementDistanceCallback cb) { m_measurementDistanceCallback = cb; }
  void SetMeasurementCompleteCallback(VNAMeasurementCompleteCallback cb) { m_measurementCompleteCallback = cb; }

  // Where a new calibration takes its time and instrument identity
  // (VNACalibrationStamp::Now unless replaced).
  void SetStampSource(std::function<VNACalibrationStamp()> source) { m_stampSource = std::move(source); }

 private:
  // The calibration worker: one sweep of the calibration list.
  void MeasurerRefCoeff();
  void PlotCalibration(const DSPL::VecReal64& freqs, const DSPL::VecReal64& re, const DSPL::VecReal64& im);
  // The manager's narrow-filter selection (through the hardware model, with
  // the manager's log line).
  void SetNarrowFilterSelect(bool on);
  // The LO1 PLL's VNA setting on LO architecture 1.
  void SetLo1PllForVna(bool enable);
  bool OnWorker() const { return m_worker.joinable() && std::this_thread::get_id() == m_worker.get_id(); }
  // Asks a worker to finish and joins it; one still sweeping is released
  // from a waiting result query by stopping the acquisitions.
  void StopWorker();
  // Joins the old worker and starts body on a new one.
  void StartWorker(void (VNAMeas::*body)());

  bool m_initialised = false;
  DataManagerBase* m_manager = nullptr;
  VNAOnePortCalData m_measCal;
  VNAOnePortCalData m_calInProgress;
  DSPL::VnaOnePortCorrection m_correction;
  DTFProcessor m_dtf;
  std::int32_t m_requestedCalMode = 0;
  double m_tempAtInit = 0.0;
  double m_tempAtSweepEnd = 0.0;
  std::int32_t m_srcPowerLevelId = 0;
  double m_fStartHz = 0.0;
  double m_fStopHz = 0.0;
  double m_ifBandwidthHz = 0.0;
  std::int32_t m_numSamples = 0;
  VNAHwConfig m_measHwConfig{};
  bool m_dtfEnabled = false;
  std::int32_t m_calType = 0;
  bool m_interpolated = false;
  double m_Vp = 0.0;
  double m_CLPer100MeterAt1GHz = 0.0;
  std::int32_t m_winType = 0;
  DSPL::VecReal64 m_reqFreqs;
  DSPL::VecReal64 m_resultFreqs;
  DSPL::VecCplx64 m_rc;
  DSPL::VecReal64 m_rcRe;
  DSPL::VecReal64 m_rcIm;
  std::int32_t m_standardIndex = 0;
  VNAHwConfig m_calHwConfig{};
  double m_z0Ref = 50.0;
  VNACalibrationStatusCallback m_calibrationStatusCallback = nullptr;
  VNACalibrationCompleteCallback m_calibrationCompleteCallback = nullptr;
  VNAMeasurementFrequencyCallback m_measurementFrequencyCallback = nullptr;
  VNAMeasurementDistanceCallback m_measurementDistanceCallback = nullptr;
  VNAMeasurementCompleteCallback m_measurementCompleteCallback = nullptr;
  VNACalibration* m_calRecord = nullptr;
  std::thread m_worker;
  std::atomic<bool> m_stop{false};

  // Set while the worker's body runs.
  std::atomic<bool> m_workerBusy{false};
  DSPL::MatlabServerConnector& m_matlab;
  bool m_matlabFailureLogged = false;  // worker only
  std::function<VNACalibrationStamp()> m_stampSource;
};

}  // namespace VYX_API
