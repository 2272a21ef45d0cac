#include "devices/common/ChannelCorrectionFilter.h"

#include <algorithm>
#include <cassert>

#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "sigcore/dsp/SFIRFilter.h"
#include "sigcore/math/MathUtils.h"

namespace VYX_API {

ChannelCorrectionFilter::ChannelCorrectionFilter(bool enabled, int delay, float gain, const DSPL::VecCplx32& taps)
    : m_enabled(enabled), m_delay(delay), m_gain(gain), m_taps(taps) {
  LogIfEmpty();
}

ChannelCorrectionFilter::ChannelCorrectionFilter(bool enabled, int delay, float gain)
    : m_enabled(enabled), m_delay(delay), m_gain(gain) {
  LogIfEmpty();
}

ChannelCorrectionFilter::ChannelCorrectionFilter(const ChannelCorrectionFilter& other)
    : ChannelCorrectionFilterBase(), m_enabled(other.m_enabled), m_delay(other.m_delay), m_gain(other.m_gain) {
  if (other.m_taps.GetSize() > 0) m_taps = other.m_taps;
}

ChannelCorrectionFilter::~ChannelCorrectionFilter() = default;

void ChannelCorrectionFilter::LogIfEmpty() const {
  if (m_enabled && m_taps.GetSize() == 0 && GLOGGER().isSetCurrentLogMask(LOG_ERROR)) {
    GLOGGER().logMessage(LOG_ERROR, "%s", kEmptyTapsLine);
  }
}

ChannelCorrectionFilterBase* ChannelCorrectionFilter::Clone() {
  return new ChannelCorrectionFilter(*this);
}

void ChannelCorrectionFilter::ApplyGain(DSPL::VecCplx32& out) const {
  // Compared in double precision, so that a NaN gain counts as different.
  if (static_cast<double>(m_gain) != 1.0) out *= m_gain;
}

int ChannelCorrectionFilter::Apply(DSPL::VecCplx32& out, const DSPL::VecCplx32& in,
                                   std::unique_ptr<DSPL::SFIRFilter>& state) {
  assert(m_delay >= 0);
  const int ntaps = m_taps.GetSize();
  const bool bypass = !m_enabled || ntaps == 0 || GLOGGER().isSetCurrentOptionMask(OPT_BYPASS_CHANNEL_CORR);
  if (bypass) {
    // An enabled filter without taps has nothing to filter with: the samples
    // pass as if it were disabled rather than through an empty filter.
    if (m_enabled && ntaps == 0 && !m_applyWithoutTapsLogged) {
      m_applyWithoutTapsLogged = true;
      if (GLOGGER().isSetCurrentLogMask(LOG_ERROR)) GLOGGER().logMessage(LOG_ERROR, "%s", kApplyWithoutTapsLine);
    }
    DSPL::MathUtils::Copy(out, in, std::max(m_delay, 0));
    ApplyGain(out);
    return 0;
  }

  if (state) {
    state->ReplaceTaps(m_taps);
  } else {
    // The equaliser's hundreds of taps filter whole blocks faster by fast
    // convolution than in the direct form.
    state = std::make_unique<DSPL::SFIRFilter>();
    state->EnableFastConvolution();
    state->SetTaps(m_taps);
  }
  state->Apply(out, in, false);

  // The FIR group delay and delay samples at each end are dropped.  A delay
  // shorter than the group delay would ask for samples past the end of the
  // block; the window then stops at the block's end.
  const int n = out.GetSize();
  const int start = std::min((ntaps - 1) / 2 + m_delay, n);
  const int count = std::max(0, std::min(n - 2 * m_delay, n - start));
  if (count == 0) {
    out.Resize(0);
  } else {
    out.Truncate(start, count);
  }
  ApplyGain(out);
  return 0;
}

}  // namespace VYX_API
