// Design program of the stored built-in reference tables of the Bexel/Cazmir
// normalisation corrections (devices/bexel/calibration/data/ReferenceTablesData.inc).
//
//   ReferenceTablesDesign FILE           writes the tables as C++ source to FILE
//   ReferenceTablesDesign --check FILE   writes them again and compares them
//                                        with FILE (exit status 1 on a difference)
//
// Two tables:
//   - the channel reference, 915 complex values; only its imaginary parts (a
//     reference phase, radians) are used;
//   - the HDR reference, 879 comb lines: frequency (Hz), level (dB) and phase
//     (radians).
// Of the series' factory tables only the end entries are known here: the
// first and last complex value, and the first and last HDR level and phase.
// They are stored exactly.  The entries between them are derived: each part
// lies on the straight line between its two ends, at index i of n entries
// a + (b - a) * i / (n - 1) in double precision.  A straight line is enough
// for every use: each use of the reference phase subtracts it and then
// removes a least-squares line over the index, so a linear reference adds
// nothing that made-up curvature would.  The HDR frequencies are not
// derived: they are the lines k = 6288 ... 7166 of the comb of spacing
// 56,000,000 / 16,383 Hz, k * 56e6 / 16383 in double precision.
//
// Every value is written with 17 significant digits, so the stored text
// reads back as the very doubles computed here and every run writes the
// same text.  Factory data replace the file as it stands (same two arrays);
// the test that compares it with this design then has to go.
#include <cstdio>
#include <string>

#include "sigcore/dsp/design/DesignProgram.h"

namespace {

constexpr int kChannelSize = 915;
constexpr double kChannelFirstRe = -5.529187580866784, kChannelFirstIm = 4.421360473030785;
constexpr double kChannelLastRe = -11.450469615818015, kChannelLastIm = 9.56366109007097;

constexpr int kHdrFirstLine = 6288, kHdrLastLine = 7166;
constexpr int kHdrSize = kHdrLastLine - kHdrFirstLine + 1;
constexpr double kHdrFirstLevel = -50.38076424314043, kHdrLastLevel = -51.092879884838574;
constexpr double kHdrFirstPhase = 1.1212068900663767, kHdrLastPhase = 0.4012732267488285;

double OnLine(double first, double last, int i, int n) {
    if (i == 0) return first;
    if (i == n - 1) return last;
    return first + (last - first) * static_cast<double>(i) / static_cast<double>(n - 1);
}

std::string Number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string Design() {
    std::string text =
        "// Built-in reference tables of the Bexel/Cazmir normalisation corrections, written by\n"
        "// ReferenceTablesDesign (devices/bexel/design/ReferenceTablesDesign.cpp).  Do not edit:\n"
        "// build the ReferenceTablesData target to write it again.\n"
        "// DERIVED, NOT FACTORY DATA: only the first and last entries of each column are the\n"
        "// series' own; the entries between them lie on the straight line between those ends.\n"
        "// The HDR frequencies are the comb lines k * 56e6 / 16383 Hz, k = 6288 ... 7166.\n"
        "\n";
    text += "constexpr double kChannelReferenceRows[" + std::to_string(kChannelSize) + "][2] = {\n";
    for (int i = 0; i < kChannelSize; ++i) {
        text += "    {" + Number(OnLine(kChannelFirstRe, kChannelLastRe, i, kChannelSize)) + ", " +
                Number(OnLine(kChannelFirstIm, kChannelLastIm, i, kChannelSize)) + "},\n";
    }
    text += "};\n\n";
    text += "// frequency (Hz), level (dB), phase (rad)\n";
    text += "constexpr double kHdrReferenceRows[" + std::to_string(kHdrSize) + "][3] = {\n";
    for (int i = 0; i < kHdrSize; ++i) {
        const double hz = static_cast<double>(kHdrFirstLine + i) * 56000000.0 / 16383.0;
        text += "    {" + Number(hz) + ", " + Number(OnLine(kHdrFirstLevel, kHdrLastLevel, i, kHdrSize)) + ", " +
                Number(OnLine(kHdrFirstPhase, kHdrLastPhase, i, kHdrSize)) + "},\n";
    }
    text += "};\n";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    return vyx::design::RunDesignProgram(argc, argv, Design, vyx::design::SameText);
}
