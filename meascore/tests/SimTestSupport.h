#pragma once
// Helpers of the simulated-acquisition tests: the control file in a private
// engineering folder per test (so the control file of one test is never
// another's), small ".jiq" recordings written by the test, and the tone and
// power measures the checks use (in double precision).
#include "meascore/tests/EngineeringFolder.h"
#include "sigcore/infra/Cplx.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace DSPL::SimTest {

namespace fs = std::filesystem;

using MeasCoreTest::EngineeringFolder;

// A ".jiq" recording of sets.size() data sets at sampleRate (Hz); values
// stored as int32 pairs with a scaling of 1e-6.
inline void WriteJiq(const fs::path& path, double sampleRate, const std::vector<std::vector<Cplx32>>& sets) {
    const std::size_t n = sets.empty() ? 0 : sets[0].size();
    std::string body = "<DataSetsCollection>\r\n<DataSets>\r\n<DataDescription>\r\n";
    char line[160];
    std::snprintf(line, sizeof line, "<SamplingFrequency units=\"Hz\">%.17g</SamplingFrequency>\r\n", sampleRate);
    body += line;
    body += "<NumberSamples>" + std::to_string(n) + "</NumberSamples>\r\n<Scaling>1e-6</Scaling>\r\n";
    body += "</DataDescription>\r\n";
    for (std::size_t k = 0; k < sets.size(); ++k) body += "<DataSet>\r\n</DataSet>\r\n";
    body += "</DataSets>\r\n</DataSetsCollection>\r\n</DataFile>";
    const std::size_t offset = 1024;
    char first[96];
    std::snprintf(first, sizeof first, "<DataFile offset=\"%09zu\" version=\"0.3\">\r\n", offset);
    std::string header = first + body;
    header.resize(offset, ' ');
    std::ofstream out(path, std::ios::binary);
    out << header;
    for (const auto& set : sets)
        for (const Cplx32& c : set) {
            const std::int32_t w[2] = {static_cast<std::int32_t>(std::lround(c.re * 1e6)),
                                       static_cast<std::int32_t>(std::lround(c.im * 1e6))};
            out.write(reinterpret_cast<const char*>(w), sizeof w);
        }
}

inline std::complex<double> Value(const Cplx32& c) { return {c.re, c.im}; }
inline std::complex<double> Value(float v) { return {v, 0.0}; }

// mean of x[k] exp(-j 2 pi f k), f in cycles per sample: the complex
// amplitude of a tone at f.
template <typename T>
std::complex<double> ToneAt(const std::vector<T>& x, double f) {
    std::complex<double> acc = 0.0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        const double a = -2.0 * M_PI * f * static_cast<double>(k);
        acc += std::complex<double>(std::cos(a), std::sin(a)) * Value(x[k]);
    }
    return acc / static_cast<double>(x.size());
}

template <typename T>
double MeanPower(const std::vector<T>& x) {
    double p = 0.0;
    for (const T& v : x) p += std::norm(Value(v));
    return p / static_cast<double>(x.size());
}

inline std::complex<double> Mean(const std::vector<Cplx32>& x) { return ToneAt(x, 0.0); }

}  // namespace DSPL::SimTest
