#pragma once
// The quasi-peak detector model of an EMI receiver, point by point over the
// spectra of successive acquisitions: a charge/discharge section (the
// capacitor charges towards a larger input with the charge time constant and
// decays from the value it held with the discharge time constant), two
// critically damped meter sections behind it, and a peak hold of the meter
// output since the initialisation.  Each spectrum point is an independent
// detector; one Step advances all of them by one acquisition.
//
// Callers: CISPRDetector and EMCDetector (the EMC detector also saves and
// restores the state per segment to carry it from sweep to sweep).
//
// Set-up: Init computes the section coefficients for an acquisition time and
// a band's time constants and zeroes the state; Step then runs in single
// precision with no allocation.
#include "meascore/CISPRBands.h"
#include "meascore/MeasCoreExport.h"
#include "sigcore/infra/VecReal32.h"

namespace DSPL {

class MEASCORE_EXPORT QuasiPeak {
public:
    // A first-order section y = b0 x + b1 x1 - a1 y1 (a0 = 1) with x1 and y1
    // the previous input and output.
    struct Section {
        float b0 = 0.0f;
        float b1 = 0.0f;
        float a0 = 1.0f;
        float a1 = 0.0f;
    };

    // The per-point state vectors, by role.
    enum StateVector : int {
        ChargeIn,       // previous input and output of the charge section
        ChargeOut,
        DischargeIn,    // previous input and output of the discharge section
        DischargeOut,
        Meter1In,       // previous input and output of the first meter section
        Meter1Out,
        Meter2In,       // ... and of the second
        Meter2Out,
        Capacitor,      // capacitor voltage
        Held,           // the charge output at the last charging point
        DetectorOut,    // charge/discharge output
        FirstMeterOut,  // first meter output
        PeakHold,       // highest meter output since the initialisation
        LastMeterOut,   // last meter output
        STATE_VECTORS
    };
    struct State {
        VecReal32 v[STATE_VECTORS];
        int GetSize() const { return v[0].GetSize(); }
    };

    // Charge (and meter) section for acquisitions of acqTimeS and the time
    // constant tauS (s): a = e^(-T/tau), b0 = 1 - a, b1 = 0, a1 = -a.
    static Section ChargeCoef(double acqTimeS, double tauS);
    // Discharge section: d = e^(-T/tau), b0 = d, b1 = -d, a1 = -d, so that
    // the capacitor decays by d per acquisition from the held value.
    static Section DischargeCoef(double acqTimeS, double tauS);
    // One output of a section, in single precision.
    static float DoIIR(const Section& s, float x, float x1, float y1) { return s.b0 * x + s.b1 * x1 - s.a1 * y1; }

    // The coefficients for acquisitions of acqTimeS with the band's time
    // constants; the state sized to points and zeroed.
    void Init(double acqTimeS, const QuasiPeakTimeConstants& tc, int points);
    // One acquisition: in holds one value per point (as many as Init gave,
    // else DSPLException 10002); out (resized) is the peak-held meter output.
    void Step(VecReal32& out, const VecReal32& in);

    // The points of the state (0 before Init).
    int GetSize() const { return m_state.GetSize(); }
    const State& GetState() const { return m_state; }
    const Section& GetChargeSection() const { return m_charge; }
    const Section& GetDischargeSection() const { return m_discharge; }
    const Section& GetMeterSection() const { return m_meter; }
    // Copies of the state vectors, out to a store or back from it (the
    // coefficients stay).
    void SaveState(State& to) const;
    void RestoreState(const State& from);

private:
    Section m_charge;
    Section m_discharge;
    Section m_meter;
    State m_state;
};

}  // namespace DSPL
