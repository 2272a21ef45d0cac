#pragma once
// The channel-correction filter that a channel correction hands to a data
// consumer: an equalising FIR filter with complex taps, a sample delay and a
// scalar gain. The consumer owns the object and calls Apply on every block of
// down-converted samples; the FIR state (delay line) belongs to the caller.

#include <memory>

#include "devices/common/DsplForward.h"

namespace VYX_API {

class ChannelCorrectionFilterBase {
 public:
  static constexpr int kSlotCount = 6;

  /* 0 */ virtual ~ChannelCorrectionFilterBase();
  // A new heap copy of the filter, owned by the caller.
  /* 1 */ virtual ChannelCorrectionFilterBase* Clone() = 0;
  // state: the caller's FIR state holder, empty before the first call. Always 0.
  /* 2 */ virtual int Apply(DSPL::VecCplx32& out, const DSPL::VecCplx32& in,
                            std::unique_ptr<DSPL::SFIRFilter>& state) = 0;
  /* 3 */ virtual bool IsEnabled() = 0;
  /* 4 */ virtual int GetTotalDelay() = 0;  // two times the delay
  /* 5 */ virtual int GetDelay() = 0;       // samples
};

}  // namespace VYX_API
