/*
 * Fills one handbook card from its fighter row in a single pass, in Start, so InitData must have
 * handed over the row before the component starts. The parts are looked up by path inside the
 * cloned cell; texts are set at once, while the two pictures are requested asynchronously and put
 * in place by ShowPicture as they arrive. The last step switches on one face of the card, unlocked
 * or locked.
 */
#include "game/pages/HandBookCell.h"

#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "game/data/DataManager.h"
#include "game/framework/GameCommon.h"
#include "game/framework/ResourcesManager.h"

namespace {

template <class C>
C* PartComponent(engine::GameObject& root, const char* path) {
    engine::GameObject* part = root.FindByPath(path);
    // A missing part is only logged and comes back as null, which the setters and ShowPicture
    // accept, so the rest of the card still fills.
    if (part == nullptr) {
        engine::Log::Warning(std::string("vok HandBookCell: the cell has no part \"") + path + "\"");
        return nullptr;
    }
    return part->GetComponent<C>();
}

void SetLabel(const engine::Ref<engine::ui::Text>& label, const std::string& text) {
    if (engine::ui::Text* target = label.Get()) target->SetText(text);
}

}  // namespace

void HandBookCell::ShowPicture(engine::ui::Image* image,
                               std::shared_ptr<const engine::ui::UiSprite> picture) {
    if (image == nullptr || !picture) return;
    image->SetOverrideSprite(std::move(picture));
    engine::Vector4 color = image->color();
    // Only the alpha changes; the tint chosen in the template stays.
    color.a = 1.0f;
    image->SetColor(color);
}

void HandBookCell::Start() {
    if (rd == nullptr) {
        engine::Log::Error("vok HandBookCell: started without a fighter (call InitData first)");
        return;
    }
    DataManager& dm = DataManager::GetInstance();
    // Type 1 is measured against the short line's record and any other type against the long one;
    // HandBookPage passes only types 1 and 2.
    const int32_t maxLevel = rd->type == 1 ? dm.ud.shortMaxLevel : dm.ud.longMaxLevel;

    engine::GameObject& root = *gameObject();
    name = PartComponent<engine::ui::Text>(root, "unlocked/name");
    icon = PartComponent<engine::ui::Image>(root, "unlocked/icon");
    life = PartComponent<engine::ui::Text>(root, "unlocked/lifeImage/life");
    attack = PartComponent<engine::ui::Text>(root, "unlocked/attackImage/attack");
    unlocked = root.FindByPath("unlocked");
    locked = root.FindByPath("locked");
    lockIcon = PartComponent<engine::ui::Image>(root, "locked/icon");

    SetLabel(name, dm.GetLanguageByID(rd->roleName));

    // The cell may be gone (page closed) by the time a picture arrives: the Refs read null then.
    engine::Ref<engine::ui::Image> iconRef = icon;
    ResourcesManager::GetInstance().GetResourcesAsync<engine::Sprite>(
        rd->icon, [iconRef](std::shared_ptr<engine::Sprite> sprite) {
            ShowPicture(iconRef.Get(), engine::ui::UiSprite::FromSprite(sprite));
        });
    engine::Ref<engine::ui::Image> lockRef = lockIcon;
    ResourcesManager::GetInstance().GetResourcesAsync<engine::Sprite>(
        rd->iconoff, [lockRef](std::shared_ptr<engine::Sprite> sprite) {
            ShowPicture(lockRef.Get(), engine::ui::UiSprite::FromSprite(sprite));
        });

    SetLabel(life, GameCommon::getStr(rd->lifeValueShow));
    SetLabel(attack, GameCommon::getStr(rd->attackValueShow));
    FillLevelBadge();

    // The highest level reached counts as unlocked: with a maximum of 5, level 5 shows its face
    // and level 6 its silhouette.
    const bool isLocked = maxLevel < rd->level;
    if (engine::GameObject* part = locked.Get()) part->SetActive(isLocked);
    if (engine::GameObject* part = unlocked.Get()) part->SetActive(!isLocked);
}

void HandBookCell::FillLevelBadge() {
    // A cell without this badge is skipped silently, unlike the parts looked up through
    // PartComponent.
    if (engine::GameObject* badge = gameObject()->FindByPath("level/text"))
        if (auto* label = badge->GetComponent<engine::ui::Text>())
            label->SetText("Lv." + std::to_string(rd->level));
}

void RegisterHandbookComponents() {
    // The pages themselves are not named by their templates: the UI manager adds and binds them.
    engine::ComponentRegistry::Register<HandBookCell>();
}
