#pragma once
// Helpers of the simulated-acquisition tests: a private engineering folder
// per test (so the control file of one test is never another's), small
// ".jiq" recordings written by the test, and the tone and power measures
// the checks use (in double precision).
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

// Sets VYX_ENGINEERING_DIR to a fresh folder for the test's lifetime.
class EngineeringFolder {
public:
    EngineeringFolder() {
        const char* env = std::getenv("VYX_ENGINEERING_DIR");
        m_hadSaved = env != nullptr;
        if (m_hadSaved) m_saved = env;
        const fs::path base = m_hadSaved ? fs::path(m_saved) : fs::path(::testing::TempDir());
        m_dir = base / ("sim-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                        "-" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        fs::permissions(m_dir, fs::perms::owner_all);
        setenv("VYX_ENGINEERING_DIR", m_dir.c_str(), 1);
    }
    ~EngineeringFolder() {
        if (m_hadSaved) {
            setenv("VYX_ENGINEERING_DIR", m_saved.c_str(), 1);
        } else {
            unsetenv("VYX_ENGINEERING_DIR");
        }
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    EngineeringFolder(const EngineeringFolder&) = delete;
    EngineeringFolder& operator=(const EngineeringFolder&) = delete;

    const fs::path& Dir() const { return m_dir; }
    fs::path ControlFile() const { return m_dir / "VyxSimSigCtl.txt"; }
    // Writes the control file and gives it the modification time `seconds`.
    void WriteControl(const std::string& text, long seconds) const {
        std::ofstream(ControlFile(), std::ios::binary) << text;
        Touch(seconds);
    }
    void Touch(long seconds) const {
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, ControlFile().c_str(), times, 0), 0);
    }

private:
    std::string m_saved;
    bool m_hadSaved = false;
    fs::path m_dir;
};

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
