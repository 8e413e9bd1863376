// UIMessageType and AnimationType: what a UI message is about, and how a page arrives and leaves.
// The numbers are fixed; the member names are the texts the UI manager's log lines use.
#pragma once

#include <cstdint>
#include <string_view>

enum class UIMessageType : int32_t {
    PushScene = 0,
    PopScene = 1,
    PushPage = 2,
    PopPage = 3,
};

enum class AnimationType : int32_t {
    None = 0,
    Scale = 1,
};

// The member's name ("PopPage"); "" for a value outside the list.
constexpr std::string_view EnumMemberName(UIMessageType type) {
    switch (type) {
        case UIMessageType::PushScene:
            return "PushScene";
        case UIMessageType::PopScene:
            return "PopScene";
        case UIMessageType::PushPage:
            return "PushPage";
        case UIMessageType::PopPage:
            return "PopPage";
    }
    return "";
}

constexpr std::string_view EnumMemberName(AnimationType type) {
    switch (type) {
        case AnimationType::None:
            return "None";
        case AnimationType::Scale:
            return "Scale";
    }
    return "";
}
