// Shared main of every benchmark program.
//
// Benchmarks come in pairs named "ours:<case>" and "ref_<name>:<case>"
// (Google Benchmark appends the arguments to <case>).  After the run this
// main prints, for every case, the ratio of our time to each reference's
// time, so one run answers "how do we compare" on the same data.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#ifndef NDEBUG
#error "benchmarks are built in Release only"
#endif

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            const std::string name = r.benchmark_name();
            const auto colon = name.find(':');
            if (colon == std::string::npos) continue;
            // Time per iteration in the run's own unit; the unit is the same
            // for a pair as long as both sides use the default.
            m_times[name.substr(colon + 1)][name.substr(0, colon)] = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        bool header = false;
        for (const auto& [caseName, sides] : m_times) {
            const auto ours = sides.find("ours");
            if (ours == sides.end()) continue;
            for (const auto& [side, t] : sides) {
                if (side.rfind("ref", 0) != 0 || t <= 0) continue;
                if (!header) {
                    std::printf("\n%-60s %-16s %10s\n", "case", "reference", "ours/ref");
                    header = true;
                }
                std::printf("%-60s %-16s %10.3f\n", caseName.c_str(), side.c_str(), ours->second / t);
            }
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, std::map<std::string, double>> m_times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
