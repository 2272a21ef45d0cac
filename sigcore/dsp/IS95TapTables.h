#pragma once
// The stored taps of the IS-95 measurement filters: one read-only table per
// filter kind and samples-per-chip ratio (2, 4, 8 or 16), with the delay the
// filter reports for it.  The tables are written by the design program in
// sigcore/dsp/design/, which documents how each one is designed.
namespace DSPL {

class IS95TapTables {
public:
    enum Kind : int { TxMeasurement = 0, TxEqMeasurement = 1, Reference = 2 };

    struct Table {
        const float* taps;  // nullptr for an unsupported ratio
        int length;         // 0 for an unsupported ratio
        float delay;        // samples
    };

    // The table of a kind for a ratio; {nullptr, 0, 0} for any ratio but 2, 4, 8, 16.
    static Table Find(Kind kind, int ratio);
};

}  // namespace DSPL
