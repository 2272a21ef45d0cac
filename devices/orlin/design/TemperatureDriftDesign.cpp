// Design program of the built-in temperature-drift tables of the Orlin RF
// path gain correction (devices/orlin/calibration/data/TemperatureDriftData.inc).
//
//   TemperatureDriftDesign FILE           writes the tables as C++ source to FILE
//   TemperatureDriftDesign --check FILE   writes them again and compares them
//                                         with FILE (exit status 1 on a difference)
//
// Three drift sets (A: boards above PCB revision 6; B: older boards on the
// legacy band plan; C: older boards otherwise), each with five temperature
// breakpoints, its band edges and a fallback term, and for each amplifier
// combination 0 to 3 and each band the gain change (dB) at the five
// breakpoints, the middle one the reference (0.0).
//
// Known here: set A combination 0 in full, and the first and the last band of
// the eleven other tables.  Those rows are stored exactly.  The middle bands
// of the eleven tables are derived: each coefficient lies on the straight
// line, over the band's centre frequency, between the first and the last
// band's coefficient of the same breakpoint (DriftRowLine.h); the middle
// breakpoint stays 0.0.  The drift grows with frequency, so a line over
// frequency follows it better than one over the band number: applied to set A
// combination 0's own ends it gives that table's middle rows within 0.24 dB
// (0.09 dB RMS over the four non-zero breakpoints), against 0.35 dB over the
// band number.  Measured drift data of the middle bands replace the derived
// rows as they stand (same arrays); the test that compares the file with this
// design then has to go.
//
// Every value is written with 17 significant digits, so the stored text reads
// back as the very doubles computed here and every run writes the same text.
#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "devices/orlin/design/DriftRowLine.h"
#include "sigcore/dsp/design/DesignProgram.h"

namespace {

using Row = std::array<double, 5>;

constexpr std::size_t kCombinations = 4;

// Band edges, MHz (band i = [edge i, edge i+1)).
const std::vector<double> kEdges14 = {22,   700,  1850, 2700, 3100, 3700, 4175, 4225,
                                      4750, 4960, 5100, 5695, 5700, 5900, 6220};
const std::vector<double> kEdges13 = {22,   700,  1850, 2340, 2420, 2700, 3700,
                                      4570, 4630, 4750, 4960, 5700, 5805, 6220};

// Set A, combination 0, every band.
const std::vector<Row> kSetACombination0 = {
    {2.78, 1.48, 0.0, -1.05, -2.32}, {2.81, 1.5, 0.0, -1.06, -2.36},  {2.9, 1.56, 0.0, -1.15, -2.63},
    {3.0, 1.62, 0.0, -1.18, -2.69},  {3.08, 1.67, 0.0, -1.22, -2.79}, {3.33, 1.83, 0.0, -1.28, -2.93},
    {3.24, 1.76, 0.0, -1.19, -2.67}, {3.44, 1.85, 0.0, -1.32, -3.0},  {3.43, 1.89, 0.0, -1.27, -2.92},
    {3.22, 1.76, 0.0, -1.21, -2.75}, {3.37, 1.86, 0.0, -1.25, -2.88}, {3.39, 1.86, 0.0, -1.23, -2.86},
    {3.27, 1.77, 0.0, -1.23, -2.84}, {3.37, 1.85, 0.0, -1.34, -3.0},
};

// The first and the last band of the other tables.
struct Ends {
  Row first;
  Row last;
};
const Ends kSetAEnds[kCombinations] = {
    {{}, {}},  // combination 0: known in full
    {{2.74, 1.48, 0.0, -1.04, -2.3}, {3.39, 1.87, 0.0, -1.28, -2.94}},
    {{2.88, 1.55, 0.0, -1.09, -2.41}, {3.92, 2.15, 0.0, -1.46, -3.31}},
    {{3.15, 1.68, 0.0, -1.19, -2.63}, {4.49, 2.43, 0.0, -1.64, -3.65}},
};
const Ends kSetBEnds[kCombinations] = {
    {{2.66, 1.09, 0.0, -1.7, -3.02}, {3.1, 1.19, 0.0, -2.16, -3.52}},
    {{2.57, 1.07, 0.0, -1.7, -3.02}, {2.71, 1.01, 0.0, -2.21, -3.49}},
    {{2.73, 1.0, 0.0, -1.64, -3.11}, {3.31, 1.29, 0.0, -2.23, -3.75}},
    {{2.96, 1.28, 0.0, -1.8, -3.32}, {3.62, 1.49, 0.0, -2.32, -3.95}},
};
const Ends kSetCEnds[kCombinations] = {
    {{3.297846, 1.584135488, 0.0, -1.41744, -2.9709}, {3.540642, 1.678922492, 0.0, -1.75681, -3.76582}},
    {{3.215806, 1.560802, 0.0, -1.40737, -2.9494}, {3.380196, 1.588056, 0.0, -1.75863, -3.68416}},
    {{3.309318, 1.624872, 0.0, -1.46176, -3.06261}, {3.694096, 1.773935, 0.0, -1.9702, -4.07219}},
    {{3.598286, 1.751259, 0.0, -1.5459, -3.2578968}, {4.317481, 2.063298, 0.0, -2.1399, -4.3886911}},
};

std::string Number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::string List(const double* values, std::size_t n) {
  std::string text = "{";
  for (std::size_t i = 0; i < n; ++i) text += (i == 0 ? "" : ", ") + Number(values[i]);
  return text + "}";
}

// The rows of one table: the given ends, the middle bands on the centre line.
std::vector<Row> Derived(const std::vector<double>& edges, const Ends& ends) {
  const std::size_t bands = edges.size() - 1;
  std::vector<Row> rows(bands);
  for (std::size_t b = 0; b < bands; ++b) {
    for (std::size_t k = 0; k < 5; ++k) {
      rows[b][k] = k == 2 ? 0.0
                          : VYXOrlin_API::design::DriftOnCentreLine(edges.data(), bands, b, ends.first[k],
                                                                    ends.last[k]);
    }
  }
  return rows;
}

std::string Table(const char* name, const std::vector<double>& edges, const Ends* ends,
                  const std::vector<Row>* fullCombination0) {
  const std::size_t bands = edges.size() - 1;
  std::string text = "constexpr double " + std::string(name) + "[4][" + std::to_string(bands) + "][5] = {\n";
  for (std::size_t c = 0; c < kCombinations; ++c) {
    const bool given = c == 0 && fullCombination0 != nullptr;
    const std::vector<Row> rows = given ? *fullCombination0 : Derived(edges, ends[c]);
    text += "    {  // combination " + std::to_string(c) + (given ? ", every band given\n" : "\n");
    for (std::size_t b = 0; b < bands; ++b) {
      const char* origin = given || b == 0 || b + 1 == bands ? "given" : "derived";
      text += "        " + List(rows[b].data(), 5) + ",  // band " + std::to_string(b) + ", " + origin + "\n";
    }
    text += "    },\n";
  }
  return text + "};\n";
}

std::string Design() {
  std::string text =
      "// Built-in temperature-drift tables of the Orlin RF path gain correction, written by\n"
      "// TemperatureDriftDesign (devices/orlin/design/TemperatureDriftDesign.cpp).  Do not edit:\n"
      "// build the TemperatureDriftData target to write it again.\n"
      "// MIDDLE ROWS DERIVED, NOT CHARACTERISATION DATA: set A combination 0 and the first and\n"
      "// last band of every other table are the series' own; the middle bands of those tables\n"
      "// lie on the straight line over the band's centre frequency between their two ends.\n"
      "\n";
  text += "// Band edges, MHz (band i = [edge i, edge i+1)): 14 bands (sets A and C), 13 bands (set B).\n";
  text += "constexpr double kDriftEdges14MHz[15] = " + List(kEdges14.data(), kEdges14.size()) + ";\n";
  text += "constexpr double kDriftEdges13MHz[14] = " + List(kEdges13.data(), kEdges13.size()) + ";\n\n";
  const double breakpoints[3][5] = {{-5.05, 14.91, 32.24, 43.78, 58.74},
                                    {-5.7, 15.5, 28.5, 44.0, 58.0},
                                    {-3.672, 16.93, 34.282, 45.85, 61.3}};
  text += "// Temperature breakpoints of sets A, B and C, degrees Celsius (the middle one the reference).\n";
  text += "constexpr double kDriftBreakpointsDegC[3][5] = {\n";
  for (const auto& b : breakpoints) text += "    " + List(b, 5) + ",\n";
  text += "};\n\n";
  const double fallback[3] = {-0.1, 0.47, -0.1};
  text += "// The reference term of sets A, B and C without a calibration temperature, dB.\n";
  text += "constexpr double kDriftFallbackDb[3] = " + List(fallback, 3) + ";\n\n";
  text += "// Gain change (dB) by combination, band and breakpoint.\n";
  text += Table("kDriftSetA", kEdges14, kSetAEnds, &kSetACombination0) + "\n";
  text += Table("kDriftSetB", kEdges13, kSetBEnds, nullptr) + "\n";
  text += Table("kDriftSetC", kEdges14, kSetCEnds, nullptr);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  return vyx::design::RunDesignProgram(argc, argv, Design, vyx::design::SameText);
}
