#pragma once
// The VNA instance of the swept controller: sweeps the measurement frequency
// list continuously, taking at each point two short captures of the
// tracking generator's tone back to back, through the reference path
// (channel 0) and the reflection path (channel 1); its processor
// (VNASweptProcessor) turns each pair into the point's raw reflection
// coefficient.
//
// A point is tuned through the device manager's SetCenterFreq (which tunes
// the tracking generator with it) and its captures are queued through the
// manager's AcquireVNAData with a settle time before them: the sweep's own,
// and 10 ms more when the tracking generator changed band since the
// previous point.  A run starts with the manager's Run.
//
// The device manager owns one for its whole life.  Threads: the slots run
// on the controller's acquire thread, which alone touches the band
// snapshot; GetResult on the client's.
#include <cstdint>
#include <memory>

#include "api/manager/DataManagerBase.h"
#include "api/manager/ReturnStatus.h"
#include "api/swept/SweptController.h"
#include "api/swept/VNAControllerAcquisitionConfig.h"
#include "api/swept/VNAResult.h"
#include "api/swept/VNASweptProcessor.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT VNASweptController
    : public SweptController<VNASweptProcessor, VNAResult, VNAControllerAcquisitionConfig> {
 public:
  static constexpr double kSampleRateHz = 112e6;
  // Samples a capture starts with that the record skips (20 us at 112 MS/s).
  static constexpr std::uint32_t kInitialOffset = 2240;
  static constexpr double kLeadUs = 20.0;
  // Extra settle time after a band change of the tracking generator (us).
  static constexpr std::uint32_t kBandChangeSettleUs = 10000;
  static constexpr std::int32_t kMaxTimeUs = 0xFFFF;
  // How long GetResult waits on the result queue at a time (ms).
  static constexpr std::int32_t kResultTimeoutMs = 1000;

  // What a point's captures take, from its sample count.
  struct CaptureTiming {
    std::int32_t totalSamples = 0;       // the sample count and the 20 us lead
    std::int32_t frames = 0;             // whole frames that hold them
    std::int32_t acquisitionTimeUs = 0;  // those frames and one more, at most 65,535
  };
  static CaptureTiming Timing(std::int32_t sampleCount);
  // The sample count for an IF bandwidth in Hz (112e6 / ifbw, rounded).
  static std::int32_t SamplesForIFBandwidth(double ifbwHz);

  // manager: the device manager (not owned; outlives the controller).
  explicit VNASweptController(DataManagerBase& manager);
  ~VNASweptController() override;

  // Starts a sweep over a copy of config, one acquisition a group, at the
  // first point.  302 when the manager has no swept consumer.
  ReturnStatus StartAcquisitions(const VNAControllerAcquisitionConfig& config) {
    return SweptController::StartAcquisitions(config, 1, 0);
  }
  // The next result into slot, waiting on the result queue a second at a
  // time (see SweptController::GetResult).
  ReturnStatus GetResult(std::unique_ptr<VNAResult>& slot) { return SweptController::GetResult(slot, kResultTimeoutMs); }

  // Takes the tracking generator's band state as it is, then activates the
  // swept consumer with the reference and reflection channels.
  ReturnStatus ActivateConsumer(VNAControllerAcquisitionConfig& config, std::uint32_t& initialIndex) override;
  // Queues the two captures of the point at frequency with the device
  // manager: its status.  302 for a sample count below 1, 9901 without a
  // hardware object or tracking generator, a failing GetTgFreq's status.
  ReturnStatus AcquireDataAtFrequencyImplementation(std::uint32_t index, double frequency, bool first, bool last,
                                                    VNAControllerAcquisitionConfig& config,
                                                    std::uint16_t statusBits) override;
  // Tunes the point (and the tracking generator with it) through the manager.
  ReturnStatus PrepareFrequency(double frequency, VNAControllerAcquisitionConfig& config, bool first) override;
  // Starts the instrument's run through the manager; 0.
  ReturnStatus PrepareAcquisitions(VNAControllerAcquisitionConfig& config) override;
  // Nothing is kept per point; 0.
  ReturnStatus ResetAcquisitionCache() override;
  // Ends and joins both threads for good (the owner's destruction, before
  // the objects the slots call go).
  void Shutdown() { ShutdownThreads(); }

 protected:
  // The tracking generator's band state at the previous point.
  std::uint8_t _lastLowBand = 0;
  std::int32_t _lastHighRange = 0;

 private:
  // The VNA results are taken by GetResult alone.
  using SweptController::IsResultReady;
};

}  // namespace VYX_API
