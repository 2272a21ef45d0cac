#pragma once
// The quasi-peak detector written out plainly in double precision, one
// point: the charge/discharge capacitor, two meter sections and the peak
// hold.  The oracle of the CISPR and EMC detector tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "meascore/CISPRBands.h"
#include "sigcore/infra/VecReal32.h"

namespace DSPL::QuasiPeakTest {

class Oracle {
public:
    Oracle(double acqTimeS, const QuasiPeakTimeConstants& tc)
        : m_a(std::exp(-acqTimeS / tc.charge)),
          m_d(std::exp(-acqTimeS / tc.discharge)),
          m_m(std::exp(-acqTimeS / tc.meter)) {}

    double Decay() const { return m_d; }
    double Capacitor() const { return m_cap; }

    // One acquisition's input; the peak-held meter output.
    double Step(double x) {
        if (x > m_cap) {
            m_cap = m_held = (1.0 - m_a) * x + m_a * m_cap;
            m_steps = 0;
        } else {
            m_cap = m_held * std::pow(m_d, ++m_steps);
        }
        m_meter1 = (1.0 - m_m) * m_cap + m_m * m_meter1;
        m_meter2 = (1.0 - m_m) * m_meter1 + m_m * m_meter2;
        m_peak = std::max(m_peak, m_meter2);
        return m_peak;
    }

private:
    double m_a, m_d, m_m;
    double m_cap = 0.0, m_held = 0.0, m_meter1 = 0.0, m_meter2 = 0.0, m_peak = 0.0;
    int m_steps = 0;  // acquisitions since the capacitor last charged
};

// One oracle per spectrum point.
class Spectrum {
public:
    Spectrum(int points, double acqTimeS, const QuasiPeakTimeConstants& tc)
        : m_points(static_cast<std::size_t>(points), Oracle(acqTimeS, tc)) {}

    std::vector<double> Step(const VecReal32& in) {
        std::vector<double> out;
        for (int i = 0; i < in.GetSize(); ++i) out.push_back(m_points[static_cast<std::size_t>(i)].Step(in[i]));
        return out;
    }

private:
    std::vector<Oracle> m_points;
};

inline void ExpectNear(const VecReal32& got, const std::vector<double>& want, double rel) {
    ASSERT_EQ(got.GetSize(), static_cast<int>(want.size()));
    for (int i = 0; i < got.GetSize(); ++i) {
        const double w = want[static_cast<std::size_t>(i)];
        EXPECT_NEAR(got[i], w, rel * std::fabs(w) + 1e-30) << "point " << i;
    }
}

inline VecReal32 Values(std::initializer_list<float> v) {
    VecReal32 r(static_cast<int>(v.size()));
    int i = 0;
    for (float x : v) r[i++] = x;
    return r;
}

}  // namespace DSPL::QuasiPeakTest
