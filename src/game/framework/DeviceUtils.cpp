#include "game/framework/DeviceUtils.h"

#include <cmath>

#include "host/HostUtility.h"

int32_t DeviceUtils::GigabytesFromMegabytes(int64_t megabytes) {
    // Float on purpose: the reported value is the float product rounded up, so 8191 MB reads 8.
    const float gigabytes = static_cast<float>(megabytes) * (1.0f / 1024.0f);
    return static_cast<int32_t>(std::ceil(gigabytes));
}

int32_t DeviceUtils::GetDeviceMemory() {
    return GigabytesFromMegabytes(host::HostUtility::GetSystemMemorySize());
}
