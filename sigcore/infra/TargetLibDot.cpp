#include "sigcore/infra/TargetLibDot.h"

#include <cstring>

#include "sigcore/infra/KernelSupport.h"

namespace DSPL {

namespace {

// Four double lanes: one AVX2 register (two on the baseline path).
using Float4 = float __attribute__((vector_size(16)));
using Double4 = double __attribute__((vector_size(32)));
// Four lane vectors per sum, so that consecutive additions into one lane do
// not wait for each other; a step takes sixteen samples.
constexpr int LANE_VECTORS = 4;
constexpr int STEP = 4 * LANE_VECTORS;

}  // namespace

void TargetLibDot::DotProdPair_32f64f(const float* x, const double* a, const double* b, int n, double* sumA,
                                      double* sumB) {
    Kernel::OnPath([&](auto) SIGCORE_BODY {
        if (n <= 0 || x == nullptr || a == nullptr || b == nullptr || sumA == nullptr || sumB == nullptr) return;
        Double4 laneA[LANE_VECTORS] = {};
        Double4 laneB[LANE_VECTORS] = {};
        int k = 0;
        for (; k <= n - STEP; k += STEP) {
            _Pragma("GCC unroll 4")
            for (int j = 0; j < LANE_VECTORS; ++j) {
                Float4 xf;
                Double4 av, bv;
                std::memcpy(&xf, x + k + 4 * j, sizeof xf);
                std::memcpy(&av, a + k + 4 * j, sizeof av);
                std::memcpy(&bv, b + k + 4 * j, sizeof bv);
                const Double4 xd = __builtin_convertvector(xf, Double4);
                laneA[j] += xd * av;
                laneB[j] += xd * bv;
            }
        }
        const Double4 pa = (laneA[0] + laneA[2]) + (laneA[1] + laneA[3]);
        const Double4 pb = (laneB[0] + laneB[2]) + (laneB[1] + laneB[3]);
        double totalA = (pa[0] + pa[2]) + (pa[1] + pa[3]);
        double totalB = (pb[0] + pb[2]) + (pb[1] + pb[3]);
        for (; k < n; ++k) {
            const double v = x[k];
            totalA += v * a[k];
            totalB += v * b[k];
        }
        *sumA = totalA;
        *sumB = totalB;
    });
}

}  // namespace DSPL
