// SDKInitSuccessType: the argument of the SDKInitType::InitSuccess broadcast on EventCenter.
#pragma once

#include <cstdint>
#include <string_view>

// One broadcast key serves all four cases, so listeners tell them apart by this value, as
// SDKDebugManager::SetSDKState does.
enum class SDKInitSuccessType : int32_t {
    RewardInitSuccess = 0,
    InsertInitSuccess = 1,
    BannerInitSuccess = 2,
    AfInitSuccess = 3,
};

// Usable in constant expressions; a number cast to the enum that matches no member gives an empty
// view.
constexpr std::string_view EnumMemberName(SDKInitSuccessType type) {
    switch (type) {
        case SDKInitSuccessType::RewardInitSuccess:
            return "RewardInitSuccess";
        case SDKInitSuccessType::InsertInitSuccess:
            return "InsertInitSuccess";
        case SDKInitSuccessType::BannerInitSuccess:
            return "BannerInitSuccess";
        case SDKInitSuccessType::AfInitSuccess:
            return "AfInitSuccess";
    }
    return "";
}
