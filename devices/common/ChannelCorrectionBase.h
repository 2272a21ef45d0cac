/*
 * Declares an abstract, stateless base that lets callers configure a correction and collect its
 * result without knowing the concrete class. Settings go in through the setters, and results come
 * back as a filter object from GetChannel, as samples from ApplyToIQ, or as vectors. Four
 * operations are pure, namely SetCorrectionTable, Invalidate, SetExternalGainDb and GetChannel, so
 * each concrete correction must supply them; the others have defaults.
 */
#pragma once
// The channel-correction interface through which the interface library and
// the calibration engine drive a channel correction: tuning and acquisition
// settings in, filter length and delay out, and the correction as a filter
// object, corrected samples, a Lumo power-correction trace or an equalisation
// table. 36 slots (comments) shared with both device libraries.

#include <cstdint>
#include <memory>

#include "api/manager/ReturnStatus.h"
#include "devices/common/DsplForward.h"

namespace VYX_API {

// Forward declarations are enough here because these types appear just behind pointers, references
// and smart-pointer parameters. Code that destroys the unique_ptr filled by GetChannel needs the
// full definition of ChannelCorrectionFilterBase.
class ChannelCorrectionFilterBase;
class ExternalCorrectionBase;
class HDRNormCorrectionBase;
class IFNormCorrectionBase;

// Declaration order fixes the virtual slots, so inserting, removing or moving a virtual shifts
// every later one and breaks libraries built against the old order.
class ChannelCorrectionBase {
 public:
  // Counts the destructor as slot 0, so the last slot is 35.
  static constexpr int kSlotCount = 36;

  // Must be spelled out, because declaring the copy constructor below suppresses the implicit
  // default constructor.
  ChannelCorrectionBase() = default;
  // Deleting the copy operations also leaves the class without implicit moves, so corrections are
  // handled by pointer or reference.
  ChannelCorrectionBase(const ChannelCorrectionBase&) = delete;
  ChannelCorrectionBase& operator=(const ChannelCorrectionBase&) = delete;

  /*  0 */ virtual ~ChannelCorrectionBase();
  // phaseDeg: degrees.
  /*  1 */ virtual ReturnStatus GetEqualizationData(DSPL::VecReal32& freq, DSPL::VecReal32& ampl,
                                                    DSPL::VecReal32& phaseDeg);
  /*  2 */ virtual void SetSampleRateAndBandwidth(double sampleRate, double bandwidth);
  /*  3 */ virtual int GetFilterLength();
  /*  4 */ virtual int GetFilterDelay();
  /*  5 */ virtual void SetIFOffsetFreq(double hz);
  /*  6 */ virtual void ReservedNoOp(int value);
  /*  7 */ virtual void SetPathIndex(std::uint8_t index);
  /*  8 */ virtual void SetCenterFreq(double hz);
  /*  9 */ virtual void SetPreampSetting(int setting);
  /* 10 */ virtual void SetIFNormCorrection(IFNormCorrectionBase* correction);
  /* 11 */ virtual bool GetPhaseCorrectionEnable();
  /* 12 */ virtual void SetPhaseCorrectionEnable(bool on);
  /* 13 */ virtual void SetMeasurementParams(double start, double spacing, int count, std::uint8_t flag,
                                             int preampSetting);
  /* 14 */ virtual bool GetCorrectionEnable();
  /* 15 */ virtual void SetCorrectionEnable(bool on);
  /* 16 */ virtual bool GetFlatnessCorrectionEnable();
  /* 17 */ virtual void SetFlatnessCorrectionEnable(bool on);
  /* 18 */ virtual bool GetLevelCorrectionEnable();
  /* 19 */ virtual void SetLevelCorrectionEnable(bool on);
  /* 20 */ virtual bool GetHDRMode();
  /* 21 */ virtual void SetHDRMode(bool on);
  /* 22 */ virtual bool GetHDREnable();
  /* 23 */ virtual void SetHDREnable(bool on);
  /* 24 */ virtual void SetHDRNormCorrection(HDRNormCorrectionBase* correction);
  /* 25 */ virtual void SetCorrectionTable(std::shared_ptr<ExternalCorrectionBase> table) = 0;
  /* 26 */ virtual void Invalidate() = 0;
  /* 27 */ virtual void SetExternalGainDb(double gainDb) = 0;
  /* 28 */ virtual void SetIFFreqRange(double low, double high);
  /* 29 */ virtual double GetIFCenterFreq();
  /* 30 */ virtual void SetRFFreqRange(double low, double high);
  /* 31 */ virtual void ReservedNoOp2();
  /* 32 */ virtual ReturnStatus GetLumoTraceCorrection(DSPL::VecReal64& out);
  /* 33 */ virtual ReturnStatus ApplyToIQ(DSPL::VecCplx32& out, const DSPL::VecCplx32& in);
  /* 34 */ virtual ReturnStatus GetChannel(std::unique_ptr<ChannelCorrectionFilterBase>& out) = 0;
  /* 35 */ virtual void InvalidateExternal();
};

}  // namespace VYX_API
