// The Lumo bindings: the engine binding's owning and wrapping construction
// (run under AddressSanitizer, a double or a wrong delete is reported), its
// forwarding against a native twin fed the same blocks, the translated
// refusals, the spectrogram lines and the random generator; and the frame
// buffer view's header properties and arrays against the native frame
// buffer, with the view going quiet when its engine goes away.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "meascore/LumoFrameBuffer.h"
#include "meascore/LumoProcessing.h"
#include "meascore/managed/LumoFrameBuffer.h"
#include "meascore/managed/LumoProcessingDSP.h"
#include "meascore/tests/LumoTestSupport.h"
#include "meascore/tests/ManagedTestSupport.h"
#include "sigcore/dsp/WaveformGenerator.h"
#include "sigcore/managed/DSPLExceptionCatcher.h"

namespace MeasCoreManagedTest {
namespace Lumo = DSPL::LumoTest;
namespace MC = Quvenne::RF::Talsen::MeasCore;
using Quvenne::RF::VYX::DSPLWrapper::DSPLExceptionCatcher;
using Quvenne::RF::VYX::Shared::DoubleArray;
using Quvenne::RF::VYX::Shared::ShortArray;

namespace {

FloatArray ToArray(const DSPL::VecReal32& v) {
    FloatArray a;
    a.SetCount(v.GetSize());
    for (int i = 0; i < v.GetSize(); ++i) a[i] = v[i];
    return a;
}

// The worked example's parameters through the binding.
void SetParams(MC::LumoProcessingDSP& dsp, const Lumo::Params& p) {
    dsp.SetParameters(p.fsamp, p.fspan, p.rbw, p.fcenter, p.bitmapWidth, p.tracePtsPerPixel,
                      static_cast<MC::VerticalUnitType>(static_cast<int>(p.yUnit)), p.yTop, p.yBottom,
                      p.infinitePersistence, p.decayTimeSec, p.showOnlyTrigFrame);
}

// The code and message of the translated error that call raises.
std::pair<int, std::string> TranslatedError(const std::function<void()>& call) {
    try {
        call();
    } catch (const DSPLExceptionCatcher& e) {
        return {e.ErrorCode, e.Message()};
    }
    ADD_FAILURE() << "nothing raised";
    return {};
}

// Frames of two FFTs (the worked example's grid), the spectrogram on with
// lines of 1 ms (the default clock counts microseconds): an engine under the
// binding and a native twin set up alike.
void LimitTwoFfts(DSPL::LumoProcessing& engine) {
    Lumo::Limits l;
    l.framesPerSec = Lumo::FPS_TWO_FFTS;
    Lumo::Init(engine, l);
}

void SetUpSogramThroughBinding(MC::LumoProcessingDSP& dsp) {
    dsp.InitSogram(20, 50, 0.001, 267, 255);
    SetParams(dsp, Lumo::Params{});
    dsp.SetSogramParameters(0.001, 0.001, 0.0, -100.0);
    dsp.SetSogramTraceType(MC::TraceType::Max);
    dsp.SetSpectrumTraceType(1, MC::TraceType::MaxHold);
    dsp.Configure(true, true);
}

void SetUpSogramNatively(DSPL::LumoProcessing& lumo) {
    lumo.InitSogram(20, 50, 0.001, 267, 255);
    Lumo::SetParams(lumo, Lumo::Params{});
    lumo.SetSogramParameters(0.001, 0.001, 0.0, -100.0);
    lumo.SetSogramTraceType(DSPL::LumoProcessing::Max);
    lumo.SetSpectrumTraceType(1, DSPL::LumoProcessing::MaxHold);
    lumo.Configure(true, true);
}

// FFT k of the runs: a tone whose amplitude tells the FFTs apart.
DSPL::VecReal32 BlockOf(int k, int n) { return Lumo::Block(n, 0.02 * (k + 1)); }
double StampOf(int k) { return 400.0 * (k + 1); }

// The engine under the binding and its native twin, both set up for frames
// of two FFTs with the spectrogram; Fft feeds FFT k to both and answers
// whether the caller's array came back as it was given.
struct Twins {
    DSPL::LumoProcessing wrapped, twin;
    MC::LumoProcessingDSP dsp{&wrapped};
    int n = 0;

    Twins() {
        LimitTwoFfts(wrapped);
        LimitTwoFfts(twin);
        SetUpSogramThroughBinding(dsp);
        SetUpSogramNatively(twin);
        n = Lumo::Read(twin).numTdPts;
    }
    bool Fft(int k, bool triggered, double acqInterval, unsigned int status) {
        DSPL::VecReal32 block = BlockOf(k, n);
        const FloatArray given = ToArray(block);
        FloatArray fed = given;
        dsp.Apply(&fed, StampOf(k), triggered, acqInterval, status);
        twin.Apply(block, StampOf(k), triggered, acqInterval, status);
        return Values(fed) == Values(given);
    }
};

}  // namespace

// ---- construction and ownership ----------------------------------------------------------
TEST(LumoProcessingDSP, AnEngineOfItsOwnIsDeletedWithTheBinding) {
    MC::LumoProcessingDSP dsp;
    ASSERT_NE(dsp.GetLumoProcessing(), nullptr);
    EXPECT_TRUE(dsp.OwnsLumoProcessing());
    EXPECT_EQ(dsp.GetFrameBuffer(), dsp.GetLumoProcessing()->GetFrameBuffer());
    dsp.Dispose();
    EXPECT_EQ(dsp.GetLumoProcessing(), nullptr);
    EXPECT_EQ(dsp.GetFrameBuffer(), nullptr);
    // After Dispose every operation is neutral (and the destructor does not
    // delete a second time).
    int numTdPts = -1, fftPerFrame = -1;
    float decay = -1.0f;
    double rbw = -1.0;
    dsp.GetSettings(numTdPts, fftPerFrame, decay, rbw);
    EXPECT_EQ(numTdPts, 0);
    EXPECT_EQ(rbw, 0.0);
    SetParams(dsp, Lumo::Params{});
    dsp.Configure(true, false);
    EXPECT_FALSE(dsp.IsFrameAvailable());
    EXPECT_FALSE(dsp.IsFrameBufferAvailable());
    EXPECT_EQ(dsp.GetSogramHiResLineCount(), 0);
    EXPECT_EQ(dsp.GetSogramHiResLineTimestamp(0), 0.0);
    EXPECT_TRUE(dsp.Enable());
}

TEST(LumoProcessingDSP, AWrappedEngineStaysWithItsOwner) {
    // On the stack: deleting it would be reported by AddressSanitizer.
    DSPL::LumoProcessing native;
    {
        MC::LumoProcessingDSP dsp(&native);
        EXPECT_EQ(dsp.GetLumoProcessing(), &native);
        EXPECT_FALSE(dsp.OwnsLumoProcessing());
        SetParams(dsp, Lumo::Params{});
        dsp.Configure(true, false);
        dsp.Dispose();
        dsp.Dispose();
    }
    // The engine lives on with the set-up the binding gave it.
    EXPECT_EQ(Lumo::Read(native).numTdPts, 833);
    {
        MC::LumoProcessingDSP dsp(&native);  // destroyed without Dispose
        dsp.ResetLumo();
    }
    EXPECT_EQ(Lumo::Read(native).numFdPts, 801);
}

TEST(LumoProcessingDSP, SetLumoProcessingReleasesOnlyAnEngineOfItsOwn) {
    DSPL::LumoProcessing native;
    MC::LumoProcessingDSP dsp;
    DSPL::LumoProcessing* own = dsp.GetLumoProcessing();
    // Handing it its own engine changes nothing: still owned, still alive.
    dsp.SetLumoProcessing(own);
    EXPECT_TRUE(dsp.OwnsLumoProcessing());
    SetParams(dsp, Lumo::Params{});
    dsp.Configure(true, false);
    EXPECT_EQ(Lumo::Read(*own).numTdPts, 833);

    // Another engine: the own one is deleted (LeakSanitizer would report it
    // kept), the new one is wrapped and receives the calls.
    dsp.SetLumoProcessing(&native);
    EXPECT_FALSE(dsp.OwnsLumoProcessing());
    EXPECT_EQ(dsp.GetLumoProcessing(), &native);
    Lumo::Params p;
    p.rbw = 3e6;
    SetParams(dsp, p);
    dsp.Configure(true, false);
    EXPECT_EQ(Lumo::Read(native).numTdPts, 84);

    // No engine: neutral; the wrapped one is left alone.
    dsp.SetLumoProcessing(nullptr);
    EXPECT_EQ(dsp.GetLumoProcessing(), nullptr);
    dsp.Configure(false, false);
    EXPECT_FALSE(dsp.IsFrameAvailable());
    EXPECT_EQ(Lumo::Read(native).numTdPts, 84);
    dsp.Dispose();
    dsp.SetLumoProcessing(&native);  // after Dispose: nothing
    EXPECT_EQ(dsp.GetLumoProcessing(), nullptr);
}

// ---- forwarding -------------------------------------------------------------------------
TEST(LumoProcessingDSP, SettingsAndRangesAreTheEngines) {
    MC::LumoProcessingDSP dsp;
    SetParams(dsp, Lumo::Params{});
    dsp.Configure(true, false);
    DSPL::LumoProcessing native;
    Lumo::SetAndConfigure(native, Lumo::Params{});
    const Lumo::Settings want = Lumo::Read(native);

    int numTdPts = 0, numFdPts = 0, fftPerFrame = 0, width = 0, height = 0, traceLength = 0;
    double fftTime = 0.0, rbw = 0.0;
    float decay = 0.0f;
    MC::AcqIntervalTypes type{};
    bool spectrum = false, sogram = true;
    dsp.GetSettings(numTdPts, numFdPts, fftPerFrame, fftTime, type, decay, rbw, width, height, traceLength, spectrum,
                    sogram);
    EXPECT_EQ(numTdPts, want.numTdPts);
    EXPECT_EQ(numFdPts, want.numFdPts);
    EXPECT_EQ(fftPerFrame, want.fftPerFrame);
    EXPECT_EQ(fftTime, want.fftTime);
    EXPECT_EQ(static_cast<int>(type), static_cast<int>(DSPL::LumoProcessing::Gapped));
    EXPECT_EQ(decay, want.decayFactor);
    EXPECT_EQ(rbw, want.actualRBW);
    EXPECT_EQ(width, want.bitmapWidth);
    EXPECT_EQ(height, want.bitmapHeight);
    EXPECT_EQ(traceLength, want.traceLength);
    EXPECT_TRUE(spectrum);
    EXPECT_FALSE(sogram);

    int shortTd = 0, shortPerFrame = 0;
    float shortDecay = 0.0f;
    double shortRbw = 0.0;
    dsp.GetSettings(shortTd, shortPerFrame, shortDecay, shortRbw);
    EXPECT_EQ(shortTd, 833);
    EXPECT_EQ(shortPerFrame, 1700);
    EXPECT_EQ(shortDecay, want.decayFactor);
    EXPECT_EQ(shortRbw, want.actualRBW);

    double minRbw = 0.0, maxRbw = 0.0, wantMin = 0.0, wantMax = 0.0;
    dsp.FindRBWRange(112e6, 40e6, minRbw, maxRbw);
    native.FindRBWRange(112e6, 40e6, wantMin, wantMax);
    EXPECT_EQ(minRbw, wantMin);
    EXPECT_EQ(maxRbw, wantMax);
    EXPECT_NEAR(minRbw, 999.88, 0.01);
}

TEST(LumoProcessingDSP, RefusalsLeaveAsTranslatedErrors) {
    MC::LumoProcessingDSP dsp;
    Lumo::Params badRate;
    badRate.fsamp = 0.0;
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { SetParams(dsp, badRate); }, "10002 - invalid sampling frequency"},
        {[&] { dsp.SetSpectrumTraceType(3, MC::TraceType::Max); }, "10002 - invalid trace index"},
        {[&] { dsp.SetSogramTraceType(MC::TraceType::MaxHold); }, "10002 - invalid trace type"},
        {[&] { dsp.SetSignalPathGain(0.0); }, "10002 - invalid signal path gain"},
        {[&] { dsp.InitSogram(0, 1, 0.001, 1, 255); }, "10002 - invalid number of spectrogram bitmap lines"},
        {[&] {
             FloatArray block = Floats(std::vector<float>(833, 0.0f));
             dsp.Apply(&block, 0.0, false, 0.0, 0);
         },
         "10002 - engine not configured"},
    };
    for (const auto& [call, text] : cases) {
        const auto [code, message] = TranslatedError(call);
        EXPECT_EQ(code, 10002) << text;
        EXPECT_EQ(message, text);
    }
    // A null array is the copy's refusal, before the engine is reached.
    EXPECT_THROW(dsp.Apply(nullptr, 0.0, false, 0.0, 0), System::ArgumentNullException);
    // A short block after a set-up is the engine's refusal too.
    SetParams(dsp, Lumo::Params{});
    dsp.Configure(true, false);
    FloatArray shortBlock = Floats(std::vector<float>(832, 0.0f));
    EXPECT_EQ(TranslatedError([&] { dsp.Apply(&shortBlock, 0.0, false, 0.0, 0); }).second,
              "10002 - invalid number of samples");
}

TEST(LumoProcessingDSP, ApplyFeedsTheEngineACopyOfTheBlock) {
    Twins t;
    ASSERT_EQ(Lumo::Read(t.wrapped), Lumo::Read(t.twin));
    for (int k = 0; k < 7; ++k) {
        EXPECT_TRUE(t.Fft(k, k == 3, 1e-5, 1u << k)) << "the caller's block is not windowed";
        EXPECT_EQ(t.dsp.IsFrameAvailable(), t.twin.IsFrameAvailable()) << k;
    }
    ASSERT_TRUE(t.dsp.IsFrameBufferAvailable());
    const DSPL::LumoFrameBuffer* got = t.dsp.GetFrameBuffer();
    const DSPL::LumoFrameBuffer* want = t.twin.GetFrameBuffer();
    EXPECT_EQ(got->FrameCount, 1);  // the buffer keeps the first frame
    EXPECT_EQ(got->AcqDataStatus, want->AcqDataStatus);
    EXPECT_EQ(got->SpectrumBitmap, want->SpectrumBitmap);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got->SpectrumTraces[i], want->SpectrumTraces[i]) << i;

    // The released buffer takes the next completed frame.
    t.dsp.FinishFrameBuffer();
    t.twin.FinishFrameBuffer();
    EXPECT_FALSE(t.dsp.IsFrameBufferAvailable());
    t.Fft(7, false, 1e-5, 0);
    ASSERT_TRUE(t.dsp.IsFrameBufferAvailable());
    EXPECT_EQ(got->FrameCount, 4);
    EXPECT_EQ(got->SpectrumTraces[1], want->SpectrumTraces[1]);  // the hold trace set through the binding
}

TEST(LumoProcessingDSP, TheFlatnessCorrectionIsCopiedIn) {
    // Trace 0 (Max) of one FFT with a flatness of 2 on every point is twice
    // the power of the plain set-up, and equal to a native twin given the
    // same correction.
    const int points = 801;
    DSPL::LumoProcessing plain, corrected;
    Lumo::Limits l;
    l.framesPerSec = Lumo::FPS_ONE_FFT;
    Lumo::Init(plain, l);
    Lumo::Init(corrected, l);
    Lumo::SetAndConfigure(plain, Lumo::Params{});
    DSPL::VecReal64 twos(points);
    for (int i = 0; i < points; ++i) twos[i] = 2.0;
    corrected.SetFlatnessCorrection(twos);
    Lumo::SetAndConfigure(corrected, Lumo::Params{});

    DSPL::LumoProcessing wrapped;
    Lumo::Init(wrapped, l);
    MC::LumoProcessingDSP dsp(&wrapped);
    DoubleArray flatness;
    flatness.SetCount(points);
    for (int i = 0; i < points; ++i) flatness[i] = 2.0;
    dsp.SetFlatnessCorrection(&flatness);
    SetParams(dsp, Lumo::Params{});
    dsp.Configure(true, false);

    DSPL::VecReal32 a = Lumo::Block(833, 0.1), b = a, c = a;
    FloatArray fed = ToArray(a);
    dsp.Apply(&fed, 1.0, false, 0.0, 0);
    plain.Apply(b, 1.0, false, 0.0, 0);
    corrected.Apply(c, 1.0, false, 0.0, 0);
    DSPL::VecReal32 got, single, twice;
    ASSERT_TRUE(wrapped.GetSpectrumTrace(0, got));
    ASSERT_TRUE(plain.GetSpectrumTrace(0, single));
    ASSERT_TRUE(corrected.GetSpectrumTrace(0, twice));
    EXPECT_EQ(got, twice);
    ASSERT_EQ(got.GetSize(), points);
    for (int i = 0; i < points; i += 100) EXPECT_FLOAT_EQ(got[i], 2.0f * single[i]) << i;
}

TEST(LumoProcessingDSP, SpectrogramLinesAreCopiedOut) {
    Twins t;
    MC::LumoProcessingDSP& dsp = t.dsp;
    DSPL::LumoProcessing& twin = t.twin;
    for (int k = 0; k < 9; ++k) t.Fft(k, k == 4, 0.0, 0);
    dsp.FinishFrameBuffer();
    twin.FinishFrameBuffer();
    const int lines = dsp.GetSogramHiResLineCount();
    ASSERT_GT(lines, 2);
    EXPECT_EQ(lines, twin.GetSogramHiResLineCount());
    EXPECT_EQ(dsp.GetSogramHiResLineCountWithLatestFrame(), twin.GetSogramHiResLineCountWithLatestFrame());
    bool sawTrigger = false;
    for (int line = -1; line <= lines; ++line) {
        SCOPED_TRACE(line);
        EXPECT_EQ(dsp.GetSogramHiResLineTriggered(line), twin.GetSogramHiResLineTriggered(line));
        EXPECT_EQ(dsp.GetSogramHiResLineTimestamp(line), twin.GetSogramHiResLineTimestamp(line));
        sawTrigger = sawTrigger || dsp.GetSogramHiResLineTriggered(line);
        ShortArray data;
        double sf = -1.0, wantSf = -1.0;
        DSPL::VecInt16 want;
        dsp.GetSogramHiResLine(&data, line, sf, 300, 100);
        twin.GetSogramHiResLine(want, line, wantSf, 300, 100);
        ASSERT_EQ(data.Count(), want.GetSize());
        EXPECT_EQ(data.Count(), 300);  // zeros outside the lines
        for (int i = 0; i < data.Count(); ++i) ASSERT_EQ(data[i], want[i]) << i;
        EXPECT_EQ(sf, wantSf);
    }
    EXPECT_TRUE(sawTrigger);
    // A range beyond the trace gives an empty line.
    ShortArray data;
    data.SetCount(3);
    double sf = 0.0;
    dsp.GetSogramHiResLine(&data, 0, sf, 2, 800);
    EXPECT_EQ(data.Count(), 0);
}

TEST(LumoProcessingDSP, GenerateRandUniformIsTheGeneratorsSequence) {
    unsigned int seed = 12345u, wantSeed = 12345u;
    FloatArray out;
    MC::LumoProcessingDSP::GenerateRandUniform(&out, 64, -2.0f, 3.0f, seed);
    DSPL::VecReal32 want;
    DSPL::WaveformGenerator::RandUniform(want, 64, -2.0f, 3.0f, wantSeed);
    ASSERT_EQ(out.Count(), 64);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(out[i], want[i]) << i;
    EXPECT_EQ(seed, wantSeed);
    EXPECT_NE(seed, 12345u);
    // The seed carries the sequence on.
    MC::LumoProcessingDSP::GenerateRandUniform(&out, 8, -2.0f, 3.0f, seed);
    DSPL::WaveformGenerator::RandUniform(want, 8, -2.0f, 3.0f, wantSeed);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], want[i]) << i;
    MC::LumoProcessingDSP::GenerateRandUniform(&out, 0, 0.0f, 1.0f, seed);
    EXPECT_EQ(out.Count(), 0);
    EXPECT_THROW(MC::LumoProcessingDSP::GenerateRandUniform(&out, -1, 0.0f, 1.0f, seed),
                 System::ArgumentOutOfRangeException);
}

TEST(LumoProcessingDSP, EnableIsAlwaysOnAndDataAlwaysReady) {
    MC::LumoProcessingDSP dsp;
    dsp.SetEnable(false);
    EXPECT_TRUE(dsp.Enable());
    bool ready = false;
    dsp.WaitForDataReady(ready);
    EXPECT_TRUE(ready);
}

// ---- the frame buffer view ----------------------------------------------------------------
TEST(LumoFrameBufferView, HeaderAndArraysAreTheNativeFrames) {
    DSPL::LumoProcessing engine;
    LimitTwoFfts(engine);
    MC::LumoProcessingDSP dsp(&engine);
    SetUpSogramThroughBinding(dsp);
    MC::LumoFrameBuffer view;
    // Nothing to read before a buffer is taken.
    EXPECT_FALSE(view.GetFrameBuffer());
    EXPECT_EQ(view.FFtPerFrame(), 0);
    FloatArray bitmap;
    EXPECT_FALSE(view.GetSpectrumBitmap(&bitmap));
    view.SetLumoProcessing(&dsp);
    ASSERT_TRUE(view.GetFrameBuffer());

    const int n = Lumo::Read(engine).numTdPts;
    // Frames 1 and 2 are released, frame 3 (FFTs 4 and 5, the first of them
    // late) stays in the buffer with lines behind it; the first FFT is
    // triggered.
    for (int k = 0; k < 6; ++k) {
        FloatArray fed = ToArray(BlockOf(k, n));
        dsp.Apply(&fed, StampOf(k) + (k == 4 ? 30.0 : 0.0), k == 0, 0.0, 0x10u << k);
        if (k == 1 || k == 3) dsp.FinishFrameBuffer();
    }
    ASSERT_TRUE(dsp.IsFrameBufferAvailable());
    const DSPL::LumoFrameBuffer& fb = *engine.GetFrameBuffer();
    ASSERT_TRUE(fb.EnableSpectrum);
    ASSERT_TRUE(fb.EnableSpectrogram);

    EXPECT_EQ(view.FFtPerFrame(), fb.FFtPerFrame);
    EXPECT_EQ(view.FFtCount(), fb.FFtCount);
    EXPECT_EQ(view.FrameCount(), fb.FrameCount);
    EXPECT_EQ(view.TimeStamp(), fb.TimeStamp);
    EXPECT_EQ(view.AcqDataStatus(), fb.AcqDataStatus);
    EXPECT_EQ(view.FrameCount(), 3);
    EXPECT_EQ(view.AcqDataStatus(), 0x300u);
    EXPECT_EQ(view.MinSignalDuration(), fb.MinSignalDuration);
    EXPECT_EQ(view.MinSignalDurationOutOfRange(), fb.MinSignalDurationOutOfRange);
    EXPECT_EQ(view.SpectrumBitmapWidth(), fb.SpectrumBitmapWidth);
    EXPECT_EQ(view.SpectrumBitmapHeight(), fb.SpectrumBitmapHeight);
    EXPECT_EQ(view.SpectrumBitmapSize(), 801 * 201);
    EXPECT_EQ(view.SpectrumTraceLength(), fb.SpectrumTraceLength);
    EXPECT_EQ(view.NumSpectrumTraces(), 3);
    EXPECT_TRUE(view.EnableSpectrum());
    EXPECT_TRUE(view.EnableSpectrogram());
    EXPECT_EQ(view.SogramBitmapNumValidLines(), fb.SogramBitmapNumValidLines);
    EXPECT_GT(view.SogramBitmapNumValidLines(), 0);
    EXPECT_EQ(view.SogramBitmapWidth(), 267);
    EXPECT_EQ(view.SogramBitmapHeight(), 20);
    EXPECT_EQ(view.SogramBitmapSize(), 267 * 20);

    ASSERT_TRUE(view.GetSpectrumBitmap(&bitmap));
    ASSERT_EQ(bitmap.Count(), fb.SpectrumBitmapSize);
    for (int i = 0; i < bitmap.Count(); ++i) ASSERT_EQ(bitmap[i], fb.SpectrumBitmap[i]) << i;
    for (int t = 0; t < 3; ++t) {
        FloatArray trace;
        ASSERT_TRUE(view.GetSpectrumTrace(t, &trace));
        ASSERT_EQ(trace.Count(), fb.SpectrumTraceLength);
        for (int i = 0; i < trace.Count(); ++i) ASSERT_EQ(trace[i], fb.SpectrumTraces[t][i]) << t << " " << i;
    }
    FloatArray trace;
    EXPECT_THROW(view.GetSpectrumTrace(3, &trace), System::ArgumentOutOfRangeException);
    EXPECT_THROW(view.GetSpectrumTrace(-1, &trace), System::ArgumentOutOfRangeException);

    const System::Array<unsigned char> sogram = view.GetSogramBitmap();
    ASSERT_EQ(sogram.Length(), fb.SogramBitmapSize);
    for (int i = 0; i < sogram.Length(); ++i) ASSERT_EQ(sogram[i], fb.SogramBitmap[i]) << i;
    EXPECT_EQ(sogram[sogram.Length() - 1], 255);  // the oldest rows hold no data
    DoubleArray stamps;
    ShortArray triggers;
    ASSERT_TRUE(view.GetSogramBitmapTimestamp(&stamps));
    ASSERT_TRUE(view.GetSogramBitmapContainTrigger(&triggers));
    ASSERT_EQ(stamps.Count(), fb.SogramBitmapTimestamps.GetSize());
    ASSERT_EQ(triggers.Count(), fb.SogramBitmapContainTrigger.GetSize());
    EXPECT_EQ(stamps.Count(), 20);
    int triggered = 0;
    for (int i = 0; i < stamps.Count(); ++i) {
        EXPECT_EQ(stamps[i], fb.SogramBitmapTimestamps[i]) << i;
        EXPECT_EQ(triggers[i], fb.SogramBitmapContainTrigger[i]) << i;
        triggered += triggers[i];
    }
    EXPECT_EQ(triggered, 1);
    EXPECT_GT(stamps[0], 0.0);
}

TEST(LumoFrameBufferView, AFrameWithoutTheSpectrogramHasNoSpectrogramData) {
    DSPL::LumoProcessing engine;
    LimitTwoFfts(engine);
    MC::LumoProcessingDSP dsp(&engine);
    SetParams(dsp, Lumo::Params{});
    dsp.Configure(true, false);
    for (int k = 0; k < 2; ++k) {
        FloatArray fed = ToArray(BlockOf(k, 833));
        dsp.Apply(&fed, StampOf(k), false, 0.0, 0);
    }
    MC::LumoFrameBuffer view;
    view.SetLumoProcessing(&dsp);
    ASSERT_TRUE(view.GetFrameBuffer());
    EXPECT_EQ(view.FrameCount(), 1);
    EXPECT_FALSE(view.EnableSpectrogram());
    EXPECT_EQ(view.GetSogramBitmap().Length(), 0);
    DoubleArray stamps;
    stamps.SetCount(3);
    EXPECT_FALSE(view.GetSogramBitmapTimestamp(&stamps));
    EXPECT_EQ(stamps.Count(), 3);  // untouched
    ShortArray triggers;
    EXPECT_FALSE(view.GetSogramBitmapContainTrigger(&triggers));
    FloatArray bitmap;
    EXPECT_TRUE(view.GetSpectrumBitmap(&bitmap));
    EXPECT_EQ(bitmap.Count(), 801 * 201);
}

TEST(LumoFrameBufferView, TheViewGoesQuietWhenItsEngineGoesAway) {
    // An engine of the binding's own: after the binding's Dispose the engine
    // and its buffer are gone, and the view must not read them
    // (AddressSanitizer reports a read of the freed buffer).
    MC::LumoProcessingDSP dsp;
    SetParams(dsp, Lumo::Params{});
    dsp.Configure(true, false);
    MC::LumoFrameBuffer view;
    view.SetLumoProcessing(&dsp);
    ASSERT_TRUE(view.GetFrameBuffer());
    EXPECT_EQ(view.FFtPerFrame(), 0);  // nothing filled yet: the buffer's zeros
    dsp.Dispose();
    EXPECT_EQ(view.FFtCount(), 0);
    EXPECT_FALSE(view.EnableSpectrum());
    FloatArray bitmap;
    EXPECT_FALSE(view.GetSpectrumBitmap(&bitmap));
    EXPECT_EQ(view.GetSogramBitmap().Length(), 0);
    EXPECT_FALSE(view.GetFrameBuffer());

    // Another engine in the binding: the view reads nothing until it takes
    // the new engine's buffer.
    DSPL::LumoProcessing first, second;
    LimitTwoFfts(second);
    MC::LumoProcessingDSP wrapping(&first);
    view.SetLumoProcessing(&wrapping);
    ASSERT_TRUE(view.GetFrameBuffer());
    wrapping.SetLumoProcessing(&second);
    SetParams(wrapping, Lumo::Params{});
    wrapping.Configure(true, false);
    for (int k = 0; k < 2; ++k) {
        FloatArray fed = ToArray(BlockOf(k, 833));
        wrapping.Apply(&fed, StampOf(k), false, 0.0, 0);
    }
    EXPECT_EQ(view.FrameCount(), 0);
    ASSERT_TRUE(view.GetFrameBuffer());
    EXPECT_EQ(view.FrameCount(), 1);
    view.Dispose();
    EXPECT_EQ(view.FrameCount(), 0);
    EXPECT_FALSE(view.GetFrameBuffer());
}

}  // namespace MeasCoreManagedTest
