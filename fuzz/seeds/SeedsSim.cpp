// Seeds of the simulation control file: a record length (u16), then control
// texts of each signal kind.
#include <string>

#include "fuzz/FuzzSeeds.h"

VYX_FUZZ_SEEDS(sim_control) {
  const char* texts[][2] = {
      {"cw_rel", "CWREL 1e6\nSIG -20\n"},
      {"cw_abs", "CWABS 1.505e9\nNOISE -80\n"},
      {"cw_multi", "CWMULTI 5e6\n"},
      {"qpsk", "QPSK 1e6 0.35\nSIG 0\nNOISE -200\n"},
      {"wlan", "WLAN-AG 16 20e6\n"},
      {"file_list", "FILELIST\n#\nmissing.jiq\n"},
      {"matlab", "MATLAB\nY = ones(1, 10); XDelta = 1e-6;\n"},
      {"noread", "NOREAD\n"},
  };
  for (const auto& t : texts) sink.Add(t[0], std::string("\x00\x04", 2) + t[1]);
}
