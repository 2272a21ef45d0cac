// The Lumo spectrogram: derived values, refused arguments, pixel levels, the
// hi-res line ring and its read-out, bitmap lines and the frame buffer's
// spectrogram members.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "meascore/LumoProcessing.h"
#include "meascore/tests/LumoTestSupport.h"
#include "sigcore/math/UnitConversion.h"

namespace DSPL::LumoTest {

namespace {

constexpr double TICKS = 1e6;  // time stamps in microseconds
constexpr int SOGRAM_WIDTH = 267;
constexpr int SOGRAM_LINES = 500;
constexpr double DB_PER_COUNT = 1.0 / 163.835;

struct SogramSetup {
    Params p;
    Limits l;
    double timePerBitmapLine = 0.001;
    double timeResolution = 0.001;
    double maxPower = 0.0;
    double minPower = -100.0;
    LumoProcessing::TraceType type = LumoProcessing::Max;
    bool spectrum = true;
};

// Time stamps in microseconds.
void Configure(LumoProcessing& lumo, const SogramSetup& s) {
    lumo.InitTimeStampTicksPerSecond(TICKS);
    Init(lumo, s.l);
    SetParams(lumo, s.p);
    lumo.SetSogramParameters(s.timePerBitmapLine, s.timeResolution, s.maxPower, s.minPower);
    lumo.SetSogramTraceType(s.type);
    lumo.Configure(s.spectrum, true);
}

struct SogramSettings {
    int width = 0, lines = 0, fftPerHiResLine = 0, hiResLinesPerBitmapLine = 0, tracePointsPerPixelColumn = 0;
    double hiResLineTime = 0, bitmapLineTime = 0;
    bool operator==(const SogramSettings&) const = default;
};

SogramSettings ReadSogram(const LumoProcessing& lumo) {
    SogramSettings s;
    lumo.GetSogramSettings(s.width, s.lines, s.fftPerHiResLine, s.hiResLinesPerBitmapLine, s.tracePointsPerPixelColumn,
                           s.hiResLineTime, s.bitmapLineTime);
    return s;
}

// Feeds the same blocks to the engine under test and to a twin on the same
// grid whose frames hold one FFT: the twin's trace 0 (Max, decimation 1) is
// then each block's power, bit for bit (same grid, same bank position).
class Feeder {
public:
    Feeder(LumoProcessing& lumo, const Params& p) : m_lumo(lumo) {
        Limits l;
        l.framesPerSec = FPS_ONE_FFT;
        Init(m_twin, l);
        SetAndConfigure(m_twin, p);
        EXPECT_EQ(Read(m_twin).fftPerFrame, 1);
        EXPECT_EQ(Read(m_twin).numFdPts, Read(m_twin).traceLength);
        m_n = Read(m_twin).numTdPts;
    }
    // One block of amplitude amp at time stamp ts; answers its power.
    const VecReal32& Fft(double amp, double ts, bool triggered = false) {
        VecReal32 a = Block(m_n, amp), b = a;
        m_lumo.Apply(a, ts, triggered, 0, 0);
        m_twin.Apply(b, 1, false, 0, 0);
        m_power.emplace_back();
        EXPECT_TRUE(m_twin.GetSpectrumTrace(0, m_power.back()));
        return m_power.back();
    }
    const VecReal32& Power(int fft) const { return m_power[static_cast<std::size_t>(fft)]; }

private:
    LumoProcessing& m_lumo;
    LumoProcessing m_twin;
    int m_n = 0;
    std::vector<VecReal32> m_power;
};

// Read-out counts of a power in watts: dBm x 163.835, truncated, saturated.
double Counts(double watts) {
    const double c = (10.0 * std::log10(watts + 1e-40) + 30.0) * 163.835;
    return std::trunc(std::clamp(c, -32768.0, 32767.0));
}

// Pixel level of a value (in the bitmap unit) for levels 0 .. top.
double Level(double v, double maxPower, double minPower, int steps = 255) {
    const int top = steps - 1;
    const double step = (maxPower - minPower) / (top - 1);
    return std::clamp(std::ceil((v - (step / 2 + minPower)) / step), 0.0, static_cast<double>(top));
}

// Distance of a pixel's unrounded level from the nearest rounding boundary.
double MarginToBoundary(double v, double maxPower, double minPower, int steps = 255) {
    const double step = (maxPower - minPower) / (steps - 2);
    const double x = (v - (step / 2 + minPower)) / step;
    return std::abs(x - std::round(x));
}

struct Bitmap {
    bool read = false;  // GetSogramBitmap's answer
    int width = SOGRAM_WIDTH;
    std::vector<unsigned char> bytes;
    int valid = -1;
    VecReal64 timestamps;
    VecInt16 triggers;
    const unsigned char* Row(int r) const { return bytes.data() + static_cast<std::size_t>(r) * width; }
};

// The spectrogram bitmap of rows x width bytes, whether or not there is one.
Bitmap TryReadBitmap(LumoProcessing& lumo, int rows = SOGRAM_LINES, int width = SOGRAM_WIDTH) {
    Bitmap b;
    b.width = width;
    b.bytes.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(width), 0);
    b.read = lumo.GetSogramBitmap(b.bytes.data(), b.valid, b.timestamps, b.triggers);
    return b;
}

Bitmap ReadBitmap(LumoProcessing& lumo, int rows = SOGRAM_LINES, int width = SOGRAM_WIDTH) {
    Bitmap b = TryReadBitmap(lumo, rows, width);
    EXPECT_TRUE(b.read);
    return b;
}

// ---- derived values and refused arguments ---------------------------------------------------------

struct DerivedCase {
    const char* name;
    int framesPerSec;
    int bitmapWidth;
    int tracePtsPerPixel;
    double timeResolution;
    double timePerBitmapLine;
    SogramSettings want;
};

TEST(LumoSpectrogram, DerivedValues) {
    // Worked example: 1700 FFTs a frame at 24 frames per second, R = 40800
    // FFTs per second.
    const DerivedCase cases[] = {
        {"worked example", 24, 801, 1, 0.001, 0.001, {267, 500, 41, 1, 3, 41.0 / 40800, 0.001}},
        {"resolution below the minimum", 24, 801, 1, 0.0002, 0.0, {267, 500, 41, 1, 3, 41.0 / 40800, 0.001}},
        {"coarser lines", 24, 801, 1, 0.002, 0.005, {267, 500, 82, 3, 3, 82.0 / 40800, 0.006}},
        // 61 x 13 = 793 trace points: 2 per pixel (integer division); the
        // budget ceil(1634 / (793 + 833) x 1700) = 1709 FFTs a frame.
        {"793 trace points", 24, 61, 13, 0.001, 0.001, {267, 500, 42, 1, 2, 42.0 / 41016, 0.001}},
        // 100 frames per second: 1167 FFTs a frame, R = 116700.
        {"frame-period limit", 100, 801, 1, 0.001, 0.001, {267, 500, 117, 1, 3, 117.0 / 116700, 0.001}},
    };
    for (const DerivedCase& c : cases) {
        SCOPED_TRACE(c.name);
        LumoProcessing lumo;
        SogramSetup s;
        s.l.framesPerSec = c.framesPerSec;
        s.p.bitmapWidth = c.bitmapWidth;
        s.p.tracePtsPerPixel = c.tracePtsPerPixel;
        s.timeResolution = c.timeResolution;
        s.timePerBitmapLine = c.timePerBitmapLine;
        Configure(lumo, s);
        const SogramSettings got = ReadSogram(lumo);
        EXPECT_EQ(got.width, c.want.width);
        EXPECT_EQ(got.lines, c.want.lines);
        EXPECT_EQ(got.fftPerHiResLine, c.want.fftPerHiResLine);
        EXPECT_EQ(got.hiResLinesPerBitmapLine, c.want.hiResLinesPerBitmapLine);
        EXPECT_EQ(got.tracePointsPerPixelColumn, c.want.tracePointsPerPixelColumn);
        EXPECT_DOUBLE_EQ(got.hiResLineTime, c.want.hiResLineTime);
        EXPECT_DOUBLE_EQ(got.bitmapLineTime, c.want.bitmapLineTime);
        EXPECT_TRUE(Read(lumo).enableSpectrogram);
    }
    // The worked example's line time: 1.0049 ms.
    LumoProcessing lumo;
    Configure(lumo, SogramSetup{});
    EXPECT_NEAR(ReadSogram(lumo).hiResLineTime, 1.0049e-3, 0.00005e-3);
    // Before anything was processed there is nothing to read.
    EXPECT_EQ(lumo.GetSogramHiResLineCount(), 0);
    EXPECT_EQ(lumo.GetSogramNumFFtInLatestHiResLine(), 0);
    EXPECT_FALSE(TryReadBitmap(lumo).read);
}

struct RefusedSogram {
    const char* message;
    int lines, hiResLines;
    double minResolution;
    int width, steps;
};

TEST(LumoSpectrogram, InitSogramRefusesAndStoresNothing) {
    // The messages are the system's own texts, kept as they are.
    const RefusedSogram cases[] = {
        {"invalid number of spectrogram bitmap lines", 0, 100, 0.002, 100, 100},
        {"invalid number of spectrogram bitmap lines", 0, 0, 0.0, 0, 0},  // the first check wins
        {"invalid number of spectrogram trace lines", 100, 0, 0.002, 100, 100},
        {"invalid spectrogram time trace time resolution", 100, 100, 0.0, 100, 100},
        {"invalid spectrogram time trace time resolution", 100, 100, std::nan(""), 100, 100},
        {"invalid spectrogram bitamp width", 100, 100, 0.002, 0, 100},
        {"invalid number of steps in spectrogram bitmap pixel", 100, 100, 0.002, 100, 0},
        // Bytes hold 255 levels at most (255 itself marks empty rows).
        {"invalid number of steps in spectrogram bitmap pixel", 100, 100, 0.002, 100, 256},
    };
    for (const RefusedSogram& c : cases) {
        SCOPED_TRACE(c.message);
        LumoProcessing lumo;
        Configure(lumo, SogramSetup{});
        const SogramSettings before = ReadSogram(lumo);
        ExpectRefused([&] { lumo.InitSogram(c.lines, c.hiResLines, c.minResolution, c.width, c.steps); }, c.message);
        lumo.Configure(true, true);
        EXPECT_TRUE(ReadSogram(lumo) == before);
    }
    // 255 steps and a width of one are accepted.
    LumoProcessing lumo;
    lumo.InitSogram(1, 1, 1e-9, 1, 255);
    Configure(lumo, SogramSetup{});
    EXPECT_EQ(ReadSogram(lumo).width, 1);
    EXPECT_EQ(ReadSogram(lumo).tracePointsPerPixelColumn, 801);
}

TEST(LumoSpectrogram, OtherRefusedCalls) {
    LumoProcessing lumo;
    for (const auto type : {LumoProcessing::MaxHold, LumoProcessing::MinHold, static_cast<LumoProcessing::TraceType>(7)})
        ExpectRefused([&] { lumo.SetSogramTraceType(type); }, "invalid trace type");
    Configure(lumo, SogramSetup{});
    const Settings before = Read(lumo);
    const SogramSettings sogramBefore = ReadSogram(lumo);
    // A trace of 100 points cannot fill 267 pixels; the set-up in force stays.
    Params narrow;
    narrow.bitmapWidth = 100;
    SetParams(lumo, narrow);
    ExpectRefused([&] { lumo.Configure(true, true); }, "spectrogram bitmap width exceeds the trace length");
    EXPECT_TRUE(Read(lumo) == before);
    EXPECT_TRUE(ReadSogram(lumo) == sogramBefore);
    // Without the spectrogram the same trace is fine.
    lumo.Configure(true, false);
    EXPECT_EQ(Read(lumo).traceLength, 100);
    // A time resolution whose FFT count per line no integer holds.
    SetParams(lumo, Params{});
    lumo.SetSogramParameters(0.001, 1e300, 0, -100);
    ExpectRefused([&] { lumo.Configure(true, true); }, "invalid spectrogram time resolution");
    lumo.SetSogramParameters(1e300, 0.001, 0, -100);
    ExpectRefused([&] { lumo.Configure(true, true); }, "invalid spectrogram bitmap line time");
    // A NaN time resolution is taken as the minimum.
    lumo.SetSogramParameters(std::nan(""), std::nan(""), 0, -100);
    lumo.Configure(true, true);
    EXPECT_EQ(ReadSogram(lumo).fftPerHiResLine, 41);
    EXPECT_DOUBLE_EQ(ReadSogram(lumo).bitmapLineTime, 0.001);
}

// ---- pixel levels ------------------------------------------------------------------------------

struct PixelCase {
    const char* name;
    LumoProcessing::VerticalUnitType unit;
    double maxPower, minPower;
    int steps;
    std::vector<float> power;  // watts
    std::vector<float> want;
};

TEST(LumoSpectrogram, PixelLevels) {
    const double step = 1.0 / 253;  // Watt rows from 0 to 1 W in 253 steps
    const PixelCase cases[] = {
        {"watts: minimum 0, maximum 253, above 254",
         LumoProcessing::Watt, 1.0, 0.0, 255,
         {0.0f, 1.0f, static_cast<float>(1 + step), 10.0f, -5.0f, static_cast<float>(100 * step),
          static_cast<float>(100.4 * step), static_cast<float>(100.6 * step)},
         {0, 253, 254, 254, 0, 100, 100, 101}},
        {"dBm: -100 dBm gives 0, 0 dBm 253, +30 dBm 254",
         LumoProcessing::dBm, 0.0, -100.0, 255, {1e-13f, 1e-3f, 1.0f, 0.0f, 2e-8f}, {0, 253, 254, 0, 134}},
        // 11 levels: 0 .. 10, steps of 10 dB.
        {"few levels", LumoProcessing::dBm, 0.0, -90.0, 11, {1e-12f, 1e-7f, 1e-3f, 10.0f}, {0, 5, 9, 10}},
        // Equal bounds: below 0, above the top.
        {"equal bounds", LumoProcessing::dBm, -50.0, -50.0, 255, {1e-9f, 1e-7f}, {0, 254}},
        // Two steps: the level step is infinite; every value is level 0.
        {"two steps", LumoProcessing::dBm, 0.0, -100.0, 2, {1e-13f, 1e-3f, 1.0f}, {0, 0, 0}},
        {"one step", LumoProcessing::dBm, 0.0, -100.0, 1, {1e-13f, 1e-3f, 1.0f}, {0, 0, 0}},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        LumoProcessing lumo;
        lumo.InitSogram(500, 10, 0.001, 267, c.steps);
        SogramSetup s;
        s.p.yUnit = c.unit;
        s.p.yTop = 1.0;
        s.p.yBottom = 0.0;
        s.maxPower = c.maxPower;
        s.minPower = c.minPower;
        Configure(lumo, s);
        VecReal32 power;
        power.Import(c.power.data(), static_cast<int>(c.power.size()));
        VecReal32 pixels;
        LumoProcessingProbe::Pixels(lumo, pixels, power);
        ASSERT_EQ(pixels.GetSize(), static_cast<int>(c.want.size()));
        for (std::size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(pixels[static_cast<int>(i)], c.want[i]) << i;
    }
}

TEST(LumoSpectrogram, BitmapLinesCarryTheLevelsOfTheirColumns) {
    // Lines of one FFT each (minimum resolution 1 us): every FFT is a bitmap
    // line whose pixels are the levels of the largest trace point of their
    // group.  Traces of 801 points (3 per pixel), 400 (1 per pixel, the
    // row takes the first 267) and 793 (2 per pixel, 396 reduced points
    // cut to 267).
    struct Width {
        int columns, pointsPerColumn, perPixel;
    };
    for (const Width w : {Width{801, 1, 3}, Width{400, 1, 1}, Width{61, 13, 2}}) {
        SCOPED_TRACE(testing::Message() << w.columns << " x " << w.pointsPerColumn);
        LumoProcessing lumo;
            lumo.InitSogram(SOGRAM_LINES, 100, 1e-6, SOGRAM_WIDTH, 255);
        SogramSetup s;
        s.p.bitmapWidth = w.columns;
        s.p.tracePtsPerPixel = w.pointsPerColumn;
        s.timeResolution = 1e-6;
        s.timePerBitmapLine = 1e-6;
        // The pixel range below the peak: the peak saturates to 254, the
        // skirts spread over the levels, the far bins give 0.
        s.maxPower = -40.0;
        s.minPower = -120.0;
        Configure(lumo, s);
        ASSERT_EQ(ReadSogram(lumo).tracePointsPerPixelColumn, w.perPixel);
        Feeder feed(lumo, s.p);
        const VecReal32& p = feed.Fft(0.1, 1000.0);
        const Bitmap b = ReadBitmap(lumo);
        ASSERT_EQ(b.valid, 1);
        int checked = 0;
        std::vector<int> seen(256, 0);
        for (int c = 0; c < SOGRAM_WIDTH; ++c) {
            float top = p[c * w.perPixel];
            for (int j = 1; j < w.perPixel; ++j) top = std::max(top, p[c * w.perPixel + j]);
            const double dbm = 10.0 * std::log10(static_cast<double>(top) + 1e-40) + 30.0;
            const int got = b.Row(0)[c];
            ++seen[static_cast<std::size_t>(got)];
            if (MarginToBoundary(dbm, s.maxPower, s.minPower) < 1e-3) continue;  // float rounding decides
            EXPECT_EQ(got, Level(dbm, s.maxPower, s.minPower)) << c;
            ++checked;
        }
        EXPECT_GT(checked, 250);
        EXPECT_GT(seen[254], 0);
        EXPECT_GT(seen[0], 0);
        EXPECT_EQ(seen[255], 0);  // 255 never comes from data
        for (int r = 1; r < SOGRAM_LINES; ++r)
            for (int c = 0; c < SOGRAM_WIDTH; ++c) ASSERT_EQ(b.Row(r)[c], 255) << r;

        // The peak at the top of the range gives 253 (a new set-up starts
        // the transform bank again, so the same block gives the same power).
        const float peak = *std::max_element(p.GetPtr(0), p.GetPtr(0) + p.GetSize());
        VecReal32 peakVec(1);
        peakVec[0] = peak;
        UnitConversion::Watt2dBm(peakVec, peakVec);
        lumo.SetSogramParameters(1e-6, 1e-6, peakVec[0], s.minPower);
        lumo.Configure(true, true);
        VecReal32 again = Block(Read(lumo).numTdPts, 0.1);
        lumo.Apply(again, 2000.0, false, 0, 0);
        const Bitmap b2 = ReadBitmap(lumo);
        ASSERT_EQ(b2.valid, 1);
        EXPECT_EQ(*std::max_element(b2.Row(0), b2.Row(0) + SOGRAM_WIDTH), 253);
    }
}

// ---- hi-res lines --------------------------------------------------------------------------------

TEST(LumoSpectrogram, HiResRingWrapsAndReadsOldestFirst) {
    // A ring of 5 lines.  FFT k at 1000 + 2000 k us: line 0 is FFTs 0 and 1,
    // line j >= 1 is FFT j + 1 alone (each FFT 2 ms after the line reference).
    LumoProcessing lumo;
    lumo.InitSogram(SOGRAM_LINES, 5, 0.001, SOGRAM_WIDTH, 255);
    SogramSetup s;
    Configure(lumo, s);
    Feeder feed(lumo, s.p);
    const double amps[] = {0.1, 0.2, 0.05, 0.3, 0.02, 0.15, 0.25, 0.01};
    for (int k = 0; k < 8; ++k) {
        feed.Fft(amps[k], 1000.0 + 2000.0 * k, k == 3);
        // Line 0 open after FFT 0; then lines 0 .. k - 1 completed, at most
        // 5 kept, none open.
        EXPECT_EQ(lumo.GetSogramHiResLineCount(), std::min(std::max(k, 1), 5)) << k;
    }
    EXPECT_EQ(lumo.GetSogramNumFFtInLatestHiResLine(), 41);  // no open line: the nominal count
    // Lines 2 .. 6 are kept: index i is line i + 2, FFT i + 3.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(testing::Message() << "index " << i);
        EXPECT_EQ(lumo.GetSogramHiResLineTimestamp(i), 1000.0 + 2000.0 * (i + 3));
        EXPECT_EQ(lumo.GetSogramHiResLineTriggered(i), i == 0);  // FFT 3 was triggered
        VecInt16 data;
        double sf = 0.0;
        lumo.GetSogramHiResLine(data, i, sf, 801, 0);
        EXPECT_EQ(sf, DB_PER_COUNT);
        ASSERT_EQ(data.GetSize(), 801);
        const VecReal32& p = feed.Power(i + 3);
        for (int k = 0; k < 801; ++k) ASSERT_NEAR(data[k], Counts(p[k]), 1.0) << k;
        // A part of the line: the same values.
        VecInt16 part;
        lumo.GetSogramHiResLine(part, i, sf, 50, 700);
        ASSERT_EQ(part.GetSize(), 50);
        for (int k = 0; k < 50; ++k) EXPECT_EQ(part[k], data[700 + k]);
    }
    // An FFT 100 us later opens a line: the newest index, count N + 1.
    feed.Fft(0.12, 15100.0, true);
    ASSERT_EQ(lumo.GetSogramHiResLineCount(), 6);
    EXPECT_EQ(lumo.GetSogramNumFFtInLatestHiResLine(), 1);
    EXPECT_TRUE(lumo.GetSogramHiResLineTriggered(5));
    EXPECT_EQ(lumo.GetSogramHiResLineTimestamp(5), 15100.0);
    VecInt16 open;
    double sf = 0.0;
    lumo.GetSogramHiResLine(open, 5, sf, 801, 0);
    ASSERT_EQ(open.GetSize(), 801);
    for (int k = 0; k < 801; ++k) ASSERT_NEAR(open[k], Counts(feed.Power(8)[k]), 1.0) << k;
    // One more completed line: the ring stays at 5 (6 with the open line
    // closed, then none open).
    feed.Fft(0.07, 17100.0);
    EXPECT_EQ(lumo.GetSogramHiResLineCount(), 5);
    EXPECT_EQ(lumo.GetSogramHiResLineTimestamp(4), (15100.0 + 17100.0) / 2);
    EXPECT_TRUE(lumo.GetSogramHiResLineTriggered(4));
    EXPECT_EQ(lumo.GetSogramHiResLineTimestamp(0), 1000.0 + 2000.0 * 4);  // line 3 is now the oldest
}

TEST(LumoSpectrogram, ReadOutOutsideTheLinesOrTheTrace) {
    LumoProcessing lumo;
    SogramSetup s;
    Configure(lumo, s);
    Feeder feed(lumo, s.p);
    feed.Fft(0.1, 1000.0);
    feed.Fft(0.1, 3000.0);
    ASSERT_EQ(lumo.GetSogramHiResLineCount(), 1);
    struct Range {
        const char* name;
        int line, points, first;
        int size;  // of the answer
        bool sfSet;
    };
    const Range cases[] = {
        {"whole line", 0, 801, 0, 801, true},
        {"last point", 0, 1, 800, 1, true},
        {"no points", 0, 0, 801, 0, true},
        {"one past the trace", 0, 2, 800, 0, false},
        {"far past the trace", 0, 0x7fffffff, 0x7fffffff, 0, false},
        {"negative first point", 0, 10, -1, 0, false},
        {"negative count", 0, -1, 0, 0, false},
        // Lines that do not exist: zeros, as many as asked for.
        {"index equal to the count", 1, 801, 0, 801, false},
        {"negative index", -1, 5, 0, 5, false},
        {"huge index", 0x7fffffff, 5, 10, 5, false},
        {"no line, range outside", 1, 900, 0, 0, false},
    };
    for (const Range& c : cases) {
        SCOPED_TRACE(c.name);
        VecInt16 data;
        data.Set(7, 3);
        double sf = 42.0;
        lumo.GetSogramHiResLine(data, c.line, sf, c.points, c.first);
        ASSERT_EQ(data.GetSize(), c.size);
        EXPECT_EQ(sf, c.sfSet ? DB_PER_COUNT : 42.0);
        if (!c.sfSet) {
            for (int k = 0; k < data.GetSize(); ++k) ASSERT_EQ(data[k], 0);
        }
    }
    for (const int index : {-1, 1, 0x7fffffff, -0x7fffffff - 1}) {
        EXPECT_FALSE(lumo.GetSogramHiResLineTriggered(index));
        EXPECT_EQ(lumo.GetSogramHiResLineTimestamp(index), 0.0);
    }
    int valid = -1;
    VecReal64 ts;
    VecInt16 tr;
    EXPECT_FALSE(lumo.GetSogramBitmap(nullptr, valid, ts, tr));
    EXPECT_EQ(valid, -1);
}

TEST(LumoSpectrogram, TimeGoingBackClosesTheOpenLine) {
    LumoProcessing lumo;
    SogramSetup s;
    s.type = LumoProcessing::Average;
    Configure(lumo, s);
    Feeder feed(lumo, s.p);
    feed.Fft(0.1, 100.0);
    feed.Fft(0.2, 200.0);
    // Open: 2 FFTs; the Average line read so far is their mean.
    ASSERT_EQ(lumo.GetSogramHiResLineCount(), 1);
    EXPECT_EQ(lumo.GetSogramNumFFtInLatestHiResLine(), 2);
    EXPECT_EQ(lumo.GetSogramHiResLineTimestamp(0), 150.0);
    VecInt16 data;
    double sf = 0;
    lumo.GetSogramHiResLine(data, 0, sf, 801, 0);
    for (int k = 0; k < 801; ++k) {
        const double mean = (static_cast<double>(feed.Power(0)[k]) + feed.Power(1)[k]) / 2;
        ASSERT_NEAR(data[k], Counts(mean), 1.0) << k;
    }
    // The caller's clock restarts: the open line completes at once with all
    // three FFTs, stamped between its first and this one.
    feed.Fft(0.3, 50.0);
    ASSERT_EQ(lumo.GetSogramHiResLineCount(), 1);
    EXPECT_EQ(lumo.GetSogramNumFFtInLatestHiResLine(), 41);
    EXPECT_EQ(lumo.GetSogramHiResLineTimestamp(0), 75.0);
    lumo.GetSogramHiResLine(data, 0, sf, 801, 0);
    for (int k = 0; k < 801; ++k) {
        const double mean = (static_cast<double>(feed.Power(0)[k]) + feed.Power(1)[k] + feed.Power(2)[k]) / 3;
        ASSERT_NEAR(data[k], Counts(mean), 1.0) << k;
    }
    // From the new reference on the lines run by time again: 300 us later
    // the next line is still open.
    feed.Fft(0.1, 350.0);
    EXPECT_EQ(lumo.GetSogramHiResLineCount(), 2);
    EXPECT_EQ(lumo.GetSogramNumFFtInLatestHiResLine(), 1);
}

TEST(LumoSpectrogram, TimeResolutionActsAtOnce) {
    LumoProcessing lumo;
    SogramSetup s;
    Configure(lumo, s);
    Feeder feed(lumo, s.p);
    feed.Fft(0.1, 1000.0);
    feed.Fft(0.1, 1500.0);  // 0.5 ms: open
    EXPECT_EQ(lumo.GetSogramNumFFtInLatestHiResLine(), 2);
    lumo.SetSogramParameters(0.001, 0.0004, 0, -100);  // below the minimum: still 1 ms
    feed.Fft(0.1, 1900.0);
    EXPECT_EQ(lumo.GetSogramNumFFtInLatestHiResLine(), 3);
    lumo.SetSogramParameters(0.001, 0.01, 0, -100);
    feed.Fft(0.1, 2100.0);  // 1.1 ms, but 10 ms now
    EXPECT_EQ(lumo.GetSogramNumFFtInLatestHiResLine(), 4);
    lumo.SetSogramParameters(0.001, 0.001, 0, -100);
    feed.Fft(0.1, 2200.0);
    EXPECT_EQ(lumo.GetSogramNumFFtInLatestHiResLine(), 41);  // completed
    EXPECT_EQ(lumo.GetSogramHiResLineCount(), 1);
    EXPECT_EQ(lumo.GetSogramHiResLineTimestamp(0), 1600.0);
}

// ---- bitmap lines and the frame buffer -------------------------------------------------------------

TEST(LumoSpectrogram, BitmapNewestFirstWithTheOpenLine) {
    // Two hi-res lines per bitmap line.  FFT k at 1000 + 2000 k us: after 8
    // FFTs, 7 hi-res lines, 3 completed bitmap lines and one open.  With 8
    // FFTs a frame the frame buffer gets the same bitmap.
    LumoProcessing lumo;
    SogramSetup s;
    s.l.framesPerSec = 14000;  // (1/14000) / 8.5625 us = 8.3
    s.timePerBitmapLine = 0.002;
    Configure(lumo, s);
    ASSERT_EQ(Read(lumo).fftPerFrame, 8);
    ASSERT_EQ(ReadSogram(lumo).hiResLinesPerBitmapLine, 2);
    Feeder feed(lumo, s.p);
    for (int k = 0; k < 8; ++k) {
        feed.Fft(0.1 + 0.01 * k, 1000.0 + 2000.0 * k, k == 4);
        if (k == 6) {
            EXPECT_EQ(lumo.GetSogramNumFFtInLatestBitmapLine(), 0);  // a bitmap line just completed
        }
    }
    EXPECT_EQ(lumo.GetSogramNumFFtInLatestBitmapLine(), 1);
    const Bitmap b = ReadBitmap(lumo);
    ASSERT_EQ(b.valid, 4);
    ASSERT_EQ(b.timestamps.GetSize(), SOGRAM_LINES);
    ASSERT_EQ(b.triggers.GetSize(), SOGRAM_LINES);
    // Hi-res line stamps 2000, 5000, 7000, ..., 15000; bitmap lines (0, 1),
    // (2, 3), (4, 5) and the open (6).
    const double wantStamps[] = {15000.0, (11000.0 + 13000.0) / 2, (7000.0 + 9000.0) / 2, (2000.0 + 5000.0) / 2};
    const int wantTriggers[] = {0, 0, 1, 0};  // FFT 4 is hi-res line 3
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(b.timestamps[r], wantStamps[r]) << r;
        EXPECT_EQ(b.triggers[r], wantTriggers[r]) << r;
        for (int c = 0; c < SOGRAM_WIDTH; ++c) ASSERT_NE(b.Row(r)[c], 255) << r << "," << c;
    }
    for (int r = 4; r < SOGRAM_LINES; ++r) {
        EXPECT_EQ(b.timestamps[r], 0.0);
        EXPECT_EQ(b.triggers[r], 0);
        for (int c = 0; c < SOGRAM_WIDTH; ++c) ASSERT_EQ(b.Row(r)[c], 255) << r;
    }
    // Row 0 (open, hi-res line 6 = FFT 7) differs from row 1 (lines 4 and
    // 5 = FFTs 5 and 6): the amplitudes rise, so do the levels around the
    // peak.
    int higher = 0;
    for (int c = 0; c < SOGRAM_WIDTH; ++c) higher += b.Row(0)[c] > b.Row(1)[c];
    EXPECT_GT(higher, 0);

    ASSERT_TRUE(lumo.IsFrameBufferAvailable());
    const LumoFrameBuffer* fb = lumo.GetFrameBuffer();
    EXPECT_TRUE(fb->EnableSpectrogram);
    EXPECT_EQ(fb->SogramBitmapWidth, SOGRAM_WIDTH);
    EXPECT_EQ(fb->SogramBitmapHeight, SOGRAM_LINES);
    EXPECT_EQ(fb->SogramBitmapSize, SOGRAM_WIDTH * SOGRAM_LINES);
    EXPECT_EQ(fb->SogramBitmapAllocatedSize, SOGRAM_WIDTH * SOGRAM_LINES);
    EXPECT_EQ(fb->SogramBitmapNumValidLines, 4);
    EXPECT_EQ(fb->SogramNumFFtInLatestBitmapLine, 1);
    EXPECT_EQ(fb->HiResLineWriteIndex, 7);
    EXPECT_FALSE(fb->HasPartialHiResLine);
    EXPECT_TRUE(std::equal(b.bytes.begin(), b.bytes.end(), fb->SogramBitmap));
    EXPECT_TRUE(fb->SogramBitmapTimestamps == b.timestamps);
    for (int r = 0; r < SOGRAM_LINES; ++r) ASSERT_EQ(fb->SogramBitmapContainTrigger[r], b.triggers[r]);
    // A reset forgets every line.
    lumo.ResetLumo();
    EXPECT_EQ(lumo.GetSogramHiResLineCount(), 0);
    EXPECT_FALSE(TryReadBitmap(lumo).read);
    feed.Fft(0.1, 100000.0);
    EXPECT_EQ(lumo.GetSogramHiResLineCount(), 1);  // open
    EXPECT_EQ(ReadBitmap(lumo).valid, 0);
}

TEST(LumoSpectrogram, BitmapRingKeepsTheNewestLines) {
    // A ring of 3 bitmap lines, one hi-res line each; 6 completed lines:
    // rows hold lines 5, 4, 3.
    LumoProcessing lumo;
    lumo.InitSogram(3, 100, 0.001, SOGRAM_WIDTH, 255);
    SogramSetup s;
    Configure(lumo, s);
    Feeder feed(lumo, s.p);
    for (int k = 0; k < 7; ++k) feed.Fft(0.1, 1000.0 + 2000.0 * k);
    const Bitmap b = ReadBitmap(lumo, 3);
    ASSERT_EQ(b.valid, 3);
    EXPECT_EQ(b.timestamps[0], 1000.0 + 2000.0 * 6);
    EXPECT_EQ(b.timestamps[1], 1000.0 + 2000.0 * 5);
    EXPECT_EQ(b.timestamps[2], 1000.0 + 2000.0 * 4);
    EXPECT_EQ(lumo.GetSogramHiResLineCount(), 6);
}

TEST(LumoSpectrogram, CountWithTheLatestReleasedFrame) {
    // Frames of two FFTs; FFTs 2000 us apart complete one line each (the
    // first line holds two).
    LumoProcessing lumo;
    SogramSetup s;
    s.l.framesPerSec = FPS_TWO_FFTS;
    Configure(lumo, s);
    ASSERT_EQ(Read(lumo).fftPerFrame, 2);
    Feeder feed(lumo, s.p);
    feed.Fft(0.1, 1000.0);
    feed.Fft(0.1, 3000.0);  // frame 1: line 0 complete, write position 1
    ASSERT_TRUE(lumo.IsFrameBufferAvailable());
    EXPECT_EQ(lumo.GetFrameBuffer()->HiResLineWriteIndex, 1);
    lumo.FinishFrameBuffer();
    feed.Fft(0.1, 5000.0);
    feed.Fft(0.1, 7000.0);  // frame 2: lines 1 and 2
    EXPECT_EQ(lumo.GetSogramHiResLineCount(), 3);
    EXPECT_EQ(lumo.GetSogramHiResLineCountWithLatestFrame(), 1);  // up to frame 1
    lumo.FinishFrameBuffer();
    EXPECT_EQ(lumo.GetSogramHiResLineCountWithLatestFrame(), 3);
    feed.Fft(0.1, 9000.0);  // line 3
    feed.Fft(0.1, 9100.0);  // frame 3 ends with an open line
    ASSERT_TRUE(lumo.IsFrameBufferAvailable());
    EXPECT_TRUE(lumo.GetFrameBuffer()->HasPartialHiResLine);
    EXPECT_EQ(lumo.GetFrameBuffer()->HiResLineWriteIndex, 4);
    EXPECT_EQ(lumo.GetSogramHiResLineCountWithLatestFrame(), 3);
    lumo.FinishFrameBuffer();
    EXPECT_EQ(lumo.GetSogramHiResLineCount(), 5);
    EXPECT_EQ(lumo.GetSogramHiResLineCountWithLatestFrame(), 5);  // the open line counts
    feed.Fft(0.1, 11100.0);  // completes line 4; then nothing newer was released
    feed.Fft(0.1, 13100.0);
    EXPECT_EQ(lumo.GetSogramHiResLineCount(), 6);
    EXPECT_EQ(lumo.GetSogramHiResLineCountWithLatestFrame(), 5);
}

TEST(LumoSpectrogram, SpectrogramWithoutTheSpectrum) {
    LumoProcessing lumo;
    SogramSetup s;
    s.spectrum = false;
    s.l.framesPerSec = FPS_TWO_FFTS;
    Configure(lumo, s);
    Feeder feed(lumo, s.p);
    feed.Fft(0.1, 1000.0);
    feed.Fft(0.1, 3000.0);
    EXPECT_EQ(lumo.GetSogramHiResLineCount(), 1);
    VecReal32 bitmap;
    EXPECT_FALSE(lumo.GetSpectrumBitmap(bitmap));
    ASSERT_TRUE(lumo.IsFrameBufferAvailable());
    const LumoFrameBuffer* fb = lumo.GetFrameBuffer();
    EXPECT_FALSE(fb->EnableSpectrum);
    EXPECT_TRUE(fb->EnableSpectrogram);
    EXPECT_EQ(fb->SogramBitmapNumValidLines, 1);
    EXPECT_EQ(fb->SpectrumBitmapSize, 0);  // never filled
}

TEST(LumoSpectrogram, InitSogramForgetsTheLinesUntilConfigure) {
    LumoProcessing lumo;
    SogramSetup s;
    Configure(lumo, s);
    Feeder feed(lumo, s.p);
    for (int k = 0; k < 4; ++k) feed.Fft(0.1, 1000.0 + 2000.0 * k);
    ASSERT_EQ(lumo.GetSogramHiResLineCount(), 3);
    // A smaller ring: the old lines are gone, and no FFT is processed before
    // the next set-up sizes the rest.
    lumo.InitSogram(200, 2, 0.001, 100, 255);
    EXPECT_EQ(lumo.GetSogramHiResLineCount(), 0);
    EXPECT_EQ(lumo.GetSogramHiResLineTimestamp(2), 0.0);
    VecInt16 data;
    double sf = 0;
    lumo.GetSogramHiResLine(data, 2, sf, 801, 0);
    EXPECT_EQ(data.GetSize(), 801);
    VecReal32 x = Block(833, 0.1);
    ExpectRefused([&] { lumo.Apply(x, 10000.0, false, 0, 0); }, "engine not configured");
    lumo.Configure(true, true);
    EXPECT_EQ(ReadSogram(lumo).width, 100);
    EXPECT_EQ(ReadSogram(lumo).lines, 200);
    for (int k = 0; k < 4; ++k) {
        VecReal32 block = Block(833, 0.1);
        lumo.Apply(block, 20000.0 + 2000.0 * k, false, 0, 0);
    }
    EXPECT_EQ(lumo.GetSogramHiResLineCount(), 2);  // the ring of 2
    const Bitmap b = ReadBitmap(lumo, 200, 100);
    EXPECT_EQ(b.valid, 3);
    EXPECT_EQ(b.timestamps.GetSize(), 200);
}

}  // namespace
}  // namespace DSPL::LumoTest
