#pragma once
// One block of IQ samples of a swept IQ acquisition, as the IQ swept
// processor makes it and the device manager's IQ block calls hand it out in
// swept mode (the manager owns the one it holds).  Time stamps count ADC
// sample clocks (112 MHz) in the instrument's time base; the head of the
// acquisition's reference channel record is copied as the consumer made it.
#include <cstdint>

#include "api/manager/ReturnStatus.h"
#include "sigcore/infra/VecCplx32.h"

namespace VYX_API {

struct IQResult {
  // The processor step's status (the controller template's first field).
  ReturnStatus status = noError;
  // OR of the acquisition's footer status flags.
  std::uint16_t statusFlags = 0;
  double centerFrequency = 0.0;       // Hz
  double acquisitionFrequency = 0.0;  // Hz
  double iqBandwidth = 0.0;           // Hz

  // From the channel record of key 0.
  std::uint16_t channelStatusFlags = 0;
  std::uint64_t timestamp = 0;
  std::uint32_t firstFrameId = 0;
  std::uint16_t triggerIndex = 0;  // ADC samples from the first stored sample
  std::uint16_t secondTriggerIndex = 0;
  std::uint16_t ppsIndex = 0;

  // Trigger time stamp less the trigger sample's distance in ADC samples.
  std::uint64_t firstSampleTimestamp = 0;
  // IQ samples before the trigger: the record's trigger-position share.
  std::uint64_t triggerSample = 0;
  std::uint64_t triggerTimestamp = 0;
  // The IQ block's acquisition-status word (IQAcqStatusFromFooterFlags of
  // the channel status flags).
  std::uint32_t acquisitionStatus = 0;
  DSPL::VecCplx32 samples;

  // The frequency the controller's log names the result by (Hz).
  double Frequency() const { return centerFrequency; }
};

}  // namespace VYX_API
