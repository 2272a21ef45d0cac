#pragma once
// The swept IQ instance of the swept controller: one block of IQ samples at
// each point of a frequency list, at that point's IQ bandwidth.  For every
// acquisition it has the device manager prepare the instrument for the point
// under a new frame descriptor (ApplyWithNewFrameDescriptor), registers the
// acquisition with the swept consumer and paces it in the instrument's
// register stream (a pause in sweep-tuning mode, else the frame count); its
// processor (IQSweptProcessor) turns the completed acquisitions into
// IQResults.
//
// The measurement configuration of each point, with its channel-correction
// filter, is built once by the manager and kept here per point; later
// acquisitions at the point hand the manager a clone of it, which the
// manager keeps while the settings hold.  The manager marks the cache
// invalid when the external gain or the external correction tables change.
//
// Threads: the slots run on the controller's acquire thread, which alone
// uses the cache and the last acquisition time.  InvalidateCache may be
// called from any thread; ResetAcquisitionCache and SetAcquisitionTimeBudget
// by the device manager while no sweep runs.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "api/manager/DataManagerBase.h"
#include "api/manager/ReturnStatus.h"
#include "api/swept/IQControllerAcquisitionConfig.h"
#include "api/swept/IQResult.h"
#include "api/swept/IQSweptProcessor.h"
#include "api/swept/SweptAcquisitionConfig.h"
#include "api/swept/SweptController.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class IQMeasurementConfig;

class DEVICE_EXPORT IQSweptController
    : public SweptController<IQSweptProcessor, IQResult, IQControllerAcquisitionConfig> {
 public:
  // The result queue holds about this much acquisition time (us).
  static constexpr double kDefaultAcquisitionTimeBudgetUs = 2000.0;
  // Scratch-pad mailbox of the frame count of a batched acquisition.
  static constexpr unsigned kFrameCountMailbox = 233;
  // Batched acquisitions of more ADC samples than this (four frames) skip
  // their first frame.
  static constexpr std::uint32_t kInitialOffsetThreshold = 32712;
  // A pause at the end of a group this much shorter leaves room for the
  // sync-timer reset (us).
  static constexpr std::uint32_t kSyncTimerResetUs = 100;

  // manager: the device manager (not owned; outlives the controller).
  explicit IQSweptController(DataManagerBase& manager);
  ~IQSweptController() override;

  // Activates the swept consumer with the reference channel alone.
  ReturnStatus ActivateConsumer(IQControllerAcquisitionConfig& config, std::uint32_t& initialIndex) override;
  // Prepares, registers and paces the acquisition at point index: 302 for
  // an index the cache does not hold (after ResetAcquisitionCache: every
  // index until the next PrepareAcquisitions), the preparation's status when
  // it fails (the register transaction left open), 303 when a triggered
  // acquisition's wait ended without its trigger.
  ReturnStatus AcquireDataAtFrequencyImplementation(std::uint32_t index, double frequency, bool first, bool last,
                                                    IQControllerAcquisitionConfig& config,
                                                    std::uint16_t statusBits) override;
  ReturnStatus PrepareFrequency(double frequency, IQControllerAcquisitionConfig& config, bool first) override;
  // One empty cache slot per point (surplus entries deleted).
  ReturnStatus PrepareAcquisitions(IQControllerAcquisitionConfig& config) override;
  // Deletes every cached configuration and empties the cache.
  ReturnStatus ResetAcquisitionCache() override;

  // The external gain or correction tables changed: every point's
  // configuration is built afresh at its next acquisition.
  void InvalidateCache() { _cacheInvalid.store(true); }
  // The result queue is sized to hold budgetUs of acquisition time.
  void SetAcquisitionTimeBudget(double budgetUs) { _acquisitionTimeBudget.store(budgetUs); }
  // What the device manager reads: the swept consumer it drives (null
  // before the first start).
  SweptConsumer* DrivenConsumer() const { return GetConsumer(); }
  // Stops a sweep and joins both threads, for an owner whose objects the
  // threads call and that deletes them before the controller; a second call
  // (the destructor's) does nothing.
  void Shutdown() { ShutdownThreads(); }

  // Whether the acquisition at point index waits for a trigger under the
  // trigger mode (an unknown mode is logged and waits for none).
  static bool IsAcquisitionTriggerEnabled(std::uint32_t triggerMode, std::uint32_t index);
  // An untriggered acquisition of frames frames in the instrument's time,
  // its own frames and one more, in whole microseconds.
  static std::uint32_t AcquisitionTimeUs(std::int64_t frames);
  // The result queue's capacity for acquisitions of timeUs: budgetUs of
  // them, 1 to 10.
  static std::uint64_t ResultQueueCapacity(double budgetUs, std::uint32_t timeUs);

 protected:
  // The acquisition configuration of one registration: the cached entry's
  // (unchanged) or one filled afresh from the preparation's outputs, which
  // then replaces the cached entry.
  std::unique_ptr<SweptAcquisitionConfig> InitAcquisitionConfig(std::uint32_t index,
                                                                 const IQControllerAcquisitionConfig& config,
                                                                 std::unique_ptr<IQMeasurementConfig> measurement,
                                                                 bool changed, std::int32_t requiredLength,
                                                                 std::int32_t preTriggerLength);

  std::atomic<bool> _cacheInvalid{false};
  std::atomic<double> _acquisitionTimeBudget{kDefaultAcquisitionTimeBudgetUs};
  std::uint32_t _lastAcquisitionTime = 0;  // us
  // One slot per point; an empty slot has no configuration yet.
  std::vector<std::unique_ptr<SweptAcquisitionConfig>> _configCache;
};

}  // namespace VYX_API
