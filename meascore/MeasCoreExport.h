#pragma once
// Symbol visibility of the MeasCore library: it is built with hidden visibility,
// and only what carries this mark is exported.
#define MEASCORE_EXPORT __attribute__((visibility("default")))
