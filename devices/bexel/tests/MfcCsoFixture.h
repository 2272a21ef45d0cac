#pragma once
// A fixture folder of the MFC module's factory amplitude data, as the
// module's calibration leaves it: "config.txt" with the module's serial and
// one band file "Config_<X>_Band_<n>.csv" per gain configuration A to E and
// filter band.  Each band file holds a comment, a title and data lines spread
// over the band whose values follow a known line in frequency (MfcCsoValue),
// so that a conversion's interpolated columns can be checked.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace VYXBexel_API::test {

// A filter band of the module (MHz, both ends included).
struct MfcCsoBand {
  int first, last;
};
inline const std::vector<MfcCsoBand> kMfcCso32GHzBands = {{7501, 10000},  {10001, 13000}, {13001, 16500},
                                                          {16501, 20000}, {20001, 23000}, {23001, 26000},
                                                          {26001, 29000}, {29001, 31800}};
inline const std::vector<MfcCsoBand> kMfcCso18GHzBands = {{7501, 9000}, {9001, 10700}, {10701, 12700},
                                                          {12701, 15200}, {15201, 18000}};
// The attenuation columns each band file holds (CSV columns 2 onwards).
inline constexpr int kMfcCsoColumns = 32;

// The gain (dB) of attenuation column c (CSV column c + 2) of band n at mhz:
// -c - n / 2 at the band's start, 0.1 dB more at its end.
inline double MfcCsoValue(int band, int c, const MfcCsoBand& range, double mhz) {
  return -c - band / 2.0 + 0.1 * (mhz - range.first) / (range.last - range.first);
}

inline void WriteMfcCsoConfig(const std::filesystem::path& folder, const std::string& text) {
  std::ofstream(folder / "config.txt") << text;
}

// A band file of `lines` data lines spread evenly over the band (column 1,
// the baseline, 99).
inline void WriteMfcCsoBand(const std::filesystem::path& folder, char letter, int band, const MfcCsoBand& range,
                            int lines = 11) {
  std::ofstream out(folder / ("Config_" + std::string(1, letter) + "_Band_" + std::to_string(band) + ".csv"));
  out << "# Config " << letter << " band " << band << "\n";
  out << "FREQ(GHz),BASELINE,ATTEN\n";
  for (int i = 0; i < lines; ++i) {
    const double mhz = range.first + (range.last - range.first) * i / static_cast<double>(lines - 1);
    char text[32];
    std::snprintf(text, sizeof text, "%.4f, 99", mhz / 1000.0);
    out << text;
    for (int c = 0; c < kMfcCsoColumns; ++c) {
      std::snprintf(text, sizeof text, ", %.4f", MfcCsoValue(band, c, range, mhz));
      out << text;
    }
    out << "\n";
  }
}

// config.txt (serial ab-17 on a line with blanks around it) and every band
// file of the bands given, numbered from `first`.
inline void WriteMfcCsoFolder(const std::filesystem::path& folder, const std::vector<MfcCsoBand>& bands,
                              int first = 1) {
  std::filesystem::create_directories(folder);
  WriteMfcCsoConfig(folder, "  mfc serial number=ab-17  \nStation 7\n");
  for (char letter : std::string("ABCDE"))
    for (std::size_t b = 0; b < bands.size(); ++b)
      WriteMfcCsoBand(folder, letter, first + static_cast<int>(b), bands[b]);
}

}  // namespace VYXBexel_API::test
