/*
 * Defines the table of eight VNA bands; Band marks both ends as fixed band edges, so each entry
 * needs only its two frequencies.
 */
#include "devices/bexel/VnaBandEdges.h"

namespace VYXBexel_API {

namespace {

constexpr VnaBand Band(double startHz, double stopHz) {
    return VnaBand{{startHz, kVnaOriginBandEdge}, {stopHz, kVnaOriginBandEdge}};
}

}  // namespace

const std::array<VnaBand, 8> kVnaBandEdges = {
    Band(10e6, 22e6),      Band(22e6, 2.18e9),   Band(2.18e9, 4.0e9),  Band(4.0e9, 4.9e9),
    Band(4.9e9, 5.54e9),   Band(5.54e9, 5.8e9),  Band(5.8e9, 6.75e9),  Band(6.75e9, 7.5e9),
};

}  // namespace VYXBexel_API
