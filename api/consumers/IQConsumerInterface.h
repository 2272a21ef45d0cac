#pragma once
// ADC capture access handed to the calibration engine and the self tests of
// the device libraries (implemented by the IQ block consumer). The bodies here
// answer 9901 "Command is not supported by this instrument.".

#include <cstdint>

#include "api/consumers/ConsumerAcqInfo.h"
#include "api/manager/ReturnStatus.h"
#include "devices/common/DsplForward.h"

namespace VYX_API {

class IQConsumerInterface {
 public:
  static constexpr int kSlotCount = 5;

  IQConsumerInterface() = default;
  IQConsumerInterface(const IQConsumerInterface&) = delete;
  IQConsumerInterface& operator=(const IQConsumerInterface&) = delete;

  /* 0 */ virtual ~IQConsumerInterface() = default;
  /* 1 */ virtual ReturnStatus ReservedSlot1() { return errorNotSupported; }
  /* 2 */ virtual ReturnStatus GetAcqInfo(ConsumerAcqInfo* out) { return errorNotSupported; }
  // The power in dBm of an ADC capture (mean removed, 50 ohm).
  /* 3 */ virtual ReturnStatus GetADCPower(double* dBm, const DSPL::VecReal32& samples) { return errorNotSupported; }
  // count raw samples of the last block times scale into out (sized by the
  // caller); timestamp, when given, receives the first frame's time stamp.
  /* 4 */ virtual ReturnStatus GetADCSamples(DSPL::VecReal32& out, std::int32_t count, float scale,
                                             std::uint64_t* timestamp) {
    return errorNotSupported;
  }
};

}  // namespace VYX_API
