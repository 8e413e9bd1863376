/*
 * Runs a stack of pages for each scene and a list of running scenes, and tells registered pages
 * when either changes. Pages are built from built-in templates under the active scene's root
 * Canvas, so pushing, popping and toasts all depend on which scene is active and end with a log
 * line when it has no Canvas. InitScene, PushScene or ReplaceScene must have made a scene's page
 * list before pages are pushed there. Loading goes through the SceneManager events: OnSceneLoaded
 * activates the scene, then announces it. Listeners may call back in, so lists are copied before
 * anyone is told.
 */
#include "game/framework/UIManager.h"

#include <algorithm>
#include <functional>

#include "engine/anim/Tween.h"
#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Prefab.h"
#include "engine/core/ResetRegistry.h"
#include "game/data/DataManager.h"
#include "game/framework/FrameworkComponents.h"
#include "game/framework/Toast.h"

using engine::GameObject;
using engine::Log;
using engine::Ref;
using engine::Scene;
using engine::SceneManager;

namespace {

const char* const kNoCanvas = "that scene don't have canvas";
const char* const kToastPath = "Prefab/Stay/Toast";

std::string TypeName(UIMessageType type) {
    return std::string(EnumMemberName(type));
}

std::string ActiveSceneName() {
    Scene* scene = SceneManager::GetActiveScene();
    return scene != nullptr ? scene->name() : std::string();
}

}  // namespace

// ---- instance ---------------------------------------------------------------

UIManager& UIManager::GetInstance() {
    MUSTER_REGISTER_RESET("UIManager", Game, &UIManager::ResetForTests);
    if (!instance) instance.reset(new UIManager());
    return *instance;
}

void UIManager::ResetForTests() {
    instance.reset();
}

UIManager::UIManager() {
    // The toast template names the Toast component; make sure templates know it.
    RegisterFrameworkComponents();
    sceneSubscriptions[0] = SceneManager::sceneLoaded().Add(
        [this](Scene& scene, engine::LoadSceneMode mode) { OnSceneLoaded(scene, mode); });
    sceneSubscriptions[1] =
        SceneManager::sceneUnloaded().Add([this](Scene& scene) { OnSceneUnloaded(scene); });
    sceneSubscriptions[2] = SceneManager::activeSceneChanged().Add(
        [this](Scene* current, Scene* next) { OnActiveSceneChanged(current, next); });
}

// The handlers capture this instance, so they must be removed before it goes; otherwise the next
// scene event would reach a destroyed object.
UIManager::~UIManager() {
    SceneManager::sceneLoaded().Remove(sceneSubscriptions[0]);
    SceneManager::sceneUnloaded().Remove(sceneSubscriptions[1]);
    SceneManager::activeSceneChanged().Remove(sceneSubscriptions[2]);
}

// ---- scene page lists -----------------------------------------------------------

UIManager::PageList* UIManager::FindScenePages(const std::string& sceneName) {
    // The pointer is good only until scenePageInfo gains or loses an entry; look the scene up
    // again after telling listeners.
    for (ScenePages& entry : scenePageInfo)
        if (entry.sceneName == sceneName) return &entry.pages;
    return nullptr;
}

const UIManager::PageList* UIManager::FindScenePages(const std::string& sceneName) const {
    for (const ScenePages& entry : scenePageInfo)
        if (entry.sceneName == sceneName) return &entry.pages;
    return nullptr;
}

// A scene already listed keeps its pages; a second entry with the same name would be hidden behind
// the first in lookups.
void UIManager::EnsureScenePages(const std::string& sceneName) {
    if (FindScenePages(sceneName) == nullptr) scenePageInfo.push_back(ScenePages{sceneName, {}});
}

void UIManager::RemoveScenePages(const std::string& sceneName) {
    std::erase_if(scenePageInfo, [&](const ScenePages& entry) { return entry.sceneName == sceneName; });
}

const UIManager::PageList* UIManager::GetScenePageInfo(const std::string& sceneName) const {
    return FindScenePages(sceneName);
}

// ---- scenes -------------------------------------------------------------------

void UIManager::InitScene(const std::string& sceneName) {
    EnsureScenePages(sceneName);
    // Takes the scene that is active now, whatever `sceneName` says, so call this once that scene
    // is active.
    runningScene.push_back(Ref<Scene>(SceneManager::GetActiveScene()));
}

void UIManager::PushScene(const std::string& name) {
    // The list exists before the load starts, so a page pushed as soon as the scene is active
    // finds it.
    EnsureScenePages(name);
    SceneManager::LoadSceneAsync(name, engine::LoadSceneMode::Additive);
}

// Pops the active scene, not a named one. Page listeners are told while the page list still
// exists, then the list goes, then scene listeners are told; unloading comes last, so that a
// remaining running scene has already been made active when it starts.
void UIManager::PopScene() {
    Scene* scene = SceneManager::GetActiveScene();
    if (scene == nullptr || !scene->isLoaded()) return;
    const std::string sceneName = scene->name();
    if (const PageList* pages = FindScenePages(sceneName)) {
        const PageList copy = *pages;
        NotifyPagesPopped(copy);
        RemoveScenePages(sceneName);
    }
    Notify(UIMessageType::PopScene, sceneName);
    Ref<Scene> popped = scene;
    // With Main and Shop running and Shop popped, Main is left at the back and becomes active
    // again.
    auto running = std::find(runningScene.begin(), runningScene.end(), popped);
    if (running != runningScene.end()) runningScene.erase(running);
    // The last running scene that is still loaded takes over.
    if (!runningScene.empty())
        if (Scene* last = runningScene.back().Get()) SceneManager::SetActiveScene(*last);
    if (Scene* unloading = popped.Get()) SceneManager::UnloadSceneAsync(*unloading);
}

void UIManager::ReplaceScene(const std::string& name) {
    // Names are gathered first because listeners may add or remove entries, which would upset a
    // loop over scenePageInfo itself.
    std::vector<std::string> sceneNames;
    for (const ScenePages& entry : scenePageInfo) sceneNames.push_back(entry.sceneName);
    for (const std::string& sceneName : sceneNames) {
        const PageList* pages = FindScenePages(sceneName);
        if (pages == nullptr) continue;  // a listener removed it meanwhile
        const PageList copy = *pages;
        NotifyPagesPopped(copy);
        Notify(UIMessageType::PopScene, sceneName);
        RemoveScenePages(sceneName);
    }
    runningScene.clear();
    EnsureScenePages(name);
    SceneManager::LoadSceneAsync(name, engine::LoadSceneMode::Single);
}

void UIManager::OnSceneLoaded(Scene& scene, engine::LoadSceneMode mode) {
    Log::Info("UIManager " + scene.name() + " loaded mode is " + engine::LoadSceneModeName(mode));
    // Activated first, so a listener that pushes a page in answer to PushScene gets this scene's
    // Canvas and page list. Additive scenes take over in the same way as single ones.
    SceneManager::SetActiveScene(scene);
    runningScene.push_back(Ref<Scene>(&scene));
    Notify(UIMessageType::PushScene, scene.name());
}

void UIManager::OnSceneUnloaded(Scene& scene) {
    Log::Info("UIManager " + scene.name() + " unloaded");
}

void UIManager::OnActiveSceneChanged(Scene* current, Scene* next) {
    const std::string currentName = current != nullptr ? current->name() : std::string("Replaced");
    const std::string nextName = next != nullptr ? next->name() : std::string();
    Log::Info("Scenes: " + currentName + ", " + nextName);
}

// ---- pages --------------------------------------------------------------------

GameObject* UIManager::GetCanvas() const {
    Scene* scene = SceneManager::GetActiveScene();
    if (scene == nullptr) return nullptr;
    for (GameObject* root : scene->GetRootGameObjects())
        if (root->name() == "Canvas") return root;
    return nullptr;
}

// Builds a page in this order: instantiate, attach the class, hand over the data, name the object,
// put it on the stack, tell listeners. A listener therefore meets a page that has its data and can
// be found by name. `attach` must return a page, as its result is used at once.
UIPage* UIManager::PushPageOfClass(const std::function<std::string()>& prefabPath,
                                   const std::function<UIPage*(GameObject&)>& attach,
                                   AnimationType animationType, const PageData& data) {
    GameObject* canvas = GetCanvas();
    if (canvas == nullptr) {
        Log::Error(kNoCanvas);
        return nullptr;
    }
    // Read before the template's own code runs, so the page is filed under the scene whose Canvas
    // it was put on even if the active scene changes meanwhile.
    const std::string sceneName = ActiveSceneName();
    const std::string path = prefabPath();
    std::shared_ptr<engine::Prefab> prefab = engine::Assets::LoadBuiltin<engine::Prefab>(path);
    if (!prefab) {
        Log::Error("UIManager: the page template " + path + " couldn't be loaded");
        return nullptr;
    }
    GameObject* root = prefab->Instantiate(canvas);
    if (root == nullptr) {
        Log::Error("UIManager: the page template " + path + " couldn't be instantiated");
        return nullptr;
    }
    UIPage* page = attach(*root);
    const std::string pageName = page->GetPageName();
    page->OnReceiveData(data);
    // PopPage looks for the Canvas child by this name, so the object must not keep the template's
    // name.
    root->SetName(pageName);

    PageList* pages = FindScenePages(sceneName);
    if (pages == nullptr) {
        Log::Error("can't find scene page info " + path);
        return nullptr;
    }
    pages->push_back(Ref<UIPage>(page));
    Notify(UIMessageType::PushPage, pageName);

    if (animationType == AnimationType::Scale) {
        // The dark backdrop would flash at full size while the page grows: it comes back at the end.
        Ref<GameObject> backdrop = root->GetChild(0);
        if (backdrop) backdrop->SetActive(false);
        root->transform().SetLocalScale(engine::Vector3(0.0f));
        engine::Tweens::Scale(*root, engine::Vector3(1.0f), scaleAnimationTime).OnComplete([backdrop] {
            if (backdrop) backdrop->SetActive(true);
        });
    }
    return page;
}

// No name means the top of the active scene's stack. An empty stack is a normal case and logs
// information, while a missing Canvas, page list or named page is logged as an error.
UIPage* UIManager::GetPageByNameOrTop(const std::optional<std::string>& pageName) {
    if (GetCanvas() == nullptr) {
        Log::Error(kNoCanvas);
        return nullptr;
    }
    const std::string sceneName = ActiveSceneName();
    const PageList* pages = FindScenePages(sceneName);
    if (pages == nullptr) {
        Log::Error("can't find scene page info poppage");
        return nullptr;
    }
    if (pages->empty()) {
        Log::Info("current scene don't have any page");
        return nullptr;
    }
    // Null, without a log line, when the top page has been destroyed but its entry is still
    // listed.
    if (!pageName) return pages->back().Get();
    UIPage* page = GetUIPageByName(sceneName, *pageName);
    if (page == nullptr) Log::Error("can't find the uipage by the name");
    return page;
}

UIPage* UIManager::GetUIPageByName(const std::string& sceneName, const std::string& name) const {
    const PageList* pages = FindScenePages(sceneName);
    if (pages == nullptr) return nullptr;
    // Walks from the bottom of the stack, so of two pages with one name the older is returned;
    // entries whose page is gone are skipped.
    for (const Ref<UIPage>& ref : *pages)
        if (UIPage* page = ref.Get(); page != nullptr && page->GetPageName() == name) return page;
    return nullptr;
}

UIPage* UIManager::GetActiveUIPageByName(const std::string& pageName) const {
    return GetUIPageByName(ActiveSceneName(), pageName);
}

void UIManager::PopPage(const std::optional<std::string>& pageName, AnimationType animationType) {
    UIPage* page = GetPageByNameOrTop(pageName);
    if (page == nullptr) return;
    // Scene and page name are kept as strings, because by the end of a tween the page may be gone
    // and another scene active.
    const std::string sceneName = ActiveSceneName();
    GameObject* canvas = GetCanvas();
    if (canvas == nullptr) {
        Log::Error(kNoCanvas);
        return;
    }
    const std::string name = page->GetPageName();
    GameObject* child = canvas->FindChild(name);
    if (child == nullptr) {
        Log::Error("poppage can't find " + name);
        return;
    }
    Ref<GameObject> childRef = child;
    Ref<UIPage> pageRef = page;
    if (animationType != AnimationType::Scale) {
        FinishPop(childRef, pageRef, sceneName, name);
        return;
    }
    if (GameObject* backdrop = child->GetChild(0)) backdrop->SetActive(false);
    // The page stays on the stack while it shrinks; a tween whose object is destroyed meanwhile dies
    // with it, and so does the finishing step.
    // Only the instance that started the animation finishes it (tests drop instances between cases).
    const int startedBy = generation;
    engine::Tweens::Scale(*child, engine::Vector3(0.0f), scaleAnimationTime)
        .OnComplete([childRef, pageRef, sceneName, name, startedBy] {
            if (startedBy == generation && instance) instance->FinishPop(childRef, pageRef, sceneName, name);
        });
}

void UIManager::FinishPop(const Ref<GameObject>& child, const Ref<UIPage>& page, const std::string& sceneName,
                          const std::string& pageName) {
    // The object goes even if the scene's list has been removed meanwhile. In that case PopPage is
    // not announced here: PopScene and ReplaceScene tell the page listeners before they remove a
    // list.
    if (GameObject* object = child.Get()) engine::Object::Destroy(object);
    PageList* pages = FindScenePages(sceneName);
    if (pages == nullptr) {
        Log::Error("current scene do not contain the scene: " + sceneName);
        return;
    }
    // Searched for, not taken from the back: the popped page may be in the middle, or others may
    // have been pushed during the animation.
    auto found = std::find(pages->begin(), pages->end(), page);
    if (found != pages->end()) pages->erase(found);
    Notify(UIMessageType::PopPage, pageName);
}

// A hidden page keeps its place on the stack, so if it is on top, a nameless call still means this
// page and ShowPage brings it back.
void UIManager::HidePage(const std::optional<std::string>& pageName) {
    if (UIPage* page = GetPageByNameOrTop(pageName)) page->gameObject()->SetActive(false);
}

void UIManager::ShowPage(const std::optional<std::string>& pageName) {
    if (UIPage* page = GetPageByNameOrTop(pageName)) page->gameObject()->SetActive(true);
}

void UIManager::RefreshPageByName(const std::string& name, const PageData& obj) {
    UIPage* page = GetActiveUIPageByName(name);
    if (page == nullptr) {
        Log::Error("can't find the uipage by the name");
        return;
    }
    page->Refresh(obj);
}

// Refreshes the page component on the Canvas object itself, not one from the stack. A name other
// than the active scene's is ignored without a log line.
void UIManager::RefreshSceneByName(const std::string& name, const std::any& obj) {
    if (ActiveSceneName() != name) return;
    GameObject* canvas = GetCanvas();
    if (canvas == nullptr) {
        Log::Error(kNoCanvas);
        return;
    }
    UIPage* page = canvas->GetComponent<UIPage>();
    if (page == nullptr) {
        Log::Error("UIManager: the Canvas of scene " + name + " carries no page to refresh");
        return;
    }
    page->Refresh(PageData{obj});
}

// ---- messages -----------------------------------------------------------------

UIManager::MessageMap& UIManager::MessagesOf(UIMessageType type) {
    // Casting const away is allowed because this overload runs on a non-const object; the switch
    // is thus written once.
    return const_cast<MessageMap&>(static_cast<const UIManager&>(*this).MessagesOf(type));
}

const UIManager::MessageMap& UIManager::MessagesOf(UIMessageType type) const {
    switch (type) {
        case UIMessageType::PushScene:
            return pushSceneMessage;
        case UIMessageType::PopScene:
            return popSceneMessage;
        case UIMessageType::PushPage:
            return pushPageMessage;
        case UIMessageType::PopPage:
            return popPageMessage;
    }
    throw std::logic_error("UIManager: UIMessageType " + std::to_string(static_cast<int32_t>(type)) +
                           " is not one of PushScene, PopScene, PushPage, PopPage");
}

// Null means nobody has registered for the name yet; a list emptied by UnRegisterUIMessage stays
// and is returned empty.
const UIManager::PageList* UIManager::GetUIMessageListeners(const std::string& name,
                                                            UIMessageType type) const {
    const MessageMap& map = MessagesOf(type);
    auto found = map.find(name);
    return found == map.end() ? nullptr : &found->second;
}

// Listeners are filed by message type and then by the scene or page name they wait for. A page is
// held once per such pair, so one event tells it once.
void UIManager::RegisterUIMessage(const std::string& name, UIMessageType type, UIPage* page) {
    if (page == nullptr) {
        Log::Error("UIManager: RegisterUIMessage " + name + " " + TypeName(type) + " without a page");
        return;
    }
    MessageMap& map = MessagesOf(type);
    auto found = map.find(name);
    if (found == map.end()) {
        map.emplace(name, PageList{Ref<UIPage>(page)});
        return;
    }
    PageList& list = found->second;
    if (std::find(list.begin(), list.end(), Ref<UIPage>(page)) != list.end()) {
        Log::Error("please do not register " + name + " " + TypeName(type) + " again");
        return;
    }
    list.push_back(Ref<UIPage>(page));
}

void UIManager::UnRegisterUIMessage(const std::string& name, UIMessageType type, UIPage* page) {
    MessageMap& map = MessagesOf(type);
    auto found = map.find(name);
    if (found == map.end()) {
        Log::Error("the " + TypeName(type) + " don;t have " + name + " registered");
        return;
    }
    PageList& list = found->second;
    auto entry = std::find(list.begin(), list.end(), Ref<UIPage>(page));
    if (entry == list.end()) {
        const std::string pageName = page != nullptr ? page->GetPageName() : std::string("(no page)");
        Log::Error(pageName + " don't registered " + TypeName(type) + " " + name);
        return;
    }
    list.erase(entry);
}

void UIManager::Notify(UIMessageType type, const std::string& name) {
    const PageList* listeners = GetUIMessageListeners(name, type);
    if (listeners == nullptr) return;
    // A listener may register or unregister while it is told.
    const PageList copy = *listeners;
    // A listener removed during the loop is still told this time, and one added is told from the
    // next event on; a destroyed page gives null and is passed over.
    for (const Ref<UIPage>& ref : copy)
        if (UIPage* page = ref.Get()) page->OnUIMessage(type, name);
}

// Tells those registered for the names of these pages, not the pages as such. Callers pass a copy,
// since listeners may change the stored list.
void UIManager::NotifyPagesPopped(const PageList& pages) {
    for (const Ref<UIPage>& ref : pages)
        if (UIPage* page = ref.Get()) Notify(UIMessageType::PopPage, page->GetPageName());
}

// ---- binding --------------------------------------------------------------------

namespace {
// Walks all descendants, depth first, but does not look at the name of `trans` itself. A part
// named "Title@" is entered as "Title"; a lone "@" has no name left and is not collected, though
// its children are still searched.
void CollectMarked(GameObject& trans, std::map<std::string, GameObject*>& names) {
    for (GameObject* child : trans.Children()) {
        const std::string& name = child->name();
        if (name.size() > 1 && name.back() == '@') {
            std::string key = name.substr(0, name.size() - 1);
            // emplace refuses a key already present, so a second "Title@" anywhere below throws
            // instead of being silently dropped.
            if (!names.emplace(key, child).second)
                throw std::runtime_error("UIManager: two parts of " + trans.Root()->name() +
                                         " are marked \"" + name +
                                         "\"; give each bindable part its own name");
        }
        CollectMarked(*child, names);
    }
}
}  // namespace

std::map<std::string, GameObject*> UIManager::GetAllNames(GameObject* trans) {
    std::map<std::string, GameObject*> names;
    if (trans != nullptr) CollectMarked(*trans, names);
    return names;
}

// Matches fields to marked parts by name, without the "@". A field with no such part keeps the
// value it had, and a part with no field is left alone; neither is logged.
void UIManager::BindFieldTable(UIPage& page, const UIPageFields& fields, GameObject& trans) {
    const std::map<std::string, GameObject*> names = GetAllNames(&trans);
    for (const UIPageField& field : fields) {
        auto found = names.find(field.name);
        if (found != names.end() && field.assign) field.assign(page, *found->second);
    }
}

// ---- toasts ---------------------------------------------------------------------

void UIManager::ShowToast(const std::string& str, float time) {
    GameObject* canvas = GetCanvas();
    if (canvas == nullptr) {
        Log::Error(kNoCanvas);
        return;
    }
    std::shared_ptr<engine::Prefab> prefab = engine::Assets::LoadBuiltin<engine::Prefab>(kToastPath);
    if (!prefab) {
        Log::Error(std::string("UIManager: the toast template ") + kToastPath + " couldn't be loaded");
        return;
    }
    GameObject* object = prefab->Instantiate(canvas);
    // A failed instantiation and a missing component take the same way out; an object that was
    // made is destroyed, so no inert notice stays on the Canvas.
    Toast* toast = object != nullptr ? object->GetComponent<Toast>() : nullptr;
    if (toast == nullptr) {
        Log::Error(std::string("UIManager: the toast template ") + kToastPath + " has no Toast component");
        if (object != nullptr) engine::Object::Destroy(object);
        return;
    }
    toast->Show(str, time);
}

void UIManager::ShowToast(int32_t strId, float time) {
    ShowToast(DataManager::GetInstance().GetLanguageByID(strId), time);
}
