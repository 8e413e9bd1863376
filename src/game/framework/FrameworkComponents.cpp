/*
 * Hands the engine the callbacks that fill Toast and LanguageLocalization from template fields,
 * and the one that loads animator controllers by path.
 */
#include "game/framework/FrameworkComponents.h"

#include "engine/anim/AnimatorController.h"
#include "game/framework/ResourcesManager.h"

#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/PrefabLink.h"
#include "game/framework/LanguageLocalization.h"
#include "game/framework/Toast.h"

namespace {

template <class C>
void ReadComponentPath(const nlohmann::json& fields, const char* key, engine::PrefabReadContext& context,
                       engine::Ref<C>& out) {
    // The fixed "Toast" goes with each link read here, so another component type using this helper
    // would pass that name too.
    engine::ReadPrefabLink(fields, key, context, out, "Toast");
}

}  // namespace

void RegisterFrameworkComponents() {
    engine::ComponentRegistry::Register<Toast>(
        [](Toast& toast, const nlohmann::json& fields, engine::PrefabReadContext& context) {
            // The field keys must match the spelling used in the templates; the link read is
            // written straight into the component's member.
            ReadComponentPath(fields, "canvasGroup", context, toast.canvasGroup);
            ReadComponentPath(fields, "text", context, toast.text);
        });
    engine::ComponentRegistry::Register<LanguageLocalization>(
        [](LanguageLocalization& label, const nlohmann::json& fields, engine::PrefabReadContext& context) {
            context.Read(fields, "key", label.key);
        });
}

void InstallFrameworkLoaders() {
    engine::AnimatorController::SetLoader([](std::string_view path) {
        // GetResources takes a std::string, so the view is copied into one for the call.
        return ResourcesManager::GetInstance().GetResources<engine::AnimatorController>(std::string(path));
    });
}
