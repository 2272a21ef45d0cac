#pragma once
// Symbol visibility of the emulated-instrument library: it is built with hidden visibility,
// and only what carries this mark is exported.
#define EMULATOR_EXPORT __attribute__((visibility("default")))
