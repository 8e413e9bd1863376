// The analytics vocabulary of the advertising steps: rewarded videos and interstitials.
#pragma once

#include <cstdint>

enum class RewardAdEventType : int32_t {
    展示按钮 = 0,  // "video_show"
    点击按钮 = 1,  // "video_click"
    无广告 = 2,    // "video_noAds"
    播放广告 = 3,  // "video_play"
    成功领奖 = 4,  // "video_success"
    关闭广告 = 5,  // "video_fail"
};

enum class InsertAdEventType : int32_t {
    检查插屏是否可播 = 0,  // "insert_all"
    需要播放插屏 = 1,      // "insert_select"
    无广告 = 2,            // "insert_nonet"
    播放广告 = 3,          // "insert_show"
};
