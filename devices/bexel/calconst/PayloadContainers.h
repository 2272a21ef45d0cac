#pragma once
// Moving whole matrices between a calibration-table payload and SigCore
// containers, and the guard around a loader's container work: the table
// loaders of this folder check every block against the payload first (see
// VYX_API::PayloadBytes::BlockInside) and then take the data with these.
#include <cstdint>
#include <new>
#include <utility>

#include "api/manager/ReturnStatus.h"
#include "devices/bexel/calconst/TableBlocks.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/MatReal32.h"

namespace VYXBexel_API::PayloadContainers {

// out := rows x cols little-endian floats, row-major, from in.
inline void ReadMatrix32(DSPL::MatReal32& out, const std::uint8_t* in, std::int32_t rows, std::int32_t cols) {
    TableBlocks::ImportRows<float>(out, in, rows, cols);
}

// Writes m row-major as little-endian floats at out; answers the end.
inline std::uint8_t* WriteMatrix32(const DSPL::MatReal32& m, std::uint8_t* out) {
    return TableBlocks::ExportRows<float>(m, m.GetRows(), m.GetCols(), out);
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
