/*
 * Turns amounts into short text, lays out the board, works out facing between fighters, builds the
 * stage scenery and preloads sounds. The number functions share one path: RoundHalfEven and
 * IntegralText make the digits, and DefaultText takes what the suffixes can't express.
 * AdjustDirection goes through GetRoleAngle, which compares the two fighters' attack points.
 * InitScene and PreLoadAudio depend on live objects, and log and return when one is missing.
 */
#include "game/framework/GameCommon.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "engine/assets/Assets.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Task.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Time.h"
#include "game/battle/Role.h"
#include "game/data/DataManager.h"
#include "game/framework/AlwaysAdHere.h"
#include "game/framework/ResourcesManager.h"

namespace {

// Owned by the audio service object, so it ends (and touches nothing) when that object goes.
// A package entry wins; the game's own sounds are built-in resources (where the audio service loads
// them from too), so a path the package lacks is read from there instead of failing with a warning.
engine::Task PreLoadAudioTask(AlwaysAdHere* service, std::string path) {
    // Two levels of emptiness: no outer value means still loading, while an outer value holding a
    // null pointer means the load ended without a clip. It is shared because a callback may still
    // write to it after the task has ended.
    auto loaded = std::make_shared<std::optional<std::shared_ptr<engine::AudioClip>>>();
    if (engine::Assets::PackageHas(ResourcesManager::kPackagePrefix + path)) {
        ResourcesManager::GetInstance().GetResourcesAsync<engine::AudioClip>(
            path, [loaded](std::shared_ptr<engine::AudioClip> clip) { *loaded = std::move(clip); });
    } else {
        auto request = engine::Assets::LoadBuiltinAsync<engine::AudioClip>(path);
        // The callback holds the request weakly: a strong pointer stored inside the request's own
        // callback would form a cycle and keep it alive.
        std::weak_ptr<engine::AssetRequest<engine::AudioClip>> weakRequest = request;
        request->OnCompleted([loaded, weakRequest] {
            auto finished = weakRequest.lock();
            *loaded = finished ? finished->asset : nullptr;
        });
    }
    // A named awaitable: g++ 12 destroys temporaries of a co_await operand twice.
    engine::WaitUntil ready([loaded] { return loaded->has_value(); });
    co_await ready;
    if (!**loaded) {
        engine::Log::Warning("vok load:" + path +
                             " failed: neither the package nor the built-in sounds have it");
        co_return;
    }
    // The clip is stored under the path as given, without the package prefix, because PreLoadAudio
    // asks IsHaveAudio with that same form.
    service->AddAudio(path, **loaded);
    engine::Log::Info("vok load:" + path + " succeed");
}

struct SuffixBand {
    double below;    // first value that no longer belongs to the band
    double divisor;  // a band starts at ten times its divisor
    const char* suffix;
};

// Must stay in ascending order, since GetShowStr takes the first band whose limit is above the
// value. Each limit is 10^4 times its divisor, so up to five digits can show: 9,999,999 gives
// 9999.999 and so "10000K", while 10,000,000 moves on to "10M".
constexpr std::array<SuffixBand, 15> kBands = {{
    {1e7, 1e3, "K"},
    {1e10, 1e6, "M"},
    {1e13, 1e9, "B"},
    {1e16, 1e12, "T"},
    {1e19, 1e15, "AA"},
    {1e22, 1e18, "BB"},
    {1e25, 1e21, "CC"},
    {1e28, 1e24, "DD"},
    {1e31, 1e27, "EE"},
    {1e34, 1e30, "FF"},
    {1e37, 1e33, "GG"},
    {1e40, 1e36, "HH"},
    {1e43, 1e39, "II"},
    {1e46, 1e42, "JJ"},
    {1e49, 1e45, "KK"},
}};

// Nearest integer, ties to even (the default floating-point rounding mode).
double RoundHalfEven(double value) {
    // Ties go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. A value such as -0.3 rounds
    // to -0.0, which compares equal to zero and is replaced by plain 0.
    double rounded = std::nearbyint(value);
    return rounded == 0.0 ? 0.0 : rounded;  // no "-0"
}

// An integral double in plain digits: no decimal point, no grouping.
std::string IntegralText(double integral) {
    // The largest double has 309 digits before the point, so 400 characters also leave room for a
    // sign and the terminator.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", integral);
    return buffer;
}

// Attack point of a fighter: its position plus the offset of its "beatPos" child.
engine::Vector3 BeatPos(const Role& role) {
    // The child's offset is added as it stands, without the fighter's own rotation or scale, so
    // the point doesn't change as the fighter turns. With no "beatPos" child the fighter's
    // position alone is used.
    const engine::GameObject* object = role.gameObject();
    engine::Vector3 point = object->transform().localPosition();
    if (const engine::GameObject* beat = object->FindChild("beatPos"))
        point += beat->transform().localPosition();
    return point;
}

}  // namespace

std::string GameCommon::DefaultText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0.0) return "0";

    // Shortest round-trip digits and the decimal exponent, from "d.ddde+XX".
    char buffer[64];
    // For example 1500 is written as "1.5e+03", which is split below into the digits "15" and the
    // exponent 3.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    (void)error;  // 64 characters always hold a double
    std::string text(buffer, end);
    const size_t e = text.find('e');
    const int exponent = std::atoi(text.c_str() + e + 1);
    std::string mantissa = text.substr(0, e);
    const bool negative = mantissa[0] == '-';
    std::string digits;
    for (char c : mantissa)
        if (c >= '0' && c <= '9') digits += c;

    std::string out = negative ? "-" : "";
    // The digits hold no point, so it is put back after the first one, and left out when there is
    // only one digit: 1e20 gives "1E+20".
    if (exponent >= 15 || exponent < -5) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        char exponentText[16];
        std::snprintf(exponentText, sizeof exponentText, "E%c%02d", exponent < 0 ? '-' : '+',
                      std::abs(exponent));
        return out + exponentText;
    }
    // Zeros fill the gap after the point: 0.00012 has exponent -4 and digits "12", so three zeros
    // come first.
    if (exponent < 0) return out + "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    const size_t intDigits = static_cast<size_t>(exponent) + 1;
    // Whole numbers get back the zeros that the shortest form dropped: 1500 has digits "15" and
    // four integer places, so two zeros follow. With more digits than places the point goes
    // between them: "125" with two places gives "12.5".
    if (digits.size() <= intDigits) return out + digits + std::string(intDigits - digits.size(), '0');
    return out + digits.substr(0, intDigits) + "." + digits.substr(intDigits);
}

std::string GameCommon::GetShowStr(double value) {
    if (std::isnan(value)) {
        engine::Log::Warning("vok GetShowStr: not a number");
        return DefaultText(value);
    }
    // Negative amounts of every size end here and keep all their digits, because the bands only
    // cover positive values. Positive infinity passes every band and reaches the last line.
    if (value < 1e4) return std::isinf(value) ? DefaultText(value) : IntegralText(RoundHalfEven(value));
    for (const SuffixBand& band : kBands)
        if (value < band.below) return IntegralText(RoundHalfEven(value / band.divisor)) + band.suffix;
    return DefaultText(value);
}

std::string GameCommon::getStr(double v) {
    // Below 1000 fractions are kept, so 999.5 stays "999.5". From 1000 on the ties-to-even rule
    // applies: both 1500 and 2500 give "2K".
    if (v < 1000 || !std::isfinite(v)) {
        if (std::isnan(v)) engine::Log::Warning("vok getStr: not a number");
        return DefaultText(v);
    }
    return IntegralText(RoundHalfEven(v / 1000)) + "K";
}

engine::Vector2 GameCommon::GetPosByIndex(bool isEnemy, int32_t index) {
    if (index < 1 || index > 15) {
        engine::Log::Error("vok GetPosByIndex: cell " + std::to_string(index) + " is not 1 to 15");
        return engine::Vector2(0.0f, 0.0f);
    }
    // Cells run left to right, five to a row, and the last cell of a row has remainder 0. Cell 7
    // is column 1, row 1: x is 3 - 6 = -3, and y is 4 + 4 = 8 for the enemy or -4 - 4 = -8 for the
    // player. Row 2 (cells 11 to 15) lies next to the middle band on both halves.
    const int32_t column = index % 5 == 0 ? 4 : index % 5 - 1;
    const int32_t row = (index - 1) / 5;
    const float x = columnGap * static_cast<float>(column) - 2 * columnGap;
    const float y = isEnemy ? middleGap / 2 + rowGap * static_cast<float>(2 - row)
                            : rowGap * static_cast<float>(row - 2) - middleGap / 2;
    return engine::Vector2(x, y);
}

float GameCommon::GetDistance(const Role& role1, const Role& role2) {
    const engine::Vector3& a = role1.gameObject()->transform().localPosition();
    const engine::Vector3& b = role2.gameObject()->transform().localPosition();
    return glm::length(engine::Vector2(b.x - a.x, b.z - a.z));
}

float GameCommon::GetRoleAngle(const engine::Vector3& from, const engine::Vector3& to) {
    const double dx = static_cast<double>(to.x) - from.x;
    const double dz = static_cast<double>(to.z) - from.z;
    const double length = std::sqrt(dx * dx + dz * dz);
    // Points that coincide on the ground have no direction; returning 0 also avoids dividing by
    // zero.
    if (length < 1e-15) return 0.0f;
    double cosine = dz / length;
    // Rounding can push the quotient just past 1 or -1, where acos would return NaN.
    cosine = cosine < -1.0 ? -1.0 : (cosine > 1.0 ? 1.0 : cosine);
    const float degrees = static_cast<float>(std::acos(cosine)) * 57.29578f;
    // acos yields only 0 to 180 degrees, so the side comes from dx: a target at +x gives 90, one
    // at -x gives -90, and one straight behind gives 180.
    return dx >= 0 ? degrees : -degrees;
}

float GameCommon::GetRoleAngle(const Role& role, const Role& enemyRole) {
    return GetRoleAngle(BeatPos(role), BeatPos(enemyRole));
}

void GameCommon::AdjustDirection(Role& role, const Role& enemyRole) {
    role.gameObject()->transform().SetLocalEulerAngles(
        engine::Vector3(0.0f, GetRoleAngle(role, enemyRole), 0.0f));
}

int64_t GameCommon::GetTimeGap() {
    // Truncation and flooring agree for every time after 1970.
    return static_cast<int64_t>(engine::WallClock::NowUtcSeconds());
}

void GameCommon::InitScene() {
    engine::GameObject* sceneNode = engine::GameObject::Find("SceneNode");
    if (sceneNode == nullptr) {
        engine::Log::Error("vok InitScene: no SceneNode in the scene");
        return;
    }
    // The old scenery goes before the stage is looked up, so a missing row or a failed load leaves
    // the node without new scenery.
    for (engine::GameObject* child : sceneNode->Children()) engine::Object::Destroy(child);

    DataManager& dm = DataManager::GetInstance();
    const StageData* stage = dm.GetStageByID(dm.ud.currentStage);
    if (stage == nullptr) {
        engine::Log::Error("vok InitScene: no stage row " + std::to_string(dm.ud.currentStage));
        return;
    }
    auto scenery = ResourcesManager::GetInstance().GetResources<engine::Prefab>(stage->scene);
    if (scenery == nullptr) {
        engine::Log::Error("vok InitScene: can't load scene " + stage->scene);
        return;
    }
    scenery->Instantiate(sceneNode);
}

void GameCommon::PreLoadAudio(const std::string& path) {
    AlwaysAdHere* service = AlwaysAdHere::GetInstance();
    if (service == nullptr) {
        engine::Log::Warning("vok PreLoadAudio: no audio service object to hold " + path);
        return;
    }
    if (service->IsHaveAudio(path)) return;
    service->StartTask(PreLoadAudioTask(service, path));
}
