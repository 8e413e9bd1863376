// UIManager: opens (pushes) and closes (pops) pages on a per-scene stack under the scene's "Canvas",
// hands them their data, animates their arrival and departure on request, tells registered pages when
// a page or scene opens or closes, shows toasts, and keeps the stack of loaded scenes. One instance,
// created on first use. Main thread only. Not for UI that lives outside pages (labels, board widgets).
//
// Failures are logged and leave everything as it was; the one exception is a page template with two
// parts marked with the same name, which throws std::runtime_error out of the push (a content bug).
#pragma once

#include <any>
#include <array>
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "game/framework/UIMessageType.h"
#include "game/framework/UIPage.h"

// A page class that can be pushed: a UIPage with a class-level template path.
template <class T>
concept PushablePage = std::is_base_of_v<UIPage, T> && std::is_default_constructible_v<T> && requires {
    { T::GetPrefabPath() } -> std::convertible_to<std::string>;
};

class UIManager {
  public:
    using PageList = std::vector<engine::Ref<UIPage>>;

    // Duration of the scale-in and scale-out animations.
    static inline float scaleAnimationTime = 0.2f;

    static UIManager& GetInstance();
    // Drops the instance (and its scene subscriptions) so the next GetInstance() starts afresh (tests).
    static void ResetForTests();

    ~UIManager();
    UIManager(const UIManager&) = delete;
    UIManager& operator=(const UIManager&) = delete;

    // ---- scenes ----
    // Gives `sceneName` a (possibly empty) page list and appends the active scene to the running scenes.
    // Pages can be pushed in a scene only after this.
    void InitScene(const std::string& sceneName);
    // Gives `name` a page list and loads it beside the loaded scenes (completes at the end of a frame).
    void PushScene(const std::string& name);
    // Closes the active scene: its pages' and its own PopPage / PopScene listeners are told, the previous
    // running scene becomes active and the scene unloads (at the end of a frame).
    void PopScene();
    // Tells every scene's listeners that its pages and itself close, forgets them and loads `name` alone.
    void ReplaceScene(const std::string& name);
    // Scene notifications (subscribed by the constructor).
    void OnSceneLoaded(engine::Scene& scene, engine::LoadSceneMode mode);
    void OnSceneUnloaded(engine::Scene& scene);
    void OnActiveSceneChanged(engine::Scene* current, engine::Scene* next);

    // ---- pages ----
    template <class T>
    T* PushPage(const PageData& data = {}) {
        return PushPageWithAnimation<T>(AnimationType::None, data);
    }
    // Creates the page from T's template as the canvas's last child, hands it `data`, tracks it as the
    // top page of the active scene and tells its PushPage listeners. nullptr (logged) on failure; with a
    // scene that was never initialised the created object stays, untracked.
    template <class T>
    T* PushPageWithAnimation(AnimationType animationType, const PageData& data = {}) {
        static_assert(std::is_base_of_v<UIPage, T>, "PushPage: the page class must derive from UIPage");
        static_assert(PushablePage<T>,
                      "vok error page: the page class doesn't have static GetPrefabPath method! Give it "
                      "`static std::string GetPrefabPath()` returning its template path");
        if constexpr (PushablePage<T>) {
            return static_cast<T*>(PushPageOfClass([] { return std::string(T::GetPrefabPath()); },
                                                   [](engine::GameObject& root) -> UIPage* {
                                                       if (T* own = root.GetComponent<T>()) return own;
                                                       T* page = root.AddComponent<T>();
                                                       BindingFields<T>(page, &root);
                                                       return page;
                                                   },
                                                   animationType, data));
        } else {
            return nullptr;  // the assertion above has already failed the build
        }
    }
    // Closes the named page, or the top page without a name. The page leaves the stack (and its PopPage
    // listeners are told) when its object is destroyed: at once with None, after the scale-out with Scale.
    void PopPage(const std::optional<std::string>& pageName = std::nullopt,
                 AnimationType animationType = AnimationType::None);
    // Makes the named (or top) page's object inactive / active; it stays on the stack.
    void HidePage(const std::optional<std::string>& pageName = std::nullopt);
    void ShowPage(const std::optional<std::string>& pageName = std::nullopt);

    // The named page of the active scene, or its top page without a name; nullptr (logged) otherwise.
    UIPage* GetPageByNameOrTop(const std::optional<std::string>& pageName = std::nullopt);
    // The first page from the bottom of the scene's list with that name; nullptr without a list or page.
    UIPage* GetUIPageByName(const std::string& sceneName, const std::string& name) const;
    UIPage* GetActiveUIPageByName(const std::string& pageName) const;

    // Refresh(obj) on the named page of the active scene.
    void RefreshPageByName(const std::string& name, const PageData& obj = {});
    // Refresh({obj}) on the page component of the active scene's "Canvas", if that scene is `name`.
    void RefreshSceneByName(const std::string& name, const std::any& obj = {});

    // ---- messages ----
    void RegisterUIMessage(const std::string& name, UIMessageType type, UIPage* page);
    void UnRegisterUIMessage(const std::string& name, UIMessageType type, UIPage* page);

    // ---- canvas, binding, toasts ----
    // The first root object of the active scene named exactly "Canvas", or nullptr.
    engine::GameObject* GetCanvas() const;
    // Marked descendants of `trans` ("title@" under the key "title"), children in order, each child's own
    // subtree right after it. A key found twice throws std::runtime_error naming it.
    static std::map<std::string, engine::GameObject*> GetAllNames(engine::GameObject* trans);
    // Fills every field of T's table whose name is a key of GetAllNames(trans); other fields stay as
    // they are.
    template <class T>
    static void BindingFields(T* page, engine::GameObject* trans) {
        static_assert(std::is_base_of_v<UIPage, T>, "BindingFields: the page class must derive from UIPage");
        if (page == nullptr || trans == nullptr) return;
        BindFieldTable(*page, T::BindableFields(), *trans);
    }
    // A toast with `str` for `time` seconds, as the canvas's last child.
    void ShowToast(const std::string& str, float time = 2.0f);
    // The same with the language-table text of `strId`.
    void ShowToast(int32_t strId, float time = 2.0f);

    // ---- state, for pages and tests ----
    // The page list of a scene (bottom first), or nullptr when the scene has none.
    const PageList* GetScenePageInfo(const std::string& sceneName) const;
    const std::vector<engine::Ref<engine::Scene>>& GetRunningScene() const { return runningScene; }
    // Registrations of `type` for `name`, or nullptr when the name was never registered.
    const PageList* GetUIMessageListeners(const std::string& name, UIMessageType type) const;

  private:
    UIManager();

    struct ScenePages {
        std::string sceneName;
        PageList pages;
    };
    using MessageMap = std::map<std::string, PageList>;

    UIPage* PushPageOfClass(const std::function<std::string()>& prefabPath,
                            const std::function<UIPage*(engine::GameObject&)>& attach,
                            AnimationType animationType, const PageData& data);
    static void BindFieldTable(UIPage& page, const UIPageFields& fields, engine::GameObject& trans);
    void FinishPop(const engine::Ref<engine::GameObject>& child, const engine::Ref<UIPage>& page,
                   const std::string& sceneName, const std::string& pageName);

    PageList* FindScenePages(const std::string& sceneName);
    const PageList* FindScenePages(const std::string& sceneName) const;
    void EnsureScenePages(const std::string& sceneName);
    void RemoveScenePages(const std::string& sceneName);
    MessageMap& MessagesOf(UIMessageType type);
    const MessageMap& MessagesOf(UIMessageType type) const;
    // OnUIMessage(type, name) on every page registered for it, in registration order.
    void Notify(UIMessageType type, const std::string& name);
    // The PopPage listeners of each page of `pages`, bottom first.
    void NotifyPagesPopped(const PageList& pages);

    // Scene name → open pages, in the order the scenes got their lists.
    std::vector<ScenePages> scenePageInfo;
    std::vector<engine::Ref<engine::Scene>> runningScene;
    MessageMap pushSceneMessage;
    MessageMap popSceneMessage;
    MessageMap pushPageMessage;
    MessageMap popPageMessage;
    std::array<int, 3> sceneSubscriptions{};

    static inline std::unique_ptr<UIManager> instance;
    // Bumped by ResetForTests, so animations of a dropped instance do not reach the next one.
    static inline int generation = 0;
};
