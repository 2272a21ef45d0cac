#pragma once
// Symbol visibility of the device-family library: it is built with hidden visibility,
// and only what carries this mark is exported.
#define DEVICE_EXPORT __attribute__((visibility("default")))
