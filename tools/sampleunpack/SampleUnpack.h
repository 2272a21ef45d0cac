#pragma once
// The sample-unpacking shim for LabVIEW callers: one export that forwards
// every call unchanged to the unpacking function of the same name in the
// National Instruments IF digitizer library.  The shim binds that library
// when it is itself loaded (a library constructor) and releases it when it
// is unloaded (the destructor); thread start and end do nothing to it.
//
// The library is found only through the settings value named like its file,
// "niRFSAIFDigitizerLVDataManip.dll", under the key below (the settings file
// below the ProgramData root, or an environment variable of that name): an
// absolute path of at most 1,023 characters.  Nothing is loaded by bare name
// from the loader's search path, which would run whatever a library path
// variable or the working folder offers inside the caller.  A value that is
// refused, a library that does not load and one without the function are
// reported once on standard error; no entry is no library, silently.  Either
// way the shim loads (a Linux shared object cannot refuse to), and every call
// then answers kSampleUnpackNotBound without calling anything.
#include <cstdint>

#define SAMPLEUNPACK_EXPORT __attribute__((visibility("default")))

namespace vyx::sampleunpack {

inline constexpr const char* kSampleUnpackSettingsKey =
    "SOFTWARE\\National Instruments\\NI-RFSA\\IF Digitizer Support\\CurrentVersion";
inline constexpr const char* kSampleUnpackLibrarySetting = "niRFSAIFDigitizerLVDataManip.dll";
inline constexpr const char* kSampleUnpackFunctionName = "unpack12bitSSE_I161DDataPtr_to_I161DDataPtr";
// The longest path accepted (a buffer of 1,024 bytes with its terminator).
inline constexpr std::size_t kSampleUnpackMaxPathChars = 1023;
// The result of a call while nothing is bound.
inline constexpr std::intptr_t kSampleUnpackNotBound = -1;

}  // namespace vyx::sampleunpack

extern "C" {

// Five pointer-width arguments and a pointer-width result, passed through
// unchanged in both directions.
SAMPLEUNPACK_EXPORT std::intptr_t unpack12bitSSE_I161DDataPtr_to_I161DDataPtr(std::intptr_t a0, std::intptr_t a1,
                                                                             std::intptr_t a2, std::intptr_t a3,
                                                                             std::intptr_t a4);

}  // extern "C"
