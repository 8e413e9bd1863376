// UserEventType: the names of the game's events on the EventManager. The bus is keyed by the text, so
// raise and listen with EnumMemberName(UserEventType::X); the numbers only order the list.
#pragma once

#include <cstdint>
#include <string_view>

enum class UserEventType : int32_t {
    LanguageChanged = 0,
    EffectSettingChange = 1,
    FloorPointerDown = 2,
    FloorPointerUp = 3,
    FloorPointerEnter = 4,
    FloorPointerExit = 5,
    HideShowInfoPage = 6,
    ShowShowInfoPage = 7,
    ShowChangeScene = 8,
    GetOffLineReward = 9,
};

// The member's name, which is the event name; "" for a value outside the list.
constexpr std::string_view EnumMemberName(UserEventType type) {
    switch (type) {
        case UserEventType::LanguageChanged:
            return "LanguageChanged";
        case UserEventType::EffectSettingChange:
            return "EffectSettingChange";
        case UserEventType::FloorPointerDown:
            return "FloorPointerDown";
        case UserEventType::FloorPointerUp:
            return "FloorPointerUp";
        case UserEventType::FloorPointerEnter:
            return "FloorPointerEnter";
        case UserEventType::FloorPointerExit:
            return "FloorPointerExit";
        case UserEventType::HideShowInfoPage:
            return "HideShowInfoPage";
        case UserEventType::ShowShowInfoPage:
            return "ShowShowInfoPage";
        case UserEventType::ShowChangeScene:
            return "ShowChangeScene";
        case UserEventType::GetOffLineReward:
            return "GetOffLineReward";
    }
    return "";
}
