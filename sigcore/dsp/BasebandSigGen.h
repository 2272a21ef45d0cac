#pragma once
// Complex baseband test-signal generator: a carrier, analog AM, FM and PM,
// PSK and QAM with root-raised-cosine shaping, FSK with 2 to 16 tones,
// pulsed carriers and chirps, scaled to a level in dB, shifted by a
// frequency offset, with an optional random start phase and added uniform
// noise.  The measurement library's simulation path sets the public
// parameters and calls GenerateSignal once per simulated acquisition; the
// OFDM generator derives from it (the CUSTOM type).
//
// Every random quantity comes from three seeds held in the object (data 3,
// phase 2, noise 1), so a new generator replays the same sequence.  The
// shaping filter, the resampler and the constellation are built once and
// reused until a parameter that shapes them changes (the changed flag).
// Nothing is validated: the sample rate and the symbol rate must be
// positive before a generator runs.  One thread at a time per object.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/ArbRateResampler.h"
#include "sigcore/dsp/FIRBaseFilter.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecInt32.h"
#include "sigcore/infra/VecReal32.h"

namespace DSPL {

class SIGCORE_EXPORT BasebandSigGen {
public:
    enum SignalType : int {
        CW = 0,
        AM = 1,
        FM = 2,
        PM = 3,
        BPSK = 4,
        QPSK = 5,
        PSK8 = 6,
        PSK16 = 7,
        QAM16 = 8,
        QAM64 = 9,
        QAM256 = 10,
        FSK2 = 11,
        FSK4 = 12,
        FSK8 = 13,
        FSK16 = 14,
        PULSECW = 15,
        PULSECHIRP = 16,
        CUSTOM = 17,  // Generate_Custom (the OFDM generator)
    };

    // Signal type -1: no generator runs until one is chosen.
    BasebandSigGen();
    explicit BasebandSigGen(SignalType type);
    BasebandSigGen(const BasebandSigGen& other);
    BasebandSigGen& operator=(const BasebandSigGen& other);
    virtual ~BasebandSigGen();

    void SetSignalType(SignalType type) { m_signalType = type; }
    SignalType GetSignalType() const { return m_signalType; }
    // Sets the changed flag when the rate differs from the one set (NaN
    // counts as different).
    void SetSampleRate(double sampleRateHz);
    void SetSignalAmplitude(double levelDb) { m_signalLevel = levelDb; }
    void SetNoiseAmplitude(double levelDb) { m_noiseLevel = levelDb; }
    void SetFreqOffset(double offsetHz) { m_freqOffset = offsetHz; }
    void SetEnableRandomPhase(bool enable) { m_randomPhase = enable; }
    void SetBasicParameters(double sampleRateHz, double levelDb, double noiseLevelDb, double offsetHz,
                            bool randomPhase);
    void SetParameters_CW(double cwFrequencyHz) { m_cwFrequency = cwFrequencyHz; }
    // rateHz: modulating frequency (negative: a triangle of that frequency);
    // index: AM depth in percent, FM peak deviation in Hz, PM peak deviation
    // in degrees (negative: radians, sign removed).
    void SetParameters_AM_FM_PM(double rateHz, double index);
    void SetParameters_PSK_QAM(double symbolRateHz, double rollOff);
    // deviationHz: offset of the outermost tones; continuous: tones keep
    // their phase across symbol changes.
    void SetParameters_FSK(double symbolRateHz, double deviationHz, bool continuous);
    // widthS, periodS: pulse width and period; chirpBandwidthHz: sweep of a
    // PULSECHIRP pulse.
    void SetParameters_Pulse(double widthS, double periodS, double chirpBandwidthHz);

    // Deletes the filter and the resampler, frees the constellation and the
    // noise vectors.
    void ReleaseAll();

    // n samples of the selected signal into out, scaled, shifted and rotated;
    // addNoise adds noise of the noise level.  A type outside 0-17 runs no
    // generator: out keeps its contents, which are then scaled as usual.
    // Clears the changed flag.
    virtual void GenerateSignal(VecCplx32& out, int n, bool addNoise);

    // n uniform noise samples, each part between -a and a, a = 10^(noise
    // level / 20); AddNoise adds noise of x's length to x.
    void GenerateNoise(VecCplx32& out, int n);
    void AddNoise(VecCplx32& x);

    // ---- public parameters, read and set directly by the simulation path ----
    SignalType m_signalType = static_cast<SignalType>(-1);
    bool m_changed = true;        // a parameter shaping the cached set-up changed
    double m_sampleRate = -1.0;   // Hz
    double m_signalLevel = -10.0;  // dB; gain 10^((level - 10) / 20)
    double m_noiseLevel = -60.0;   // dB; noise peak amplitude 10^(level / 20)
    double m_freqOffset = 0.0;     // Hz
    bool m_randomPhase = true;
    double m_cwFrequency = 0.0;    // Hz

protected:
    virtual void Generate_Custom(VecCplx32& out, int n);

    // second = first, setting the changed flag when they differed.
    void ChangeParam(double& first, double& second);
    // second = first without the flag.
    void UpdateParam(double& first, double& second);

    void Generate_CW(VecCplx32& out, int n);
    void Generate_AM_FM_PM(VecCplx32& out, int n);
    void Generate_PSK_QAM(VecCplx32& out, int n);
    void Generate_FSK(VecCplx32& out, int n);
    void Generate_Pulse(VecCplx32& out, int n);

    // The constellation table of a PSK or QAM type (empty for any other);
    // normalise scales it to a mean power of 1.
    void Construct_PSK_QAM_Constellation(VecCplx32& table, SignalType type, bool normalise);
    // count symbol indices 0 .. M-1 from the data seed.
    void GenerateRandomData(VecInt32& out, int M, int count);
    // Level, frequency offset and start phase applied to out.
    void ScaleAndFreqAndPhaseOffset(VecCplx32& out);
    // A random phase in [0, 2 pi) from the phase seed, or 0 with random
    // phase off.
    double GetPhase();

    double m_modulationRate = 0.0;   // Hz
    double m_modulationIndex = 0.0;
    double m_symbolRate = 0.0;       // Hz
    double m_rollOff = 0.0;
    double m_fskDeviation = 0.0;     // Hz
    bool m_fskContinuous = false;

    FIRBaseFilter* m_filter = nullptr;  // PSK/QAM root-raised-cosine shaping
    ArbRateResampler* m_resampler = nullptr;
    double m_samplesPerSymbol = 0.0;  // sample rate / symbol rate
    int m_samplesPerSymbolInt = 0;    // ceil of it, at least 2
    int m_extraSymbols = 0;           // symbols generated for the filter transients
    double m_blockMultiplier = 1.0;
    int m_constellationSize = 0;
    VecCplx32 m_constellation;
    SignalType m_constellationType = static_cast<SignalType>(-1);  // the type m_constellation serves
    double m_pulseWidth = 0.0;      // s
    double m_pulsePeriod = 0.0;     // s
    double m_chirpBandwidth = 0.0;  // Hz
    unsigned int m_dataSeed = 3;
    unsigned int m_phaseSeed = 2;
    unsigned int m_noiseSeed = 1;
    VecReal32 m_noiseI;
    VecReal32 m_noiseQ;
    VecCplx32 m_noise;

private:
    void CopyFrom(const BasebandSigGen& other);
    // Resamples the S * count samples of in into out (block form), or
    // leaves out empty when in is too short for the resampler.
    void Resample(VecCplx32& out, const VecCplx32& in);
};

}  // namespace DSPL
