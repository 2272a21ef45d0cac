#pragma once
// The code paths of the primitive layer's kernels that this processor runs,
// for benchmarks that measure each one (an AVX-512 machine also measures
// the AVX2 and baseline paths), and a cap on the path for one benchmark.
#include <vector>

#include "sigcore/infra/TargetLibFIR.h"

namespace BenchSupport {

struct CodePath {
    int path;          // DSPL::TargetLibFIR::CodePath
    const char* name;  // in the benchmark's name: "avx512", "avx2", "baseline"
};

// The paths this processor has, best first.
inline std::vector<CodePath> MachineCodePaths() {
    using DSPL::TargetLibFIR;
    const CodePath all[] = {{TargetLibFIR::PathAvx512, "avx512"},
                            {TargetLibFIR::PathAvx2, "avx2"},
                            {TargetLibFIR::PathBaseline, "baseline"}};
    std::vector<CodePath> paths;
    for (const CodePath& p : all) {
        if (TargetLibFIR::LimitCodePath(p.path) == p.path) paths.push_back(p);
    }
    TargetLibFIR::LimitCodePath(TargetLibFIR::PathAvx512);
    return paths;
}

// Caps the kernels at `path` while it lives (benchmarks run one at a time).
class CodePathCap {
public:
    explicit CodePathCap(int path) { DSPL::TargetLibFIR::LimitCodePath(path); }
    ~CodePathCap() { DSPL::TargetLibFIR::LimitCodePath(DSPL::TargetLibFIR::PathAvx512); }
    CodePathCap(const CodePathCap&) = delete;
    CodePathCap& operator=(const CodePathCap&) = delete;
};

}  // namespace BenchSupport
