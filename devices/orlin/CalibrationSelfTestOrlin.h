#pragma once
// The calibration self test of the Orlin series: eighteen numbered
// engineering tests of the factory calibration operations, the calibration
// tables stored in the instrument and its product-information fields.  Most
// write synthetic tables into the instrument and read them back; test 1
// erases every calibration block, test 2 rewrites the product information and
// test 3 writes tables loaded from engineering files into the instrument:
// run them on a unit meant for it (the project's tests run them on the
// emulated instrument only).  Nothing is restored after a test.
//
// The engine's slot 213 calls it.  It reaches the engine through the
// process-wide registration (cCalibrationOrlin::SelfTestInstance) and keeps
// no state of its own; its text files go to the engineering folder.
#include <cstdint>

#include "api/manager/ReturnStatus.h"
#include "devices/common/DeviceExport.h"

namespace VYXOrlin_API {

// The files the tests write (engineering paths).
inline constexpr const char* kSelfTestGainNormSamplesFile = "c:\\temp\\qx_rfspGainNormSamples%dAvg%d.txt";
inline constexpr const char* kSelfTestIFCalibFile = "c:\\temp\\qx_ifcrCalib.txt";
inline constexpr const char* kSelfTestIFLowRepeatFile = "c:\\temp\\qx_ifcr1_8GHz_Avg%d.txt";
inline constexpr const char* kSelfTestIFHighRepeatFile = "c:\\temp\\qx_ifcr4_2GHz_Avg%d.txt";
inline constexpr const char* kSelfTestRefLevelFile = "c:\\temp\\qx_refLevelHwSettings.txt";
// The repetitions of the two repeatability tests (12 and 14).
inline constexpr std::int32_t kSelfTestRepetitions = 100;

// Test `test` on the registered engine: its first failing status, 3004 for
// a read-back that differs from what was written, 0 when it passes; 0 for a
// number outside 1 to 18 (nothing touched); 3004 while no engine exists.
DEVICE_EXPORT VYX_API::ReturnStatus RunCalibrationSelfTestOrlin(std::int32_t test);

}  // namespace VYXOrlin_API
