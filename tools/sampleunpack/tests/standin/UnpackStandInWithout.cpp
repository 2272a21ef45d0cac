// A stand-in for a library at the configured path that lacks the unpacking
// function (another version, another library).
#include <cstdint>

extern "C" __attribute__((visibility("default"))) std::intptr_t unpack12bitSSE_OtherLayout(std::intptr_t a0) {
    return a0;
}
