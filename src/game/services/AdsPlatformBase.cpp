/*
 * Stores the unit ids and the pending close callbacks, so that an adapter such as AdsTpPlatform
 * can call these base versions first and then turn to its network.
 */
#include "game/services/AdsPlatformBase.h"

#include "engine/core/Log.h"

void AdsPlatformBase::InitAdId(const std::string& reward, const std::string& insert,
                               const std::string& banner, const std::string& splash) {
    rewardId = reward;
    insertId = insert;
    bannerId = banner;
    spId = splash;
}

void AdsPlatformBase::PlayRewardAd(std::function<void(bool)> callBack, const std::string& sceneId) {
    videoCall = std::move(callBack);
    videoSceneId = sceneId;
    // Cleared for each show, so a reward earned in the previous video cannot pay for this one.
    haveReward = false;
}

void AdsPlatformBase::PlayInsertAd(std::function<void()> callBack, const std::string& sceneId) {
    insertCall = std::move(callBack);
    insertSceneId = sceneId;
}

void AdsPlatformBase::DebugLog(const std::string& message) {
    engine::Log::Info(ColorLog(message));
}
