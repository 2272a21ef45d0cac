/*
 * Provides the do-nothing defaults behind the channel-correction interface, so a concrete
 * correction overrides just the settings and outputs it handles. Setters discard their arguments,
 * getters answer false or zero, and the operations that produce data return errorNotSupported. No
 * state is kept, so call order has no effect on these bodies.
 */
#include "devices/common/ChannelCorrectionBase.h"

#include "devices/common/ChannelCorrectionFilterBase.h"

namespace VYX_API {

ChannelCorrectionBase::~ChannelCorrectionBase() = default;

// The three vectors keep whatever they held before the call, so the status decides whether their
// contents mean anything.
ReturnStatus ChannelCorrectionBase::GetEqualizationData(DSPL::VecReal32& freq, DSPL::VecReal32& ampl,
                                                        DSPL::VecReal32& phaseDeg) {
  return errorNotSupported;
}

void ChannelCorrectionBase::SetSampleRateAndBandwidth(double sampleRate, double bandwidth) {}

// Zero means that no filter is described, and GetFilterDelay answers zero to match.
int ChannelCorrectionBase::GetFilterLength() { return 0; }

int ChannelCorrectionBase::GetFilterDelay() { return 0; }

void ChannelCorrectionBase::SetIFOffsetFreq(double hz) {}

void ChannelCorrectionBase::ReservedNoOp(int value) {}

void ChannelCorrectionBase::SetPathIndex(std::uint8_t index) {}

void ChannelCorrectionBase::SetCenterFreq(double hz) {}

void ChannelCorrectionBase::SetPreampSetting(int setting) {}

// The pointer is neither stored nor deleted, so ownership stays with the caller.
void ChannelCorrectionBase::SetIFNormCorrection(IFNormCorrectionBase* correction) {}

bool ChannelCorrectionBase::GetPhaseCorrectionEnable() { return false; }

// The request is not remembered: after passing true, the base GetPhaseCorrectionEnable still
// returns false. The other enable pairs below behave alike.
void ChannelCorrectionBase::SetPhaseCorrectionEnable(bool on) {}

void ChannelCorrectionBase::SetMeasurementParams(double start, double spacing, int count, std::uint8_t flag,
                                                 int preampSetting) {}

bool ChannelCorrectionBase::GetCorrectionEnable() { return false; }

void ChannelCorrectionBase::SetCorrectionEnable(bool on) {}

bool ChannelCorrectionBase::GetFlatnessCorrectionEnable() { return false; }

void ChannelCorrectionBase::SetFlatnessCorrectionEnable(bool on) {}

bool ChannelCorrectionBase::GetLevelCorrectionEnable() { return false; }

void ChannelCorrectionBase::SetLevelCorrectionEnable(bool on) {}

bool ChannelCorrectionBase::GetHDRMode() { return false; }

void ChannelCorrectionBase::SetHDRMode(bool on) {}

bool ChannelCorrectionBase::GetHDREnable() { return false; }

void ChannelCorrectionBase::SetHDREnable(bool on) {}

void ChannelCorrectionBase::SetHDRNormCorrection(HDRNormCorrectionBase* correction) {}

void ChannelCorrectionBase::SetIFFreqRange(double low, double high) {}

double ChannelCorrectionBase::GetIFCenterFreq() { return 0.0; }

void ChannelCorrectionBase::SetRFFreqRange(double low, double high) {}

void ChannelCorrectionBase::ReservedNoOp2() {}

ReturnStatus ChannelCorrectionBase::GetLumoTraceCorrection(DSPL::VecReal64& out) { return errorNotSupported; }

// This is not a pass-through: in is not copied to out, so on errorNotSupported the caller must go
// on with its own input samples.
ReturnStatus ChannelCorrectionBase::ApplyToIQ(DSPL::VecCplx32& out, const DSPL::VecCplx32& in) {
  return errorNotSupported;
}

void ChannelCorrectionBase::InvalidateExternal() {}

}  // namespace VYX_API
