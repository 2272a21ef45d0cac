#include "sigcore/dsp/IS95TapTables.h"

namespace DSPL {

namespace {

#include "sigcore/dsp/IS95TapData.inc"

template <int N>
IS95TapTables::Table Entry(const float (&taps)[N], float delay) {
    return {taps, N, delay};
}

}  // namespace

IS95TapTables::Table IS95TapTables::Find(Kind kind, int ratio) {
    int slot;
    switch (ratio) {
        case 2: slot = 0; break;
        case 4: slot = 1; break;
        case 8: slot = 2; break;
        case 16: slot = 3; break;
        default: return {nullptr, 0, 0.0f};
    }
    // The transmit tables carry one response of 40 chips with its main tap
    // at index 20 r.  Their delay is that index, except for the 643-tap
    // table (two trailing zero taps), which reports its centre, 321, the
    // same shift that a centred Apply (tapCount / 2) takes off.  The
    // reference tables are centred.
    static const Table tables[3][4] = {
        {Entry(kTxMeasurement2, 40.0f), Entry(kTxMeasurement4, 80.0f), Entry(kTxMeasurement8, 160.0f),
         Entry(kTxMeasurement16, 321.0f)},
        {Entry(kTxEqMeasurement2, 40.0f), Entry(kTxEqMeasurement4, 80.0f), Entry(kTxEqMeasurement8, 160.0f),
         Entry(kTxEqMeasurement16, 321.0f)},
        {Entry(kReference2, 51.0f), Entry(kReference4, 103.0f), Entry(kReference8, 207.0f),
         Entry(kReference16, 414.0f)},
    };
    if (kind < TxMeasurement || kind > Reference) return {nullptr, 0, 0.0f};
    return tables[kind][slot];
}

}  // namespace DSPL
