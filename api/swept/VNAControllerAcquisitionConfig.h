#pragma once
// The sweep configuration of a VNA reflection sweep, as the device manager
// hands it to the VNA swept controller (StartAcquisitions copies it): the
// frequency list, the sample count of a point when the hardware gives none
// for its IF bandwidth, the settle time before the captures of a point and
// the window the captures are weighted with.
//
// VNARequest is the frequency list of the manager's VNA start; its three
// integers (sample count, settle time, window selector) complete it into
// this configuration (FromRequest).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "api/swept/VNARequest.h"

namespace VYX_API {

class VNAControllerAcquisitionConfig {
 public:
  // Window selectors.
  static constexpr std::int32_t kWindowNone = 0;
  static constexpr std::int32_t kWindowBlackmanHarris = 1;
  static constexpr std::int32_t kWindowHamming = 2;
  static constexpr std::int32_t kWindowHann = 3;

  std::vector<double> frequencies;      // Hz, one per point
  std::int32_t defaultSampleCount = 0;  // ADC samples of a capture
  std::uint16_t settleTimeUs = 0;
  std::int32_t windowSelector = kWindowNone;

  // The request's list with the three values of the manager's VNA start; a
  // settle time outside 0 to 65,535 us is held to that range.
  static VNAControllerAcquisitionConfig FromRequest(const VNARequest& request, std::int32_t sampleCount,
                                                    std::int32_t settleTimeUs, std::int32_t windowSelector) {
    VNAControllerAcquisitionConfig c;
    c.frequencies = request.frequencies;
    c.defaultSampleCount = sampleCount;
    c.settleTimeUs = static_cast<std::uint16_t>(settleTimeUs < 0 ? 0 : (settleTimeUs > 0xFFFF ? 0xFFFF : settleTimeUs));
    c.windowSelector = windowSelector;
    return c;
  }

  std::size_t PointCount() const { return frequencies.size(); }
  // index: below PointCount().
  double FrequencyAt(std::size_t index) const { return frequencies[index]; }
  // The controller's queue trace shows the sample count.
  std::uint32_t QueueTraceLength() const {
    return defaultSampleCount > 0 ? static_cast<std::uint32_t>(defaultSampleCount) : 0;
  }
  // What a stop leaves: no points, the three values 0.
  void Clear() {
    frequencies.clear();
    defaultSampleCount = 0;
    settleTimeUs = 0;
    windowSelector = kWindowNone;
  }
};

}  // namespace VYX_API
