// AdsEvent: EventCenter keys of the advertising counters. 广告次数变化 ("ad count changed") is broadcast,
// without an argument, whenever a count of shown rewarded or interstitial advertisements is written.
#pragma once

#include <cstdint>
#include <string_view>

enum class AdsEvent : int32_t {
    广告次数变化 = 0,
};

constexpr std::string_view EnumMemberName(AdsEvent type) {
    switch (type) {
        case AdsEvent::广告次数变化:
            return "广告次数变化";
    }
    return "";
}
