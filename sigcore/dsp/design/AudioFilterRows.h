#pragma once
// The figures that describe the designed low-pass tables of the audio
// demodulation chain: what AudioFilterDesign fits its taps to and what the
// tests of the stored tables hold them to.  Frequencies are where the
// response first falls 3 dB and 40 dB below the DC gain at the rate the
// table runs at; the stop-band peak is in dB below the DC gain.
namespace vyx::design {

struct AudioFilterRow {
    const char* name;
    const char* tableName;  // of the stored table
    int length;
    double rateHz;
    double dcGain;
    double minus3dBHz;
    double minus40dBHz;
    double stopBandPeakDb;
    double leading[3];  // the first three coefficients
    double centre;      // the centre coefficient (of the centre pair for an even length)
    // Figures of the table's first `cut->length` coefficients alone (null: none).
    const AudioFilterRow* cut;
};

// A151 cut to its first 121 coefficients and run at 64 kHz: mode 0's audio
// filter (not symmetric; leading and centre figures unused).
inline constexpr AudioFilterRow kAudioA151Head{
    "A151/121", nullptr, 121, 64e3, 1.0186, 2.16e3, 4.22e3, -36.0, {0.0, 0.0, 0.0}, 0.0, nullptr};

inline constexpr AudioFilterRow kAudioFilterRows[] = {
    {"S1", "kAudioS1", 250, 8e6, 0.98991, 116e3, 156e3, -36.0,
     {-0.0002973742, -0.0003688858, -0.0004415656}, 0.031087762, nullptr},
    {"S2", "kAudioS2", 75, 320e3, 1.0020, 13.9e3, 19.0e3, -31.0, {-0.0028, -0.003, -0.0029}, 0.0946, nullptr},
    {"C121", "kAudioC121", 121, 64e3, 0.9997, 4.35e3, 5.09e3, -38.0, {0.0009, 0.0009, 0.0006}, 0.1409, nullptr},
    {"C101", "kAudioC101", 101, 64e3, 1.0005, 7.04e3, 8.05e3, -41.0, {-0.0005, -0.0003, 0.0002}, 0.2269, nullptr},
    {"C81", "kAudioC81", 81, 320e3, 0.9987, 39.8e3, 45.5e3, -39.0, {0.0009, 0.0001, -0.0011}, 0.2565, nullptr},
    {"A121", "kAudioA121", 121, 64e3, 1.0021, 3.34e3, 4.08e3, -38.0, {0.0009, 0.001, 0.0011}, 0.1097, nullptr},
    {"A151", "kAudioA151", 151, 320e3, 1.0047, 10.96e3, 13.52e3, -32.0, {-0.0012, -0.0012, -0.0011}, 0.0721,
     &kAudioA151Head},
};

}  // namespace vyx::design
