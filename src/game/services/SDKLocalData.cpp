/*
 * Maps each getter and setter to one integer setting, with 0 standing in for a setting not yet
 * stored. The key strings identify saved data, so a respelled key would read as 0 again.
 */
#include "game/services/SDKLocalData.h"

#include "engine/storage/StoredSettings.h"
#include "game/framework/EventCenter.h"
#include "game/services/AdsEvent.h"

// Only a stored 1 counts as true; a missing setting or another number gives false.
bool SDKLocalData::IsNatureUser() {
    return engine::StoredSettings::GetInt("IsNatureUser", 0) == 1;
}

void SDKLocalData::SetIsNatureUser(bool value) {
    engine::StoredSettings::SetInt("IsNatureUser", value ? 1 : 0);
}

int32_t SDKLocalData::RewardAdShowedCount() {
    return engine::StoredSettings::GetInt("RewardAdShowedCount", 0);
}

void SDKLocalData::SetRewardAdShowedCount(int32_t value) {
    engine::StoredSettings::SetInt("RewardAdShowedCount", value);
    // Sent on every write, even when the count is unchanged.
    EventCenter::Broadcast(AdsEvent::广告次数变化);
}

int32_t SDKLocalData::TotalOnLineTime() {
    return engine::StoredSettings::GetInt("TotalOnLineTime", 0);
}

void SDKLocalData::SetTotalOnLineTime(int32_t value) {
    engine::StoredSettings::SetInt("TotalOnLineTime", value);
}

int32_t SDKLocalData::IntsertAdShowedCount() {
    return engine::StoredSettings::GetInt("IntsertAdShowedCount", 0);
}

void SDKLocalData::SetIntsertAdShowedCount(int32_t value) {
    engine::StoredSettings::SetInt("IntsertAdShowedCount", value);
    EventCenter::Broadcast(AdsEvent::广告次数变化);
}
