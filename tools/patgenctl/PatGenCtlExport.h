#pragma once
// Marks the names the board-control library exports (everything else in it
// is hidden).
#define PATGENCTL_EXPORT __attribute__((visibility("default")))
