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
//     record;
//   - measures: InitMeas chooses the calibration (the instrument's factory
//     calibration, the client's, or none) and sets up the one-port
//     correction and the distance-to-fault processing; RunMeasurement
//     sweeps continuously on the worker, delivering corrected results in
//     chunks and the distance-to-fault response after each sweep.
// The raw reflection of each point comes from the manager's VNA swept
// controller (VNAStartAcquisitions, GetVNAResult, VNAStopAcquisitions).
//
// Client calls come from one thread at a time; callbacks run on the worker,
// which the client must not stop from inside a callback (StopMeasurement
// refuses it).  Without the manager link the operations answer 9901.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>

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

// The client's in and out record of InitMeas (its C twin has the same
// fields in the same order).
struct VNAMeasurementInfo {
  alignas(8) std::int64_t Reserved;          // not used
  alignas(8) double Vp;                      // in: velocity factor of the cable
  alignas(8) double CLPer100MeterAt1GHz;     // in: cable loss, dB per 100 m at 1 GHz
  std::int32_t winType;           // in: distance-to-fault window selector
  std::int32_t CalStatus;         // out: 0 UnCal, 1 Factory, 2 User
  bool Interp;                    // out: the user calibration is interpolated
  bool IsCalOutOfTemp;            // out: more than 5 degrees from the calibration
  alignas(8) double Temperature;             // out: device temperature, degrees C
  alignas(8) double FStart;                  // out: first measurement frequency, Hz
  alignas(8) double FStop;                   // out: last measurement frequency, Hz
  alignas(8) double MinDistance;             // out: m (0)
  alignas(8) double MaxDistance;             // out: m
};
static_assert(std::is_standard_layout_v<VNAMeasurementInfo> && std::is_trivial_v<VNAMeasurementInfo>,
              "the C interface passes the client's record as it is");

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
  // Step of a full-range calibration list (Hz), and the most steps a VNA
  // range may hold.
  static constexpr double kFullRangeStepHz = 2.5e6;
  static constexpr double kMaxFullRangeSteps = 1e6;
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
  // Calibration modes and types: none, the factory calibration, the client's.
  static constexpr std::int32_t kCalNone = 0;
  static constexpr std::int32_t kCalFactory = 1;
  static constexpr std::int32_t kCalUser = 2;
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
  // The client's record cal is about to be deleted: when it is the one the
  // calibration writes into, the worker is stopped and joined and the
  // engine forgets it (a later CalibrateStandard answers 302).  Refused
  // (kStopFromWorker, nothing done) from a callback.  Other records: 0.
  ReturnStatus ReleaseCalibration(const VNACalibration* cal);
  // The instrument holds a factory calibration for the level.
  bool FactoryCalibrationExists(int srcPowerLevelId);

  // Prepares a measurement of req (aligned in place) with the client's
  // calibration userCal (not owned; null: the factory calibration), and
  // fills info's outputs.  302 for a request without points or outside the
  // VNA range, a calibration the correction cannot use (a kit its model
  // refuses, missing standards) or an unusable factory temperature; the
  // manager's, hardware's and calibration object's errors unchanged.  A
  // failed InitMeas leaves the engine uninitialised.
  ReturnStatus InitMeas(VNAMeasurementInfo& info, VNASweepRequest& req, VNACalibration* userCal);
  // Starts continuous sweeps of the prepared list on the worker (3004
  // before a successful InitMeas); the acquisition start's status.  A
  // worker that still runs is stopped first, and the instrument is put back
  // into VNA mode after a stop.
  ReturnStatus RunMeasurement();
  // Loads the instrument's factory calibration of the level into the
  // measurement calibration (nothing, with 0, when the level was never
  // measured): the calibration object's errors unchanged, 302 for an empty
  // temperature matrix or a kit the model refuses.  A stored kit whose
  // short offset impedance is not the 50-ohm reference holds it and the
  // loss exchanged; they are swapped back.
  ReturnStatus SetMeasCalibDataToFactoryCal(std::int32_t srcPowerLevelId);
  // The calibration applied to measurements.
  const VNAOnePortCalData& GetMeasCal() const { return m_measCal; }
  // How long the worker waits before the next sweep when a sweep took no
  // result (no frequency callback, or the acquisitions not running): the
  // result queue's time-out unless a test changes it.
  static constexpr std::chrono::milliseconds kIdleSweepPause{1000};
  void SetIdleSweepPause(std::chrono::milliseconds pause) { m_idleSweepPause = pause; }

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
  // One standard's raw sweep in a figure; name: the standard's name in the
  // titles (null: none).
  void PlotStandard(int figure, const char* name, const DSPL::VecReal64& freqs, const DSPL::VecReal64& re,
                    const DSPL::VecReal64& im);
  // measCal's standards, after InitMeas (OPT_PLOT_VNA_RESULTS).
  void PlotMeasCalStandards();
  // The sweep's reflection and, with the distance-to-fault processing, its
  // distances and magnitudes (or the warning title after a sweep with errors).
  void PlotSweep(bool sweepError, const DSPL::VecReal64& distances, const DSPL::VecReal64& magnitudes);

  // temperature (degrees C) is too far from the applied calibration's.
  bool OutOfCalTemperature(double temperature) const;
  // The measurement's steps (InitMeas).
  void ResetMeasCalData();
  void DetermineMsmtCalibrationStatus(const VNASweepRequest& req, const VNACalibration* userCal);
  ReturnStatus LoadMeasCalibration(std::int32_t mode, std::int32_t srcPowerLevelId, const VNACalibration* userCal);
  // The correction from measCal, with the hardware's band edges.
  ReturnStatus InitCorrection(bool edgesErrorReturned);
  // The correction again for the modes with a calibration, and the
  // measurement list (reqFreqs).
  ReturnStatus SetupCorrection(std::int32_t mode);
  // The measurement worker: sweeps until stopped.
  void MeasurementThread();
  // Delivers the points sent..i when a chunk is due (see the source).
  void SendMeasurementResult(int& sent, int i, int count, std::uint16_t status);
  // The distance-to-fault response of the sweep to the client.
  void SendDistanceResult(bool sweepError, int count, DSPL::VecReal64& distances, DSPL::VecReal64& magnitudes);
  // The manager's narrow-filter selection (through the hardware model, with
  // the manager's log line).
  void SetNarrowFilterSelect(bool on);
  // The LO1 PLL's VNA setting on LO architecture 1.
  void SetLo1PllForVna(bool enable);
  bool OnWorker() const { return std::this_thread::get_id() == m_workerId.load(); }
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
  // Atomic: a client may register one while the worker runs.
  std::atomic<VNACalibrationStatusCallback> m_calibrationStatusCallback{nullptr};
  std::atomic<VNACalibrationCompleteCallback> m_calibrationCompleteCallback{nullptr};
  std::atomic<VNAMeasurementFrequencyCallback> m_measurementFrequencyCallback{nullptr};
  std::atomic<VNAMeasurementDistanceCallback> m_measurementDistanceCallback{nullptr};
  std::atomic<VNAMeasurementCompleteCallback> m_measurementCompleteCallback{nullptr};
  VNACalibration* m_calRecord = nullptr;
  std::thread m_worker;
  std::atomic<bool> m_stop{false};

  // Set while the worker's body runs; the worker's own id while it runs
  // (set by the worker itself, which may call back before m_worker is
  // assigned).
  std::atomic<bool> m_workerBusy{false};
  std::atomic<std::thread::id> m_workerId{};
  DSPL::MatlabServerConnector& m_matlab;
  bool m_matlabFailureLogged = false;  // worker only
  std::function<VNACalibrationStamp()> m_stampSource;
  // The worker's pause between sweeps that took no result, ended by a stop.
  std::chrono::milliseconds m_idleSweepPause = kIdleSweepPause;
  std::mutex m_stopLock;
  std::condition_variable m_stopSignal;
};

}  // namespace VYX_API
