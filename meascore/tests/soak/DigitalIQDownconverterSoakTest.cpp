// A stream longer than 2^31 samples through the digital IQ downconverter
// without a flush: the stream positions must not wrap.  A constant input
// comes out as a tone whose consecutive outputs turn by the same angle and
// keep one magnitude; a wrapped oscillator index would jump the phase.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>

#include "meascore/DigitalIQDownconverter.h"

namespace DSPL {

TEST(DigitalIQDownconverterSoak, StreamBeyondTwoToTheThirtyOneSamples) {
    const double fs = 100.0;
    const double fc = 0.5;
    DigitalIQDownconverter dc;
    double rate = 0.0;
    int required = 0;
    double preCharge = 0.0;
    dc.SetParameters(rate, required, preCharge, fc, fs, 10.0, 1000, false);
    ASSERT_DOUBLE_EQ(rate, 12.5);  // D = 8
    const std::complex<double> turn = std::polar(1.0, -2.0 * std::numbers::pi * fc / rate);

    const int block = 1 << 22;
    VecReal32 ones;
    ones.Set(1.0f, block);
    const std::int64_t total = (std::int64_t{1} << 31) + 4 * block;
    VecCplx32 out;
    std::complex<double> previous;
    double magnitude = 0.0;
    std::int64_t outputs = 0;
    for (std::int64_t fed = 0; fed < total; fed += block) {
        ASSERT_EQ(dc.Apply(out, ones), 0);
        ASSERT_GT(out.GetSize(), 0);
        for (int k = 0; k < out.GetSize(); ++k) {
            const std::complex<double> y(out[k].re, out[k].im);
            if (outputs == 0) {
                magnitude = std::abs(y);
                ASSERT_NEAR(magnitude, 2.0, 0.01);  // unit DC at 0.5 Hz: the passband gain of 2
            } else if (k < 4 || k >= out.GetSize() - 4) {
                ASSERT_NEAR(std::abs(y), magnitude, 1e-5) << "output " << outputs;
                ASSERT_NEAR(std::arg(y / (previous * turn)), 0.0, 1e-5) << "output " << outputs;
            }
            previous = y;
            ++outputs;
        }
    }
    EXPECT_EQ(outputs, 1 + (total - 161) / 8);
}

}  // namespace DSPL
