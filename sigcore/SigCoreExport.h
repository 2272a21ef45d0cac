#pragma once
// Symbol visibility of the SigCore library: it is built with hidden visibility,
// and only what carries this mark is exported.
#define SIGCORE_EXPORT __attribute__((visibility("default")))
