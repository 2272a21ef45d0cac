/*
 * Sets up a repeatable calibration state out of fixed numbers. Constructing the bench redirects
 * the data root and gives the fake instrument its identity and temperature; a Live is then built
 * on that bench's manager and hardware. Fill loads the same small result into a Live each time,
 * and Cache() makes a cache whose clock returns a constant, so the time does not vary between
 * runs.
 */
#pragma once
// The live objects that norm.bin restores, on fake manager, hardware and RF
// control objects, for the norm_cache harness and its seeds.  The ProgramData
// root is this process's own (the cache's path below it is fixed).
#include <cstdlib>
#include <string>
#include <vector>

#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/calconst/CalibrationConstantsBexel.h"
#include "devices/bexel/calconst/NormalizationCache.h"
#include "devices/bexel/calibration/HDRNormCorrection.h"
#include "devices/bexel/calibration/IFNormCorrection.h"
#include "fuzz/FuzzSupport.h"
#include "sigcore/infra/VecReal64.h"

namespace vyx::fuzz {

struct NormCacheBench {
  static constexpr std::int64_t kAlignmentTime = 0x01DA2B3C4D5E6F70;
  static constexpr double kTemperature = 41.25;

  NormCacheBench() {
    // The static initialiser sets the variable once per process, however many benches are made,
    // and creates the scratch folder through ScratchDir() on the way.
    static const bool rooted = [] {
      ::setenv("VYX_PROGRAMDATA", (ScratchDir() + "/programdata").c_str(), 1);
      return true;
    }();
    (void)rooted;
    manager.serialNumber = "B01A23456789CDEF";
    manager.nomenclature = "VYXB06A 6 GHz spectrum analyzer";
    manager.deviceTemperature = kTemperature;
  }

  struct Live {
    explicit Live(NormCacheBench& b) : constants(b.manager, b.hw) {
      constants.GetPRBSNormCalibConstant().SetEnable(true);
    }
    VYXBexel_API::CalibrationConstantsBexel constants;
    VYXBexel_API::IFNormCorrection ifNorm;
    VYXBexel_API::HDRNormCorrection hdrNorm;
  };

  VYXBexel_API::NormalizationCache Cache() {
    return VYXBexel_API::NormalizationCache([] { return kAlignmentTime; });
  }

  // Live objects holding a small alignment result.
  void Fill(Live& o) {
    // Indexes 0 to 31 give vga values from -3.0 to 12.5 and atten values from 0 to -7.75;
    // multiples of 0.25 this small are exact in a float, so no rounding enters.
    std::vector<float> vga(32), atten(32);
    for (int i = 0; i < 32; ++i) vga[i] = 0.5f * i - 3.0f, atten[i] = -0.25f * i;
    o.constants.GetRFPathIFVGAConstant()->SetCalibData(32, vga.data());
    o.constants.GetRFPathIFAttenConstant()->SetCalibData(32, atten.data());
    auto& gain = o.constants.GetRFPathGainNormCalibConstant();
    const float off[2] = {-1.5f, 2.5f}, on[2] = {-11.5f, -7.0f};
    // A row is selected before each SetAlignLevels call, and the last selection, true, is left in
    // place.
    gain.SelectPreampRow(false);
    gain.SetAlignLevels(2, off);
    gain.SelectPreampRow(true);
    gain.SetAlignLevels(2, on);
    const auto vec = [](std::vector<double> v) {
      DSPL::VecReal64 out(static_cast<int>(v.size()));
      for (std::size_t i = 0; i < v.size(); ++i) *out.GetPtr(static_cast<int>(i)) = v[i];
      return out;
    };
    // The vectors within one call have equal lengths: 3 here, 2 in the next.
    o.ifNorm.SetPrbsNormData(vec({1e6, 2e6, 3e6}), vec({0.1, 0.2, 0.3}), vec({-1, 0, 1}), vec({5, 6, 7}));
    o.hdrNorm.SetHdrNormData(vec({1e6, 5e6}), vec({0.9, 1.1}), vec({0.0, 0.5}));
  }

  // The order matters: hw is initialised from manager and rf, so both must be declared, and
  // thereby constructed, before it.
  VYX_API::test::FakeDataManager manager;
  VYX_API::test::FakeRFControl rf;
  VYX_API::test::FakeHW hw{manager, &rf};
};

}  // namespace vyx::fuzz
