// Lumo pacing and diagnostics: the dynamic FFT interval, the processing-time
// table, the console dumps, the test blocks and the self tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include "meascore/LumoProcessing.h"
#include "meascore/tests/LumoTestSupport.h"

namespace DSPL::LumoTest {

namespace {

// Seconds of acquisition interval the processing is allowed: 40,960
// samples at 112 MS/s.
constexpr double ALLOWANCE = 40960.0 / 112e6;

// Processing times of the engine (microseconds per FFT here) are far below
// this, even in sanitizer builds.
constexpr double PROCESSING_BOUND = 0.05;

const char* const LABELS[] = {"Lumo Transform:", "Lumo Transform (Max):", "Lumo Frame (decay, reset trace):",
                              "Get Spectrum Bitmap:", "Get Spectrum Trace:", "Get Frame:",
                              "Ogram1:", "Ogram2:", "Ogram3:"};

const ProcessingTime& Entry(const LumoProcessing& lumo, int i) { return LumoProcessingProbe::ProcTime(lumo, i); }

template <typename Call>
std::string Printed(Call&& call) {
    testing::internal::CaptureStdout();
    call();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

// ---- dynamic FFT interval ----------------------------------------------------------------------

TEST(LumoPacing, DynamicIntervalFromTheHistories) {
    // Frames of three FFTs: histories of three.  Acquisition intervals of
    // seconds dominate the processing times (microseconds), so the interval
    // is (smallest interval of the history - allowance) / entries, plus a
    // little.
    LumoProcessing lumo;
    Limits l;
    l.framesPerSec = FPS_THREE_FFTS;
    Init(lumo, l);
    SetAndConfigure(lumo, Params{});
    ASSERT_EQ(Read(lumo).fftPerFrame, 3);
    EXPECT_EQ(lumo.GetDynamicFFtInterval(), Read(lumo).fftTime);  // before any FFT: the FFT interval
    struct Step {
        double acqInterval;
        double smallest;  // of the history after this FFT
        int entries;
    };
    const Step steps[] = {
        {5.0, 5.0, 1}, {2.0, 2.0, 2}, {9.0, 2.0, 3},
        {7.0, 2.0, 3},  // overwrites the 5
        {4.0, 4.0, 3},  // overwrites the 2
        {6.0, 4.0, 3},
    };
    double t = 1000.0;
    for (const Step& s : steps) {
        VecReal32 x = Tone(833, IF, 0.1);
        lumo.Apply(x, t += 10.0, false, s.acqInterval, 0);
        const double base = (s.smallest - ALLOWANCE) / s.entries;
        const double got = lumo.GetDynamicFFtInterval();
        EXPECT_GT(got, base) << s.acqInterval;  // plus the processing time
        EXPECT_LT(got, base + PROCESSING_BOUND) << s.acqInterval;
    }
    // Intervals within the allowance add nothing: the mean processing time
    // (and the last decay) per FFT, which here is below the FFT interval,
    // so the interval is the floor.
    for (int k = 0; k < 3; ++k) {
        VecReal32 x = Tone(833, IF, 0.1);
        lumo.Apply(x, t += 10.0, false, ALLOWANCE * 0.999, 0);
    }
    EXPECT_GE(lumo.GetDynamicFFtInterval(), Read(lumo).fftTime);
    EXPECT_LT(lumo.GetDynamicFFtInterval(), PROCESSING_BOUND);
    // A reset starts the history again: one entry.
    lumo.ResetLumo();
    VecReal32 x = Tone(833, IF, 0.1);
    lumo.Apply(x, 1.0, false, 1.0, 0);
    EXPECT_GT(lumo.GetDynamicFFtInterval(), 1.0 - ALLOWANCE);
    EXPECT_LT(lumo.GetDynamicFFtInterval(), 1.0 - ALLOWANCE + PROCESSING_BOUND);
}

TEST(LumoPacing, DynamicIntervalNeverBelowTheFftInterval) {
    // 500 ms of minimum signal duration at one frame per second: an FFT
    // interval of about 500 ms, far above the processing time of an FFT even
    // on a loaded machine (10 ms was not: a busy machine took 12 ms).
    LumoProcessing lumo;
    Limits l;
    l.framesPerSec = 1;
    l.minSignalDuration = 0.5;
    Init(lumo, l);
    SetAndConfigure(lumo, Params{});
    const double floor = Read(lumo).fftTime;
    ASSERT_NEAR(floor, 0.5 - 833 / FS, 1e-12);
    for (int k = 0; k < 5; ++k) {
        VecReal32 x = Tone(833, IF, 0.1);
        lumo.Apply(x, 100.0 * (k + 1), false, 0.0, 0);
        EXPECT_EQ(lumo.GetDynamicFFtInterval(), floor);
    }
}

TEST(LumoPacing, DynamicIntervalFollowsTheFormulaExactly) {
    // The oracle takes each FFT's measured processing time from the "Lumo
    // Transform:" entry (its last value) and the last decay time from the
    // frame entry, and forms max((S + decay + max(0, A - allowance)) / m,
    // FFT interval) over the history of the last m <= fftPerFrame FFTs (S:
    // sum of their processing times, A: smallest of their acquisition
    // intervals).  Blocks of 84 points (0.75 us interval, no minimum signal
    // duration), so that the processing exceeds the floor; histories of 1, 3
    // and 6 FFTs, run over several turns with a reset in between.
    struct HistoryCase {
        int framesPerSec;
        int fftPerFrame;
    };
    for (const HistoryCase c : {HistoryCase{1000000, 1}, HistoryCase{400000, 3}, HistoryCase{200000, 6}}) {
        SCOPED_TRACE(testing::Message() << c.fftPerFrame << " FFTs a frame");
        LumoProcessing lumo;
        Limits l;
        l.minSignalDuration = 0.0;
        l.framesPerSec = c.framesPerSec;
        Init(lumo, l);
        Params p;
        p.rbw = 3e6;
        SetAndConfigure(lumo, p);
        const Settings s = Read(lumo);
        ASSERT_EQ(s.numTdPts, 84);
        ASSERT_EQ(s.fftPerFrame, c.fftPerFrame);
        const int len = c.fftPerFrame;
        const double floor = s.fftTime;
        std::vector<double> procHistory(static_cast<std::size_t>(len), 0.0), acqHistory(procHistory);
        double lastDecay = 0.0;
        std::int64_t decays = 0;
        unsigned state = 12345u;
        int n = 0;
        for (int k = 0; k < 60; ++k) {
            if (k == 31) {
                // The history starts again; the last decay time stays.
                lumo.ResetLumo();
                n = 0;
                decays = 0;
            }
            ++n;
            // Seconds: mostly above the allowance in varying order, every
            // fifth FFT within it.
            state = state * 1103515245u + 12345u;
            const double a = k % 5 == 4 ? ALLOWANCE * (state % 100) / 100.0 : 0.5 + (state >> 8) % 1000 / 500.0;
            VecReal32 x = Tone(84, IF + 1e6, 0.1);
            lumo.Apply(x, 10.0 * (k + 1), false, a, 0);
            const ProcessingTime& transform = Entry(lumo, 0);
            const ProcessingTime& frame = Entry(lumo, 2);
            ASSERT_EQ(transform.Count(), n);
            if (frame.Count() != decays) {
                decays = frame.Count();
                lastDecay = frame.PreviousTime() / 1e6;
            }
            const std::size_t slot = static_cast<std::size_t>((n - 1) % len);
            procHistory[slot] = transform.PreviousTime() / 1e6;
            acqHistory[slot] = a;
            const int m = std::min(n, len);
            double sum = 0.0, smallest = 1e99;
            for (int i = 0; i < m; ++i) {
                sum += procHistory[static_cast<std::size_t>(i)];
                smallest = std::min(smallest, acqHistory[static_cast<std::size_t>(i)]);
            }
            const double d = (sum + lastDecay + std::max(0.0, smallest - ALLOWANCE)) / m;
            ASSERT_NEAR(lumo.GetDynamicFFtInterval(), std::max(d, floor), 1e-12) << "FFT " << k;
        }
        // Frames after the first started at every len-th FFT, before and
        // after the reset.
        EXPECT_EQ(decays, (29 - 1) / len);
    }
}

// ---- processing-time table ----------------------------------------------------------------------

TEST(LumoPacing, ProcessingTimeTablePrintsEveryLabelledEntry) {
    LumoProcessing lumo;
    std::string want = "\nProcessing Time";
    for (const char* label : LABELS) {
        char line[80];
        std::snprintf(line, sizeof line, "\n%-36s 0 us", label);
        want += line;
    }
    // Never filled: 0 us for every entry; the tenth, unlabelled entry is not
    // printed.
    EXPECT_EQ(Printed([&] { lumo.PrintProcTime(); }), want);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(std::string(Entry(lumo, i).Message()).size(), 36u) << i;
    EXPECT_STREQ(Entry(lumo, 9).Message(), "");
}

TEST(LumoPacing, ProcessingTimeEntriesAreFilledWhereTheyBelong) {
    // Frames of two FFTs with the spectrogram: lines of one FFT (1 us
    // resolution), so every FFT completes a bitmap line.
    LumoProcessing lumo;
    lumo.InitSogram(500, 100, 1e-6, 267, 255);
    Limits l;
    l.framesPerSec = FPS_TWO_FFTS;
    Init(lumo, l);
    SetParams(lumo, Params{});
    lumo.SetSogramParameters(1e-6, 1e-6, 0, -100);
    lumo.Configure(true, true);
    for (int k = 0; k < 7; ++k) {
        VecReal32 x = Tone(833, IF, 0.1);
        lumo.Apply(x, 10.0 * (k + 1), false, 0, 0);
    }
    VecReal32 t;
    lumo.GetSpectrumTrace(0, t);
    EXPECT_EQ(Entry(lumo, 0).Count(), 7);
    // The largest time: count 1, total and last equal, not below the mean.
    EXPECT_EQ(Entry(lumo, 1).Count(), 1);
    EXPECT_EQ(Entry(lumo, 1).TotalTime(), Entry(lumo, 1).PreviousTime());
    EXPECT_GE(Entry(lumo, 1).TotalTime(), Entry(lumo, 0).AverageTime());
    EXPECT_GT(Entry(lumo, 0).TotalTime(), 0.0);
    EXPECT_EQ(Entry(lumo, 2).Count(), 3);  // frames started after the first: FFTs 3, 5, 7
    // The frame buffer was filled once (the later frames found it taken):
    // one bitmap read, three trace reads, and the one above.
    EXPECT_EQ(Entry(lumo, 3).Count(), 1);
    EXPECT_EQ(Entry(lumo, 4).Count(), 4);
    EXPECT_EQ(Entry(lumo, 5).Count(), 0);
    EXPECT_EQ(Entry(lumo, 6).Count(), 7);  // one bitmap line per FFT
    EXPECT_EQ(Entry(lumo, 7).Count(), 0);
    EXPECT_EQ(Entry(lumo, 8).Count(), 0);
}

TEST(LumoPacing, ResetKeepsTheLabels) {
    LumoProcessing lumo;
    SetAndConfigure(lumo, Params{});
    VecReal32 x = Tone(833, IF, 0.1);
    lumo.Apply(x, 1, false, 0, 0);
    ASSERT_EQ(Entry(lumo, 0).Count(), 1);
    lumo.ResetLumo();
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(Entry(lumo, i).Count(), 0) << i;
        EXPECT_EQ(Entry(lumo, i).TotalTime(), 0.0) << i;
        EXPECT_EQ(std::string(Entry(lumo, i).Message()).substr(0, std::strlen(LABELS[i])), LABELS[i]);
    }
}

// ---- console dumps ------------------------------------------------------------------------------

TEST(LumoPacing, ConsoleDumps) {
    LumoProcessing lumo;
    VecReal32 v(3);
    v[0] = 1.0f;
    v[1] = -2.5f;
    v[2] = 1e-9f;
    EXPECT_EQ(Printed([&] { lumo.PrintBuf(v); }), "\n0 1\n1 -2.5\n2 1e-09");

    // Rows of 3 columns: one group per column in the compact view.
    MatReal32 m;
    m.Resize(2, 3);
    m.SetZero();
    m[0][2] = 0.5f;
    m[1][0] = 2.0f;
    EXPECT_EQ(Printed([&] { lumo.PrintHistogram(m, 3, 2); }),
              "\n0\t (2,0.500000)\n1\t (0,2.000000)\n0\t  .\n1\t.  ");
    // A width and height beyond the matrix are clipped to it.
    EXPECT_EQ(Printed([&] { lumo.PrintHistogram(m, 1000, 1000); }),
              Printed([&] { lumo.PrintHistogram(m, 3, 2); }));
    // 300 columns: groups of ceil(300 / 128) = 3, 100 characters a row.
    MatReal32 wide;
    wide.Resize(1, 300);
    wide.SetZero();
    wide[0][4] = 1.0f;
    const std::string compact = Printed([&] { lumo.PrintHistogram(wide, 300, 1); });
    const std::string tail = compact.substr(compact.rfind("\n0\t") + 3);
    ASSERT_EQ(tail.size(), 100u);
    EXPECT_EQ(tail[1], '.');
    EXPECT_EQ(tail.find('.'), 1u);

    SetAndConfigure(lumo, Params{});
    VecReal32 x = Tone(833, IF, 0.1);
    lumo.Apply(x, 1, false, 0, 0);
    const std::string traces = Printed([&] { lumo.PrintSpectrumTraces(); });
    for (const char* head : {"\nTrace 0\n0 ", "\nTrace 1\n0 ", "\nTrace 2\n0 "})
        EXPECT_NE(traces.find(head), std::string::npos) << head;
    EXPECT_NE(traces.find("\n800 "), std::string::npos);
}

TEST(LumoPacing, SpectrogramDumps) {
    // Three lines of one FFT each: the traces print 3 x 801 points, the
    // bitmap 3 rows of 89 groups.
    LumoProcessing lumo;
    lumo.InitTimeStampTicksPerSecond(1e6);
    lumo.InitSogram(500, 100, 1e-6, 267, 255);
    SetParams(lumo, Params{});
    lumo.SetSogramParameters(1e-6, 1e-6, 0, -100);
    lumo.Configure(true, true);
    EXPECT_EQ(Printed([&] { lumo.PrintSogramBitmap(); }), "\n");  // nothing processed
    for (int k = 0; k < 3; ++k) {
        VecReal32 x = Tone(833, IF, 0.1);
        lumo.Apply(x, 100.0 * (k + 1), false, 0, 0);
    }
    const std::string traces = Printed([&] { lumo.PrintSogramTraces(); });
    std::size_t lines = 0;
    for (char c : traces) lines += c == '\n';
    EXPECT_EQ(lines, 3u * 802u);
    EXPECT_NE(traces.find("\nTrace 2\n0 "), std::string::npos);
    // The tone's column holds the -10 dBm of the tone (within the read-out's
    // resolution).
    const std::size_t at = traces.find("\n400 ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::stod(traces.substr(at + 5)), -10.0, 0.05);

    const std::string bitmap = Printed([&] { lumo.PrintSogramBitmap(); });
    const std::regex row("\n00[0-2] [0-9]+");
    EXPECT_EQ(std::distance(std::sregex_iterator(bitmap.begin(), bitmap.end(), row), std::sregex_iterator()), 3);
    EXPECT_EQ(bitmap.find("\n003 "), std::string::npos);
    EXPECT_EQ(bitmap.back(), '\n');
    // Each group prints its largest level / 25: 0 .. 10; the tone's group
    // (level 228) prints 9.
    const std::string first = bitmap.substr(1, bitmap.find('\n', 1) - 1);
    EXPECT_EQ(first.substr(0, 4), "000 ");
    EXPECT_NE(first.find('9'), std::string::npos);
    EXPECT_GE(first.size(), 4u + 89u);
}

// ---- test blocks and self tests ---------------------------------------------------------------

TEST(LumoPacing, TestBlocks) {
    LumoProcessing lumo;
    VecReal32 a, b, c;
    LumoProcessingProbe::GetData(lumo, a, 8, 0);
    LumoProcessingProbe::GetData(lumo, b, 8, 0);
    LumoProcessingProbe::GetData(lumo, c, 8, 1);
    ASSERT_EQ(a.GetSize(), 8);
    const float quarter[] = {0, 1, 0, -1};
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(a[k], quarter[k % 4], 0.001f) << k;
        EXPECT_EQ(a[k], b[k]);  // the same seed, the same noise
    }
    EXPECT_FALSE(a == c);  // another index, other noise
    // From block 5 on: noise only.
    LumoProcessingProbe::GetData(lumo, a, 1000, 5);
    for (int k = 0; k < 1000; ++k) ASSERT_LE(std::abs(a[k]), 0.001f);
    EXPECT_GT(a.Max(), 0.0005f);

    // The spectrogram blocks: period 4, 5.6 at every 1000th block, zeros
    // (and noise) for a negative index.
    struct Period {
        int index;
        double period;
    };
    for (const Period p : {Period{1, 4.0}, Period{999, 4.0}, Period{1000, 5.6}, Period{2000, 5.6}}) {
        LumoProcessingProbe::GetDataSogram(lumo, a, 50, p.index);
        ASSERT_EQ(a.GetSize(), 50);
        for (int k = 0; k < 50; ++k)
            ASSERT_NEAR(a[k], std::sin(2 * std::numbers::pi * k / p.period), 0.0011) << p.index << "," << k;
    }
    LumoProcessingProbe::GetDataSogram(lumo, a, 50, -3);
    for (int k = 0; k < 50; ++k) ASSERT_LE(std::abs(a[k]), 0.001f);
}

TEST(LumoPacing, ProcessingTimeSelfTest) {
    LumoProcessing lumo;
    const std::string out = Printed([&] { lumo.TestProcessingTime(112e6, 40e6, 400e3, 38e6, 801, 1); });
    const Settings s = Read(lumo);
    // 625 points (RBW 400 kHz), 801 bins, ceil(1634 / 1426 x 1700) = 1948
    // FFTs a frame; 3 frames, each read.
    ASSERT_EQ(s.numTdPts, 625);
    ASSERT_EQ(s.numFdPts, 801);
    ASSERT_EQ(s.fftPerFrame, 1948);
    std::int64_t frames = 0, ffts = 0;
    lumo.GetFrameInfo(frames, ffts);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(ffts, 3 * 1948);
    EXPECT_EQ(Entry(lumo, 5).Count(), 3);
    char head[400];
    std::snprintf(head, sizeof head,
                  "\nSampling Freq: 1.12e+08, Span: 4e+07, RBW: 400000"
                  "\nFFT/frame: 1948, FFT time: %g sec, Sample count: 625, Freq bins: 801"
                  "\nBitmap size: 801,201\nTrace length: 801\nProcessing Time\nLumo Transform: ",
                  s.fftTime);
    EXPECT_EQ(out.substr(0, std::strlen(head)), head);
    EXPECT_NE(out.find("\nGet Frame: "), std::string::npos);
    EXPECT_EQ(out.back(), '\n');
    // The self test's display: rows from 20 down to -120 dBm, 10 s
    // persistence, traces Max, Min, Average.
    EXPECT_FLOAT_EQ(s.decayFactor, 0.95f);
    EXPECT_EQ(s.bitmapHeight, 201);
}

TEST(LumoPacing, BitmapSelfTest) {
    LumoProcessing lumo;
    const std::string out = Printed([&] { lumo.TestLumoBitmapProcessing(); });
    const std::string head =
        "\nSampling Freq: 1.12e+08, Span: 4e+07, RBW: 400000"
        "\nFFT/frame: 1948, # samples: 625, # freq bins: 801"
        "\nBitmap size: 801,201\nTrace length: 801\nProcessing Time\nLumo Transform: ";
    EXPECT_EQ(out.substr(0, head.size()), head);
    std::int64_t frames = 0, ffts = 0;
    lumo.GetFrameInfo(frames, ffts);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(Entry(lumo, 5).Count(), 2);
    EXPECT_EQ(Entry(lumo, 6).Count(), 0);  // no spectrogram
}

TEST(LumoPacing, SpectrogramSelfTest) {
    LumoProcessing lumo;
    const std::string out = Printed([&] { lumo.TestLumoSogramProcessing(); });
    int fftPerHiResLine = 0, linesPerBitmapLine = 0, perPixel = 0, width = 0, lines = 0;
    double lineTime = 0, bitmapLineTime = 0;
    lumo.GetSogramSettings(width, lines, fftPerHiResLine, linesPerBitmapLine, perPixel, lineTime, bitmapLineTime);
    EXPECT_EQ(fftPerHiResLine, 47);  // ceil(24 x 1948 x 0.001)
    std::int64_t frames = 0, ffts = 0;
    lumo.GetFrameInfo(frames, ffts);
    EXPECT_EQ(ffts, 20 * 47);
    EXPECT_NE(out.find("\nTrace 0\n0 "), std::string::npos);
    EXPECT_NE(out.find("\n000 "), std::string::npos);
    EXPECT_NE(out.find("\nProcessing Time\nLumo Transform:"), std::string::npos);
    EXPECT_EQ(out.back(), '\n');
    EXPECT_TRUE(Read(lumo).enableSpectrogram);
}

TEST(LumoPacing, UnitConversionTimingSelfTest) {
    LumoProcessing lumo;
    const std::string out = Printed([&] { lumo.TestUnitConversionTiming(); });
    const std::regex want(
        "\nLength: 26700\nWatt2Amps: [-+.e0-9]+ us\nWatt2dBm:  [-+.e0-9]+ us\nWatt2Volt: [-+.e0-9]+ us");
    EXPECT_TRUE(std::regex_match(out, want)) << out;
}

}  // namespace DSPL::LumoTest
