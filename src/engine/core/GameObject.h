// GameObject: a named node of the scene tree with an active flag, a layer, a
// Transform, ordered children it owns and the components it owns. Roots are
// owned by their Scene; a detached tree (a template) is owned by whoever made
// it and gets no lifecycle calls. Not for data that is not in the scene.
//
// Lookups: FindChild (direct child by name), FindByPath ("a/b/c" relative to
// this object, inactive objects included), FindDescendant (depth-first by
// name), and the scene-wide GameObject::Find. Main thread only, except that a
// detached tree may be built on a worker thread before it is handed over.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

class GameObject final : public Object {
    struct ConstructionKey {
        explicit ConstructionKey() = default;
    };

  public:
    // A new root of the active scene (one named "Untitled" is created if no
    // scene is loaded), or a child of `parent` with an identity local transform.
    static GameObject* Create(std::string name, GameObject* parent = nullptr);
    static GameObject* Create(std::string name, Scene& scene);
    // A tree that belongs to no scene (templates, tools).
    static std::unique_ptr<GameObject> CreateDetached(std::string name);

    GameObject(ConstructionKey, std::string name);
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // ---- identity and state ----
    const std::string& name() const { return objectName; }
    void SetName(std::string name) { objectName = std::move(name); }
    bool activeSelf() const { return isActiveSelf; }
    // Active itself and every ancestor active.
    bool activeInHierarchy() const { return isActiveInHierarchy; }
    void SetActive(bool active);
    int layer() const { return layerIndex; }
    // 0..31; anything else logs an error and changes nothing.
    void SetLayer(int layer);
    Transform& transform() { return transformPart; }
    const Transform& transform() const { return transformPart; }
    // The scene this object is in; nullptr for a detached tree.
    Scene* scene() const { return owningScene; }
    bool IsDestroyPending() const override;
    // "Root/child/grandchild", for log lines.
    std::string Path() const;

    // ---- hierarchy ----
    GameObject* parent() const { return parentObject; }
    GameObject* Root();
    int childCount() const { return static_cast<int>(childList.size()); }
    // nullptr out of range.
    GameObject* GetChild(int index) const;
    // A copy: safe to iterate while the children change.
    std::vector<GameObject*> Children() const;
    // True for the object itself and for every descendant of `ancestor`.
    bool IsChildOf(const GameObject& ancestor) const;

    // Moves under `newParent` (last sibling), or to the roots of its scene
    // with nullptr. With worldPositionStays the world position, rotation and
    // scale are kept, else the local values. Moving under the object itself
    // or a descendant logs an error and changes nothing; so does unparenting
    // a node of a detached tree (it would have no owner).
    void SetParent(GameObject* newParent, bool worldPositionStays = true);
    // Takes a detached tree as the last child.
    GameObject* AdoptChild(std::unique_ptr<GameObject> child, bool worldPositionStays = false);

    // Position among the siblings (roots: among the scene's roots).
    int SiblingIndex() const;
    // Clamped to the valid range.
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    // ---- lookups ----
    GameObject* FindChild(std::string_view name) const;
    // Each segment names a direct child (inactive ones included), as the
    // platform's Transform.Find: "a/b/c". An empty path or segment finds nothing.
    GameObject* FindByPath(std::string_view path) const;
    GameObject* FindDescendant(std::string_view name) const;
    // The first object active in the hierarchy of a loaded scene (the
    // persistent scene included) with this name; a name with '/' is a path
    // ("a/b" is a child b of any object a; "/a/b" starts at a root).
    static GameObject* Find(std::string_view nameOrPath);

    // ---- components ----
    // Constructs, attaches and (on an active object of a loaded scene) runs
    // Awake and OnEnable before returning.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        AttachComponent(std::move(component));
        return raw;
    }
    Component* AddComponent(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (auto& c : componentList)
            if (auto* typed = detail::ComponentAs<T>(c.get())) return typed;
        return nullptr;
    }
    // By exact type name (MUSTER_COMPONENT); nullptr if none.
    Component* GetComponent(std::string_view typeName) const;
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (auto& c : componentList)
            if (auto* typed = detail::ComponentAs<T>(c.get())) found.push_back(typed);
        return found;
    }
    // This object first, then descendants depth-first; objects inactive in
    // the hierarchy are skipped unless includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !isActiveInHierarchy) return nullptr;
        if (T* own = GetComponent<T>()) return own;
        for (auto& child : childList)
            if (T* found = child->GetComponentInChildren<T>(includeInactive)) return found;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> found;
        CollectInChildren(found, includeInactive);
        return found;
    }
    // This object first, then each ancestor.
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o != nullptr; o = o->parentObject)
            if (T* found = o->GetComponent<T>()) return found;
        return nullptr;
    }
    int componentCount() const { return static_cast<int>(componentList.size()); }
    Component* GetComponentAt(int index) const;

    // OnMessage(message) on every component whose Awake ran.
    void SendMessage(std::string_view message);

  private:
    friend class Transform;
    friend class Scene;
    friend class SceneManager;
    friend class detail::Lifecycle;

    void AttachComponent(std::unique_ptr<Component> component);
    template <class T>
    void CollectInChildren(std::vector<T*>& found, bool includeInactive) const {
        if (!includeInactive && !isActiveInHierarchy) return;
        for (auto& c : componentList)
            if (auto* typed = detail::ComponentAs<T>(c.get())) found.push_back(typed);
        for (auto& child : childList) child->CollectInChildren(found, includeInactive);
    }
    // The list that owns this object: the parent's children or the scene's roots.
    std::vector<std::unique_ptr<GameObject>>* OwnerList() const;

    std::string objectName;
    bool isActiveSelf = true;
    bool isActiveInHierarchy = true;
    bool removing = false;
    int layerIndex = 0;
    Scene* owningScene = nullptr;
    GameObject* parentObject = nullptr;
    std::vector<std::unique_ptr<GameObject>> childList;
    std::vector<std::unique_ptr<Component>> componentList;
    Transform transformPart{*this};
};

template <class T>
T* Component::GetComponent() const {
    return owner != nullptr ? owner->GetComponent<T>() : nullptr;
}

template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner != nullptr ? owner->GetComponentInChildren<T>(includeInactive) : nullptr;
}

}  // namespace engine
