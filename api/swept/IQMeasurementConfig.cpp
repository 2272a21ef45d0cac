/*
 * Copies the settings of one swept IQ acquisition, cloning the channel-correction filter so that
 * no two configurations share one. Clone goes through the copy constructor, and both copy
 * operations carry the base's frequency and sample rate along with the fields.
 */
#include "api/swept/IQMeasurementConfig.h"

namespace VYX_API {

// A field added to the class belongs in this list and in operator= as well; left out here, it
// would silently take its default in the copies Clone makes.
IQMeasurementConfig::IQMeasurementConfig(const IQMeasurementConfig& other)
    : MeasurementConfigBase(other),
      acquisitionFrequency(other.acquisitionFrequency),
      digitalIFFrequency(other.digitalIFFrequency),
      iqBandwidth(other.iqBandwidth),
      referenceLevel(other.referenceLevel),
      recordLength(other.recordLength),
      decimation(other.decimation),
      triggerPosition(other.triggerPosition),
      rfAttenuation(other.rfAttenuation),
      preamplifier(other.preamplifier),
      channelFilter(other.channelFilter ? other.channelFilter->Clone() : nullptr),
      alignmentTick(other.alignmentTick) {}

IQMeasurementConfig& IQMeasurementConfig::operator=(const IQMeasurementConfig& other) {
  // Self-assignment keeps the filter object in place, so pointers to it stay valid.
  if (this != &other) {
    // The filter is cloned first: a failing clone leaves this one as it was.
    std::unique_ptr<ChannelCorrectionFilterBase> filter(other.channelFilter ? other.channelFilter->Clone() : nullptr);
    MeasurementConfigBase::operator=(other);
    acquisitionFrequency = other.acquisitionFrequency;
    digitalIFFrequency = other.digitalIFFrequency;
    iqBandwidth = other.iqBandwidth;
    referenceLevel = other.referenceLevel;
    recordLength = other.recordLength;
    decimation = other.decimation;
    triggerPosition = other.triggerPosition;
    rfAttenuation = other.rfAttenuation;
    preamplifier = other.preamplifier;
    channelFilter = std::move(filter);
    alignmentTick = other.alignmentTick;
  }
  return *this;
}

IQMeasurementConfig::~IQMeasurementConfig() = default;

std::unique_ptr<MeasurementConfigBase> IQMeasurementConfig::Clone() const {
  return std::make_unique<IQMeasurementConfig>(*this);
}

}  // namespace VYX_API
