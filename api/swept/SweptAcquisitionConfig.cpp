/*
 * Gives the configuration value semantics although it owns a measurement configuration through a
 * pointer.
 */
#include "api/swept/SweptAcquisitionConfig.h"

namespace VYX_API {

SweptAcquisitionConfig::SweptAcquisitionConfig(const SweptAcquisitionConfig& other)
    : acquisitionId(other.acquisitionId),
      measurementConfig(other.measurementConfig ? other.measurementConfig->Clone() : nullptr),
      initialOffset(other.initialOffset),
      sampleCount(other.sampleCount),
      preTriggerSamples(other.preTriggerSamples),
      gainScaling(other.gainScaling),
      channelKey(other.channelKey),
      triggerFlag(other.triggerFlag) {}

SweptAcquisitionConfig& SweptAcquisitionConfig::operator=(const SweptAcquisitionConfig& other) {
  if (this != &other) {
    // Everything that can fail happens while building the copy; the move after it is noexcept, so
    // a throwing Clone leaves this object unchanged.
    SweptAcquisitionConfig copy(other);
    *this = std::move(copy);
  }
  return *this;
}

}  // namespace VYX_API
