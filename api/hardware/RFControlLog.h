#pragma once
// The log line of RF control's sources: tests the mask before the arguments
// are evaluated or formatted.

#include "api/usb/UsbLog.h"

#define RFC_LOG(mask, ...) VYX_USB_LOG(mask, __VA_ARGS__)
