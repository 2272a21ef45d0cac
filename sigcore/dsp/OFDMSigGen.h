#pragma once
// IEEE 802.11a OFDM burst generator, the CUSTOM type of the baseband
// generator: short and long training fields, a SIGNAL symbol coded as the
// standard prescribes (rate-1/2 convolutional code, interleaving, BPSK) and
// data symbols of random constellation points with pilots, on a 128-point
// transform (the 52 subcarriers at the standard's positions, so the burst
// is sampled at twice the channel bandwidth), resampled to the generator's
// sample rate and repeated to fill the requested length.  GenerateSignal
// then applies level, frequency offset, start phase and noise as for every
// other type.  Used by the measurement library's WLAN simulation.
//
// Departures from the standard, all part of this generator: the cyclic
// prefix is N * guard fraction samples; the data symbols carry independent
// random points (no SERVICE field, scrambling, coding or interleaving of
// data) in the constellation order of the base class; LENGTH is
// D * NDBPS / 8; the burst begins with a zero gap and ends with a zero
// symbol and is repeated cyclically; only the short training field carries
// the sqrt(13/6) factor, and the whole burst is scaled by 1/sqrt(52).
//
// The preamble, tables, transform and resampler are built once per
// parameter change.  Copies own their own transform.  One thread at a time.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/BasebandSigGen.h"
#include "sigcore/dsp/FFT.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecInt32.h"

namespace DSPL {

class SIGCORE_EXPORT OFDMSigGen : public BasebandSigGen {
public:
    // The IEEE 802.11a rates; any other value counts as Mcs6Mbps.
    enum McsType : int {
        Mcs6Mbps = 0,   // BPSK, RATE 1101, NDBPS 24
        Mcs9Mbps = 1,   // BPSK, 1111, 36
        Mcs12Mbps = 2,  // QPSK, 0101, 48
        Mcs18Mbps = 3,  // QPSK, 0111, 72
        Mcs24Mbps = 4,  // 16-QAM, 1001, 96
        Mcs36Mbps = 5,  // 16-QAM, 1011, 144
        Mcs48Mbps = 6,  // 64-QAM, 0001, 192
        Mcs54Mbps = 7,  // 64-QAM, 0011, 216
    };

    // Signal type CUSTOM, a 20 MHz channel, Mcs6Mbps, guard 0.25.
    OFDMSigGen();
    OFDMSigGen(const OFDMSigGen& other);
    OFDMSigGen& operator=(const OFDMSigGen& other);
    ~OFDMSigGen() override;

    // bandwidthHz: channel bandwidth (below 1000 Hz: 20 MHz; negative: the
    // subcarrier spacing, times -64); guardFraction: cyclic prefix as a
    // fraction of the transform length (0 or less: 0.25).
    void SetParameters(double bandwidthHz, McsType type, double guardFraction);

protected:
    // One burst resampled to the sample rate, repeated to n samples.
    void Generate_Custom(VecCplx32& out, int n) override;

    // The training fields: 2.5 N samples each, the preamble both (5 N).
    void GeneratePreamble(VecCplx32& out);
    void GenerateSTF(VecCplx32& out);
    void GenerateLTF(VecCplx32& out);
    // OFDM symbol i with its cyclic prefix (N + C samples); symbol 0 is the
    // SIGNAL symbol.
    void GenerateSymbol(VecCplx32& out, int i);
    // The 48 coded and interleaved SIGNAL bits of the current burst.
    void GenerateSIGNALData(VecInt32& out);
    // The 24 SIGNAL bits before coding: RATE, reserved, LENGTH, parity, tail.
    void GenerateSIGNALBits(VecInt32& out) const;
    // Pilot polarity of symbol i: +1 or -1.
    static int PilotPolarity(int i);

    double m_ofdmSampleRate = 40e6;  // Hz, twice the channel bandwidth
    int m_fftLength = 128;
    double m_guardFraction = 0.25;
    McsType m_mcsType = Mcs6Mbps;
    int m_rateCode = 13;      // R1..R4, R1 the most significant bit
    int m_modulationOrder = 2;
    int m_dataBitsPerSymbol = 24;  // NDBPS
    int m_dataSymbols = 0;    // D of the current burst
    double m_symbolDuration = 0.0;  // s
    int m_symbolFftLength = 128;
    int m_cyclicPrefix = 0;   // C
    int m_symbolLength = 0;   // N + C
    VecCplx32 m_preamble;
    VecCplx32 m_signalConstellation;
    VecInt32 m_pilotCarriers;
    VecCplx32 m_pilotValues;
    VecInt32 m_dataCarriers;
    VecCplx32 m_dataConstellation;
    double m_outputScale = 0.0;
    FFT* m_fft = nullptr;

private:
    void Rebuild();
    // The N-point frequency vector of one training field turned into its
    // 2.5 N samples: the second half of the symbol, then the symbol twice.
    void TrainingField(VecCplx32& out, VecCplx32& spectrum, float factor);
    void CopyOfdmFrom(const OFDMSigGen& other);
};

}  // namespace DSPL
