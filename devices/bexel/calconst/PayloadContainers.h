#pragma once
// Moving whole matrices between a calibration-table payload and SigCore
// containers, and the guard around a loader's container work: the table
// loaders of this folder check every block against the payload first (see
// PayloadBytes::BlockInside) and then take the data with these.
#include <cstdint>
#include <new>
#include <utility>

#include "api/manager/ReturnStatus.h"
#include "devices/bexel/calconst/PayloadBytes.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/MatReal32.h"

namespace VYXBexel_API::PayloadContainers {

// out := rows x cols little-endian floats, row-major, from in.
inline void ReadMatrix32(DSPL::MatReal32& out, const std::uint8_t* in, std::int32_t rows, std::int32_t cols) {
    out.Resize(rows, cols);
    for (std::int32_t r = 0; r < rows; ++r)
        for (std::int32_t c = 0; c < cols; ++c, in += 4) out[r][c] = PayloadBytes::GetF32(in);
}

// Writes m row-major as little-endian floats at out; answers the end.
inline std::uint8_t* WriteMatrix32(const DSPL::MatReal32& m, std::uint8_t* out) {
    for (int r = 0; r < m.GetRows(); ++r)
        for (int c = 0; c < m.GetCols(); ++c, out += 4) PayloadBytes::PutF32(out, m[r][c]);
    return out;
}

// Runs take() and answers 0, or failure when a container raises (a SigCore
// error or no memory) on the way.
template <class Take>
VYX_API::ReturnStatus TakeContainers(Take&& take, VYX_API::ReturnStatus failure) {
    try {
        std::forward<Take>(take)();
    } catch (const DSPL::DSPLException&) {
        return failure;
    } catch (const std::bad_alloc&) {
        return failure;
    }
    return VYX_API::noError;
}

}  // namespace VYXBexel_API::PayloadContainers
