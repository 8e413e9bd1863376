// DeviceUtils: the device's memory in whole gigabytes, as the attribution and the diagnostics report it.
// Not a memory monitor: it is the installed size, read once per call.
#pragma once

#include <cstdint>

class DeviceUtils {
  public:
    // Installed memory: megabytes × 1/1024 as a 32-bit float, rounded up.
    static int32_t GetDeviceMemory();
    // The same rule for a given number of megabytes.
    static int32_t GigabytesFromMegabytes(int64_t megabytes);
};
