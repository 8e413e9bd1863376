#include "game/framework/FrameworkComponents.h"

#include "engine/anim/AnimatorController.h"
#include "game/framework/ResourcesManager.h"

#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/framework/LanguageLocalization.h"
#include "game/framework/Toast.h"

namespace {

// Reads a path field ("" is the node itself) and, once the tree exists, stores the component of type
// C found there.
template <class C>
void ReadComponentPath(const nlohmann::json& fields, const char* key, engine::PrefabReadContext& context,
                       engine::Ref<C>& out) {
    std::string path;
    if (!context.Read(fields, key, path)) return;
    engine::GameObject* holder = &context.object();
    engine::Ref<C>* target = &out;
    // The node's context is gone by the time the tree is complete: keep what the warning names.
    std::string where = context.sourcePath() + ": " + context.nodePath();
    context.AfterTreeBuilt([holder, path, target, key = std::string(key), where](engine::GameObject&) {
        engine::GameObject* at = path.empty() || path == "." ? holder : holder->FindByPath(path);
        C* component = at != nullptr ? at->GetComponent<C>() : nullptr;
        if (component == nullptr) {
            engine::Log::Warning(where + ": \"" + key + "\" path \"" + path + "\" finds no " +
                                 std::string(C::StaticTypeName()));
            return;
        }
        *target = component;
    });
}

}  // namespace

void RegisterFrameworkComponents() {
    engine::ComponentRegistry::Register<Toast>(
        [](Toast& toast, const nlohmann::json& fields, engine::PrefabReadContext& context) {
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
        return ResourcesManager::GetInstance().GetResources<engine::AnimatorController>(std::string(path));
    });
}
