// Shared main of every benchmark program.
//
// Benchmarks come in pairs named "ours:<case>" and "ref_<name>:<case>"
// (Google Benchmark appends the arguments to <case>).  After the run this
// main prints, for every case, the ratio of our time to each reference's
// time, so one run answers "how do we compare" on the same data.  With
// repetitions (--benchmark_repetitions=N, best with
// --benchmark_enable_random_interleaving=true on a shared machine) each side's
// time is the median of its repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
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
            if (r.error_occurred) continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" &&
                                r.aggregate_unit == benchmark::kTime;
            if (r.run_type != Run::RT_Iteration && !median) continue;
            const std::string name = r.run_name.str();
            const auto colon = name.find(':');
            if (colon == std::string::npos) continue;
            // Time per iteration in the run's own unit; the unit is the same
            // for a pair as long as both sides use the default.
            Side& side = m_times[name.substr(colon + 1)][name.substr(0, colon)];
            if (median) {
                side.median = r.GetAdjustedRealTime();
            } else {
                side.runs.push_back(r.GetAdjustedRealTime());
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        bool header = false;
        for (auto& [caseName, sides] : m_times) {
            const auto ours = sides.find("ours");
            if (ours == sides.end()) continue;
            const double oursTime = ours->second.Time();
            for (auto& [side, times] : sides) {
                const double t = times.Time();
                if (side.rfind("ref", 0) != 0 || !(t > 0)) continue;
                if (!header) {
                    std::printf("\n%-60s %-16s %10s\n", "case", "reference", "ours/ref");
                    header = true;
                }
                std::printf("%-60s %-16s %10.3f\n", caseName.c_str(), side.c_str(), oursTime / t);
            }
        }
        std::fflush(stdout);
    }

private:
    // The times of one side of a case: the library's median when it reported
    // one, else the median of the repetitions seen.
    struct Side {
        std::vector<double> runs;
        double median = -1.0;
        double Time() {
            if (median >= 0.0 || runs.empty()) return median;
            std::sort(runs.begin(), runs.end());
            const std::size_t n = runs.size();
            return n % 2 == 1 ? runs[n / 2] : 0.5 * (runs[n / 2 - 1] + runs[n / 2]);
        }
    };
    std::map<std::string, std::map<std::string, Side>> m_times;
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
