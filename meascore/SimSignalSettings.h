#pragma once
// What the simulated acquisitions produce, as three lines of control text
// describe it, and the parser of those lines.
//
// Line 1: a signal keyword (exact, case-sensitive) and up to five numbers
// p1 .. p5 ("%s %le %le %le %le %le"); lines 2 and 3 each "SIG level
// offset randomPhase" or "NOISE level" ("%s %le %le %le"; numbers left out
// keep their defaults, other words are ignored).  A keyword outside the
// table, NOREAD or fewer numbers than the keyword needs make the text
// invalid; the caller then uses Default().
//
// Used by SimulatedAcquisition; plain data, copyable.
#include "meascore/MeasCoreExport.h"

namespace DSPL {

struct MEASCORE_EXPORT SimSignalSettings {
    // The signal keywords of line 1 and their codes.
    enum SignalType : int {
        NOREAD = 0,      // stop reading the control file
        FILELIST = 1,    // IQ records from the files listed after line 1
        MATLAB = 2,      // IQ data made by the MATLAB commands after line 1
        CWMULTI = 3,     // comb of CW tones every p1 Hz
        CWABS = 4,       // one tone at the absolute frequency p1
        CWREL = 5,       // one tone p1 Hz from the centre
        AM = 6,
        FM = 7,
        PM = 8,
        BPSK = 9,
        QPSK = 10,
        PSK8 = 11,
        PSK16 = 12,
        QAM16 = 13,
        QAM64 = 14,
        QAM256 = 15,
        FSK2 = 16,
        FSK4 = 17,
        FSK8 = 18,
        FSK16 = 19,
        PULSECW = 20,
        PULSECHIRP = 21,
        WLAN_AG = 22,    // keyword "WLAN-AG": the OFDM burst
    };
    static constexpr int kNumbers = 5;
    // Longest keyword or word read from a line.
    static constexpr int kWordChars = 249;

    enum class ParseResult {
        Valid,    // settings taken
        Invalid,  // unknown keyword or too few numbers
        NoRead,   // the NOREAD keyword: file control ends
    };

    int signalType = CWMULTI;
    double p[kNumbers] = {10e6, 0.0, 0.0, 0.0, 0.0};  // p1 .. p5 (p4, p5 unused)
    double signalLevel = -10.0;  // dB
    double freqOffset = 0.0;     // Hz
    bool randomPhase = false;
    double noiseLevel = -60.0;   // dB

    // The built-in signal: tones every 10 MHz at -10 dB, noise -60 dB, no
    // offset, random phase off.
    static SimSignalSettings Default() { return SimSignalSettings{}; }

    // Parses the three lines (null: empty) into out.  p1 .. p5 are cleared
    // and read whatever the result; the other fields change only when the
    // text is valid (type set, level -10, noise -60, offset 0, random phase
    // on, then lines 2 and 3).
    static ParseResult Parse(const char* line1, const char* line2, const char* line3, SimSignalSettings& out);

    // The code of a keyword, -1 for none; the least count of numbers it needs.
    static int KeywordCode(const char* word);
    static int RequiredNumbers(int signalType);
    static const char* KeywordName(int signalType);

    bool operator==(const SimSignalSettings& other) const;
    bool operator!=(const SimSignalSettings& other) const { return !(*this == other); }

private:
    void ReadLevelLine(const char* line);
};

}  // namespace DSPL
