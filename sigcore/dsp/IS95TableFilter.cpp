/*
 * Turns a pair of rates into a whole samples-per-chip ratio and loads the stored taps for it.
 * Sizing and loading share the same rounding, so both pick the same table.
 */
#include "sigcore/dsp/IS95TableFilter.h"

#include "sigcore/infra/TargetLib.h"

namespace DSPL {

IS95TableFilter::IS95TableFilter(FIRFilterTypeTag tag, IS95TapTables::Kind tableKind) : kind(tableKind) { type = tag; }

IS95TableFilter::~IS95TableFilter() = default;

int IS95TableFilter::Ratio(float samplingRate, float chipRate) {
    // The quotient in single precision, the half added in double.
    const double r = static_cast<double>(samplingRate / chipRate) + 0.5;
    // The range test also turns NaN and infinity into 0, which has no table, before the cast could
    // overflow. A quotient of 3.6 gives 4.1, hence 4.
    return (r >= 0.0 && r < 1024.0) ? static_cast<int>(r) : 0;
}

int IS95TableFilter::GetRecommendedTapSize(float samplingRate, float chipRate, float) {
    return IS95TapTables::Find(kind, Ratio(samplingRate, chipRate)).length;
}

void IS95TableFilter::SetParameters(float samplingRate, float chipRate, float, int) {
    SetParameters(Ratio(samplingRate, chipRate));
}

void IS95TableFilter::SetParameters(int ratio) {
    const IS95TapTables::Table table = IS95TapTables::Find(kind, ratio);
    // Leaves before any member is written, so taps, delay and ratio stay consistent.
    if (!table.taps) return;
    taps.Resize(table.length);
    TargetLib::Copy_32f(table.taps, taps.DataPtr(), table.length);
    tapCount = table.length;
    delay = table.delay;
    oversamplingRatio = ratio;
}

}  // namespace DSPL
