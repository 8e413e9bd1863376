/*
 * Forwards device requests such as vibration, gallery and permissions to the current host
 * activity, and decides when to ask for a rating. The stage count and the mark that the prompt was
 * shown live in StoredSettings, so they outlast a run, while the threshold they are checked
 * against is a static that ResetForTests puts back. The permission helpers with fixed names go
 * through the general ones that take a name.
 */
#include "game/framework/Util.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/storage/StoredSettings.h"
#include "game/framework/UIManager.h"
#include "game/pages/RatePage.h"
#include "game/services/SDKLocalData.h"
#include "host/HostActivity.h"
#include "host/HostEnvironment.h"
#include "sdk/review/ReviewManager.h"

using engine::StoredSettings;

namespace {

constexpr const char* kCameraPermission = "android.permission.CAMERA";
constexpr const char* kStoragePermission = "android.permission.READ_EXTERNAL_STORAGE";

// The desktop editor stands for the development environment: there is no device to ask.
bool InDevelopmentEnvironment() {
    return host::HostEnvironment::IsEditor();
}

}  // namespace

bool Util::IsNetWorkReachable() {
    if (InDevelopmentEnvironment()) return true;
    return host::HostActivity::currentActivity().isNetworkConnected();
}

void Util::doVibrator(int64_t time) {
    if (InDevelopmentEnvironment()) return;
    host::HostActivity::currentActivity().doVibrator(time);
}

void Util::cancelVibrator() {
    host::HostActivity::currentActivity().cancelVibrator();
}

// Counts a passed stage and prompts once the count reaches savedThreshold. With a threshold of 1
// and nothing stored, the first call makes the count 1, 1 < 1 is false, and the prompt appears.
// The count is saved before the early return, so passes below the threshold still add up.
void Util::PassStage() {
    const int count = StoredSettings::GetInt(kSavePicKey, 0) + 1;
    StoredSettings::SetInt(kSavePicKey, count);
    StoredSettings::Save();
    if (count < savedThreshold || StoredSettings::GetInt(kRateSeeKey, 0) != 0) return;

    // Stored before prompting, so later calls stop at the check above whatever comes of the
    // prompt.
    StoredSettings::SetInt(kRateSeeKey, 1);
    StoredSettings::Save();
    if (SDKLocalData::IsNatureUser()) {
        sdk::ReviewManager::RequestReview();
    } else {
        UIManager::GetInstance().PushPage<RatePage>();
    }
}

void Util::changeShape(bool value, engine::GameObject* trans) {
    if (trans == nullptr) {
        engine::Log::Warning("vok changeShape: no toggle given");
        return;
    }
    engine::GameObject* checkmark = trans->FindChild("Checkmark");
    engine::GameObject* background = trans->FindChild("Background");
    if (checkmark == nullptr || background == nullptr) {
        // Logged without returning: the child that does exist is still switched below.
        engine::Log::Warning("vok changeShape: " + trans->name() +
                             " lacks a \"Checkmark\" or \"Background\" child");
    }
    if (checkmark != nullptr) checkmark->SetActive(value);
    // Opposite of the checkmark: true hides the background, false shows it.
    if (background != nullptr) background->SetActive(!value);
}

void Util::goToSetting() {
    host::HostActivity::currentActivity().goToSetting();
}

void Util::refreshGallery(const std::string& path) {
    host::HostActivity::currentActivity().refreshGallery(path);
}

void Util::OpenGallery() {
    host::HostActivity::currentActivity().OpenGallery();
}

void Util::turnLightStaus(bool isOn) {
    host::HostActivity::currentActivity().turnLightStaus(isOn);
}

bool Util::isHavePermission(const std::string& permissionName) {
    return host::HostActivity::currentActivity().havePermission(permissionName);
}

void Util::requestPermission(const std::string& permissionName) {
    host::HostActivity::currentActivity().requestPermission(permissionName);
}

bool Util::isHaveCameraPermission() {
    return isHavePermission(kCameraPermission);
}

bool Util::isHaveLocalStoragePermission() {
    return isHavePermission(kStoragePermission);
}

void Util::requestStoragePermission() {
    requestPermission(kStoragePermission);
}

MUSTER_REGISTER_RESET("Util", Game, &Util::ResetForTests);

// Leaves the stored count and prompt mark as they are.
void Util::ResetForTests() {
    isRewardAdOver = false;
    savedThreshold = 1;
}
