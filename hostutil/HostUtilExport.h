#pragma once
// Symbol visibility of the HostUtil library: it is built with hidden visibility,
// and only what carries this mark is exported.
#define HOSTUTIL_EXPORT __attribute__((visibility("default")))
