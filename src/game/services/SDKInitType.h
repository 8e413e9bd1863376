// SDKInitType: EventCenter keys of the SDK layer. InitSuccess carries one SDKInitSuccessType value: which
// advertisement unit has loaded, or that the attribution data arrived.
#pragma once

#include <cstdint>
#include <string_view>

enum class SDKInitType : int32_t {
    InitSuccess = 0,
};

constexpr std::string_view EnumMemberName(SDKInitType type) {
    switch (type) {
        case SDKInitType::InitSuccess:
            return "InitSuccess";
    }
    return "";
}
