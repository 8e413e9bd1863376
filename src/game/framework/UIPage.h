// UIPage: the base component of every page (a UI tree made from a template and tracked by the
// UIManager), plus the table a page class publishes so that marked parts of its template ("title@")
// fill its fields by name. Not for toasts or other untracked UI.
//
// A concrete page class:
//     class SettingPage : public UIPage {
//         MUSTER_COMPONENT(SettingPage)
//       public:
//         static std::string GetPrefabPath() { return "Prefab/SettingPage"; }
//         static UIPageFields BindableFields() {
//             return {PageField("closeBtn", &SettingPage::closeBtn), PageField("root", &SettingPage::root)};
//         }
//         std::string GetPageName() const override { return "SettingPage"; }
//         engine::ui::Button* closeBtn = nullptr;   // a component type: the part's Button
//         engine::GameObject* root = nullptr;       // the plain object: the part itself
//     };
// GetPrefabPath() is required of every class pushed (a class without it does not compile);
// BindableFields() is optional (the base publishes none). A derived page inherits its base's table by
// starting its own from Base::BindableFields().
#pragma once

#include <any>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/framework/UIMessageType.h"

class UIPage;

// The values handed to a page on push or refresh; any types, possibly none.
using PageData = std::vector<std::any>;

// One bindable field of a page class: its name (the part's name without the '@'), its kind and how to
// store a part into it.
struct UIPageField {
    enum class Kind { Object, Component };
    std::string name;
    Kind kind = Kind::Object;
    // Receives the marked object: an Object field stores it, a Component field stores the object's
    // component of its type (or nothing when the object has none).
    std::function<void(UIPage& page, engine::GameObject& part)> assign;
};
using UIPageFields = std::vector<UIPageField>;

namespace uipage_detail {
template <class M>
struct FieldKind {
    static constexpr bool supported = false;
};
template <>
struct FieldKind<engine::GameObject*> {
    static constexpr bool supported = true;
    static constexpr UIPageField::Kind kind = UIPageField::Kind::Object;
    static engine::GameObject* From(engine::GameObject& part) { return &part; }
};
template <>
struct FieldKind<engine::Ref<engine::GameObject>> {
    static constexpr bool supported = true;
    static constexpr UIPageField::Kind kind = UIPageField::Kind::Object;
    static engine::Ref<engine::GameObject> From(engine::GameObject& part) { return &part; }
};
template <class C>
requires std::is_base_of_v<engine::Component, C>
struct FieldKind<C*> {
    static constexpr bool supported = true;
    static constexpr UIPageField::Kind kind = UIPageField::Kind::Component;
    static C* From(engine::GameObject& part) { return part.GetComponent<C>(); }
};
template <class C>
requires std::is_base_of_v<engine::Component, C>
struct FieldKind<engine::Ref<C>> {
    static constexpr bool supported = true;
    static constexpr UIPageField::Kind kind = UIPageField::Kind::Component;
    static engine::Ref<C> From(engine::GameObject& part) { return part.GetComponent<C>(); }
};
}  // namespace uipage_detail

// A table entry for `member` of `Page` under `name`. The member is a GameObject* or Ref<GameObject>
// (the part itself) or a pointer or Ref to a component type (the part's component).
template <class Page, class M>
UIPageField PageField(std::string name, M Page::*member) {
    static_assert(std::is_base_of_v<UIPage, Page>, "PageField: the member must belong to a UIPage class");
    using Kind = uipage_detail::FieldKind<M>;
    static_assert(
        Kind::supported,
        "PageField: a bindable field is engine::GameObject*, a component pointer, or a Ref of either");
    UIPageField field;
    field.name = std::move(name);
    field.kind = Kind::kind;
    field.assign = [member](UIPage& page, engine::GameObject& part) {
        static_cast<Page&>(page).*member = Kind::From(part);
    };
    return field;
}

class UIPage : public engine::Component {
  public:
    // Once, right after the page was created by a push, before it is renamed and tracked.
    virtual void OnReceiveData(const PageData& data);
    // On request of UIManager::RefreshPageByName / RefreshSceneByName.
    virtual void Refresh(const PageData& obj);
    // A constant per page class; it names the page's object and keys its UI messages.
    virtual std::string GetPageName() const = 0;
    // A message this page registered for (the scene or page name it concerns).
    virtual void OnUIMessage(UIMessageType type, const std::string& name);

    // No bindable fields unless a page class publishes its own table.
    static UIPageFields BindableFields() { return {}; }

  protected:
    UIPage() = default;
    UIPage(const UIPage&) = default;
};
