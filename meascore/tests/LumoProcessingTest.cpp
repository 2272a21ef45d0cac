// The Lumo engine: set-up arithmetic, refused arguments, the transform bank,
// power, traces, hit bitmap, decay and the frames handed to the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <functional>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

#include "meascore/LumoProcessing.h"
#include "meascore/tests/LumoTestSupport.h"
#include "sigcore/dsp/Detector.h"
#include "sigcore/dsp/KaiserWindow.h"
#include "sigcore/math/UnitConversion.h"

namespace DSPL::LumoTest {

namespace {

// The Kaiser window's RBW factor as the engine holds it (single precision).
const double K = static_cast<double>(KaiserWindow::STANDARD_RBW_SCALING);

// The power spectrum of the last block: trace 0 as Max in frames of one FFT
// with decimation 1 holds exactly that block's power.
VecReal32 LastPower(LumoProcessing& lumo) {
    VecReal32 p;
    EXPECT_TRUE(lumo.GetSpectrumTrace(0, p));
    return p;
}

// An engine on the worked example's grid whose frames hold one FFT.
void ConfigureOneFftFrames(LumoProcessing& lumo, Params p = {}) {
    Limits l;
    l.framesPerSec = FPS_ONE_FFT;
    Init(lumo, l);
    SetAndConfigure(lumo, p);
    ASSERT_EQ(Read(lumo).fftPerFrame, 1);
}

// The bitmap as a flat vector (row-major).
VecReal32 BitmapOf(LumoProcessing& lumo) {
    VecReal32 b;
    EXPECT_TRUE(lumo.GetSpectrumBitmap(b));
    return b;
}

// Power in watts of the windowed block x at fStart + k fStep, k < m, in
// double precision: |sum x[n] w[n] e^(-j 2 pi f n / fs)|^2 g.
std::vector<double> OraclePower(const VecReal32& x, const VecReal32& w, double fStart, double fStep, int m, double g) {
    std::vector<double> p(static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k) {
        const double f = fStart + k * fStep;
        std::complex<double> sum = 0.0;
        for (int n = 0; n < w.GetSize(); ++n)
            sum += static_cast<double>(x[n]) * static_cast<double>(w[n]) *
                   std::polar(1.0, -2.0 * std::numbers::pi * f / FS * n);
        p[static_cast<std::size_t>(k)] = std::norm(sum) * g;
    }
    return p;
}

}  // namespace

// ---- set-up arithmetic --------------------------------------------------------------------

TEST(LumoProcessing, WorkedExampleSetUp) {
    LumoProcessing lumo;
    SetAndConfigure(lumo, Params{});
    const Settings s = Read(lumo);
    EXPECT_EQ(s.numTdPts, 833);  // ceil(2.2292 / 0.3 MHz x 112 MHz)
    EXPECT_NEAR(s.actualRBW, 299724.35, 0.01);
    EXPECT_EQ(s.traceLength, 801);
    EXPECT_EQ(s.numFdPts, 801);  // decimation 1
    EXPECT_DOUBLE_EQ(s.stepFreq, 50e3);
    EXPECT_DOUBLE_EQ(s.startFreq, IF - 20e6);
    EXPECT_DOUBLE_EQ(s.stopFreq, IF + 20e6);
    EXPECT_NEAR(s.fftTimeSpan, 7.4375e-6, 1e-18);
    EXPECT_NEAR(s.fftTime, 8.5625e-6, 1e-18);
    EXPECT_EQ(s.intervalType, LumoProcessing::Gapped);
    // The point budget ceil(1634 / (801 + 833) x 1700) = 1700 caps the frame
    // below the frame-period limit of (1/24 s) / 8.5625 us = 4866.
    EXPECT_EQ(s.fftPerFrame, 1700);
    EXPECT_NEAR(s.fftPerFrame * s.fftTime, 14.55625e-3, 1e-15);  // frame time
    EXPECT_FLOAT_EQ(s.decayFactor, 0.95f);
    EXPECT_EQ(s.bitmapWidth, 801);
    EXPECT_EQ(s.bitmapHeight, 201);
    EXPECT_TRUE(s.enableSpectrum);
    EXPECT_FALSE(s.enableSpectrogram);
    EXPECT_EQ(lumo.numFdPts, 801);

    int numTdPts = 0, fftPerFrame = 0;
    float decay = 0;
    double rbw = 0;
    lumo.GetSettings(numTdPts, fftPerFrame, decay, rbw);
    EXPECT_EQ(numTdPts, 833);
    EXPECT_EQ(fftPerFrame, 1700);
    EXPECT_EQ(rbw, s.actualRBW);
}

TEST(LumoProcessing, FramePeriodLimitsTheFftCountBelowTheBudget) {
    // 100 frames per second leave (1/100) / 8.5625 us = 1167.9 FFTs a frame.
    LumoProcessing lumo;
    Limits l;
    l.framesPerSec = 100;
    Init(lumo, l);
    SetAndConfigure(lumo, Params{});
    EXPECT_EQ(Read(lumo).fftPerFrame, 1167);
}

struct GridCase {
    const char* name;
    double rbw;
    double fspan;
    int bitmapWidth;
    int tracePtsPerPixel;
    int numTdPts;
    int decimation;
    int maxNumSamples = 249700;
};

TEST(LumoProcessing, TransformLengthAndGrid) {
    const double bin833 = FS / 833;  // bin spacing of the worked example's length
    const GridCase cases[] = {
        {"worked example", 0.3e6, SPAN, 801, 1, 833, 1},
        // A length of 1 (RBW 300 MHz) is raised to the minimum 2.
        {"shortest transform", 300e6, SPAN, 801, 1, 2, 1},
        // 499,341 points would be needed for 500 Hz: the maximum (4,096
        // here, so that the test plans a small transform).  27.3 kHz bins,
        // 1.83 per trace point: decimation 3.
        {"longest transform", 500.0, SPAN, 801, 1, 4096, 3, 4096},
        // Exactly two bins per trace point: decimation 2 becomes 3.
        {"even decimation made odd", 0.3e6, 2.0 * 100 * bin833, 100, 1, 833, 3},
        {"three bins per trace point", 0.3e6, 2.5 * 100 * bin833, 100, 1, 833, 3},
        {"below one bin per trace point", 0.3e6, 0.5 * 100 * bin833, 100, 1, 833, 1},
        {"thirteen trace points per column", 0.3e6, SPAN, 61, 13, 833, 1},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        LumoProcessing lumo;
        Limits l;
        l.maxNumSamples = c.maxNumSamples;
        Init(lumo, l);
        Params p;
        p.rbw = c.rbw;
        p.fspan = c.fspan;
        p.bitmapWidth = c.bitmapWidth;
        p.tracePtsPerPixel = c.tracePtsPerPixel;
        SetAndConfigure(lumo, p);
        const Settings s = Read(lumo);
        EXPECT_EQ(s.numTdPts, c.numTdPts);
        EXPECT_DOUBLE_EQ(s.actualRBW, K / c.numTdPts * FS);
        EXPECT_EQ(s.traceLength, c.bitmapWidth * c.tracePtsPerPixel);
        EXPECT_EQ(s.numFdPts, s.traceLength * c.decimation);
        EXPECT_DOUBLE_EQ(s.stepFreq, c.fspan / (s.numFdPts - 1));
        EXPECT_DOUBLE_EQ(s.startFreq, IF - c.fspan / 2);
        EXPECT_NEAR(s.stopFreq, IF + c.fspan / 2, 1e-6);
    }
}

TEST(LumoProcessing, ContiguousWhenTheMinimumSignalDurationIsShort) {
    // 1 us of minimum signal duration: the interval is the FFT time span.
    LumoProcessing lumo;
    Limits l;
    l.minSignalDuration = 1e-6;
    Init(lumo, l);
    SetAndConfigure(lumo, Params{});
    const Settings s = Read(lumo);
    EXPECT_EQ(s.intervalType, LumoProcessing::Contiguous);
    EXPECT_DOUBLE_EQ(s.fftTime, s.fftTimeSpan);
}

TEST(LumoProcessing, AutoRbwLengthBoundsTheInterval) {
    // An auto RBW of 3 MHz (84 points, 0.75 us) with the worked example's
    // 833 points: the interval is 16 us less the auto length's span, above
    // both the block length and 16 us less the block length.
    LumoProcessing lumo;
    Limits l;
    l.autoRBW = 3e6;
    Init(lumo, l);
    SetAndConfigure(lumo, Params{});
    const Settings s = Read(lumo);
    EXPECT_EQ(s.numTdPts, 833);
    EXPECT_NEAR(s.fftTime, 16e-6 - 84 / FS, 1e-18);
    EXPECT_EQ(s.intervalType, LumoProcessing::Gapped);
}

TEST(LumoProcessing, FindRBWRange) {
    LumoProcessing lumo;
    double lo = 0, hi = 0;
    lumo.FindRBWRange(FS, SPAN, lo, hi);
    EXPECT_NEAR(lo, 999.88, 0.005);      // K fs / 249,700
    EXPECT_NEAR(hi, 124.84e6, 0.005e6);  // K 2.8 span / 2
    EXPECT_DOUBLE_EQ(lo, K * FS / 249700);
    EXPECT_DOUBLE_EQ(hi, K * 2.8 * SPAN / 2);
    // It follows the limits of Initialize.
    Limits l;
    l.minNumSamples = 16;
    l.maxNumSamples = 65536;
    Init(lumo, l);
    lumo.FindRBWRange(56e6, 10e6, lo, hi);
    EXPECT_DOUBLE_EQ(lo, K * 56e6 / 65536);
    EXPECT_DOUBLE_EQ(hi, K * 2.8 * 10e6 / 16);
}

struct DecayCase {
    const char* name;
    bool infinite;
    double decayTimeSec;
    int framesPerSec;
    float factor;
};

TEST(LumoProcessing, DecayFactor) {
    const DecayCase cases[] = {
        {"1 s at 24 frames/s", false, 1.0, 24, 0.5f},
        {"10 s at 24 frames/s", false, 10.0, 24, 0.95f},
        {"1 s at 48 frames/s", false, 1.0, 48, 0.75f},
        {"0.25 s: negative", false, 0.25, 24, -1.0f},
        {"zero persistence", false, 0.0, 24, 0.0f},
        {"negative persistence", false, -3.0, 24, 0.0f},
        {"infinite persistence", true, 0.0, 24, 1.0f},
        {"infinite wins over a time", true, 1.0, 24, 1.0f},
    };
    for (const DecayCase& c : cases) {
        SCOPED_TRACE(c.name);
        LumoProcessing lumo;
        Limits l;
        l.framesPerSec = c.framesPerSec;
        Init(lumo, l);
        Params p;
        p.infinitePersistence = c.infinite;
        p.decayTimeSec = c.decayTimeSec;
        SetAndConfigure(lumo, p);
        EXPECT_FLOAT_EQ(Read(lumo).decayFactor, c.factor);
    }
}

// ---- refused arguments ----------------------------------------------------------------------

struct RefusedCall {
    const char* message;
    std::function<void(LumoProcessing&)> call;
};

// Each refused call carries other, valid values in every other argument: if
// anything were stored before the check, the next set-up would show it.
TEST(LumoProcessing, InitializeRefusesAndStoresNothing) {
    auto init = [](int h, int mn, int mx, int fps, double msd, double arbw) {
        return [=](LumoProcessing& l) { l.Initialize(h, mn, mx, fps, msd, arbw); };
    };
    const RefusedCall cases[] = {
        {"invalid bitmap height", init(0, 4, 1000, 30, 1e-5, 1e5)},
        {"invalid bitmap height", init(0, 0, 0, 0, -1, 0)},  // the first check wins
        {"invalid minimum number of samples", init(100, 0, 1000, 30, 1e-5, 1e5)},
        {"invalid maximum number of samples", init(100, 4, 0, 30, 1e-5, 1e5)},
        {"minimum number of samples > maximum", init(100, 1001, 1000, 30, 1e-5, 1e5)},
        {"invalid frames per second", init(100, 4, 1000, 0, 1e-5, 1e5)},
        {"invalid minimum signal duration", init(100, 4, 1000, 30, -1e-9, 1e5)},
        {"invalid auto RBW value", init(100, 4, 1000, 30, 1e-5, 0.0)},
        {"invalid auto RBW value", init(100, 4, 1000, 30, 1e-5, -1.0)},
    };
    for (const RefusedCall& c : cases) {
        SCOPED_TRACE(c.message);
        LumoProcessing lumo;
        SetAndConfigure(lumo, Params{});
        const Settings before = Read(lumo);
        double lo0 = 0, hi0 = 0;
        lumo.FindRBWRange(FS, SPAN, lo0, hi0);
        ExpectRefused([&] { c.call(lumo); }, c.message);
        lumo.Configure(true, false);
        EXPECT_TRUE(Read(lumo) == before);
        double lo = 0, hi = 0;
        lumo.FindRBWRange(FS, SPAN, lo, hi);
        EXPECT_EQ(lo, lo0);
        EXPECT_EQ(hi, hi0);
    }
}

TEST(LumoProcessing, SetParametersRefusesAndStoresNothing) {
    // A valid set that differs from the worked example in every argument.
    Params other;
    other.fsamp = 56e6;
    other.fspan = 10e6;
    other.rbw = 100e3;
    other.fcenter = 14e6;
    other.bitmapWidth = 401;
    other.tracePtsPerPixel = 3;
    other.yUnit = LumoProcessing::Watt;
    other.yTop = 1.0;
    other.yBottom = 0.0;
    other.decayTimeSec = 2.0;
    auto with = [other](auto change) {
        Params p = other;
        change(p);
        return [p](LumoProcessing& l) { SetParams(l, p); };
    };
    const RefusedCall cases[] = {
        {"invalid sampling frequency", with([](Params& p) { p.fsamp = 0; })},
        {"invalid sampling frequency", with([](Params& p) { p.fsamp = -1; p.fspan = 0; p.rbw = 0; })},
        {"invalid sampling frequency", with([](Params& p) { p.fsamp = std::nan(""); })},
        {"invalid span", with([](Params& p) { p.fspan = 0; })},
        {"invalid span", with([](Params& p) { p.fspan = -10e6; p.bitmapWidth = 0; })},
        {"invalid RBW", with([](Params& p) { p.rbw = 0; })},
        {"invalid bitmap width", with([](Params& p) { p.bitmapWidth = 0; })},
        {"invalid trace points per bitmap point", with([](Params& p) { p.tracePtsPerPixel = 0; })},
        {"invalid trace points per bitmap point", with([](Params& p) { p.tracePtsPerPixel = 14; })},
        {"invalid vertical top is less than vertical bottom", with([](Params& p) { p.yBottom = 1.5; })},
        {"invalid unit type", with([](Params& p) { p.yUnit = static_cast<LumoProcessing::VerticalUnitType>(4); })},
        {"invalid unit type", with([](Params& p) { p.yUnit = static_cast<LumoProcessing::VerticalUnitType>(-1); })},
    };
    for (const RefusedCall& c : cases) {
        SCOPED_TRACE(c.message);
        LumoProcessing lumo;
        SetAndConfigure(lumo, Params{});
        const Settings before = Read(lumo);
        ExpectRefused([&] { c.call(lumo); }, c.message);
        lumo.Configure(true, false);
        EXPECT_TRUE(Read(lumo) == before);
    }
    // The short form keeps the stored centre frequency.
    LumoProcessing lumo;
    SetAndConfigure(lumo, Params{});
    lumo.SetParameters(FS, SPAN, 0.3e6, 801, 1, LumoProcessing::dBm, 20, -120, false, 10, false);
    lumo.Configure(true, false);
    EXPECT_DOUBLE_EQ(Read(lumo).startFreq, IF - SPAN / 2);
}

TEST(LumoProcessing, EdgeValuesAccepted) {
    LumoProcessing lumo;
    Params p;
    p.tracePtsPerPixel = LumoProcessing::MaxTracePtsPerPixel;
    p.bitmapWidth = 61;
    p.yTop = p.yBottom = -50.0;
    SetAndConfigure(lumo, p);
    EXPECT_EQ(Read(lumo).traceLength, 61 * 13);
    // A zero row step counts nothing and raises nothing.
    VecReal32 x = Tone(833, IF, 0.1);
    lumo.Apply(x, 1, false, 0, 0);
    const VecReal32 b = BitmapOf(lumo);
    EXPECT_EQ(b.Sum(), 0.0f);
}

TEST(LumoProcessing, OtherRefusedCalls) {
    LumoProcessing lumo;
    VecReal32 x(833);
    ExpectRefused([&] { lumo.Configure(true, false); }, "parameters not set");
    ExpectRefused([&] { lumo.Apply(x, 1, false, 0, 0); }, "engine not configured");
    ExpectRefused([&] { lumo.SetSpectrumTraceType(3, LumoProcessing::Max); }, "invalid trace index");
    ExpectRefused([&] { lumo.SetSpectrumTraceType(-1, LumoProcessing::Max); }, "invalid trace index");
    VecReal32 t;
    // The index is checked before anything else.
    ExpectRefused([&] { lumo.GetSpectrumTrace(3, t); }, "invalid trace index");
    ExpectRefused([&] { lumo.SetSignalPathGain(0.0); }, "invalid signal path gain");
    VecReal64 flat(801);
    ExpectRefused([&] { lumo.UpdateSignalPathGainFlatness(-1.0, flat); }, "invalid signal path gain");

    SetAndConfigure(lumo, Params{});
    VecReal32 shortBlock(832);
    ExpectRefused([&] { lumo.Apply(shortBlock, 1, false, 0, 0); }, "invalid number of samples");
    lumo.SetFcenter(std::nan(""));
    ExpectRefused([&] { lumo.Configure(true, false); }, "invalid centre frequency");
    // A grid of one point (one column of one point and a span below a bin).
    Params tiny;
    tiny.bitmapWidth = 1;
    tiny.fspan = 1e3;
    SetParams(lumo, tiny);
    ExpectRefused([&] { lumo.Configure(true, false); }, "invalid transform size");
    // Wider than any transform: 2^31 columns' worth of points.
    Params wide;
    wide.bitmapWidth = 1 << 28;
    wide.tracePtsPerPixel = 8;
    SetParams(lumo, wide);
    ExpectRefused([&] { lumo.Configure(true, false); }, "invalid transform size");
}

// The traces, the hit bitmap and the transform bank grow with the trace and
// the grid: the trace may not be longer than the longest transform, nor the
// grid hold more than three times its points, or a client's width of
// millions of columns or span of a terahertz would ask for gigabytes.
// Refused at Configure, nothing stored.
TEST(LumoProcessing, ATraceOrGridBeyondTheLongestTransformIsRefused) {
    struct Case {
        int maxNumSamples, width, points;
        double span;
        bool accepted;
    };
    // With 1000 points at most, the worked example's 833-point transform has
    // bins of 134.45 kHz: 40 MHz is 297.5 bins (decimation 1 on 1000
    // columns), 400 MHz 2975 bins (decimation 3: 3000 points), 404 MHz 3005
    // (decimation 5: 5000 points).
    const Case cases[] = {
        {1000, 1000, 1, SPAN, true},   {1000, 1001, 1, SPAN, false}, {1000, 76, 13, SPAN, true},
        {1000, 77, 13, SPAN, false},   {249700, 20000000, 13, SPAN, false},
        {1000, 1000, 1, 400e6, true},  {1000, 1000, 1, 404e6, false}, {249700, 801, 1, 1e12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.points) + ", span " + std::to_string(c.span));
        LumoProcessing lumo;
        Limits l;
        l.maxNumSamples = c.maxNumSamples;
        Init(lumo, l);
        SetAndConfigure(lumo, Params{});
        const Settings before = Read(lumo);
        Params p;
        p.bitmapWidth = c.width;
        p.tracePtsPerPixel = c.points;
        p.fspan = c.span;
        SetParams(lumo, p);
        if (c.accepted) {
            lumo.Configure(true, false);
            EXPECT_EQ(Read(lumo).traceLength, c.width * c.points);
            EXPECT_LE(Read(lumo).numFdPts, 3 * c.maxNumSamples);
        } else {
            ExpectRefused([&] { lumo.Configure(true, false); }, "invalid transform size");
            EXPECT_TRUE(Read(lumo) == before);
        }
    }
}

TEST(LumoProcessing, ZeroFftsPerFrameIsRefusedAtConfigure) {
    // 1000 frames a second with 10 ms of minimum signal duration: the FFT
    // interval (about 10 ms) exceeds the 1 ms frame period.
    LumoProcessing lumo;
    SetAndConfigure(lumo, Params{});
    const Settings before = Read(lumo);
    Limits l;
    l.framesPerSec = 1000;
    l.minSignalDuration = 0.01;
    Init(lumo, l);
    ExpectRefused([&] { lumo.Configure(true, false); }, "FFT interval exceeds the frame period");
    // The previous set-up stays in force and keeps working.
    EXPECT_TRUE(Read(lumo) == before);
    VecReal32 x(833);
    lumo.Apply(x, 1, false, 0, 0);
    std::int64_t frames = -1, ffts = -1;
    lumo.GetFrameInfo(frames, ffts);
    EXPECT_EQ(ffts, 1);
}

TEST(LumoProcessing, ConfigureWithBothOutputsOffChangesNothing) {
    LumoProcessing lumo;
    ConfigureOneFftFrames(lumo);
    VecReal32 x = Tone(833, IF, 0.1);
    lumo.Apply(x, 1, false, 0, 0);
    const Settings before = Read(lumo);
    Params other;
    other.rbw = 0.2e6;
    SetParams(lumo, other);
    lumo.Configure(false, false);
    Settings after = Read(lumo);
    EXPECT_FALSE(after.enableSpectrum);
    after.enableSpectrum = true;
    EXPECT_TRUE(after == before);
    std::int64_t frames = 0, ffts = 0;
    lumo.GetFrameInfo(frames, ffts);
    EXPECT_EQ(ffts, 1);
    EXPECT_EQ(frames, 1);
    // With the spectrum off there is nothing to read; on again, the bitmap is
    // reset by the new set-up.
    VecReal32 b;
    EXPECT_FALSE(lumo.GetSpectrumBitmap(b));
    lumo.Configure(true, false);
    EXPECT_FALSE(lumo.GetSpectrumBitmap(b));
    EXPECT_EQ(Read(lumo).numTdPts, 1249);  // the stored 200 kHz RBW now
}

// ---- transform bank and power ----------------------------------------------------------------

TEST(LumoProcessing, BankRunsOverSubBinOffsetsUpAndDown) {
    // The span inside the half band runs the interpolated transform; one
    // that reaches 0 Hz runs the chirp-z bank of phase ramps.  Both give the
    // block's power on the offset grid.
    struct Case {
        const char* name;
        double fcenter;
        double tone1, tone2;  // Hz from the centre
    };
    const Case cases[] = {
        {"inside the half band", IF, 1.234e6 + 17e3, -7.3e6 + 31e3},
        {"reaching 0 Hz", SPAN / 2, 1.234e6 + 17e3, -17.3e6 + 31e3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumoProcessing lumo;
        Params p;
        p.fcenter = c.fcenter;
        ConfigureOneFftFrames(lumo, p);
        const Settings s = Read(lumo);
        VecReal32 w;
        KaiserWindow(833, KaiserWindowStandard).GetCoefficients(w);
        // A tone between grid points and a weaker one elsewhere: the power
        // depends clearly on the grid offset.
        VecReal32 x = Tone(833, c.fcenter + c.tone1, 0.2);
        const VecReal32 x2 = Tone(833, c.fcenter + c.tone2, 0.05);
        x += x2;
        const double g = 2.0 / 50.0;
        // FFT number -> bank position (30 first, up to 60, 60 twice, down to 0,
        // 0 twice, up again).
        const std::pair<int, int> checks[] = {{1, 30}, {2, 31}, {31, 60}, {32, 60}, {33, 59},
                                              {92, 0}, {93, 0}, {94, 1}};
        int next = 0;
        for (int fft = 1; fft <= 94; ++fft) {
            VecReal32 block = x;
            lumo.Apply(block, fft, false, 0, 0);
            if (fft != checks[next].first) continue;
            const int pos = checks[next++].second;
            SCOPED_TRACE(testing::Message() << "FFT " << fft << ", offset " << pos - 30 << "/61");
            const VecReal32 got = LastPower(lumo);
            ASSERT_EQ(got.GetSize(), 801);
            const double offset = (pos - 30) * s.stepFreq / 61;
            const std::vector<double> want = OraclePower(x, w, s.startFreq + offset, s.stepFreq, 801, g);
            const double peak = *std::max_element(want.begin(), want.end());
            double worst = 0, worstNeighbour = 0;
            const std::vector<double> neighbour =
                OraclePower(x, w, s.startFreq + offset + s.stepFreq / 61, s.stepFreq, 801, g);
            for (int k = 0; k < 801; ++k) {
                worst = std::max(worst, std::abs(got[k] - want[static_cast<std::size_t>(k)]));
                worstNeighbour =
                    std::max(worstNeighbour, std::abs(got[k] - neighbour[static_cast<std::size_t>(k)]));
            }
            EXPECT_LT(worst, 1e-5 * peak);
            // The next offset would be told apart.
            EXPECT_GT(worstNeighbour, 1e-3 * peak);
        }
        EXPECT_EQ(next, 8);
    }
}

TEST(LumoProcessing, ApplyWindowsTheCallersBlockInPlace) {
    LumoProcessing lumo;
    SetAndConfigure(lumo, Params{});
    VecReal32 w;
    KaiserWindow(833, KaiserWindowStandard).GetCoefficients(w);
    const VecReal32 x = Tone(840, IF, 0.3);
    VecReal32 block = x;
    lumo.Apply(block, 1, false, 0, 0);
    for (int n = 0; n < 833; ++n) EXPECT_FLOAT_EQ(block[n], x[n] * w[n]) << n;
    // Samples past the transform length are left alone.
    for (int n = 833; n < 840; ++n) EXPECT_EQ(block[n], x[n]);
}

TEST(LumoProcessing, PowerCarriesTheGainAndFlatness) {
    // A tone of 0.1 peak on grid point 400 gives 0.1^2 / 100 W = -10 dBm.
    const VecReal32 x = Tone(833, IF, 0.1);
    LumoProcessing plain;
    ConfigureOneFftFrames(plain);
    VecReal32 block = x;
    plain.Apply(block, 1, false, 0, 0);
    const VecReal32 p0 = LastPower(plain);
    EXPECT_NEAR(p0[400], 1e-4, 1e-8);
    EXPECT_EQ(*std::max_element(p0.GetPtr(0), p0.GetPtr(0) + 801), p0[400]);

    // UpdateSignalPathGainFlatness acts at once: gain 2 (power x4) and a
    // flatness of numFdPts points.
    LumoProcessing corrected;
    ConfigureOneFftFrames(corrected);
    VecReal64 flat(corrected.numFdPts);
    for (int i = 0; i < flat.GetSize(); ++i) flat[i] = 1.0 + i / 1000.0;
    corrected.UpdateSignalPathGainFlatness(2.0, flat);
    block = x;
    corrected.Apply(block, 1, false, 0, 0);
    const VecReal32 p1 = LastPower(corrected);
    for (int i = 0; i < 801; ++i) EXPECT_NEAR(p1[i], p0[i] * 4.0 * flat[i], 1e-6 * p0[i] * 4.0 * flat[i]) << i;

    // The plain setters act at the next set-up only; a flatness of another
    // length is not used.
    LumoProcessing later;
    ConfigureOneFftFrames(later);
    later.SetSignalPathGain(2.0);
    VecReal64 wrongLength(800);
    wrongLength.Set(3.0, 0);
    later.SetFlatnessCorrection(wrongLength);
    block = x;
    later.Apply(block, 1, false, 0, 0);
    EXPECT_EQ(LastPower(later)[400], p0[400]);
    later.Configure(true, false);
    block = x;
    later.Apply(block, 1, false, 0, 0);
    EXPECT_NEAR(LastPower(later)[400], 4.0 * p0[400], 1e-6 * p0[400]);
}

// ---- traces -----------------------------------------------------------------------------------

TEST(LumoProcessing, TracesPerFrameAndHeld) {
    // The per-FFT powers come from a twin engine with frames of one FFT: the
    // same grid and bank sequence give the same powers bit for bit.
    const double amps[] = {0.1, 0.05, 0.2, 0.01, 0.02};
    LumoProcessing twin;
    ConfigureOneFftFrames(twin);
    std::vector<VecReal32> P;
    for (int k = 0; k < 5; ++k) {
        VecReal32 block = Tone(833, IF + 3.1e6, amps[k]);
        twin.Apply(block, k + 1, false, 0, 0);
        P.push_back(LastPower(twin));
    }
    auto pointwise = [](const std::vector<const VecReal32*>& in, auto op) {
        VecReal32 out = *in[0];
        for (std::size_t j = 1; j < in.size(); ++j)
            for (int i = 0; i < out.GetSize(); ++i) out[i] = op(out[i], (*in[j])[i]);
        return out;
    };
    auto fmax = [](float a, float b) { return std::max(a, b); };
    auto fmin = [](float a, float b) { return std::min(a, b); };

    for (const bool hold : {false, true}) {
        SCOPED_TRACE(hold ? "hold traces" : "per-frame traces");
        LumoProcessing lumo;
        Limits l;
        l.framesPerSec = FPS_THREE_FFTS;
        Init(lumo, l);
        lumo.SetSpectrumTraceType(0, hold ? LumoProcessing::MaxHold : LumoProcessing::Max);
        lumo.SetSpectrumTraceType(1, hold ? LumoProcessing::MinHold : LumoProcessing::Min);
        lumo.SetSpectrumTraceType(2, LumoProcessing::Average);
        SetAndConfigure(lumo, Params{});
        ASSERT_EQ(Read(lumo).fftPerFrame, 3);
        VecReal32 t;
        EXPECT_FALSE(lumo.GetSpectrumTrace(0, t));  // nothing processed yet
        for (int k = 0; k < 5; ++k) {
            VecReal32 block = Tone(833, IF + 3.1e6, amps[k]);
            lumo.Apply(block, k + 1, false, 0, 0);
            if (k == 1) {
                // Mid-frame: the partial sum over the full frame length.
                ASSERT_TRUE(lumo.GetSpectrumTrace(2, t));
                for (int i = 0; i < 801; ++i) EXPECT_FLOAT_EQ(t[i], (P[0][i] + P[1][i]) / 3.0f) << i;
                lumo.GetSpectrumTrace(0, t);
                EXPECT_TRUE(t == pointwise({&P[0], &P[1]}, fmax));
                lumo.GetSpectrumTrace(1, t);
                EXPECT_TRUE(t == pointwise({&P[0], &P[1]}, fmin));
            }
        }
        // FFT 5 is the second of frame 2: per-frame traces restarted at FFT 4.
        lumo.GetSpectrumTrace(0, t);
        EXPECT_TRUE(t == (hold ? pointwise({&P[0], &P[1], &P[2], &P[3], &P[4]}, fmax) : pointwise({&P[3], &P[4]}, fmax)));
        lumo.GetSpectrumTrace(1, t);
        EXPECT_TRUE(t == (hold ? pointwise({&P[0], &P[1], &P[2], &P[3], &P[4]}, fmin) : pointwise({&P[3], &P[4]}, fmin)));
        lumo.GetSpectrumTrace(2, t);
        for (int i = 0; i < 801; ++i) EXPECT_FLOAT_EQ(t[i], (P[3][i] + P[4][i]) / 3.0f) << i;
        // ResetLumo restarts every trace, holds included.
        lumo.ResetLumo();
        EXPECT_FALSE(lumo.GetSpectrumTrace(0, t));
        VecReal32 zeros(833);
        lumo.Apply(zeros, 6, false, 0, 0);
        lumo.GetSpectrumTrace(0, t);
        EXPECT_LT(t.Max(), 1e-20f);
    }
}

TEST(LumoProcessing, DecimatedTracesReduceGroupsOfPoints) {
    // 100 columns over 2.5 bins per trace point: decimation 3, 300 transform
    // points.  The twin has 300 columns of one point each on the same grid.
    const double span = 2.5 * 100 * FS / 833;
    Params p;
    p.fspan = span;
    p.bitmapWidth = 300;
    LumoProcessing twin;
    ConfigureOneFftFrames(twin, p);
    ASSERT_EQ(Read(twin).numFdPts, 300);
    ASSERT_EQ(Read(twin).traceLength, 300);

    LumoProcessing lumo;
    lumo.SetSpectrumTraceType(1, LumoProcessing::Average);
    lumo.SetSpectrumTraceType(2, LumoProcessing::Min);
    p.bitmapWidth = 100;
    ConfigureOneFftFrames(lumo, p);
    ASSERT_EQ(Read(lumo).numFdPts, 300);
    ASSERT_EQ(Read(lumo).traceLength, 100);

    VecReal32 a = Tone(833, IF + 2e6 + 11e3, 0.1), b = a;
    twin.Apply(a, 1, false, 0, 0);
    lumo.Apply(b, 1, false, 0, 0);
    const VecReal32 power = LastPower(twin);
    VecReal32 mx, avg, mn;
    lumo.GetSpectrumTrace(0, mx);
    lumo.GetSpectrumTrace(1, avg);
    lumo.GetSpectrumTrace(2, mn);
    ASSERT_EQ(mx.GetSize(), 100);
    for (int c = 0; c < 100; ++c) {
        const float p0 = power[3 * c], p1 = power[3 * c + 1], p2 = power[3 * c + 2];
        EXPECT_EQ(mx[c], std::max({p0, p1, p2}));
        EXPECT_EQ(mn[c], std::min({p0, p1, p2}));
        const double mean = (static_cast<double>(p0) + p1 + p2) / 3.0;
        EXPECT_NEAR(avg[c], mean, 1e-6 * mean) << c;
    }
}

struct GroupedTraceCase {
    const char* name;
    int width;        // columns of the engine under test
    double binsPerPoint;
    int decimation;   // what that gives
    LumoProcessing::TraceType types[3];
};

TEST(LumoProcessing, GroupedTracesMatchTheDetectors) {
    // Short and long groups, column counts that are not whole multiples of
    // four, hold and per-frame types and a type used twice: every trace is
    // the twin's per-point powers reduced by the detector of its type (the
    // mean within float rounding of the detector's), combined over two
    // frames of one FFT each.
    using T = LumoProcessing::TraceType;
    const GroupedTraceCase cases[] = {
        {"short groups", 101, 2.5, 3, {T::MaxHold, T::Min, T::Average}},
        {"long groups", 101, 12.5, 13, {T::Max, T::MinHold, T::Average}},
        {"repeated type", 50, 12.5, 13, {T::Average, T::Max, T::Average}},
    };
    for (const GroupedTraceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int m = c.width * c.decimation;
        Params p;
        p.fspan = c.binsPerPoint * c.width * FS / 833;
        p.bitmapWidth = m;
        LumoProcessing twin;
        ConfigureOneFftFrames(twin, p);
        ASSERT_EQ(Read(twin).numFdPts, m);
        LumoProcessing lumo;
        for (int t = 0; t < 3; ++t) lumo.SetSpectrumTraceType(t, c.types[t]);
        p.bitmapWidth = c.width;
        ConfigureOneFftFrames(lumo, p);
        ASSERT_EQ(Read(lumo).numFdPts, m);
        ASSERT_EQ(Read(lumo).traceLength, c.width);

        std::vector<VecReal32> power;
        for (int k = 0; k < 2; ++k) {
            VecReal32 a = Tone(833, IF + 1.3e6 + 7e3 * k, 0.1 / (k + 1));
            a += Tone(833, IF - 0.4e6, 0.03);
            VecReal32 b = a;
            twin.Apply(a, k + 1, false, 0, 0);
            lumo.Apply(b, k + 1, false, 0, 0);
            power.push_back(LastPower(twin));
        }
        auto reduce = [&](int k, DetectorType d) {
            VecReal32 out;
            Detector::DetectAndDecimate(out, power[static_cast<std::size_t>(k)], c.decimation, d);
            return out;
        };
        const VecReal32 firstMax = reduce(0, DetectorType::Max), firstMin = reduce(0, DetectorType::Min);
        for (int t = 0; t < 3; ++t) {
            SCOPED_TRACE(testing::Message() << "trace " << t);
            VecReal32 got;
            ASSERT_TRUE(lumo.GetSpectrumTrace(t, got));
            ASSERT_EQ(got.GetSize(), c.width);
            const T type = c.types[t];
            const VecReal32 last = reduce(1, type == T::Average ? DetectorType::Average
                                                : (type == T::Max || type == T::MaxHold) ? DetectorType::Max
                                                                                          : DetectorType::Min);
            for (int i = 0; i < c.width; ++i) {
                float want = last[i];
                if (type == T::MaxHold) want = std::max(want, firstMax[i]);
                if (type == T::MinHold) want = std::min(want, firstMin[i]);
                if (type == T::Average)
                    EXPECT_FLOAT_EQ(got[i], want) << i;
                else
                    EXPECT_EQ(got[i], want) << i;
            }
        }
    }
}

// ---- hit bitmap and decay ------------------------------------------------------------------------

struct UnitCase {
    LumoProcessing::VerticalUnitType unit;
    double top, bottom;
};

TEST(LumoProcessing, HitBitmapCountsRowsPerColumn) {
    // Three trace points per column, decimation 1: three hits per column and
    // FFT at most.  The expected bitmap is formed from the block's power,
    // read from trace 0, with the row rule of the display: value v of a
    // unit lands in row trunc((v - (s/2 + top)) / -s), s = (top - bottom) /
    // (rows - 1), if that lies in 0 .. rows - 1.
    const UnitCase cases[] = {
        {LumoProcessing::dBm, 20.0, -120.0},
        // Tops below the strong tone, so that it falls above the rows.
        {LumoProcessing::Watt, 5e-5, 0.0},
        {LumoProcessing::Volt, 0.05, 0.0},
        {LumoProcessing::Amp, 1e-3, 0.0},
    };
    for (const UnitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit);
        LumoProcessing lumo;
        Params p;
        p.bitmapWidth = 267;
        p.tracePtsPerPixel = 3;
        p.yUnit = c.unit;
        p.yTop = c.top;
        p.yBottom = c.bottom;
        ConfigureOneFftFrames(lumo, p);
        ASSERT_EQ(Read(lumo).numFdPts, 801);
        VecReal32 x = Tone(833, IF + 4.321e6, 0.1);
        x += Tone(833, IF - 9.87e6, 0.02);
        lumo.Apply(x, 1, false, 0, 0);
        const VecReal32 power = LastPower(lumo);
        VecReal32 v;
        switch (c.unit) {
            case LumoProcessing::dBm: UnitConversion::Watt2dBm(v, power); break;
            case LumoProcessing::Watt: v = power; break;
            case LumoProcessing::Volt: UnitConversion::Watt2Volt(v, power); break;
            case LumoProcessing::Amp:
                UnitConversion::Watt2Volt(v, power);
                UnitConversion::Volts2Amps(v, v);
                break;
        }
        const int rows = 201, cols = 267;
        const float s = static_cast<float>((c.top - c.bottom) / (rows - 1));
        std::vector<int> want(static_cast<std::size_t>(rows * cols), 0);
        int counted = 0;
        for (int i = 0; i < 801; ++i) {
            const float r = (v[i] - (s / 2.0f + static_cast<float>(c.top))) * (-1.0f / s);
            if (r >= 0.0f && r < rows) {
                ++want[static_cast<std::size_t>(static_cast<int>(r) * cols + i / 3)];
                ++counted;
            }
        }
        EXPECT_GT(counted, 10);
        EXPECT_LT(counted, 801);  // some points fall outside the rows
        MatReal32 m;
        ASSERT_TRUE(lumo.GetSpectrumBitmap(m));
        ASSERT_EQ(m.GetRows(), rows);
        ASSERT_EQ(m.GetCols(), cols);
        const VecReal32 flat = BitmapOf(lumo);
        ASSERT_EQ(flat.GetSize(), rows * cols);
        for (int r = 0; r < rows; ++r)
            for (int col = 0; col < cols; ++col) {
                const float cell = want[static_cast<std::size_t>(r * cols + col)] / 3.0f;
                ASSERT_FLOAT_EQ(m[r][col], cell) << r << "," << col;
                ASSERT_EQ(flat[r * cols + col], m[r][col]);
            }
    }
}

TEST(LumoProcessing, ToneLandsInItsRow) {
    // -10 dBm on grid point 400 (column 400): row trunc((-10 - 20.35) / -0.7)
    // = 43 with rows 0.7 dB apart from 20 dBm.
    LumoProcessing lumo;
    ConfigureOneFftFrames(lumo);
    VecReal32 x = Tone(833, IF, 0.1);
    lumo.Apply(x, 1, false, 0, 0);
    MatReal32 m;
    ASSERT_TRUE(lumo.GetSpectrumBitmap(m));
    EXPECT_EQ(m[43][400], 1.0f);
    float column = 0;
    for (int r = 0; r < 201; ++r) column += m[r][400];
    EXPECT_EQ(column, 1.0f);
}

struct ClearCase {
    const char* name;
    bool infinite;
    float factor;   // wanted decay factor
    float kept;     // a once-hit cell after one decay
};

TEST(LumoProcessing, DecayAndClearing) {
    // Frames of one FFT: a tone, then empty blocks; each new frame decays.
    const ClearCase cases[] = {
        {"at the threshold: kept", false, 0.36788f, 0.36788f},
        {"just below: cleared", false, 0.36787f, 0.0f},
        {"half", false, 0.5f, 0.5f},
        {"no persistence", false, 0.0f, 0.0f},
        {"negative factor", false, -1.0f, 0.0f},
        {"infinite persistence", true, 1.0f, 1.0f},
    };
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.name);
        LumoProcessing lumo;
        Params p;
        p.infinitePersistence = c.infinite;
        // factor = 1 - 1 / (d / 12 x frames per second).
        p.decayTimeSec = c.factor == 0.0f ? 0.0 : 12.0 / (FPS_ONE_FFT * (1.0 - static_cast<double>(c.factor)));
        // Down to -300 dBm every point of the tone block is in the rows (one
        // hit per column), none of an empty block (-370 dBm).
        p.yBottom = -300.0;
        ConfigureOneFftFrames(lumo, p);
        ASSERT_EQ(Read(lumo).decayFactor, c.factor);
        VecReal32 x = Tone(833, IF + 1e6, 0.1);
        x += Tone(833, IF - 5e6, 0.01);
        lumo.Apply(x, 1, false, 0, 0);
        const VecReal32 first = BitmapOf(lumo);
        std::set<int> hit;
        for (int i = 0; i < first.GetSize(); ++i) {
            if (first[i] != 0.0f) {
                ASSERT_EQ(first[i], 1.0f);
                hit.insert(i);
            }
        }
        ASSERT_GT(hit.size(), 700u);
        VecReal32 zeros(833);
        lumo.Apply(zeros, 2, false, 0, 0);  // nothing falls in the rows
        const VecReal32 second = BitmapOf(lumo);
        for (int i = 0; i < second.GetSize(); ++i) ASSERT_EQ(second[i], hit.count(i) ? c.kept : 0.0f) << i;
        if (c.infinite) {
            for (int k = 0; k < 5; ++k) {
                zeros.SetZero();
                lumo.Apply(zeros, 3 + k, false, 0, 0);
            }
            EXPECT_TRUE(BitmapOf(lumo) == first);
        }
    }
}

TEST(LumoProcessing, FirstDecayAfterTheFirstFrame) {
    // Frames of three FFTs, no persistence: the hits of FFT 1 stay through
    // the first frame and go at FFT 4.
    LumoProcessing lumo;
    Limits l;
    l.framesPerSec = FPS_THREE_FFTS;
    Init(lumo, l);
    Params p;
    p.decayTimeSec = 0.0;
    SetAndConfigure(lumo, p);
    ASSERT_EQ(Read(lumo).fftPerFrame, 3);
    EXPECT_FALSE(lumo.IsFrameAvailable());
    VecReal32 x = Tone(833, IF, 0.1);
    lumo.Apply(x, 1, false, 0, 0);
    const VecReal32 first = BitmapOf(lumo);
    ASSERT_GT(first.Sum(), 0.0f);
    VecReal32 zeros(833);
    for (int fft = 2; fft <= 3; ++fft) {
        EXPECT_FALSE(lumo.IsFrameAvailable());
        zeros.SetZero();
        lumo.Apply(zeros, fft, false, 0, 0);
    }
    EXPECT_TRUE(lumo.IsFrameAvailable());
    EXPECT_TRUE(BitmapOf(lumo) == first);
    zeros.SetZero();
    lumo.Apply(zeros, 4, false, 0, 0);
    EXPECT_FALSE(lumo.IsFrameAvailable());
    EXPECT_EQ(BitmapOf(lumo).Sum(), 0.0f);
    // After a reset nothing is readable and the frame count starts again.
    lumo.ResetLumo();
    EXPECT_FALSE(lumo.IsFrameAvailable());
    VecReal32 b;
    EXPECT_FALSE(lumo.GetSpectrumBitmap(b));
    std::int64_t frames = -1, ffts = -1;
    lumo.GetFrameInfo(frames, ffts);
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(ffts, 0);
}

// ---- frames and the frame buffer ------------------------------------------------------------------

TEST(LumoProcessing, FrameBufferCarriesTheFrame) {
    LumoProcessing lumo;
    Limits l;
    l.framesPerSec = FPS_TWO_FFTS;
    Init(lumo, l);
    SetAndConfigure(lumo, Params{});
    LumoFrameBuffer* fb = lumo.GetFrameBuffer();
    EXPECT_FALSE(lumo.IsFrameBufferAvailable());
    VecReal32 a = Tone(833, IF + 1e6, 0.1), b = Tone(833, IF - 2e6, 0.1);
    lumo.Apply(a, 1000.0, false, 0, 0x1);
    EXPECT_FALSE(lumo.IsFrameBufferAvailable());
    lumo.Apply(b, 1959.0, true, 0, 0x4);
    ASSERT_TRUE(lumo.IsFrameBufferAvailable());
    EXPECT_EQ(fb, lumo.GetFrameBuffer());
    EXPECT_EQ(fb->FFtPerFrame, 2);
    EXPECT_EQ(fb->FFtCount, 2);
    EXPECT_EQ(fb->FrameCount, 1);
    EXPECT_EQ(fb->TimeStamp, 1000.0);
    EXPECT_EQ(fb->LatestTimeStamp, 1959.0);
    EXPECT_EQ(fb->AcqDataStatus, 0x5u);
    EXPECT_TRUE(fb->FrameContainsTrigger);
    EXPECT_TRUE(fb->EnableSpectrum);
    EXPECT_FALSE(fb->EnableSpectrogram);
    EXPECT_EQ(fb->SpectrumBitmapWidth, 801);
    EXPECT_EQ(fb->SpectrumBitmapHeight, 201);
    EXPECT_EQ(fb->SpectrumBitmapSize, 801 * 201);
    EXPECT_EQ(fb->SpectrumTraceLength, 801);
    EXPECT_EQ(fb->NumSpectrumTraces, 3);
    EXPECT_TRUE(fb->SpectrumBitmap == BitmapOf(lumo));
    for (int t = 0; t < 3; ++t) {
        VecReal32 trace;
        lumo.GetSpectrumTrace(t, trace);
        EXPECT_TRUE(fb->SpectrumTraces[t] == trace) << t;
    }
    // The first frame after a reset: its first FFT has no predecessor, and
    // the gap to the frame's last FFT is booked after the hand-off, so the
    // frame reports the FFT time span alone.
    EXPECT_DOUBLE_EQ(fb->MinSignalDuration, 833 / FS);
    EXPECT_FALSE(fb->MinSignalDurationOutOfRange);

    // A reader that keeps the buffer keeps its frame; the engine counts on.
    const VecReal32 kept = fb->SpectrumBitmap;
    for (int fft = 3; fft <= 6; ++fft) {
        VecReal32 z(833);
        lumo.Apply(z, 1000.0 + fft, false, 0, 0);
    }
    std::int64_t frames = 0, ffts = 0;
    lumo.GetFrameInfo(frames, ffts);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(fb->FrameCount, 1);
    EXPECT_TRUE(fb->SpectrumBitmap == kept);
    // Released, the buffer takes the first frame that completes next.
    lumo.FinishFrameBuffer();
    EXPECT_FALSE(lumo.IsFrameBufferAvailable());
    VecReal32 z(833);
    lumo.Apply(z, 2000.0, false, 0, 0);
    EXPECT_FALSE(lumo.IsFrameBufferAvailable());
    lumo.Apply(z, 2001.0, false, 0, 0);
    ASSERT_TRUE(lumo.IsFrameBufferAvailable());
    EXPECT_EQ(fb->FrameCount, 4);
    EXPECT_EQ(fb->TimeStamp, 2000.0);
    EXPECT_FALSE(fb->FrameContainsTrigger);
    EXPECT_EQ(fb->AcqDataStatus, 0u);
    // The gap from the previous frame's last FFT (1006) counts for this one:
    // 994 ticks of 1 us.
    EXPECT_NEAR(fb->MinSignalDuration, 994e-6 + 833 / FS, 1e-12);
    EXPECT_TRUE(fb->MinSignalDurationOutOfRange);
    // Configure frees the buffer without the reader.
    lumo.Configure(true, false);
    EXPECT_FALSE(lumo.IsFrameBufferAvailable());
}

TEST(LumoProcessing, TriggeredOnlyFrames) {
    LumoProcessing lumo;
    Limits l;
    l.framesPerSec = FPS_TWO_FFTS;
    Init(lumo, l);
    Params p;
    p.showOnlyTrigFrame = true;
    SetAndConfigure(lumo, p);
    LumoFrameBuffer* fb = lumo.GetFrameBuffer();
    // FFT triggers, two per frame: frame 1 none, frame 2 the second FFT,
    // frame 3 both (buffer still taken), frame 4 none, frame 5 the first.
    const bool trig[] = {false, false, false, true, true, true, false, false, true, false};
    const std::int64_t wantFrame[] = {0, 0, 0, 2, 2, 2, 2, 0, 0, 5};
    for (int k = 0; k < 10; ++k) {
        VecReal32 z(833);
        lumo.Apply(z, 100.0 * (k + 1), trig[k], 0, 0);
        std::int64_t frames = 0, ffts = 0;
        lumo.GetFrameInfo(frames, ffts);
        EXPECT_EQ(frames, (k + 1) / 2) << k;
        EXPECT_EQ(lumo.IsFrameBufferAvailable(), wantFrame[k] != 0) << k;
        if (wantFrame[k] != 0) {
            EXPECT_EQ(fb->FrameCount, wantFrame[k]) << k;
            EXPECT_TRUE(fb->FrameContainsTrigger);
        }
        if (k == 6) lumo.FinishFrameBuffer();  // released during frame 4
    }
    EXPECT_EQ(fb->TimeStamp, 900.0);
    // Switching the mode off acts at the next frame.
    lumo.FinishFrameBuffer();
    p.showOnlyTrigFrame = false;
    SetParams(lumo, p);
    VecReal32 z(833);
    lumo.Apply(z, 1100.0, false, 0, 0);
    lumo.Apply(z, 1200.0, false, 0, 0);
    ASSERT_TRUE(lumo.IsFrameBufferAvailable());
    EXPECT_EQ(fb->FrameCount, 6);
    EXPECT_FALSE(fb->FrameContainsTrigger);
}

TEST(LumoProcessing, MinSignalDurationOfAFrame) {
    // Worked example, 112e6 ticks per second, 1700 FFTs a frame.
    for (const bool longGap : {false, true}) {
        SCOPED_TRACE(longGap ? "one gap of 970 ticks" : "959 ticks apart");
        LumoProcessing lumo;
        lumo.InitTimeStampTicksPerSecond(112e6);
        SetAndConfigure(lumo, Params{});
        VecReal32 z(833);
        double t = 5000.0;
        for (int k = 0; k < 1700; ++k) {
            t += (longGap && k == 1000) ? 970.0 : 959.0;
            z.SetZero();
            lumo.Apply(z, t, false, 0, 0);
        }
        ASSERT_TRUE(lumo.IsFrameBufferAvailable());
        const LumoFrameBuffer* fb = lumo.GetFrameBuffer();
        // Limit: 7.4375 + 8.5625 us + one sample period = 16.0089 us.
        if (longGap) {
            EXPECT_NEAR(fb->MinSignalDuration, 970 / 112e6 + 7.4375e-6, 1e-15);
            EXPECT_NEAR(fb->MinSignalDuration, 16.098e-6, 0.0005e-6);
            EXPECT_TRUE(fb->MinSignalDurationOutOfRange);
        } else {
            EXPECT_NEAR(fb->MinSignalDuration, 16.0e-6, 1e-15);
            EXPECT_FALSE(fb->MinSignalDurationOutOfRange);
        }
    }
    // A frame of one FFT after a reset has no gap: the FFT time span alone.
    LumoProcessing one;
    one.InitTimeStampTicksPerSecond(112e6);
    ConfigureOneFftFrames(one);
    VecReal32 z(833);
    one.Apply(z, 10000.0, false, 0, 0);
    ASSERT_TRUE(one.IsFrameBufferAvailable());
    EXPECT_DOUBLE_EQ(one.GetFrameBuffer()->MinSignalDuration, 833 / FS);
}

TEST(LumoProcessing, TimerFormUsesTheEngineClock) {
    LumoProcessing lumo;
    ConfigureOneFftFrames(lumo);
    VecReal32 z(833);
    lumo.Apply(z);
    lumo.Apply(z);
    const LumoFrameBuffer* fb = lumo.GetFrameBuffer();
    ASSERT_TRUE(lumo.IsFrameBufferAvailable());
    EXPECT_TRUE(fb->FrameContainsTrigger);
    EXPECT_EQ(fb->AcqDataStatus, 0u);
    EXPECT_GT(fb->TimeStamp, 0.0);  // microseconds since construction
}

}  // namespace DSPL::LumoTest
