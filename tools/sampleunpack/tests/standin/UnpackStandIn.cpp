// A stand-in for the IF digitizer library: its unpacking function records
// the arguments of each call and answers the result the test chose.
#include <cstdint>

#define UNPACK_STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::intptr_t g_standInArgs[5] = {};
std::intptr_t g_standInResult = 0;
int g_standInCalls = 0;
}  // namespace

UNPACK_STANDIN_EXPORT std::intptr_t unpack12bitSSE_I161DDataPtr_to_I161DDataPtr(std::intptr_t a0, std::intptr_t a1,
                                                                               std::intptr_t a2, std::intptr_t a3,
                                                                               std::intptr_t a4) {
    const std::intptr_t args[5] = {a0, a1, a2, a3, a4};
    for (int i = 0; i < 5; ++i) g_standInArgs[i] = args[i];
    ++g_standInCalls;
    return g_standInResult;
}

UNPACK_STANDIN_EXPORT void UnpackStandIn_SetResult(std::intptr_t result) { g_standInResult = result; }

// The calls so far; the last call's five arguments into args.
UNPACK_STANDIN_EXPORT int UnpackStandIn_LastCall(std::intptr_t* args) {
    for (int i = 0; i < 5; ++i) args[i] = g_standInArgs[i];
    return g_standInCalls;
}
