#include "meascore/SimSignalSettings.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace DSPL {

namespace {

struct Keyword {
    const char* name;
    int code;
    int numbers;  // least count that must follow
};

// The lookups scan from the top and take the first match, so names and codes must each stay
// unique, while the order of rows is free. A count is a minimum: further numbers up to five are
// still read.
constexpr Keyword kKeywords[] = {
    {"NOREAD", SimSignalSettings::NOREAD, 0},       {"FILELIST", SimSignalSettings::FILELIST, 0},
    {"MATLAB", SimSignalSettings::MATLAB, 0},       {"CWMULTI", SimSignalSettings::CWMULTI, 0},
    {"CWABS", SimSignalSettings::CWABS, 1},         {"CWREL", SimSignalSettings::CWREL, 1},
    {"AM", SimSignalSettings::AM, 2},               {"FM", SimSignalSettings::FM, 2},
    {"PM", SimSignalSettings::PM, 2},               {"BPSK", SimSignalSettings::BPSK, 2},
    {"QPSK", SimSignalSettings::QPSK, 2},           {"PSK8", SimSignalSettings::PSK8, 2},
    {"PSK16", SimSignalSettings::PSK16, 2},         {"QAM16", SimSignalSettings::QAM16, 2},
    {"QAM64", SimSignalSettings::QAM64, 2},         {"QAM256", SimSignalSettings::QAM256, 2},
    {"FSK2", SimSignalSettings::FSK2, 2},           {"FSK4", SimSignalSettings::FSK4, 2},
    {"FSK8", SimSignalSettings::FSK8, 2},           {"FSK16", SimSignalSettings::FSK16, 2},
    {"PULSECW", SimSignalSettings::PULSECW, 2},     {"PULSECHIRP", SimSignalSettings::PULSECHIRP, 3},
    {"WLAN-AG", SimSignalSettings::WLAN_AG, 0},
};

// The word buffer holds kWordChars characters and the terminator; the
// width in the formats below keeps sscanf inside it.
static_assert(SimSignalSettings::kWordChars == 249, "the scan formats carry the word width");

// "%le" accepts "nan", and NaN differs from itself. With a plain comparison such settings would
// look changed at every check.
bool SameDouble(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

int SimSignalSettings::KeywordCode(const char* word) {
    if (!word) return -1;
    for (const Keyword& k : kKeywords)
        if (std::strcmp(k.name, word) == 0) return k.code;
    return -1;
}

int SimSignalSettings::RequiredNumbers(int signalType) {
    for (const Keyword& k : kKeywords)
        if (k.code == signalType) return k.numbers;
    return 0;
}

const char* SimSignalSettings::KeywordName(int signalType) {
    for (const Keyword& k : kKeywords)
        if (k.code == signalType) return k.name;
    return "";
}

SimSignalSettings::ParseResult SimSignalSettings::Parse(const char* line1, const char* line2, const char* line3,
                                                        SimSignalSettings& out) {
    for (double& v : out.p) v = 0.0;
    char word[kWordChars + 1] = {};
    const int got = std::sscanf(line1 ? line1 : "", "%249s %le %le %le %le %le", word, &out.p[0], &out.p[1],
                                &out.p[2], &out.p[3], &out.p[4]);
    if (got < 1) return ParseResult::Invalid;
    const int code = KeywordCode(word);
    if (code < 0) return ParseResult::Invalid;
    if (code == NOREAD) return ParseResult::NoRead;
    // got includes the keyword: "AM 1e3 0.5" gives 3, hence two numbers, which is enough. Scanning
    // stops at the first word that is no number, so "AM 1e3 x 0.5" counts one and is invalid.
    if (got - 1 < RequiredNumbers(code)) return ParseResult::Invalid;

    out.signalType = code;
    out.signalLevel = -10.0;
    out.noiseLevel = -60.0;
    out.freqOffset = 0.0;
    out.randomPhase = true;
    out.ReadLevelLine(line2);
    out.ReadLevelLine(line3);
    return ParseResult::Valid;
}

void SimSignalSettings::ReadLevelLine(const char* line) {
    char word[kWordChars + 1] = {};
    double v[3] = {0.0, 0.0, 0.0};
    const int got = std::sscanf(line ? line : "", "%249s %le %le %le", word, &v[0], &v[1], &v[2]);
    const int numbers = got - 1;
    // A blank line makes sscanf return EOF, which is negative, and the defaults stand.
    if (numbers < 0) return;
    if (std::strcmp(word, "SIG") == 0) {
        if (numbers >= 1) signalLevel = v[0];
        // "SIG -20 1e6" sets level and offset and leaves the random phase as it was; a third
        // number of 0 or 0.5 turns it off, 1 turns it on.
        if (numbers >= 2) freqOffset = v[1];
        // A number whose integer part is not 0 switches the random phase on.
        if (numbers >= 3) randomPhase = std::trunc(v[2]) != 0.0;
    } else if (std::strcmp(word, "NOISE") == 0) {
        if (numbers >= 1) noiseLevel = v[0];
    }
}

bool SimSignalSettings::operator==(const SimSignalSettings& o) const {
    for (int i = 0; i < kNumbers; ++i)
        if (!SameDouble(p[i], o.p[i])) return false;
    return signalType == o.signalType && SameDouble(signalLevel, o.signalLevel) &&
           SameDouble(freqOffset, o.freqOffset) && randomPhase == o.randomPhase &&
           SameDouble(noiseLevel, o.noiseLevel);
}

}  // namespace DSPL
