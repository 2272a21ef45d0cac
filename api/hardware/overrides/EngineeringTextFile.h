#pragma once
// Whole-file reading of the synthesizer drivers' engineering files (the
// c:\temp\_pelterra\... tables and register files), through the engineering
// folder: a regular file only, no link followed, at most
// vyx::os::EngineeringFileWatch::kDefaultMaxBytes long.
#include <string>

namespace VYX_API {

// The file's whole content in content; false when it is missing or cannot be read.
bool ReadEngineeringTextFile(const char* windowsPath, std::string& content);

}  // namespace VYX_API
