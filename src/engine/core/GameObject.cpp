/*
 * Builds and edits the tree of scene objects, searches it by name or path, and attaches
 * components. Each object sits in exactly one owning list, its parent's children or its scene's
 * roots, and moving it means moving its unique_ptr between those lists. Structural changes first
 * bring the links, scene and transform up to date and only then call into Lifecycle, which works
 * out the active state and component callbacks from the finished structure. Objects under
 * construction have neither parent nor scene until AdoptChild or AdoptRoot takes them.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/HierarchyVersion.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/detail/Lifecycle.h"
#include "engine/core/detail/ScratchVector.h"

namespace engine {
namespace {

using detail::Lifecycle;

// Preorder search that gives up on a whole subtree at its first inactive object, since nothing
// below one can be active in the hierarchy.
GameObject* FindActiveByName(GameObject& object, std::string_view name) {
    if (!object.activeInHierarchy()) return nullptr;
    if (object.name() == name) return &object;
    for (int i = 0; i < object.childCount(); ++i)
        if (GameObject* found = FindActiveByName(*object.GetChild(i), name)) return found;
    return nullptr;
}

// Objects active in the hierarchy named `first`, preorder, whose `rest` path
// leads to an active object.
GameObject* FindActiveByPath(GameObject& object, std::string_view first, std::string_view rest,
                             bool rootsOnly) {
    if (!object.activeInHierarchy()) return nullptr;
    if (object.name() == first) {
        // For "a/b/c", `first` is "a" and `rest` is "b/c". FindByPath also returns inactive
        // objects, so the end of the path needs its own active check. A miss here doesn't end the
        // search: another "a" further down may still match.
        GameObject* found = rest.empty() ? &object : object.FindByPath(rest);
        if (found != nullptr && found->activeInHierarchy()) return found;
    }
    if (rootsOnly) return nullptr;
    for (int i = 0; i < object.childCount(); ++i)
        if (GameObject* found = FindActiveByPath(*object.GetChild(i), first, rest, false)) return found;
    return nullptr;
}

}  // namespace

GameObject* GameObject::Create(std::string name, GameObject* parent) {
    if (parent != nullptr) return parent->AdoptChild(CreateDetached(std::move(name)), false);
    return SceneManager::SceneForNewObjects().AdoptRoot(CreateDetached(std::move(name)));
}

GameObject* GameObject::Create(std::string name, Scene& scene) {
    return scene.AdoptRoot(CreateDetached(std::move(name)));
}

std::unique_ptr<GameObject> GameObject::CreateDetached(std::string name) {
    return std::make_unique<GameObject>(ConstructionKey{}, std::move(name));
}

GameObject::GameObject(ConstructionKey, std::string name) : objectName(std::move(name)) {}

GameObject::~GameObject() {
    // Children and components go while this object is still whole.
    childList.clear();
    // Left to implicit member destruction, the reverse of declaration order would apply:
    // transformPart first, then the components, then the children.
    componentList.clear();
}

void GameObject::SetActive(bool active) {
    if (isActiveSelf == active) return;
    // The own flag must be set before Refresh, which derives the effective state from it.
    isActiveSelf = active;
    Lifecycle::Refresh(*this);
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Error("SetLayer: layer " + std::to_string(layer) + " of '" + Path() + "' is outside 0..31");
        return;
    }
    layerIndex = layer;
}

bool GameObject::IsDestroyPending() const {
    if (!detail::AnyDestroyPending()) return false;
    // An object counts as pending when any ancestor is. The qualified Object:: call asks each
    // level only about itself; a virtual call would walk the rest of the chain again at every
    // step.
    for (const GameObject* o = this; o != nullptr; o = o->parentObject)
        if (o->Object::IsDestroyPending()) return true;
    return false;
}

std::string GameObject::Path() const {
    if (parentObject == nullptr) return objectName;
    return parentObject->Path() + "/" + objectName;
}

GameObject* GameObject::Root() {
    GameObject* o = this;
    while (o->parentObject != nullptr) o = o->parentObject;
    return o;
}

GameObject* GameObject::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return childList[static_cast<size_t>(index)].get();
}

std::vector<GameObject*> GameObject::Children() const {
    std::vector<GameObject*> result;
    result.reserve(childList.size());
    for (auto& child : childList) result.push_back(child.get());
    return result;
}

bool GameObject::IsChildOf(const GameObject& ancestor) const {
    for (const GameObject* o = this; o != nullptr; o = o->parentObject)
        if (o == &ancestor) return true;
    return false;
}

std::vector<std::unique_ptr<GameObject>>* GameObject::OwnerList() const {
    // The parent is tested first because a child inside a scene has owningScene set as well, yet
    // is not among the roots. Only the root of a detached tree has no list.
    if (parentObject != nullptr) return &parentObject->childList;
    if (owningScene != nullptr) return &owningScene->roots;
    return nullptr;
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == parentObject) return;
    // IsChildOf is also true for the object itself, so this one test refuses both self-parenting
    // and cycles.
    if (newParent != nullptr && newParent->IsChildOf(*this)) {
        Log::Error("SetParent: '" + Path() + "' cannot become a child of itself or of its own descendant '" +
                   newParent->Path() + "'");
        return;
    }
    auto* list = OwnerList();
    if (list == nullptr) {
        Log::Error("SetParent: '" + objectName +
                   "' is the root of a detached tree; hand it over with AdoptChild or Scene::AdoptRoot");
        return;
    }
    Scene* target = newParent != nullptr ? newParent->owningScene : owningScene;
    if (newParent == nullptr && target == nullptr) {
        Log::Error("SetParent: '" + Path() + "' belongs to a detached tree and cannot become a root");
        return;
    }
    // The world values must be read while the old parent is still linked; after the relink they
    // would be computed against the new one.
    Vector3 worldPosition = transformPart.position();
    Quaternion worldRotation = transformPart.rotation();
    Vector3 worldScale = transformPart.lossyScale();

    auto it = std::find_if(list->begin(), list->end(), [&](auto& p) { return p.get() == this; });
    // Ownership is taken out of the list before the erase. Erasing the element while it still held
    // the pointer would destroy this object in the middle of its own method.
    std::unique_ptr<GameObject> self = std::move(*it);
    list->erase(it);
    parentObject = newParent;
    if (newParent != nullptr) {
        newParent->childList.push_back(std::move(self));
    } else {
        target->roots.push_back(std::move(self));
    }
    Lifecycle::SetScene(*this, target);
    transformPart.MarkLocalDirty();
    transformPart.worldDirty = false;
    transformPart.rotationDirty = false;
    transformPart.MarkWorldDirty();
    if (worldPositionStays)
        transformPart.SetWorldMatrixKeepingWorld(worldPosition, worldRotation, worldScale);
    Lifecycle::Refresh(*this);
}

GameObject* GameObject::AdoptChild(std::unique_ptr<GameObject> child, bool worldPositionStays) {
    if (!child) {
        Log::Error("AdoptChild: no object given to '" + Path() + "'");
        return nullptr;
    }
    if (child->parentObject != nullptr || child->owningScene != nullptr) {
        throw std::logic_error("AdoptChild: '" + child->Path() + "' still has an owner");
    }
    GameObject* raw = child.get();
    // A detached root has no parent, so its local values are its world values too.
    Vector3 worldPosition = raw->transformPart.localPositionValue;
    Quaternion worldRotation = raw->transformPart.localRotation();
    Vector3 worldScale = raw->transformPart.localScaleValue;
    raw->parentObject = this;
    childList.push_back(std::move(child));
    Lifecycle::SetScene(*raw, owningScene);
    raw->transformPart.worldDirty = false;
    raw->transformPart.rotationDirty = false;
    raw->transformPart.MarkWorldDirty();
    if (worldPositionStays)
        raw->transformPart.SetWorldMatrixKeepingWorld(worldPosition, worldRotation, worldScale);
    // Refresh can run component code, so the result is read back through a Ref afterwards instead
    // of returning the raw pointer taken earlier.
    Ref<GameObject> keep(raw);
    Lifecycle::Refresh(*raw);
    return keep.Get();
}

int GameObject::SiblingIndex() const {
    auto* list = OwnerList();
    // The root of a detached tree has no siblings and reports 0.
    if (list == nullptr) return 0;
    auto it = std::find_if(list->begin(), list->end(), [&](auto& p) { return p.get() == this; });
    return static_cast<int>(it - list->begin());
}

void GameObject::SetSiblingIndex(int index) {
    auto* list = OwnerList();
    if (list == nullptr) return;
    int last = static_cast<int>(list->size()) - 1;
    // `last` is at least 0, because the list contains this object.
    index = std::clamp(index, 0, last);
    int current = SiblingIndex();
    if (current == index) return;
    if (owningScene != nullptr) Lifecycle::NoteChange(this);
    auto begin = list->begin();
    // Rotating shifts the objects in between by one and keeps their order. With A B C D, moving A
    // from 0 to 2 gives B C A D, and moving D from 3 to 1 gives A D B C.
    if (current < index) {
        std::rotate(begin + current, begin + current + 1, begin + index + 1);
    } else {
        std::rotate(begin + index, begin + current, begin + current + 1);
    }
}

void GameObject::SetAsLastSibling() {
    auto* list = OwnerList();
    if (list != nullptr) SetSiblingIndex(static_cast<int>(list->size()) - 1);
}

GameObject* GameObject::FindChild(std::string_view name) const {
    for (auto& child : childList)
        if (child->objectName == name) return child.get();
    return nullptr;
}

GameObject* GameObject::FindByPath(std::string_view path) const {
    if (path.empty()) return nullptr;
    const GameObject* current = this;
    while (true) {
        // Without a slash, the rest of the path is the last segment. "/a", "a//b" and "a/" all
        // find nothing, as each holds an empty segment. Among siblings sharing a name, only the
        // first is followed.
        size_t slash = path.find('/');
        std::string_view segment = path.substr(0, slash);
        if (segment.empty()) return nullptr;
        current = current->FindChild(segment);
        if (current == nullptr) return nullptr;
        if (slash == std::string_view::npos) return const_cast<GameObject*>(current);
        path.remove_prefix(slash + 1);
        if (path.empty()) return nullptr;
    }
}

// Searches a child's whole subtree before its next sibling, so a deep match under the first child
// wins over a direct second child. The object itself is not considered.
GameObject* GameObject::FindDescendant(std::string_view name) const {
    for (auto& child : childList) {
        if (child->objectName == name) return child.get();
        if (GameObject* found = child->FindDescendant(name)) return found;
    }
    return nullptr;
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
    if (nameOrPath.empty()) return nullptr;
    size_t slash = nameOrPath.find('/');
    if (slash == std::string_view::npos) {
        for (Scene* scene : SceneManager::ScenesInOrder())
            for (GameObject* root : scene->GetRootGameObjects())
                if (GameObject* found = FindActiveByName(*root, nameOrPath)) return found;
        return nullptr;
    }
    // "/a/b/c" gives first "a" and rest "b/c", matched at roots only; "a/b/c" splits the same way
    // but may start at any depth. "/a" has an empty rest and finds a root named "a".
    bool rootsOnly = slash == 0;
    std::string_view path = rootsOnly ? nameOrPath.substr(1) : nameOrPath;
    slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    // A trailing slash, as in "a/", is refused here; its empty rest would otherwise pass for the
    // plain name "a".
    if (first.empty() || (slash != std::string_view::npos && rest.empty())) return nullptr;
    for (Scene* scene : SceneManager::ScenesInOrder())
        for (GameObject* root : scene->GetRootGameObjects())
            if (GameObject* found = FindActiveByPath(*root, first, rest, rootsOnly)) return found;
    return nullptr;
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    if (!component) {
        Log::Error("AddComponent: no component given to '" + Path() + "'");
        return nullptr;
    }
    Component* raw = component.get();
    AttachComponent(std::move(component));
    return raw;
}

void GameObject::AttachComponent(std::unique_ptr<Component> component) {
    if (component->owner != nullptr)
        throw std::logic_error("AddComponent: the component is attached already");
    component->owner = this;
    // The reference stays valid after the move and when the list reallocates, since only the
    // pointer moves and not the component.
    Component& added = *component;
    componentList.push_back(std::move(component));
    if (owningScene != nullptr) {
        Lifecycle::NoteChange(this);
        added.CountSceneEntry();
    }
    // Comes last because it may run Awake and OnEnable, which can already look up the owner and
    // find the new component in its list.
    Lifecycle::Sync(added);
}

Component* GameObject::GetComponent(std::string_view typeName) const {
    for (auto& c : componentList)
        if (c->TypeName() == typeName) return c.get();
    return nullptr;
}

Component* GameObject::GetComponentAt(int index) const {
    if (index < 0 || index >= componentCount()) return nullptr;
    return componentList[static_cast<size_t>(index)].get();
}

void GameObject::SendMessage(std::string_view message) {
    // Targets are gathered before any delivery, because a handler may add or remove components and
    // so invalidate iteration over componentList. Components added by a handler don't get this
    // message.
    detail::ScratchVector<Ref<Component>> targets;
    for (auto& c : componentList)
        if (c->awoken && !c->removing) targets->emplace_back(c.get());
    for (const auto& ref : *targets) Lifecycle::Deliver(ref, message);
}

}  // namespace engine
