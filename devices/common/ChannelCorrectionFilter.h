#pragma once
// The one channel-correction filter of both device families: complex FIR
// taps (centred, the impulse peak at index (ntaps - 1) / 2), a delay and a
// level gain.  Immutable after construction.
//
// The FIR state is the caller's: a unique pointer that starts empty and is
// passed to every Apply.  The first Apply builds the SFIRFilter in it; later
// calls give the held filter this filter's taps and keep its history (the
// latest inputs), so consecutive blocks of one acquisition are filtered as
// one signal even when another filter object is applied in between.  A
// consumer that starts a new acquisition hands Apply a fresh (empty) holder.

#include <memory>

#include "devices/common/ChannelCorrectionFilterBase.h"
#include "sigcore/infra/VecCplx32.h"

namespace VYX_API {

class ChannelCorrectionFilter : public ChannelCorrectionFilterBase {
 public:
  static constexpr const char* kEmptyTapsLine =
      "ChannelCorrectionFilter::ChannelCorrectionFilter() : Empty channel correction filter, unable to perform "
      "channel correction!";
  static constexpr const char* kApplyWithoutTapsLine =
      "ChannelCorrectionFilter::Apply() : Empty channel correction filter, samples passed on uncorrected";

  ChannelCorrectionFilter(bool enabled, int delay, float gain, const DSPL::VecCplx32& taps);
  ChannelCorrectionFilter(bool enabled, int delay, float gain);
  // Copies enabled, delay and gain; the taps only when the source has any.
  ChannelCorrectionFilter(const ChannelCorrectionFilter& other);
  ChannelCorrectionFilter& operator=(const ChannelCorrectionFilter&) = delete;
  ~ChannelCorrectionFilter() override;

  ChannelCorrectionFilterBase* Clone() override;
  // out: in from index delay on, filtered when enabled (the FIR group delay
  // removed and delay samples dropped at each end), times the gain unless it
  // is exactly 1.0.  Bypassed (delay and gain only) when disabled, when the
  // option OPT_BYPASS_CHANNEL_CORR is set or when there are no taps.
  int Apply(DSPL::VecCplx32& out, const DSPL::VecCplx32& in, std::unique_ptr<DSPL::SFIRFilter>& state) override;
  bool IsEnabled() override { return m_enabled; }
  int GetTotalDelay() override { return 2 * m_delay; }
  int GetDelay() override { return m_delay; }

  const DSPL::VecCplx32& GetTaps() const { return m_taps; }
  float GetGain() const { return m_gain; }

 private:
  void LogIfEmpty() const;
  void ApplyGain(DSPL::VecCplx32& out) const;

  bool m_enabled;
  int m_delay;
  float m_gain;
  DSPL::VecCplx32 m_taps;
  bool m_applyWithoutTapsLogged = false;
};

}  // namespace VYX_API
