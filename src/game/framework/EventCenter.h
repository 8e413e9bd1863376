// EventCenter: the small enumeration-keyed bus of the advertising and attribution layers. A key is
// (enumeration type, value) and holds one combined callable of 0..5 parameters whose members run in the
// order they were added. Mixing parameter lists under one key is a programming error (std::logic_error
// with the message below). Main thread only. The game's named events go through EventManager instead.
//
// An enumeration used as a key gives its member names through EnumMemberName(value), found next to it
// (see services/AdsEvent.h); they fill the {0} of the messages.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "game/framework/Action.h"

class EventCenter {
  public:
    template <class E, class... P>
    requires std::is_enum_v<E>
    static void AddListener(E eventType, Action<P...> callBack) {
        OnListenerAdding(eventType, TypeNameOf<Action<P...>>(), typeid(Action<P...>));
        auto& stored = Table()[KeyOf(eventType)];
        if (!stored) stored = std::make_shared<Combined<P...>>();
        static_cast<Combined<P...>&>(*stored).members.push_back(std::move(callBack));
    }
    template <class E, class OwnerPtr, class Method>
    requires std::is_enum_v<E> && std::is_member_function_pointer_v<Method>
    static void AddListener(E eventType, OwnerPtr owner, Method method) {
        AddListener(eventType, typename ActionFor<Method>::Type(owner, method));
    }
    template <class E, class... M>
    requires std::is_enum_v<E>
    static void AddListener(E eventType, void (*function)(M...)) {
        AddListener(eventType, typename ActionFor<void (*)(M...)>::Type(function));
    }

    // Removes the last occurrence of the listener (same owner and handler); the key goes with its last one.
    template <class E, class... P>
    requires std::is_enum_v<E>
    static void RemoveListener(E eventType, const Action<P...>& callBack) {
        if (!OnListenerRemoving(eventType, TypeNameOf<Action<P...>>(), typeid(Action<P...>))) return;
        auto& members = static_cast<Combined<P...>&>(*Table()[KeyOf(eventType)]).members;
        auto last = std::find(members.rbegin(), members.rend(), callBack);
        if (last != members.rend()) members.erase(std::next(last).base());
        OnListenerRemoved(eventType);
    }
    template <class E, class OwnerPtr, class Method>
    requires std::is_enum_v<E> && std::is_member_function_pointer_v<Method>
    static void RemoveListener(E eventType, OwnerPtr owner, Method method) {
        RemoveListener(eventType, typename ActionFor<Method>::Type(owner, method));
    }
    template <class E, class... M>
    requires std::is_enum_v<E>
    static void RemoveListener(E eventType, void (*function)(M...)) {
        RemoveListener(eventType, typename ActionFor<void (*)(M...)>::Type(function));
    }

    // Calls every member in order of addition; a key without an entry does nothing.
    template <class E, class... A>
    requires std::is_enum_v<E>
    static void Broadcast(E eventType, const A&... args) {
        static_assert(sizeof...(A) <= 5, "a broadcast carries at most five arguments");
        using Wanted = Combined<std::decay_t<const A&>...>;
        auto found = Table().find(KeyOf(eventType));
        if (found == Table().end()) return;
        if (!found->second || found->second->Signature() != typeid(Action<std::decay_t<const A&>...>))
            throw std::logic_error("广播事件错误：事件" + KeyName(eventType) + "对应的委托有不同类型");
        // A copy: members added or removed by a member take effect from the next broadcast.
        auto members = static_cast<const Wanted&>(*found->second).members;
        for (const auto& member : members) member(args...);
    }

    template <class E>
    requires std::is_enum_v<E>
    static bool HasKey(E eventType) { return Table().count(KeyOf(eventType)) != 0; }
    template <class E>
    requires std::is_enum_v<E>
    static int ListenerCount(E eventType) {
        auto found = Table().find(KeyOf(eventType));
        return found == Table().end() || !found->second ? 0 : found->second->Count();
    }

    static void ResetForTests() { Table().clear(); }

  private:
    struct Key {
        std::type_index enumType;
        int64_t value;
        bool operator<(const Key& other) const {
            return enumType != other.enumType ? enumType < other.enumType : value < other.value;
        }
    };
    class CombinedBase {
      public:
        virtual ~CombinedBase() = default;
        virtual std::type_index Signature() const = 0;
        virtual std::string TypeName() const = 0;
        virtual int Count() const = 0;
    };
    template <class... P>
    class Combined final : public CombinedBase {
      public:
        std::type_index Signature() const override { return typeid(Action<P...>); }
        std::string TypeName() const override { return TypeNameOf<Action<P...>>(); }
        int Count() const override { return static_cast<int>(members.size()); }
        std::vector<Action<P...>> members;
    };
    // An empty pointer is a key without a callable.
    using EventTable = std::map<Key, std::shared_ptr<CombinedBase>>;

    static EventTable& Table();

    template <class E>
    static Key KeyOf(E eventType) {
        return Key{typeid(E), static_cast<int64_t>(eventType)};
    }
    template <class E>
    static std::string KeyName(E eventType) {
        if constexpr (requires { std::string(EnumMemberName(eventType)); }) {
            std::string name(EnumMemberName(eventType));
            if (!name.empty()) return name;
        }
        return std::to_string(static_cast<int64_t>(eventType));
    }

    template <class E>
    static void OnListenerAdding(E eventType, const std::string& typeName, std::type_index signature) {
        auto& table = Table();
        auto found = table.find(KeyOf(eventType));
        if (found == table.end()) {
            table.emplace(KeyOf(eventType), nullptr);
            return;
        }
        if (found->second && found->second->Count() > 0 && found->second->Signature() != signature)
            throw std::logic_error("尝试为事件" + KeyName(eventType) +
                                   "添加不同类型的委托，当前事件所对应委托是" + found->second->TypeName() +
                                   "，要添加的委托类型为" + typeName);
        // An emptied callable of another list takes the new one's.
        if (found->second && found->second->Signature() != signature) found->second.reset();
    }
    // False when there is nothing to remove from.
    template <class E>
    static bool OnListenerRemoving(E eventType, const std::string& typeName, std::type_index signature);
    template <class E>
    static void OnListenerRemoved(E eventType) {
        auto found = Table().find(KeyOf(eventType));
        if (found != Table().end() && (!found->second || found->second->Count() == 0)) Table().erase(found);
    }
};

template <class E>
bool EventCenter::OnListenerRemoving(E eventType, const std::string& typeName, std::type_index signature) {
    auto& table = Table();
    auto found = table.find(KeyOf(eventType));
    if (found == table.end()) {
        engine::Log::Info("移除监听错误：没有事件码" + KeyName(eventType));
        return false;
    }
    if (!found->second || found->second->Count() == 0) {
        engine::Log::Info("移除监听错误：事件" + KeyName(eventType) + "没有对应的委托");
        table.erase(found);
        return false;
    }
    if (found->second->Signature() != signature)
        throw std::logic_error("移除监听错误：尝试为事件" + KeyName(eventType) +
                               "移除不同类型的委托，当前委托类型为" + found->second->TypeName() +
                               "，要移除的委托类型为" + typeName);
    return true;
}
