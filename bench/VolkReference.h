/*
 * Times a direct-form complex FIR filter whose history is cleared on every pass, so no state
 * carries from one iteration to the next.
 */
#pragma once
// The FIR reference of the complex-tap benchmarks: the block behind L - 1
// zeros, one VOLK complex dot product with the reversed taps per output.
#include <benchmark/benchmark.h>
#include <volk/volk.h>

#include <cstring>
#include <vector>

#include "sigcore/infra/VecCplx32.h"

namespace BenchSupport {

inline void TimeVolkDotProductFir(benchmark::State& state, const DSPL::VecCplx32& h, const DSPL::VecCplx32& in) {
    const int taps = h.GetSize();
    const int block = in.GetSize();
    std::vector<lv_32fc_t> reversed(static_cast<std::size_t>(taps));
    // Reversal makes the plain dot product a convolution: with 3 taps, output 0 reads two zeros
    // and in[0], which meets h[0], stored last.
    for (int k = 0; k < taps; ++k) reversed[static_cast<std::size_t>(k)] = {h[taps - 1 - k].re, h[taps - 1 - k].im};
    // Needs at least one tap, as the difference becomes an unsigned size.
    const std::size_t hist = static_cast<std::size_t>(taps - 1);
    std::vector<lv_32fc_t> buf(hist + static_cast<std::size_t>(block)), out(static_cast<std::size_t>(block));
    for (auto _ : state) {
        std::memset(static_cast<void*>(buf.data()), 0, hist * sizeof(lv_32fc_t));
        std::memcpy(static_cast<void*>(buf.data() + hist), in.DataPtr(), sizeof(lv_32fc_t) * block);
        // The last window, at n = block - 1, ends exactly on the buffer's final sample.
        for (int n = 0; n < block; ++n)
            volk_32fc_x2_dot_prod_32fc(&out[static_cast<std::size_t>(n)], buf.data() + n, reversed.data(),
                                       static_cast<unsigned>(taps));
        // Nothing else reads the outputs, so this keeps the work from being optimised away.
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<long>(state.iterations()) * block);
}

}  // namespace BenchSupport
