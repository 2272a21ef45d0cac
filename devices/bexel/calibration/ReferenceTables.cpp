/*
 * Copies compiled-in rows into the caller's vectors, which are first resized to the fixed table
 * sizes. An HDR row holds frequency, level and phase in that order.
 */
#include "devices/bexel/calibration/ReferenceTables.h"

namespace VYXBexel_API {

namespace {
#include "devices/bexel/calibration/data/ReferenceTablesData.inc"

// A data file whose row count differs from the header's constant stops the build, which keeps the
// loops below inside the arrays.
static_assert(sizeof kChannelReferenceRows / sizeof kChannelReferenceRows[0] == kChannelReferenceSize);
static_assert(sizeof kHdrReferenceRows / sizeof kHdrReferenceRows[0] == kHdrReferenceSize);
}  // namespace

void LoadChannelReference(DSPL::VecCplx64& reference) {
  reference.Resize(kChannelReferenceSize);
  for (int i = 0; i < kChannelReferenceSize; ++i) {
    reference.DataPtr()[i] = DSPL::Cplx64{kChannelReferenceRows[i][0], kChannelReferenceRows[i][1]};
  }
}

void LoadHdrReference(DSPL::VecCplx64& response, DSPL::VecReal64& frequencies) {
  response.Resize(kHdrReferenceSize);
  frequencies.Resize(kHdrReferenceSize);
  for (int i = 0; i < kHdrReferenceSize; ++i) {
    frequencies.DataPtr()[i] = kHdrReferenceRows[i][0];
    response.DataPtr()[i] = DSPL::Cplx64{kHdrReferenceRows[i][1], kHdrReferenceRows[i][2]};
  }
}

}  // namespace VYXBexel_API
