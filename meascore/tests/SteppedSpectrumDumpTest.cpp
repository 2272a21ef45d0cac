// The set-up dump of the stepped spectrum: its text against a golden copy,
// when it is written (the object's switch, the process-wide span switch),
// and a folder that cannot take it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "meascore/SteppedSpectrum.h"
#include "meascore/tests/EngineeringFolder.h"
#include "meascore/tests/SteppedSpectrumTestSupport.h"

namespace DSPL::SteppedTest {
namespace fs = std::filesystem;

namespace {

// 1 GHz, 101 points over 40 MHz acquisitions: planned at 303 points.  Every
// line below the instance line and the time stamp (the lines "Window" and
// "Detector" end in a space).
constexpr const char* GOLDEN_BODY = R"(Inputs---
CF    :   2000.000000 MHz
Span  :   1000.000000 MHz
RBW   :       300.000 kHz
VBW   :         0.000 kHz
Window   :  (7) = Kaiser 
Detector :  (1) = +Peak 
AcqSpan  :     40.000000 MHz
AcqSR    :     56.000000 Msps
NTracePts:           101 pts
ActualSPT:             0 sa
NCscAc   :             0 acq

Working vars---
RBWfactor:       2.22920 bins
ENBWfactr:       2.35735 bins
RBWlength:           416 sa
RBWactual:       300.085 kHz
ENBWactua:       317.335 kHz
VBWactual:         0.000 kHz
Span/Tune:     39.735099 MHz
Samp/Tune:           416 sa
Pnts/Tune:            13 pts
TraceUps :            23
StitchUps:             3
WinLength:           416 pts
CZT-Nin  :           416 pts
CZT-Mout :           299 pts (NLS:277)
CZT-Fstar:    -21.451195 MHz
CZT-Fstep:      0.143968 MHz
Compress :  OFF
VidFilter:  OFF

Outputs--- (Nsteps = 27)
Acq  TuneFreq(MHz) TuneSpan(MHz) TuneSamp(Pts) TuneTraces(Pts)
1  :  1519.867550     40.000000           416             1
2  :  1523.178808     40.000000           416            12
3  :  1562.913907     40.000000           416            12
4  :  1602.649007     40.000000           416            12
5  :  1642.384106     40.000000           416            12
6  :  1682.119205     40.000000           416            12
7  :  1721.854305     40.000000           416            12
8  :  1761.589404     40.000000           416            12
9  :  1801.324503     40.000000           416            12
10 :  1841.059603     40.000000           416            12
11 :  1880.794702     40.000000           416            12
12 :  1920.529801     40.000000           416            12
13 :  1960.264901     40.000000           416            12
14 :  2000.000000     40.000000           416            12
15 :  2039.735099     40.000000           416            12
16 :  2079.470199     40.000000           416            12
17 :  2119.205298     40.000000           416            12
18 :  2158.940397     40.000000           416            12
19 :  2198.675497     40.000000           416            12
20 :  2238.410596     40.000000           416            12
21 :  2278.145695     40.000000           416            12
22 :  2317.880795     40.000000           416            12
23 :  2357.615894     40.000000           416            12
24 :  2397.350993     40.000000           416            12
25 :  2437.086093     40.000000           416            12
26 :  2476.821192     40.000000           416            12
27 :  2480.132450     40.000000           416             2
)";

// A private engineering folder per test, so that parallel tests do not
// share the dump file.
struct SteppedSpectrumDump : ::testing::Test {
    MeasCoreTest::EngineeringFolder folder{"ssdump-"};
    const fs::path& dir = folder.Dir();
    fs::path DumpFile() const { return dir / "SSInitInfo.txt"; }
    std::string ReadDump() const {
        std::ifstream in(DumpFile());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(SteppedSpectrumDump, GoldenText) {
    SteppedSpectrum ss;
    ss.EnableInitInfoDump(true);
    Request r;
    r.tracePoints = 101;
    InitWith(ss, r);
    const std::string text = ReadDump();
    const std::size_t line1 = text.find('\n');
    const std::size_t line2 = text.find('\n', line1 + 1);
    ASSERT_NE(line2, std::string::npos);
    char head[128];
    std::snprintf(head, sizeof head, "SteppedSpectrum Init Info: (id=%i exist=%i ctor=%i)", ss.GetInstanceNumber(),
                  SteppedSpectrum::GetExistCount(), SteppedSpectrum::GetConstructCount());
    EXPECT_EQ(text.substr(0, line1), head);
    // The local time as "Wed Dec 16 20:07:07 2026".
    const std::string stamp = text.substr(line1 + 1, line2 - line1 - 1);
    EXPECT_EQ(stamp.size(), 24u) << stamp;
    EXPECT_EQ(stamp[13], ':');
    EXPECT_EQ(stamp[16], ':');
    EXPECT_EQ(text.substr(line2 + 1), GOLDEN_BODY);
}

TEST_F(SteppedSpectrumDump, WrittenAfterEveryMeasuringSetUpThatPlans) {
    SteppedSpectrum ss;
    ss.EnableInitInfoDump(true);
    Request r;
    InitWith(ss, r);
    ASSERT_TRUE(fs::exists(DumpFile()));
    // 1 GHz, 801 points: 33 points (32 bins of 1.25 MHz) a step.
    const std::string plan = ReadDump();
    EXPECT_NE(plan.find("Span/Tune:     40.000000 MHz\n"), std::string::npos);
    EXPECT_NE(plan.find("Pnts/Tune:            33 pts\n"), std::string::npos);
    EXPECT_NE(plan.find("TraceUps :            10\n"), std::string::npos);
    fs::remove(DumpFile());
    // A repeated set-up plans nothing and writes nothing.
    InitWith(ss, r);
    EXPECT_FALSE(fs::exists(DumpFile()));
    // An enquiry writes nothing either.
    Request enquiry = r;
    enquiry.enquiry = true;
    enquiry.center = 2.5e9;
    InitWith(ss, enquiry);
    EXPECT_FALSE(fs::exists(DumpFile()));
    // A centre-only change moves the steps and writes them.
    r.center = 2.1e9;
    InitWith(ss, r);
    const std::string text = ReadDump();
    EXPECT_NE(text.find("CF    :   2100.000000 MHz\n"), std::string::npos);
    EXPECT_NE(text.find("1  :  1620.000000"), std::string::npos);
    EXPECT_NE(text.find("25 :  2580.000000"), std::string::npos);
    // Switched off: nothing.
    fs::remove(DumpFile());
    ss.EnableInitInfoDump(false);
    r.rbw = 100e3;
    InitWith(ss, r);
    EXPECT_FALSE(fs::exists(DumpFile()));
}

TEST_F(SteppedSpectrumDump, SpanSwitch) {
    SteppedSpectrum ss;
    Request r;
    r.span = static_cast<double>(SteppedSpectrum::DUMP_OFF_SPAN_HZ);  // a known start
    InitWith(ss, r);
    const double first = static_cast<double>(SteppedSpectrum::DUMP_ON_FIRST_SPAN_HZ);
    const double second = static_cast<double>(SteppedSpectrum::DUMP_ON_SECOND_SPAN_HZ);
    const double other = 50e6;
    const auto initSpan = [&](double span) {
        Request q;
        q.span = span;
        InitWith(ss, q);
    };
    // The second span only counts right after the first.
    initSpan(first);
    initSpan(other);
    initSpan(second);
    EXPECT_FALSE(fs::exists(DumpFile()));
    initSpan(first);
    EXPECT_FALSE(fs::exists(DumpFile()));
    initSpan(second);
    EXPECT_TRUE(fs::exists(DumpFile()));
    // On for every set-up from now on, of any object, at any span.
    fs::remove(DumpFile());
    SteppedSpectrum another;
    InitWith(another, Request{});
    EXPECT_TRUE(fs::exists(DumpFile()));
    // The third span switches it off again.
    fs::remove(DumpFile());
    initSpan(static_cast<double>(SteppedSpectrum::DUMP_OFF_SPAN_HZ));
    initSpan(other);
    EXPECT_FALSE(fs::exists(DumpFile()));
}

TEST_F(SteppedSpectrumDump, FolderThatCannotTakeItIsNoError) {
    // The engineering folder is a plain file: the set-up goes on without a dump.
    const fs::path file = dir / "not-a-folder";
    std::ofstream(file) << "x";
    setenv("VYX_ENGINEERING_DIR", file.c_str(), 1);
    SteppedSpectrum ss;
    ss.EnableInitInfoDump(true);
    InitWith(ss, Request{});
    EXPECT_TRUE(ss.IsInitialized());
}

}  // namespace
}  // namespace DSPL::SteppedTest
