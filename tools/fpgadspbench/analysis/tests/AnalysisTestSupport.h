#pragma once
// Test support for the analysis commands: sample files of I/Q pairs as the
// simulated design reads them, a console fed from a script, and a clock
// that moves one second at each look.
#include "tools/fpgadspbench/bench/BenchConsole.h"
#include "tools/fpgadspbench/pulse/tests/PulseTestSupport.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vyx::fpgabench::test {

struct IqSample {
    std::int16_t i;
    std::int16_t q;
};

// `count` samples of (i, q) from sample `at` on, in a stream of `total` zeros.
inline void putSamples(std::vector<IqSample>& s, std::size_t at, std::size_t count, IqSample value) {
    for (std::size_t k = at; k < at + count; ++k) s[k] = value;
}

inline std::string sampleText(const std::vector<IqSample>& s) {
    std::string bytes(s.size() * 4, '\0');
    for (std::size_t k = 0; k < s.size(); ++k) {
        std::memcpy(bytes.data() + 4 * k, &s[k].i, 2);
        std::memcpy(bytes.data() + 4 * k + 2, &s[k].q, 2);
    }
    return bytes;
}

// A console whose input is `script`.
class ScriptedConsole {
public:
    ScriptedConsole(const std::string& script, std::FILE* out)
        : m_script(script),
          m_in(m_script.empty() ? std::fopen("/dev/null", "r") : ::fmemopen(m_script.data(), m_script.size(), "r")),
          m_console(m_in, out) {}
    ~ScriptedConsole() { std::fclose(m_in); }
    ScriptedConsole(const ScriptedConsole&) = delete;
    ScriptedConsole& operator=(const ScriptedConsole&) = delete;
    BenchConsole& Console() { return m_console; }

private:
    std::string m_script;
    std::FILE* m_in;
    BenchConsole m_console;
};

struct SteppingClock {
    std::chrono::steady_clock::time_point now{};
    std::chrono::steady_clock::time_point operator()() { return now += std::chrono::seconds(1); }
};

}  // namespace vyx::fpgabench::test
