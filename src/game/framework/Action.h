// Action<P...>: a callback with a listener identity, for the event buses and the timers. Two Actions are
// the same listener when they call the same handler on the same owner, however freshly each was made, so
// an owner can unregister with a new Action bound like the one it registered. Not a general std::function.
//
// Forms: a method of an owner (raw pointer or engine::Ref), a free function (no owner), and Bind(owner,
// closure) for a closure declared inside the owner's class: each Bind is a new identity (copies keep it).
// An owner that is an engine::Object is held weakly: once it is gone, calling the Action does nothing.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"

// Readable C++ name of a type ("Action<int>"), for error messages.
std::string DemangledTypeName(const std::type_info& type);
template <class T>
std::string TypeNameOf() {
    return DemangledTypeName(typeid(T));
}

// The class name an owner answers to when timers are cleared by class: a component's type name
// (MUSTER_COMPONENT); else the value of a ClassName() member; else the C++ name of its dynamic type.
template <class T>
std::string OwnerClassName(const T& owner) {
    if constexpr (std::is_base_of_v<engine::Component, T>) {
        return std::string(owner.TypeName());
    } else if constexpr (requires { std::string(owner.ClassName()); }) {
        return std::string(owner.ClassName());
    } else {
        return DemangledTypeName(typeid(owner));
    }
}

// (owner, handler) identity. The handler is the bytes of a function or member-function pointer together
// with its type, or the serial number of a closure.
struct ActionIdentity {
    const void* owner = nullptr;
    std::type_index handlerType = typeid(void);
    std::array<unsigned char, 32> handler{};

    bool operator==(const ActionIdentity& other) const = default;

    template <class Pointer>
    static ActionIdentity Of(const void* owner, Pointer pointer) {
        static_assert(sizeof(Pointer) <= sizeof(std::array<unsigned char, 32>), "handler pointer too large");
        ActionIdentity id;
        id.owner = owner;
        id.handlerType = typeid(Pointer);
        std::memcpy(id.handler.data(), &pointer, sizeof(Pointer));
        return id;
    }
    static ActionIdentity NewClosure(const void* owner);
};

// Parameter list of a member function, as the plain value types an Action carries.
template <class Method>
struct MethodTraits;
template <class C, class... M>
struct MethodTraits<void (C::*)(M...)> {
    using Class = C;
    using Callback = void (*)(std::decay_t<M>...);
};
template <class C, class... M>
struct MethodTraits<void (C::*)(M...) const> {
    using Class = C;
    using Callback = void (*)(std::decay_t<M>...);
};

template <class... P>
class Action {
    static_assert(
        (std::is_same_v<P, std::decay_t<P>> && ...),
        "Action parameters are plain value types; a handler takes them by value or const reference");

  public:
    Action() = default;

    // A method of `owner` (the method may belong to a base class of the owner).
    template <class Owner, class Method>
    requires std::is_member_function_pointer_v<Method> Action(Owner* owner, Method method) {
        using Class = typename MethodTraits<Method>::Class;
        static_assert(std::is_base_of_v<Class, Owner>, "the method must belong to the owner's class");
        if (owner == nullptr) throw std::logic_error("Action: a method callback needs an owner, got nullptr");
        Class* self = owner;
        identity = ActionIdentity::Of(static_cast<const void*>(self), method);
        Make([self, method](const P&... args) { (self->*method)(args...); }, owner);
    }
    template <class Owner, class Method>
    requires std::is_member_function_pointer_v<Method> Action(const engine::Ref<Owner>& owner, Method method)
        : Action(owner.Get(), method) {}

    // A free (class-level) function: no owner.
    template <class... M>
    requires(std::is_same_v<std::decay_t<M>, P>&&...) Action(void (*function)(M...)) {
        if (function == nullptr) throw std::logic_error("Action: the function pointer is null");
        identity = ActionIdentity::Of(nullptr, function);
        Make<std::nullptr_t>([function](const P&... args) { function(args...); }, nullptr);
    }

    // A closure that belongs to `owner` (nullptr: to no one). Only this Action and its copies are the same
    // listener as it.
    template <class Owner, class F>
    static Action Bind(Owner* owner, F&& closure) {
        if (owner == nullptr)
            throw std::logic_error("Action::Bind: the owner is null; pass nullptr itself for none");
        Action action;
        action.identity = ActionIdentity::NewClosure(static_cast<const void*>(owner));
        action.Make(std::function<void(const P&...)>(std::forward<F>(closure)), owner);
        return action;
    }
    template <class F>
    static Action Bind(std::nullptr_t, F&& closure) {
        Action action;
        action.identity = ActionIdentity::NewClosure(nullptr);
        action.Make<std::nullptr_t>(std::function<void(const P&...)>(std::forward<F>(closure)), nullptr);
        return action;
    }

    void operator()(const P&... args) const {
        if (IsOwnerGone()) return;
        if (!body) throw std::bad_function_call();
        body->call(args...);
    }
    explicit operator bool() const { return body != nullptr && static_cast<bool>(body->call); }

    bool operator==(const Action& other) const { return identity == other.identity; }
    const ActionIdentity& Identity() const { return identity; }
    const void* owner() const { return identity.owner; }
    // Empty for a free function or an ownerless closure.
    const std::string& ownerClassName() const {
        static const std::string none;
        return body ? body->ownerClass : none;
    }
    // An engine object owner that has been destroyed.
    bool IsOwnerGone() const { return tracksOwner && ownerRef.Get() == nullptr; }

  private:
    // What an Action calls and whose it is, made once and shared by every copy (neither changes after
    // making): a copy, as the timers take of each callback they fire, allocates nothing.
    struct Body {
        std::function<void(const P&...)> call;
        std::string ownerClass;  // empty without an owner
    };

    template <class Owner, class F>
    void Make(F&& call, Owner* owner) {
        auto made = std::make_shared<Body>();
        made->call = std::forward<F>(call);
        if constexpr (!std::is_same_v<Owner, std::nullptr_t>) {
            made->ownerClass = OwnerClassName(*owner);
            if constexpr (std::is_base_of_v<engine::Object, Owner>) {
                ownerRef = engine::Ref<engine::Object>(static_cast<engine::Object*>(owner));
                tracksOwner = true;
            }
        }
        body = std::move(made);
    }

    std::shared_ptr<const Body> body;
    ActionIdentity identity;
    engine::Ref<engine::Object> ownerRef;
    bool tracksOwner = false;
};

// The Action type a callback converts to: Action<int> for void(*)(int) or void (C::*)(const int&).
template <class Callback>
struct ActionFor;
template <class... P>
struct ActionFor<void (*)(P...)> {
    using Type = Action<std::decay_t<P>...>;
};
template <class Method>
requires std::is_member_function_pointer_v<Method>
struct ActionFor<Method> {
    using Type = typename ActionFor<typename MethodTraits<Method>::Callback>::Type;
};
