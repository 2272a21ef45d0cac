#pragma once
// Helpers of the Lumo engine tests: the worked-example parameter set, the
// settings read back in one record, test blocks, and the check of a refused
// call with its message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "meascore/LumoProcessing.h"
#include "sigcore/infra/DSPLException.h"

namespace DSPL::LumoTest {

constexpr double FS = 112e6;
constexpr double SPAN = 40e6;
constexpr double IF = 28e6;

// SetParameters arguments; the defaults are the worked example (801
// columns of one trace point, rows from 20 down to -120 dBm, 10 s
// persistence).
struct Params {
    double fsamp = FS;
    double fspan = SPAN;
    double rbw = 0.3e6;
    double fcenter = IF;
    int bitmapWidth = 801;
    int tracePtsPerPixel = 1;
    LumoProcessing::VerticalUnitType yUnit = LumoProcessing::dBm;
    double yTop = 20.0;
    double yBottom = -120.0;
    bool infinitePersistence = false;
    double decayTimeSec = 10.0;
    bool showOnlyTrigFrame = false;
};

inline void SetParams(LumoProcessing& lumo, const Params& p) {
    lumo.SetParameters(p.fsamp, p.fspan, p.rbw, p.fcenter, p.bitmapWidth, p.tracePtsPerPixel, p.yUnit, p.yTop,
                       p.yBottom, p.infinitePersistence, p.decayTimeSec, p.showOnlyTrigFrame);
}

inline void SetAndConfigure(LumoProcessing& lumo, const Params& p) {
    SetParams(lumo, p);
    lumo.Configure(true, false);
}

// Limits as Initialize takes them; the defaults are the engine's own.
struct Limits {
    int bitmapHeight = 201;
    int minNumSamples = 2;
    int maxNumSamples = 249700;
    int framesPerSec = 24;
    double minSignalDuration = 1.6e-5;
    double autoRBW = 300000.0;
};

inline void Init(LumoProcessing& lumo, const Limits& l) {
    lumo.Initialize(l.bitmapHeight, l.minNumSamples, l.maxNumSamples, l.framesPerSec, l.minSignalDuration,
                    l.autoRBW);
}

// Frame rates that give the worked example's grid (FFT interval 8.5625 us)
// frames of exactly 1, 2 and 3 FFTs.
constexpr int FPS_ONE_FFT = 80000;    // (1/80000) / 8.5625 us = 1.46
constexpr int FPS_TWO_FFTS = 46715;   // 2.50
constexpr int FPS_THREE_FFTS = 33367; // 3.50

struct Settings {
    int numTdPts = 0, numFdPts = 0, fftPerFrame = 0;
    double fftTime = 0, fftTimeSpan = 0;
    LumoProcessing::AcqIntervalTypes intervalType = LumoProcessing::Contiguous;
    float decayFactor = 0;
    double actualRBW = 0;
    int bitmapWidth = 0, bitmapHeight = 0, traceLength = 0;
    bool enableSpectrum = false, enableSpectrogram = false;
    double startFreq = 0, stopFreq = 0, stepFreq = 0;

    bool operator==(const Settings&) const = default;
};

inline Settings Read(const LumoProcessing& lumo) {
    Settings s;
    lumo.GetSettings(s.numTdPts, s.numFdPts, s.fftPerFrame, s.fftTime, s.fftTimeSpan, s.intervalType, s.decayFactor,
                     s.actualRBW, s.bitmapWidth, s.bitmapHeight, s.traceLength, s.enableSpectrum,
                     s.enableSpectrogram);
    int n = 0;
    lumo.GetFreqSettings(n, s.startFreq, s.stopFreq, s.stepFreq);
    EXPECT_EQ(n, s.numFdPts);
    return s;
}

// n samples of amp cos(2 pi f k / fs).
inline VecReal32 Tone(int n, double freqHz, double amp, double fs = FS) {
    VecReal32 x(n);
    for (int k = 0; k < n; ++k)
        x[k] = static_cast<float>(amp * std::cos(2.0 * std::numbers::pi * freqHz / fs * k));
    return x;
}

// Runs call and expects DSPLException 10002 with exactly `message`.
template <typename Call>
void ExpectRefused(Call&& call, const std::string& message) {
    try {
        call();
        ADD_FAILURE() << "accepted; expected \"" << message << "\"";
    } catch (const DSPLException& e) {
        EXPECT_EQ(e.GetErrorCode(), DSPL_ERR_INVALID_PARAMETER) << message;
        EXPECT_EQ(std::string(e.GetMessage()), message);
    }
}

}  // namespace DSPL::LumoTest
