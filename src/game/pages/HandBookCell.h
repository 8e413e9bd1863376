// HandBookCell: one card of the handbook: a fighter's name, picture, life and attack when its level has
// been reached in its line, its dark silhouette otherwise. Added by HandBookPage to each cloned cell; it
// fills itself on Start. Not the new-fighter page (NewRolePage) and not a board cell.
#pragma once

#include <memory>

#include "engine/assets/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSprite.h"
#include "game/data/RoleData.h"

class HandBookCell : public engine::Component {
    MUSTER_COMPONENT(HandBookCell)

  public:
    // The fighter shown: a row of the state hub's role table, which outlives every page.
    const RoleData* rd = nullptr;
    engine::Ref<engine::ui::Text> name;        // "unlocked/name"
    engine::Ref<engine::ui::Image> icon;       // "unlocked/icon"
    engine::Ref<engine::ui::Text> life;        // "unlocked/lifeImage/life"
    engine::Ref<engine::ui::Text> attack;      // "unlocked/attackImage/attack"
    engine::Ref<engine::GameObject> unlocked;  // "unlocked"
    engine::Ref<engine::GameObject> locked;    // "locked"
    engine::Ref<engine::ui::Image> lockIcon;   // "locked/icon"

    void InitData(const RoleData* row) { rd = row; }

    // Makes `picture` the override picture of `image` and shows it. Images that wait for a picture are
    // transparent in the templates, so a picture that never comes leaves the card's frame clean.
    static void ShowPicture(engine::ui::Image* image, std::shared_ptr<const engine::ui::UiSprite> picture);

  protected:
    void Start() override;

  private:
    // The optional "level" badge of the card ("Lv.3").
    void FillLevelBadge();
};

void RegisterHandbookComponents();
