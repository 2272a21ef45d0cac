#pragma once
// The point list of a swept IQ acquisition as the device manager hands it to
// the IQ swept controller (StartAcquisitions copies it): per point a centre
// frequency and an IQ bandwidth, the record length and the trigger mode.
// The manager's interface names the same record SweptIQAcquisitionList (its
// swept-IQ start takes one); IQControllerAcquisitionConfig is the name the
// controller template knows it by.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace VYX_API {

class SweptIQAcquisitionList {
 public:
  // Trigger modes: no acquisition waits for a trigger, only the one at
  // point 0, every one.
  static constexpr std::uint32_t kTriggerNone = 0;
  static constexpr std::uint32_t kTriggerFirstPoint = 1;
  static constexpr std::uint32_t kTriggerEveryPoint = 2;

  std::vector<double> centerFrequencies;  // Hz, one per point
  std::vector<double> iqBandwidths;       // Hz, one per point
  std::uint32_t recordLength = 0;         // IQ samples; 0 keeps what the processing gives
  std::uint32_t triggerMode = kTriggerNone;

  // The points that have both a frequency and a bandwidth.
  std::size_t PointCount() const { return std::min(centerFrequencies.size(), iqBandwidths.size()); }
  // index: below PointCount().
  double FrequencyAt(std::size_t index) const { return centerFrequencies[index]; }
  double BandwidthAt(std::size_t index) const { return iqBandwidths[index]; }
  std::uint32_t QueueTraceLength() const { return recordLength; }
  // What a stop leaves: no points, record length 0.
  void Clear() {
    centerFrequencies.clear();
    iqBandwidths.clear();
    recordLength = 0;
  }
};

using IQControllerAcquisitionConfig = SweptIQAcquisitionList;

}  // namespace VYX_API
