#pragma once
// The processing statistics of IQ streaming that IQSTREAM_GetAcqInfo hands
// to the client: stage loads in percent of the time one processing block
// lasts, the rings' highest fill levels and the output counters.

#include <cstdint>

namespace VYX_API {

struct IQStreamAcqStats {
  alignas(8) double averageLoad[4];  // Stage1, Stage2I, Stage2Q, Mix2&EQ, percent
  alignas(8) double maximumLoad[4];  // same order
  alignas(8) double inputFillMax;    // percent of the input ring's usable size
  alignas(8) double outputFillMax;   // percent of the output ring's usable size
  std::int32_t outputWriteTries;
  std::int32_t outputWriteFailures;
  std::int32_t overrangeFileBlocks;  // written file blocks with ADC overrange
};

}  // namespace VYX_API
