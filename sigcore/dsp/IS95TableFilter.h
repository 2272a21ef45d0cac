#pragma once
// Common part of the IS-95 measurement filters, whose taps are stored tables
// for 2, 4, 8 and 16 samples per chip (IS95TapTables).  SetParameters
// selects the table of a ratio; any other ratio changes nothing, and the
// tap count recommendation is the table length, 0 for other ratios.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/FIRBaseFilter.h"
#include "sigcore/dsp/IS95TapTables.h"

namespace DSPL {

class SIGCORE_EXPORT IS95TableFilter : public FIRBaseFilter {
public:
    IS95TableFilter(const IS95TableFilter&) = default;
    IS95TableFilter& operator=(const IS95TableFilter&) = default;
    ~IS95TableFilter() override;

    // The table length for the ratio round(fs / chipRate); 0 when there is none.
    int GetRecommendedTapSize(float samplingRate, float chipRate, float ignored) override;
    // SetParameters(round(fs / chipRate)); the last two arguments are ignored.
    void SetParameters(float samplingRate, float chipRate, float ignored, int ignoredTaps) override;
    // Selects the table of ratio 2, 4, 8 or 16 samples per chip: taps, tap
    // count, delay and ratio.  Other ratios keep the filter as it was.
    void SetParameters(int ratio);
    int GetOversamplingRatio() const { return oversamplingRatio; }

protected:
    IS95TableFilter(FIRFilterTypeTag tag, IS95TapTables::Kind kind);

private:
    // fs / chipRate rounded half up; 0 when it is not a representable ratio.
    static int Ratio(float samplingRate, float chipRate);

    IS95TapTables::Kind kind;
    int oversamplingRatio = 0;
};

}  // namespace DSPL
